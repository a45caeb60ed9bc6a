using System;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // An animation event as scripts see it. An event handed to a script method by the animation
    // points at the clip's record during the call only and does not own it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
#pragma warning disable 0649, 0414
        internal IntPtr m_Ptr;
        internal int m_OwnsNative;
#pragma warning restore 0649, 0414
    }
}
