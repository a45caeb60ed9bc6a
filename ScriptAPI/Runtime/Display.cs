using System;

namespace VorelEngine
{
    // The displays the device shows: the main screen first, then any connected external screen.
    // The platform layer hands the list over whenever it changes and then fires the update event
    // from the next frame.
    public sealed class Display
    {
        internal IntPtr nativeDisplay;

        internal Display(IntPtr nativeDisplay)
        {
            this.nativeDisplay = nativeDisplay;
        }

        public static Display[] displays = new Display[0];
        public static Display main;

        public delegate void DisplaysUpdatedDelegate();
        public static event DisplaysUpdatedDelegate onDisplaysUpdated;

        static void RecreateDisplayList(IntPtr[] nativeDisplay)
        {
            Display[] list = new Display[nativeDisplay.Length];
            for (int i = 0; i < nativeDisplay.Length; ++i)
                list[i] = new Display(nativeDisplay[i]);
            displays = list;
            main = list.Length > 0 ? list[0] : null;
        }

        static void FireDisplaysUpdated()
        {
            if (onDisplaysUpdated != null)
                onDisplaysUpdated();
        }
    }
}
