using System.Runtime.CompilerServices;

namespace VorelTests
{
    // The default font's glyphs as FreeType itself measures them, and the text quads drawn on the
    // recording device.
    public static class FontFaceCalls
    {
        // (bitmap left, bitmap top, bitmap width, bitmap rows, rounded advance) of the character in
        // DejaVu Sans at the pixel size, unhinted; null when FreeType cannot load it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] MeasureDefaultFontGlyph(char c, int size);

        // While on, the texture-coordinate box of every quad of a drawn text chunk is recorded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RecordTextQuads(bool on);

        // The recorded boxes, four floats each (u min, v min, u max, v max), and a fresh record.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] TakeTextQuads();
    }
}
