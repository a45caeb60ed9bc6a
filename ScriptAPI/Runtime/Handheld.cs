using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Device display and loading-indicator settings of the player; changes live in memory only.
    public sealed class Handheld
    {
        public static extern bool use32BitDisplayBuffer
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static void SetActivityIndicatorStyle(int style)
        {
            SetActivityIndicatorStyleImpl(style);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetActivityIndicatorStyleImpl(int style);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetActivityIndicatorStyle();
    }
}
