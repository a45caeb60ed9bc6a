using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The text engine's glyph rows: 1,000 glyph lookups of a line of text, from the pixel font
    // against the same quads computed from an array of the glyph records, and from the built-in
    // dynamic font against the same quads computed from the engine's own character queries.
    public static class UITextBenchmarks
    {
        const string kLine = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 - VAVA_";

        static int[] Text()
        {
            var text = new int[1000];
            for (int i = 0; i < text.Length; ++i)
                text[i] = kLine[i % kLine.Length];
            return text;
        }

        static void BitmapRow(int[] text)
        {
            var holder = new GameObject("Bench font");
            UIBitmapFont font = FontMaker.PixelFont(holder);
            UITextLayout.bitmapSource = font;
            UITextLayout.dynamicSource = null;
            UITextLayout.sizeScale = 1.5f;
            UITextLayout.Recompute();
            float sink = 0f;
            double measured = UIKitBenchmarks.Measure(2000, () =>
            {
                int prev = 0;
                for (int i = 0; i < text.Length; ++i)
                {
                    UIGlyphQuad quad = UITextLayout.LookupGlyph(text[i], prev);
                    if (quad != null)
                        sink += quad.advance;
                    prev = text[i];
                }
            });
            var byCode = new UIGlyphRecord[128];
            foreach (UIGlyphRecord glyph in font.fontData.glyphList)
                byCode[glyph.index] = glyph;
            var scratch = new UIGlyphQuad();
            double reference = UIKitBenchmarks.Measure(2000, () =>
            {
                int prev = 0;
                for (int i = 0; i < text.Length; ++i)
                {
                    UIGlyphRecord g = byCode[text[i]];
                    int kerning = g.KerningAfter(prev);
                    float left = g.offsetX + kerning, top = -g.offsetY;
                    scratch.corner0 = new Vector2(left, top - g.height) * 1.5f;
                    scratch.corner1 = new Vector2(left + g.width, top) * 1.5f;
                    scratch.uv0 = new Vector2(g.x, g.y + g.height);
                    scratch.uv1 = new Vector2(g.x + g.width, g.y);
                    scratch.advance = (g.advance + kerning) * 1.5f;
                    scratch.channelMask = g.tag;
                    sink += scratch.advance;
                    prev = text[i];
                }
            });
            UIKitBenchmarks.Row("LookupGlyph, 1,000 bitmap glyphs", measured, "the same quads from a record array", reference, 2);
            UITextLayout.bitmapSource = null;
            UITextLayout.sizeScale = 1f;
            Object.DestroyImmediate(holder);
            if (sink == 0f)
                System.Console.WriteLine("  no glyph was found");
        }

        static void DynamicRow(int[] text)
        {
            Font arial = FontMaker.BuiltinArial();
            UITextLayout.bitmapSource = null;
            UITextLayout.dynamicSource = arial;
            UITextLayout.requestedSize = 16;
            UITextLayout.Recompute();
            UITextLayout.RequestGlyphs(kLine);
            float sink = 0f;
            double measured = UIKitBenchmarks.Measure(2000, () =>
            {
                for (int i = 0; i < text.Length; ++i)
                {
                    UIGlyphQuad quad = UITextLayout.LookupGlyph(text[i], 0);
                    if (quad != null)
                        sink += quad.advance;
                }
            });
            CharacterInfo info;
            var scratch = new UIGlyphQuad();
            float shift = UITextLayout.baselineShift;
            double reference = UIKitBenchmarks.Measure(2000, () =>
            {
                for (int i = 0; i < text.Length; ++i)
                {
                    if (!arial.GetCharacterInfo((char)text[i], out info, 16, FontStyle.Normal))
                        continue;
                    float bottom = info.vert.y + info.vert.height - shift;
                    scratch.corner0 = new Vector2(info.vert.x, bottom);
                    scratch.corner1 = new Vector2(info.vert.x + info.vert.width, bottom - info.vert.height);
                    scratch.uv0 = new Vector2(info.uv.x, info.uv.y);
                    scratch.uv1 = new Vector2(info.uv.x + info.uv.width, info.uv.y + info.uv.height);
                    scratch.uvRotated = info.flipped;
                    scratch.advance = Mathf.Round(info.width);
                    sink += scratch.advance;
                }
            });
            UIKitBenchmarks.Row("LookupGlyph, 1,000 dynamic glyphs", measured, "Font.GetCharacterInfo and the same quads", reference, 1.5);
            UITextLayout.dynamicSource = null;
        }

        public static void Run()
        {
            int[] text = Text();
            BitmapRow(text);
            DynamicRow(text);
        }
    }
}
