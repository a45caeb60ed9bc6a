using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // An animation event: a method name, its parameters and the time it fires. One made by a
    // script owns its native record, which the finalizer hands back to the engine; an event handed
    // to a script method by the animation points at the clip's record during the call only, does
    // not own it and cannot be changed.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
#pragma warning disable 0649, 0414
        internal IntPtr m_Ptr;
        internal int m_OwnsNative;
#pragma warning restore 0649, 0414

        public AnimationEvent()
        {
            m_OwnsNative = 1;
            Create();
        }

        ~AnimationEvent()
        {
            if (m_OwnsNative != 0)
                Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Create();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();

        // The string parameter (the same field as stringParameter).
        public extern string data
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string stringParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float floatParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int intParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Object objectReferenceParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string functionName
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

        public extern SendMessageOptions messageOptions
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The state firing the event during a callback; null otherwise.
        public extern AnimationState animationState
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
