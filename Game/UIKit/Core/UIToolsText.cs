using VorelEngine;

namespace Tarnholm.UIKit
{
    // The text engine's colour texts and markup removal, for callers that reach the kit's tools.
    public static partial class UITools
    {
        public static string FormatHexColor(Color c) { return UITextLayout.FormatHexColor(c); }

        public static Color ParseHexColor(string text, int offset) { return UITextLayout.ParseHexColor(text, offset); }

        public static string StripMarkup(string text) { return UITextLayout.RemoveMarkup(text); }
    }
}
