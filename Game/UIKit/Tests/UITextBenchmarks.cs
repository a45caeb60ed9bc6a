using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The text engine's rows: 1,000 glyph lookups of a line of text, from the pixel font against
    // the same quads computed from an array of the glyph records, and from the built-in dynamic font
    // against the same quads computed from the engine's own character queries; then 1,000
    // characters wrapped and printed against a plain loop that finds each glyph once and writes
    // its quad into arrays.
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

        // The 1,000 characters of the text rows: words of the line, wrapped into a 300-pixel box.
        static string Paragraph()
        {
            var text = new System.Text.StringBuilder();
            while (text.Length < 1000)
                text.Append(kLine).Append(' ');
            return text.ToString(0, 1000);
        }

        static readonly UIList<Vector3> s_Verts = new UIList<Vector3>();
        static readonly UIList<Vector2> s_Uvs = new UIList<Vector2>();
        static readonly UIList<Color32> s_Cols = new UIList<Color32>();

        static double WrapAndPrint(string text)
        {
            UITextLayout.boxWidth = 300;
            UITextLayout.Recompute();
            return UIKitBenchmarks.Measure(2000, () =>
            {
                string wrapped;
                UITextLayout.Wrap(text, out wrapped);
                s_Verts.Clear();
                s_Uvs.Clear();
                s_Cols.Clear();
                UITextLayout.BuildGeometry(wrapped, s_Verts, s_Uvs, s_Cols);
            });
        }

        // Four vertices, texture coordinates and colours of a glyph written into arrays.
        static int WriteQuad(Vector3[] verts, Vector2[] uvs, Color32[] cols, int n, float x0, float y0, float x1, float y1,
                             float u0, float v0, float u1, float v1, Color32 c)
        {
            verts[n] = new Vector3(x0, y0);
            verts[n + 1] = new Vector3(x0, y1);
            verts[n + 2] = new Vector3(x1, y1);
            verts[n + 3] = new Vector3(x1, y0);
            uvs[n] = new Vector2(u0, v0);
            uvs[n + 1] = new Vector2(u0, v1);
            uvs[n + 2] = new Vector2(u1, v1);
            uvs[n + 3] = new Vector2(u1, v0);
            cols[n] = c;
            cols[n + 1] = c;
            cols[n + 2] = c;
            cols[n + 3] = c;
            return n + 4;
        }

        static void WrapPrintBitmapRow(string text)
        {
            var holder = new GameObject("Bench font");
            UIBitmapFont font = FontMaker.PixelFont(holder);
            UITextLayout.bitmapSource = font;
            UITextLayout.dynamicSource = null;
            double measured = WrapAndPrint(text);
            int printed = s_Verts.count;
            UIBitmapFontData data = font.fontData;
            var verts = new Vector3[4000];
            var uvs = new Vector2[4000];
            var cols = new Color32[4000];
            var white = new Color32(255, 255, 255, 255);
            double reference = UIKitBenchmarks.Measure(2000, () =>
            {
                float x = 0f;
                int n = 0;
                for (int i = 0; i < text.Length; ++i)
                {
                    UIGlyphRecord g = data.FindGlyph(text[i]);
                    if (g == null)
                        continue;
                    n = WriteQuad(verts, uvs, cols, n, x + g.offsetX, -g.offsetY - g.height, x + g.offsetX + g.width, -g.offsetY,
                                  g.x / 128f, 1f - (g.y + g.height) / 128f, (g.x + g.width) / 128f, 1f - g.y / 128f, white);
                    x += g.advance;
                }
            });
            UIKitBenchmarks.Row("Wrap and BuildGeometry, 1,000 bitmap characters", measured,
                                "FindGlyph and the quads written into arrays", reference, 3);
            if (printed == 0)
                System.Console.WriteLine("  nothing was printed");
            UITextLayout.bitmapSource = null;
            UITextLayout.boxWidth = 1000000;
            Object.DestroyImmediate(holder);
        }

        static void WrapPrintDynamicRow(string text)
        {
            Font arial = FontMaker.BuiltinArial();
            UITextLayout.bitmapSource = null;
            UITextLayout.dynamicSource = arial;
            UITextLayout.requestedSize = 16;
            double measured = WrapAndPrint(text);
            int printed = s_Verts.count;
            var verts = new Vector3[4000];
            var uvs = new Vector2[4000];
            var cols = new Color32[4000];
            var white = new Color32(255, 255, 255, 255);
            CharacterInfo info;
            double reference = UIKitBenchmarks.Measure(2000, () =>
            {
                float x = 0f;
                int n = 0;
                for (int i = 0; i < text.Length; ++i)
                {
                    if (!arial.GetCharacterInfo(text[i], out info, 16, FontStyle.Normal))
                        continue;
                    Rect v = info.vert, uv = info.uv;
                    n = WriteQuad(verts, uvs, cols, n, x + v.x, v.y + v.height, x + v.x + v.width, v.y, uv.x, uv.y, uv.x + uv.width,
                                  uv.y + uv.height, white);
                    x += info.width;
                }
            });
            UIKitBenchmarks.Row("Wrap and BuildGeometry, 1,000 dynamic characters", measured,
                                "GetCharacterInfo and the quads written into arrays", reference, 2);
            string wrappedText;
            UITextLayout.Wrap(text, out wrappedText);
            System.Console.WriteLine("  of it: RequestGlyphs of the text                     {0,12:F0} ns",
                                     UIKitBenchmarks.Measure(2000, () => UITextLayout.RequestGlyphs(text)));
            System.Console.WriteLine("  of it: Wrap                                          {0,12:F0} ns", UIKitBenchmarks.Measure(2000, () =>
            {
                string w;
                UITextLayout.Wrap(text, out w);
            }));
            System.Console.WriteLine("  of it: BuildGeometry                                 {0,12:F0} ns", UIKitBenchmarks.Measure(2000, () =>
            {
                s_Verts.Clear();
                s_Uvs.Clear();
                s_Cols.Clear();
                UITextLayout.BuildGeometry(wrappedText, s_Verts, s_Uvs, s_Cols);
            }));
            // The cost of plain managed arithmetic in this runtime, for scale.
            float sum = 0f;
            System.Console.WriteLine("  for scale: 1,000 Mathf.RoundToInt                    {0,12:F0} ns", UIKitBenchmarks.Measure(2000, () =>
            {
                for (int i = 0; i < 1000; ++i)
                    sum += Mathf.RoundToInt(i * 0.37f);
            }));
            if (sum < 0f)
                System.Console.WriteLine("  negative sum");
            if (printed == 0)
                System.Console.WriteLine("  nothing was printed");
            UITextLayout.dynamicSource = null;
            UITextLayout.boxWidth = 1000000;
        }

        public static void Run()
        {
            int[] text = Text();
            BitmapRow(text);
            DynamicRow(text);
            string paragraph = Paragraph();
            WrapPrintBitmapRow(paragraph);
            WrapPrintDynamicRow(paragraph);
        }
    }
}
