using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Play modes of the legacy component: 0 stops the other states of the target's layer, 4 those
    // of every layer.
    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4
    }

    // When a queued state starts: 0 once the other states have completed, 2 at once.
    public enum QueueMode
    {
        CompleteOthers = 0,
        PlayNow = 2
    }

    // How a state's curves combine with the layers below: 0 blended by weight, 1 added.
    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1
    }

    // 0 animates always, 1 only while one of the renderers below the component is visible.
    public enum AnimationCullingType
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1
    }

    // The older play-mode enumeration some scripts still pass; the values are the play modes'.
    public enum LegacyPlayMode
    {
        StopSameLayer = 0,
        StopAll = 4
    }

    // The legacy animation component: named states made from its clips, played, cross-faded,
    // blended and queued. Enumerating it gives its states in layer-then-name order.
    public sealed class Animation : Behaviour, IEnumerable
    {
        public extern AnimationClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool playAutomatically
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void Stop() { INTERNAL_CALL_Stop(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Stop(Animation self);

        public void Stop(string name) { Internal_StopByName(name); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_StopByName(string name);

        public void Rewind(string name) { Internal_RewindByName(name); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_RewindByName(string name);

        public void Rewind() { INTERNAL_CALL_Rewind(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rewind(Animation self);

        public void Sample() { INTERNAL_CALL_Sample(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Sample(Animation self);

        public extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsPlaying(string name);

        public AnimationState this[string name]
        {
            get { return GetState(name); }
        }

        public bool Play() { return Play(PlayMode.StopSameLayer); }

        public bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }

        // True also for a name without a state (the native side logs it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Play(string animation, PlayMode mode);

        public bool Play(string animation) { return Play(animation, PlayMode.StopSameLayer); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(string animation, float fadeLength, PlayMode mode);

        public void CrossFade(string animation, float fadeLength) { CrossFade(animation, fadeLength, PlayMode.StopSameLayer); }

        public void CrossFade(string animation) { CrossFade(animation, 0.3f, PlayMode.StopSameLayer); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Blend(string animation, float targetWeight, float fadeLength);

        public void Blend(string animation, float targetWeight) { Blend(animation, targetWeight, 0.3f); }

        public void Blend(string animation) { Blend(animation, 1.0f, 0.3f); }

        // The queued clone's state; null for a name without a state.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue, PlayMode mode);

        public AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue)
        {
            return CrossFadeQueued(animation, fadeLength, queue, PlayMode.StopSameLayer);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength)
        {
            return CrossFadeQueued(animation, fadeLength, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }

        public AnimationState CrossFadeQueued(string animation)
        {
            return CrossFadeQueued(animation, 0.3f, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState PlayQueued(string animation, QueueMode queue, PlayMode mode);

        public AnimationState PlayQueued(string animation, QueueMode queue) { return PlayQueued(animation, queue, PlayMode.StopSameLayer); }

        public AnimationState PlayQueued(string animation)
        {
            return PlayQueued(animation, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }

        // The whole clip under the new name.
        public void AddClip(AnimationClip clip, string newName) { AddClip(clip, newName, int.MinValue, int.MaxValue); }

        public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
        {
            AddClip(clip, newName, firstFrame, lastFrame, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame, bool addLoopFrame);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveClip(AnimationClip clip);

        public void RemoveClip(string clipName) { RemoveClip2(clipName); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetClipCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void RemoveClip2(string clipName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool PlayDefaultAnimation(PlayMode mode);

        public bool Play(LegacyPlayMode mode) { return PlayDefaultAnimation((PlayMode)mode); }

        public bool Play(string animation, LegacyPlayMode mode) { return Play(animation, (PlayMode)mode); }

        public void SyncLayer(int layer) { INTERNAL_CALL_SyncLayer(this, layer); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SyncLayer(Animation self, int layer);

        public IEnumerator GetEnumerator() { return new Enumerator(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern AnimationState GetState(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern AnimationState GetStateAtIndex(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern int GetStateCount();

        // The clip of the named state; null, without raising, when there is no such state.
        public AnimationClip GetClip(string name)
        {
            AnimationState state = GetState(name);
            if (state)
                return state.clip;
            return null;
        }

        public extern bool animatePhysics
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the culling type is 1 (based on renderers).
        public extern bool animateOnlyIfVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationCullingType cullingType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Always the empty box; writes are ignored.
        public Bounds localBounds
        {
            get
            {
                Bounds value;
                INTERNAL_get_localBounds(out value);
                return value;
            }
            set { INTERNAL_set_localBounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localBounds(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localBounds(ref Bounds value);

        // Asks the component for the state at its index on every step: clips added or removed
        // while enumerating change what follows.
        private sealed class Enumerator : IEnumerator
        {
            private readonly Animation m_Outer;
            private int m_CurrentIndex = -1;

            internal Enumerator(Animation outer) { m_Outer = outer; }

            public object Current { get { return m_Outer.GetStateAtIndex(m_CurrentIndex); } }

            public bool MoveNext()
            {
                int count = m_Outer.GetStateCount();
                m_CurrentIndex++;
                return m_CurrentIndex < count;
            }

            public void Reset() { m_CurrentIndex = -1; }
        }
    }
}
