using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A clip of a controller and the clip that replaces it (null: none).
    public sealed class AnimationClipPair
    {
        public AnimationClip originalClip;
        public AnimationClip overrideClip;

        public AnimationClipPair() { }
    }

    // A controller that plays another controller with some of its clips replaced.
    public sealed class AnimatorOverrideController : RuntimeAnimatorController
    {
        public AnimatorOverrideController() { Internal_CreateAnimationSet(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateAnimationSet(AnimatorOverrideController self);

        // The controller whose clips are overridden.
        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The clip played for the original clip of that name, or the override alone; setting
        // replaces it (null removes the override).
        public AnimationClip this[string name]
        {
            get { return Internal_GetClipByName(name, true); }
            set { Internal_SetClipByName(name, value); }
        }

        public AnimationClip this[AnimationClip clip]
        {
            get { return Internal_GetClip(clip, true); }
            set { Internal_SetClip(clip, value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern AnimationClip Internal_GetClipByName(string name, bool returnEffectiveClip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetClipByName(string name, AnimationClip clip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern AnimationClip Internal_GetClip(AnimationClip originalClip, bool returnEffectiveClip);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetClip(AnimationClip originalClip, AnimationClip overrideClip);

        // Every original clip with its override (null where none); setting applies each pair in
        // order.
        public AnimationClipPair[] clips
        {
            get
            {
                AnimationClip[] originals = GetOriginalClips();
                AnimationClipPair[] pairs = new AnimationClipPair[originals.Length];
                for (int i = 0; i < originals.Length; i++)
                {
                    pairs[i] = new AnimationClipPair();
                    pairs[i].originalClip = originals[i];
                    pairs[i].overrideClip = Internal_GetClip(originals[i], false);
                }
                return pairs;
            }
            set
            {
                for (int i = 0; i < value.Length; i++)
                    Internal_SetClip(value[i].originalClip, value[i].overrideClip);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern AnimationClip[] GetOriginalClips();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern AnimationClip[] GetOverrideClips();
    }
}
