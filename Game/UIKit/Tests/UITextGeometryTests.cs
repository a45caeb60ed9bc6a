using System;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Printed quads of the layout font: a letter at pen x spans x + 1 .. x + 9 and, on line n (from
    // 0), y from -14 - 16 n to -2 - 16 n.
    [TestFixture]
    public class UITextGeometryTests : LayoutFontFixture
    {
        UIList<Vector3> verts;
        UIList<Vector2> uvs;
        UIList<Color32> cols;

        [SetUp]
        public void MakeLists()
        {
            verts = new UIList<Vector3>();
            uvs = new UIList<Vector2>();
            cols = new UIList<Color32>();
        }

        void Print(string text)
        {
            UITextLayout.Recompute();
            UITextLayout.BuildGeometry(text, verts, uvs, cols);
            Assert.AreEqual(0, UITextLayout.colorStack.count, "the colour stack is emptied");
            Assert.AreEqual(verts.count, uvs.count, "one texture coordinate per vertex");
            Assert.AreEqual(verts.count, cols.count, "one colour per vertex");
        }

        static void Near(float x, float y, Vector3 actual, string what)
        {
            Assert.AreEqual(x, actual.x, 1e-4, what + " x");
            Assert.AreEqual(y, actual.y, 1e-4, what + " y");
            Assert.AreEqual(0f, actual.z, what + " z");
        }

        // Quad q from (left, bottom) to (right, top), in vertex order.
        void IsQuad(int q, float left, float bottom, float right, float top)
        {
            string what = "quad " + q;
            Near(left, bottom, verts[q * 4], what + " bottom-left");
            Near(left, top, verts[q * 4 + 1], what + " top-left");
            Near(right, top, verts[q * 4 + 2], what + " top-right");
            Near(right, bottom, verts[q * 4 + 3], what + " bottom-right");
        }

        // A letter's quad at pen x on line n.
        void IsLetter(int q, float x, int line)
        {
            IsQuad(q, x + 1f, -14f - 16f * line, x + 9f, -2f - 16f * line);
        }

        static void AreColors(Color32 expected, UIList<Color32> list, int first, int count)
        {
            for (int k = first; k < first + count; ++k)
                Assert.AreEqual(expected, list[k], "colour " + k);
        }

        // Alignment, box width, size scale, text: the shift of the first and of the second line.
        [TestCase(UITextAlignment.Center, 100, 1f, "A\nB", 45f, 45f)]
        [TestCase(UITextAlignment.Center, 100, 1f, "A \nBB", 43f, 40f)]
        [TestCase(UITextAlignment.Center, 101, 1f, "A\nA ", 45.5f, 43.5f)]
        [TestCase(UITextAlignment.Center, 100, 1.5f, "A\nAB", 43.25f, 35f)]
        [TestCase(UITextAlignment.Right, 100, 1f, "A\nA ", 90f, 85f)]
        [TestCase(UITextAlignment.Left, 100, 1f, "A\nB", 0f, 0f)]
        [TestCase(UITextAlignment.Unspecified, 100, 1f, "A\nB", 0f, 0f)]
        public void EachLineIsAlignedWhenItEnds(UITextAlignment alignment, int box, float scale, string text, float first, float second)
        {
            UITextLayout.lineAlignment = alignment;
            UITextLayout.boxWidth = box;
            Use(font, null, 16, 1f, scale);
            Print(text);
            Assert.AreEqual((1f * scale) + first, verts[0].x, 1e-4, "first line");
            Assert.AreEqual((1f * scale) + second, verts[4].x, 1e-4, "second line");
            Assert.AreEqual((-14f - 16f) * scale, verts[4].y, 1e-4, "the second line lies a line step lower");
        }

        // Alignment, box width, printed width: the shift of the vertices from the first one given.
        [TestCase(UITextAlignment.Center, 100, 10f, 45f)]
        [TestCase(UITextAlignment.Center, 5, 10f, 0f)]
        [TestCase(UITextAlignment.Right, 100, 20f, 80f)]
        [TestCase(UITextAlignment.Right, 5, 10f, 0f)]
        [TestCase(UITextAlignment.Left, 100, 10f, 0f)]
        [TestCase(UITextAlignment.Unspecified, 100, 10f, 0f)]
        public void AligningMovesTheLineFromItsFirstVertexOn(UITextAlignment alignment, int box, float width, float shift)
        {
            UITextLayout.BuildGeometry("AB", verts, null, null);
            UITextLayout.lineAlignment = alignment;
            UITextLayout.boxWidth = box;
            UITextLayout.AlignLine(verts, 4, width);
            IsLetter(0, 0f, 0);
            IsLetter(1, 10f + shift, 0);
        }

        [Test]
        public void AGlyphThatWouldEndBeyondTheBoxMovesToTheNextLine()
        {
            UITextLayout.boxWidth = 15;
            Print("AB");
            IsLetter(0, 0f, 0);
            IsLetter(1, 0f, 1);
        }

        // Letter spacing and box width: the line of "B" (a negative spacing counts at the end of the
        // glyph, a positive one does not).
        [TestCase(0f, 19, 1)]
        [TestCase(0f, 20, 0)]
        [TestCase(-2f, 16, 0)]
        [TestCase(-2f, 15, 1)]
        [TestCase(2f, 20, 1)]
        [TestCase(2f, 22, 0)]
        public void TheOverflowTestCountsOnlyANegativeSpacing(float spacing, int box, int line)
        {
            UITextLayout.letterSpacing = spacing;
            UITextLayout.boxWidth = box;
            Print("AB");
            IsLetter(1, line == 0 ? 10f + spacing : 0f, line);
        }

        [Test]
        public void PrintingStopsAtAGlyphWiderThanTheBoxAtTheLineStart()
        {
            UITextLayout.boxWidth = 9;
            UITextLayout.lineAlignment = UITextAlignment.Center;
            Print("ABCD");
            Assert.AreEqual(0, verts.count);

            AddHeartSymbol();
            UITextLayout.boxWidth = 11;
            Print("A\n<3B");
            Assert.AreEqual(4, verts.count, "only the first line");
            IsLetter(0, 0.5f, 0);
        }

        [Test]
        public void BoldPrintsFourOffsetPasses()
        {
            UITextLayout.markupOn = true;
            Print("[b]A");
            Assert.AreEqual(16, verts.count);
            float[] o = UITextLayout.emboldenOffsets;
            for (int p = 0; p < 4; ++p)
            {
                float dx = o[p * 2], dy = o[p * 2 + 1];
                string what = "pass " + p;
                Near(1f - dx, -14f + dy, verts[p * 4], what);
                Near(1f + dx, -2f + dy, verts[p * 4 + 1], what);
                Near(9f + dx, -2f + dy, verts[p * 4 + 2], what);
                Near(9f - dx, -14f + dy, verts[p * 4 + 3], what);
                for (int k = 0; k < 4; ++k)
                    Assert.AreEqual(uvs[k], uvs[p * 4 + k], "every pass samples the same glyph");
            }
            AreColors(new Color32(255, 255, 255, 255), cols, 0, 16);

            verts.Clear();
            uvs.Clear();
            cols.Clear();
            Print("[b]A[/b]B");
            Assert.AreEqual(20, verts.count, "bold is switched off");
        }

        [Test]
        public void ItalicSlantsByATenthOfTheGlyphHeight()
        {
            UITextLayout.markupOn = true;
            Print("[i]A");
            const float s = 1.2f;
            Near(1f - s, -14f, verts[0], "bottom-left");
            Near(1f + s, -2f, verts[1], "top-left");
            Near(9f + s, -2f, verts[2], "top-right");
            Near(9f - s, -14f, verts[3], "bottom-right");

            verts.Clear();
            uvs.Clear();
            cols.Clear();
            Print("[b][i]A");
            Near(1f + 1f - s, -14f, verts[0], "first bold pass, slanted");
            Near(1f - 1f + s, -2f, verts[1], "first bold pass, slanted");
        }

        // Tag, size 10: the corners of "A" scaled by 0.75 and moved down 4 or up 0.5; the pen
        // advance of "A" scaled by 0.75.
        [TestCase("[sub]", -4f)]
        [TestCase("[sup]", 0.5f)]
        public void SubscriptAndSuperscriptAreSmallerAndMoved(string tag, float shift)
        {
            UITextLayout.markupOn = true;
            Use(font, null, 10);
            Print(tag + "AB");
            IsQuad(0, 0.75f, -10.5f + shift, 6.75f, -1.5f + shift);
            IsQuad(1, 7.5f + 0.75f, -10.5f + shift, 7.5f + 6.75f, -1.5f + shift);
        }

        [Test]
        public void ASymbolIsOneQuadEvenInBoldText()
        {
            AddHeartSymbol();
            Print("[b]<3");
            Assert.AreEqual(4, verts.count);
            IsQuad(0, 0f, -10f, 12f, 0f);
            Rect uv = font.GetSymbol("<3", false).uv;
            Assert.AreEqual(new[] { new Vector2(uv.x, uv.y), new Vector2(uv.x, uv.yMax), new Vector2(uv.xMax, uv.yMax), new Vector2(uv.xMax, uv.y) },
                            new[] { uvs[0], uvs[1], uvs[2], uvs[3] });
        }

        [Test]
        public void ASymbolThatOverflowsMovesToTheNextLine()
        {
            AddHeartSymbol();
            UITextLayout.boxWidth = 15;
            Print("A<3B");
            IsLetter(0, 0f, 0);
            IsQuad(1, 0f, -26f, 12f, -16f);
            IsLetter(2, 0f, 2);
        }

        // Symbol mode: the symbol's colour after "[ff0000]" with a tint of alpha 0.5.
        [TestCase(UISymbolMode.Plain, 255, 255, 255)]
        [TestCase(UISymbolMode.Tinted, 255, 0, 0)]
        public void SymbolsPrintWhiteOrTinted(UISymbolMode mode, int r, int g, int b)
        {
            AddHeartSymbol(mode);
            UITextLayout.tintColor = new Color(1f, 1f, 1f, 0.5f);
            Print("[ff0000]<3");
            AreColors(new Color32((byte)r, (byte)g, (byte)b, 127), cols, 0, 4);
        }

        [Test]
        public void AnUnderlineRunsUnderSpacesToo()
        {
            UITextLayout.markupOn = true;
            Print("[u]A B");
            Assert.AreEqual(24, verts.count, "letter, line, space, line, letter, line");
            IsLetter(0, 0f, 0);
            IsQuad(1, 0f, -15f, 10f, -13f);
            IsQuad(2, 11f, -14f, 15f, -2f);
            IsQuad(3, 10f, -15f, 15f, -13f);
            IsLetter(4, 15f, 0);
            IsQuad(5, 15f, -15f, 25f, -13f);
            var edge = new Color32(255, 255, 255, 191);
            var full = new Color32(255, 255, 255, 255);
            Assert.AreEqual(new[] { edge, full, full, edge }, new[] { cols[4], cols[5], cols[6], cols[7] });
            // The line samples the middle of the underscore glyph (the table's 67th: texture pixels
            // (16, 96) to (24, 98) of 64 x 64).
            Vector2 centre = new Vector2(20f / 64f, 1f - 97f / 64f);
            for (int k = 4; k < 8; ++k)
            {
                Assert.AreEqual(centre.x, uvs[k].x, 1e-5);
                Assert.AreEqual(centre.y, uvs[k].y, 1e-5);
            }
        }

        [Test]
        public void AStrikeThroughIsDimmerAndAtTheDash()
        {
            UITextLayout.markupOn = true;
            Print("[s]A[/s] B");
            Assert.AreEqual(12, verts.count, "a plain space adds nothing");
            IsQuad(1, 0f, -9f, 10f, -7f);
            var edge = new Color32(127, 127, 127, 191);
            var full = new Color32(255, 255, 255, 255);
            Assert.AreEqual(new[] { edge, full, full, edge }, new[] { cols[4], cols[5], cols[6], cols[7] });
            IsLetter(2, 15f, 0);
        }

        [Test]
        public void AGradientRunsOverEachGlyphsOwnHeight()
        {
            UITextLayout.gradientOn = true;
            UITextLayout.gradientBottomColor = Color.red;
            UITextLayout.gradientTopColor = Color.blue;
            Print("AB");
            // The glyph spans y -14 .. -2 of a 16-pixel line: 1/8 and 7/8 of the way to the top.
            Color32 bottom = Color.Lerp(Color.red, Color.blue, 0.125f), top = Color.Lerp(Color.red, Color.blue, 0.875f);
            Assert.AreEqual(new Color32(223, 0, 31, 255), bottom);
            Assert.AreEqual(new[] { bottom, top, top, bottom, bottom, top, top, bottom },
                            new[] { cols[0], cols[1], cols[2], cols[3], cols[4], cols[5], cols[6], cols[7] });
            Assert.AreEqual(new[] { bottom, top }, new[] { UITextLayout.gradientColor0, UITextLayout.gradientColor1 });

            verts.Clear();
            uvs.Clear();
            cols.Clear();
            UITextLayout.markupOn = true;
            UITextLayout.tintColor = new Color(1f, 1f, 1f, 0.5f);
            UITextLayout.gradientTopColor = Color.white;
            Print("[00ff00]A");
            Assert.AreEqual(new Color32(0, 31, 0, 127), cols[0], "the bottom colour times the tag's");
            Assert.AreEqual(new Color32(0, 223, 0, 127), cols[1]);
        }

        // Texture channel mask of "A": its colour with the tint (0.5, 0.5, 0.5, 1).
        [TestCase(0, 127, 127, 127, 255)]
        [TestCase(15, 127, 127, 127, 255)]
        [TestCase(4, 192, 62, 62, 124)]
        [TestCase(2, 62, 192, 62, 124)]
        [TestCase(1, 62, 62, 192, 124)]
        [TestCase(3, 62, 62, 62, 124)]
        public void AGlyphInOneChannelIsTintedForThatChannel(int mask, int r, int g, int b, int a)
        {
            font.fontData.FindGlyph('A').tag = mask;
            UITextLayout.tintColor = new Color(0.5f, 0.5f, 0.5f, 1f);
            Print("A");
            AreColors(new Color32((byte)r, (byte)g, (byte)b, (byte)a), cols, 0, 4);
        }

        [Test]
        public void ColourTagsMultiplyTheTint()
        {
            UITextLayout.markupOn = true;
            UITextLayout.tintColor = new Color(0.5f, 0.5f, 0.5f, 1f);
            Print("[ff0000]A[-]B");
            AreColors(new Color32(127, 0, 0, 255), cols, 0, 4);
            AreColors(new Color32(127, 127, 127, 255), cols, 4, 4);
        }

        [Test]
        public void AJustifiedLineBelowTwoThirdsOfTheBoxIsLeftAlone()
        {
            UITextLayout.boxWidth = 100;
            Print("AAAAA");
            Vector3[] left = Snapshot();
            verts.Clear();
            UITextLayout.lineAlignment = UITextAlignment.Justified;
            UITextLayout.BuildGeometry("AAAAA", verts, null, null);
            Assert.AreEqual(left, Snapshot());

            // 95 of 96: less than a pixel on each side to gain.
            UITextLayout.boxWidth = 96;
            verts.Clear();
            UITextLayout.BuildGeometry("AAAAAAAAA ", verts, null, null);
            Assert.AreEqual(1f, verts[verts.count - 4].x - 8f * 10f);
        }

        Vector3[] Snapshot()
        {
            var copy = new Vector3[verts.count];
            System.Array.Copy(verts.items, copy, verts.count);
            return copy;
        }

        [Test]
        public void AJustifiedLineSpreadsItsQuadsToTheBox()
        {
            // "AB CDEFG" is 75 wide: 7 quads.
            UITextLayout.boxWidth = 100;
            UITextLayout.BuildGeometry("AB CDEFG", verts, null, null);
            Vector3[] left = Snapshot();
            verts.Clear();
            UITextLayout.lineAlignment = UITextAlignment.Justified;
            UITextLayout.BuildGeometry("AB CDEFG", verts, null, null);
            Assert.AreEqual(28, verts.count);

            float scale = 100f / 75f, step = 1f / 6f;
            for (int q = 0; q < 7; ++q)
            {
                float x0 = left[q * 4].x, x1 = left[q * 4 + 2].x, w = x1 - x0;
                float nx0 = x0, nx1 = x1;
                if (q > 0)
                {
                    float t = q * step;
                    float a0 = x0 * scale, b1 = x1 * scale;
                    nx0 = Mathf.Round(Mathf.Lerp(a0, b1 - w, t));
                    nx1 = Mathf.Round(Mathf.Lerp(a0 + w, b1, t));
                }
                for (int k = 0; k < 4; ++k)
                {
                    Assert.AreEqual(k < 2 ? nx0 : nx1, verts[q * 4 + k].x, 1e-4, "quad " + q + " vertex " + k);
                    Assert.AreEqual(left[q * 4 + k].y, verts[q * 4 + k].y, "heights are kept");
                }
            }
            Assert.AreEqual(new[] { 1f, 9f }, new[] { verts[0].x, verts[2].x }, "the first quad stays");
            Assert.AreEqual(new[] { 91f, 99f }, new[] { verts[24].x, verts[26].x }, "the last one ends at x * box / width");
        }

        [Test]
        public void BitmapTexturePixelsBecomeCoordinatesInTheFontsArea()
        {
            font.uvRect = new Rect(0.5f, 0f, 0.5f, 1f);
            // "J" is the table's tenth glyph: pixels (8, 12) to (16, 24).
            Print("J");
            Vector2[] expected = { new Vector2(0.5f + 8f / 128f, 1f - 24f / 64f), new Vector2(0.5f + 8f / 128f, 1f - 12f / 64f),
                                   new Vector2(0.5f + 16f / 128f, 1f - 12f / 64f), new Vector2(0.5f + 16f / 128f, 1f - 24f / 64f) };
            for (int k = 0; k < 4; ++k)
            {
                Assert.AreEqual(expected[k].x, uvs[k].x, 1e-6, "u " + k);
                Assert.AreEqual(expected[k].y, uvs[k].y, 1e-6, "v " + k);
            }
        }

        [Test]
        public void AFontTableWithoutATextureSizePrintsFiniteCoordinates()
        {
            font.fontData.textureWidth = 0;
            font.fontData.textureHeight = -4;
            UITextLayout.markupOn = true;
            Print("A[u]J");
            Assert.AreEqual(12, uvs.count);
            for (int k = 0; k < uvs.count; ++k)
                Assert.IsFalse(float.IsNaN(uvs[k].x) || float.IsInfinity(uvs[k].x) || float.IsNaN(uvs[k].y) || float.IsInfinity(uvs[k].y),
                               "uv " + k + " " + uvs[k]);
            Assert.AreEqual(new Vector2(0f, 1f), uvs[1], "a size of 1 pixel");
        }

        // Every quad of "ABBA" against the font's own answers for its glyph, asked after printing.
        void IsPrintedFromTheFontsAnswers(int first)
        {
            float pen = 0f;
            string text = "ABBA";
            for (int k = 0; k < text.Length; ++k)
            {
                UIGlyphQuad g = UITextLayout.LookupGlyph(text[k], 0);
                int q = first + k;
                IsQuad(q, pen + g.corner0.x, g.corner0.y, pen + g.corner1.x, g.corner1.y);
                Assert.AreEqual(new[] { g.uv0, new Vector2(g.uv0.x, g.uv1.y), g.uv1, new Vector2(g.uv1.x, g.uv0.y) },
                                new[] { uvs[q * 4], uvs[q * 4 + 1], uvs[q * 4 + 2], uvs[q * 4 + 3] }, "quad " + q);
                pen += g.advance;
            }
        }

        [Test]
        public void ADynamicFontPrintsItsOwnTextureCoordinates()
        {
            Font arial = FontMaker.BuiltinArial();
            Use(null, arial, 16);
            Print("ABBA");
            Assert.AreEqual(16, verts.count);
            IsPrintedFromTheFontsAnswers(0);

            // Many new glyphs make the font texture grow and its glyphs move: the next print asks
            // the font again.
            var many = new System.Text.StringBuilder();
            for (char c = '!'; c < '\u0250'; ++c)
                many.Append(c);
            arial.RequestCharactersInTexture(many.ToString(), 16, FontStyle.Normal);
            arial.RequestCharactersInTexture(many.ToString(), 61, FontStyle.Normal);
            Print("ABBA");
            IsPrintedFromTheFontsAnswers(4);
        }

        [Test]
        public void WithoutTextureCoordinateAndColourListsOnlyVerticesAreAdded()
        {
            UITextLayout.markupOn = true;
            UITextLayout.BuildGeometry("[b]A[/b][u]B", verts, null, null);
            Assert.AreEqual(24, verts.count);
            Assert.AreEqual(0, UITextLayout.colorStack.count);
        }

        [Test]
        public void ThePrinterAppendsAndAlignsOnlyWhatItAdded()
        {
            verts.Add(new Vector3(-7f, -7f));
            uvs.Add(Vector2.one);
            cols.Add(new Color32(1, 2, 3, 4));
            UITextLayout.lineAlignment = UITextAlignment.Right;
            UITextLayout.boxWidth = 100;
            Print("A");
            Assert.AreEqual(5, verts.count);
            Assert.AreEqual(new Vector3(-7f, -7f), verts[0]);
            Assert.AreEqual(Vector2.one, uvs[0]);
            Assert.AreEqual(new Color32(1, 2, 3, 4), cols[0]);
            Near(91f, -14f, verts[1], "the new quad");
        }

        [Test]
        public void NullOrEmptyTextsPrintNothing()
        {
            Print(null);
            Print("");
            Assert.AreEqual(0, verts.count);
        }

        [Test]
        public void BadTextsPrintWhatTheFontHas()
        {
            UITextLayout.markupOn = true;
            // Control characters, NUL, lone surrogates, characters without glyphs, bracket runs and
            // unterminated tags.
            Print("\u0000A\u0007\udc00\ud800\ufffd[[[[url=x[ff00[sub");
            Assert.AreEqual(12, verts.count / 4, "A, u r l x, f f 0 0, s u b");

            // The same through the dynamic font: the NUL and the unpaired surrogates do not keep
            // the other characters from being rendered.
            verts.Clear();
            uvs.Clear();
            cols.Clear();
            // (A size no other case asks for: nothing is in the font's texture yet.)
            Use(null, FontMaker.BuiltinArial(), 23);
            Print("\u0000A\u0007\udc00\ud800[ff\ud800");
            Assert.AreEqual(4, verts.count / 4, "A, [, f, f");
            string wrapped;
            Assert.IsTrue(UITextLayout.Wrap("\udc00A\ud800", out wrapped));
            Assert.AreEqual("\udc00A\ud800", wrapped);
            Use(font, null);

            var text = new System.Text.StringBuilder();
            for (int i = 0; i < 10000; ++i)
                text.Append(i % 2 == 0 ? "[ff0000]" : "[0000ff]");
            text.Append("A");
            verts.Clear();
            uvs.Clear();
            cols.Clear();
            Print(text.ToString());
            Assert.AreEqual(4, verts.count);
            AreColors(new Color32(0, 0, 255, 255), cols, 0, 4);
        }

        // Closed link tags vanish, an unclosed one is text: the same quads as the text written out.
        [TestCase("[url=a]x[/url]y", "xy")]
        [TestCase("[url=a x", "[url=a x")]
        [TestCase("[url=[url=a]b", "b")]
        [TestCase("[url=a[url=b]c]d", "c]d")]
        [TestCase("[url=a]b[url=c", "b[url=c")]
        [TestCase("[url=a [url=b [url=", "[url=a [url=b [url=")]
        public void LinkTagsPrintAsTheirVisibleText(string text, string visible)
        {
            UITextLayout.markupOn = true;
            Print(visible);
            Vector3[] expected = new Vector3[verts.count];
            Array.Copy(verts.items, expected, verts.count);
            verts.Clear();
            uvs.Clear();
            cols.Clear();
            Print(text);
            Vector3[] actual = new Vector3[verts.count];
            Array.Copy(verts.items, actual, verts.count);
            CollectionAssert.AreEqual(expected, actual);
        }

        // 200,000 unclosed link tags: the geometry, wrap and position walks search for the closing
        // bracket once each (once per tag took 21 s for 80,000 tags in each walk, so over two
        // minutes here). Each walk takes about a second: the bound of 10 s holds on a loaded machine.
        [Test]
        public void ManyUnclosedLinkTagsWalkInLinearTime()
        {
            UITextLayout.markupOn = true;
            var text = new System.Text.StringBuilder();
            for (int i = 0; i < 200000; ++i)
                text.Append("[url=");
            string source = text.ToString();
            UITextLayout.Recompute();
            var clock = System.Diagnostics.Stopwatch.StartNew();
            UITextLayout.BuildGeometry(source, verts, uvs, cols);
            Assert.Less(clock.ElapsedMilliseconds, 10000, "geometry");
            clock = System.Diagnostics.Stopwatch.StartNew();
            string wrapped;
            UITextLayout.Wrap(source, out wrapped);
            Assert.Less(clock.ElapsedMilliseconds, 10000, "wrap");
            clock = System.Diagnostics.Stopwatch.StartNew();
            var stops = new UIList<Vector3>();
            var indices = new UIList<int>();
            UITextLayout.BuildCharacterStops(source, stops, indices);
            Assert.Less(clock.ElapsedMilliseconds, 10000, "positions");
            clock = System.Diagnostics.Stopwatch.StartNew();
            Assert.AreEqual(source, UITextLayout.RemoveMarkup(source));
            Assert.Less(clock.ElapsedMilliseconds, 10000, "markup removal");
        }

        [Test]
        public void PrintingAThousandCharactersIntoWarmListsAllocatesNothing()
        {
            UITextLayout.markupOn = true;
            UITextLayout.lineAlignment = UITextAlignment.Center;
            UITextLayout.boxWidth = 300;
            UITextLayout.gradientOn = true;
            var text = new System.Text.StringBuilder();
            while (text.Length < 1000)
                text.Append("The [ff0000]quick[-] [b]brown[/b] [u]fox[/u] [i]jumps[/i] over 13 lazy dogs. ");
            string source = text.ToString(0, 1000);
            UITextLayout.Recompute();
            string wrapped;
            UITextLayout.Wrap(source, out wrapped);
            long beforeWrap = Allocations.Now();
            UITextLayout.Wrap(source, out wrapped);
            long wrapBytes = Allocations.Now() - beforeWrap;
            Assert.Less(wrapBytes, 8 * source.Length, "one builder and the wrapped text");
            UITextLayout.BuildGeometry(wrapped, verts, uvs, cols);
            int count = verts.count;
            verts.Clear();
            uvs.Clear();
            cols.Clear();
            long before = Allocations.Now();
            UITextLayout.BuildGeometry(wrapped, verts, uvs, cols);
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.AreEqual(count, verts.count);
        }
    }
}
