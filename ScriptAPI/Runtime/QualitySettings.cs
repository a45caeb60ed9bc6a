using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum ColorSpace
    {
        Uninitialized = -1,
        Gamma = 0,
        Linear = 1
    }

    // The colour space the build asked for and the one the device renders in.
    public sealed class QualitySettings
    {
        public static extern ColorSpace desiredColorSpace
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The desired colour space when the device supports sRGB, else gamma.
        public static extern ColorSpace activeColorSpace
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
