using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // A screen mode: size in pixels and refresh rate.
    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        private int m_Width;
        private int m_Height;
        private int m_RefreshRate;

        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }

    public enum ScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        AutoRotation = 5,
        Landscape = 3
    }

    public static class SleepTimeout
    {
        public const int NeverSleep = -1;
        public const int SystemSetting = -2;
    }

    // The screen: its size and density, the requested rendering size (kept in the aspect of the
    // requested orientation), the orientation and the orientations auto-rotation may turn to, and
    // the sleep timeout. The cursor switches are fixed on this platform.
    public sealed class Screen
    {
        public static extern Resolution[] resolutions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Resolution[] resolutionsLegacy { get { return resolutions; } }
        public static extern Resolution currentResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate);

        public static void SetResolution(int width, int height, bool fullscreen) { SetResolution(width, height, fullscreen, 0); }

        public static extern bool showCursor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool lockCursor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int width { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int height { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float dpi { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool fullScreen { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortrait { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortraitUpsideDown { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeLeft { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeRight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ScreenOrientation orientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int sleepTimeout { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
