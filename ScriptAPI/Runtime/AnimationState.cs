using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // One playing instance of a clip in a legacy Animation component. The object stays with its
    // state; once the component destroys the state, every member raises NullReferenceException.
    public sealed class AnimationState : TrackedNativeRef
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float weight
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

        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Time over the clip length.
        public extern float normalizedTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 1 plays the whole length in one second.
        public extern float normalizedSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The transform and everything below it.
        public void AddMixingTransform(Transform mix) { AddMixingTransform(mix, true); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddMixingTransform(Transform mix, bool recursive);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveMixingTransform(Transform mix);

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AnimationBlendMode blendMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
