using VorelEngine;

namespace Tarnholm.UIKit
{
    public static partial class UITools
    {
        // Red, green and blue times alpha, for premultiplied-alpha shaders; an opaque colour is
        // returned as it is.
        public static Color PremultiplyAlpha(Color c)
        {
            return c.a == 1f ? c : new Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
        }
    }
}
