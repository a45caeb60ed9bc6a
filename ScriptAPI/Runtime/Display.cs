using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // A colour or depth buffer of a rendering surface: the render texture's instance ID (0 for a
    // display) and the native buffer.
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
    }

    // The displays the device shows: the main screen first, then any connected external screen.
    // The platform layer hands the list over whenever it changes and then fires the update event
    // from the next frame. Display objects are replaced at each change: scripts read them afresh.
    public sealed class Display
    {
        internal IntPtr nativeDisplay;

        internal Display()
        {
            nativeDisplay = IntPtr.Zero;
        }

        internal Display(IntPtr nativeDisplay)
        {
            this.nativeDisplay = nativeDisplay;
        }

        // Until the platform's first list: one placeholder display with a zero handle.
        public static Display[] displays = new Display[] { new Display() };
        public static Display main = displays[0];

        public delegate void DisplaysUpdatedDelegate();
        public static event DisplaysUpdatedDelegate onDisplaysUpdated;

        public int renderingWidth
        {
            get { int w, h; GetRenderingExtImpl(nativeDisplay, out w, out h); return w; }
        }

        public int renderingHeight
        {
            get { int w, h; GetRenderingExtImpl(nativeDisplay, out w, out h); return h; }
        }

        public int systemWidth
        {
            get { int w, h; GetSystemExtImpl(nativeDisplay, out w, out h); return w; }
        }

        public int systemHeight
        {
            get { int w, h; GetSystemExtImpl(nativeDisplay, out w, out h); return h; }
        }

        public RenderBuffer colorBuffer
        {
            get { RenderBuffer c, d; GetRenderingBuffersImpl(nativeDisplay, out c, out d); return c; }
        }

        public RenderBuffer depthBuffer
        {
            get { RenderBuffer c, d; GetRenderingBuffersImpl(nativeDisplay, out c, out d); return d; }
        }

        public void Activate() { ActivateDisplayImpl(nativeDisplay); }

        // Takes effect after the display's next present.
        public void SetRenderingResolution(int w, int h) { SetRenderingResolutionImpl(nativeDisplay, w, h); }

        static void RecreateDisplayList(IntPtr[] nativeDisplay)
        {
            Display[] list = new Display[nativeDisplay.Length];
            for (int i = 0; i < nativeDisplay.Length; ++i)
                list[i] = new Display(nativeDisplay[i]);
            displays = list;
            main = list[0];
        }

        static void FireDisplaysUpdated()
        {
            if (onDisplaysUpdated != null)
                onDisplaysUpdated();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetSystemExtImpl(IntPtr nativeDisplay, out int w, out int h);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetRenderingExtImpl(IntPtr nativeDisplay, out int w, out int h);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetRenderingBuffersImpl(IntPtr nativeDisplay, out RenderBuffer color, out RenderBuffer depth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetRenderingResolutionImpl(IntPtr nativeDisplay, int w, int h);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ActivateDisplayImpl(IntPtr nativeDisplay);
    }
}
