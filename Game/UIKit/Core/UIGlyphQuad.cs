using VorelEngine;

namespace Tarnholm.UIKit
{
    // Per-line alignment of the text engine. Unspecified and Left align nothing; callers turn
    // Unspecified into Left, Center or Right from the widget's pivot column before layout.
    public enum UITextAlignment
    {
        Unspecified = 0,
        Left = 1,
        Center = 2,
        Right = 3,
        Justified = 4,
    }

    // Whether symbol sequences print as sprites: not at all, white with the current alpha, or in
    // the current colour.
    public enum UISymbolMode
    {
        Off = 0,
        Plain = 1,
        Tinted = 2,
    }

    // One glyph as the text engine places it: the quad relative to the pen on the line's top (x to
    // the right, y up), its texture corners (pixels, y down the texture, for bitmap fonts until the
    // printer converts them), the pen advance and the texture channels holding the glyph.
    public class UIGlyphQuad
    {
        public Vector2 corner0;
        public Vector2 corner1;
        public Vector2 uv0;
        public Vector2 uv1;
        public float advance;
        public int channelMask;
        public bool uvRotated;
    }
}
