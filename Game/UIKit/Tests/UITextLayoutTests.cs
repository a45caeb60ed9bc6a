using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The text engine's settings are process-wide: every case starts from the values the engine
    // had before it and puts them back after.
    public sealed class TextLayoutState
    {
        static readonly FieldInfo[] s_Settings = typeof(UITextLayout).GetFields(BindingFlags.Public | BindingFlags.Static);
        readonly Dictionary<FieldInfo, object> saved = new Dictionary<FieldInfo, object>();

        public void Save()
        {
            foreach (FieldInfo field in s_Settings)
                if (!field.IsLiteral && !field.IsInitOnly)
                    saved[field] = field.GetValue(null);
        }

        public void Restore()
        {
            foreach (KeyValuePair<FieldInfo, object> entry in saved)
                entry.Key.SetValue(null, entry.Value);
            saved.Clear();
        }
    }

    public abstract class TextLayoutFixture : KitFixture
    {
        readonly TextLayoutState saved = new TextLayoutState();

        [SetUp]
        public void SaveSettings() { saved.Save(); }

        [TearDown]
        public void RestoreSettings() { saved.Restore(); }

        protected static void Use(UIBitmapFont bitmap, Font dynamic, int size = 16, float ratio = 1f, float scale = 1f)
        {
            UITextLayout.bitmapSource = bitmap;
            UITextLayout.dynamicSource = dynamic;
            UITextLayout.requestedSize = size;
            UITextLayout.pixelRatio = ratio;
            UITextLayout.sizeScale = scale;
            UITextLayout.Recompute();
        }
    }

    [TestFixture]
    public class UITextLayoutSettingsTests : TextLayoutFixture
    {
        [Test]
        public void TheDefaultsGiveSize16AndNoSpacing()
        {
            UITextLayout.Recompute();
            Assert.AreEqual(16, UITextLayout.pixelSize);
            Assert.AreEqual(16f, UITextLayout.lineStep);
            Assert.AreEqual(0f, UITextLayout.advanceSpacing);
            Assert.IsFalse(UITextLayout.symbolsOn);
            Assert.AreEqual(UITextAlignment.Left, UITextLayout.lineAlignment);
            Assert.AreEqual(new[] { 1000000, 1000000 }, new[] { UITextLayout.boxWidth, UITextLayout.boxHeight });
            Assert.AreEqual(new[] { -1f, 0f, 1f, 0f, 0f, -1f, 0f, 1f }, UITextLayout.emboldenOffsets);
        }

        // Settings (requested size, pixel ratio, line spacing, size scale, letter spacing) and the
        // derived (pixel size, line step, advance spacing).
        [TestCase(16, 2f, 0f, 1f, 0f, 8, 16f, 0f)]
        [TestCase(16, 1f, 4f, 1.5f, 2f, 16, 30f, 3f)]
        [TestCase(15, 2f, 0f, 1f, 0f, 8, 15f, 0f)]
        [TestCase(13, 2f, 0f, 1f, 0f, 6, 13f, 0f)]
        [TestCase(0, 1f, 0f, 1f, 0f, 0, 0f, 0f)]
        [TestCase(16, 0f, 0f, 1f, 0f, int.MaxValue, 16f, 0f)]
        [TestCase(0, 0f, 0f, 1f, 0f, 0, 0f, 0f)]
        public void DerivedSizesFollowTheSettings(int size, float ratio, float lineSpacing, float scale, float letterSpacing,
                                                  int pixelSize, float lineStep, float advanceSpacing)
        {
            UITextLayout.requestedSize = size;
            UITextLayout.pixelRatio = ratio;
            UITextLayout.lineSpacing = lineSpacing;
            UITextLayout.sizeScale = scale;
            UITextLayout.letterSpacing = letterSpacing;
            UITextLayout.Recompute();
            Assert.AreEqual(new[] { pixelSize }, new[] { UITextLayout.pixelSize });
            Assert.AreEqual(new[] { lineStep, advanceSpacing }, new[] { UITextLayout.lineStep, UITextLayout.advanceSpacing });
        }

        // A font with symbols or not, markup on or not, the symbol mode: symbols looked up or not.
        [TestCase(true, true, UISymbolMode.Plain, true)]
        [TestCase(true, true, UISymbolMode.Tinted, true)]
        [TestCase(true, false, UISymbolMode.Plain, false)]
        [TestCase(true, true, UISymbolMode.Off, false)]
        [TestCase(false, true, UISymbolMode.Plain, false)]
        public void SymbolsAreOnOnlyForAFontWithSymbolsWithMarkupAndAMode(bool hasSymbols, bool markup, UISymbolMode mode, bool on)
        {
            UIBitmapFont font = FontMaker.PixelFont(Make("P"));
            if (hasSymbols)
                font.AddTextSymbol("<3", FontMaker.kSpriteName);
            UITextLayout.markupOn = markup;
            UITextLayout.symbolMode = mode;
            Use(font, null);
            Assert.AreEqual(on, UITextLayout.symbolsOn);
        }

        [Test]
        public void SymbolsAreMatchedInTheBitmapSourceOnly()
        {
            UIBitmapFont font = FontMaker.PixelFont(Make("P"));
            font.AddTextSymbol("<3", FontMaker.kSpriteName);
            Use(null, FontMaker.BuiltinArial());
            Assert.IsNull(UITextLayout.MatchSymbolAt("a<3", 1, 3));
            Use(font, null);
            Assert.AreSame(font.GetSymbol("<3", false), UITextLayout.MatchSymbolAt("a<3", 1, 3));
        }
    }

    [TestFixture]
    public class UITextLayoutBitmapGlyphTests : TextLayoutFixture
    {
        UIBitmapFont font;

        [SetUp]
        public void MakeFont()
        {
            font = Add<UIBitmapFont>("F");
            UIGlyphRecord glyph = FontMaker.Glyph('B', 10, 20, 8, 12, 1, 2, 9);
            glyph.tag = 4;
            glyph.SetKerningAfter('A', -1);
            font.fontData.glyphList.Add(glyph);
        }

        // Size scale and previous character: the corners, texture corners and advance.
        [TestCase(1f, (int)'A', 0f, -14f, 8f, -2f, 8f)]
        [TestCase(1.5f, (int)'A', 0f, -21f, 12f, -3f, 12f)]
        [TestCase(1f, 0, 1f, -14f, 9f, -2f, 9f)]
        [TestCase(1.5f, 0, 1.5f, -21f, 13.5f, -3f, 13.5f)]
        [TestCase(1f, (int)'C', 1f, -14f, 9f, -2f, 9f)]
        public void ABitmapGlyphIsPlacedFromItsOffsetsAndKerning(float scale, int prev, float x0, float y0, float x1, float y1,
                                                                 float advance)
        {
            Use(font, null, 16, 1f, scale);
            UIGlyphQuad quad = UITextLayout.LookupGlyph('B', prev);
            Assert.AreSame(UITextLayout.glyphScratch, quad);
            Assert.AreEqual(new Vector2(x0, y0), quad.corner0);
            Assert.AreEqual(new Vector2(x1, y1), quad.corner1);
            Assert.AreEqual(new Vector2(10f, 32f), quad.uv0, "texture pixels are never scaled");
            Assert.AreEqual(new Vector2(18f, 20f), quad.uv1);
            Assert.AreEqual(advance, quad.advance);
            Assert.AreEqual(4, quad.channelMask, "the glyph's tag");
            Assert.IsFalse(quad.uvRotated);
            Assert.AreEqual(advance, UITextLayout.MeasureGlyph('B', prev));
        }

        [Test]
        public void ABitmapFontWithoutTheCharacterDoesNotFallBackToTheDynamicFont()
        {
            Use(font, FontMaker.BuiltinArial());
            UITextLayout.RequestGlyphs("Z");
            Assert.AreEqual(0f, UITextLayout.MeasureGlyph('Z', 0));
            Assert.IsNull(UITextLayout.LookupGlyph('Z', 0));
            Assert.IsNotNull(UITextLayout.LookupGlyph('B', 0), "the bitmap source wins");
        }

        [Test]
        public void AReplacedBitmapSourceReadsTheReplacementsTable()
        {
            UIBitmapFont wrapper = Add<UIBitmapFont>("W");
            wrapper.SetReplacement(font);
            Use(wrapper, null);
            Assert.AreEqual(9f, UITextLayout.MeasureGlyph('B', 0));
            Assert.IsNotNull(UITextLayout.LookupGlyph('B', 0));
        }

        [Test]
        public void ADestroyedBitmapSourceCountsAsNone()
        {
            UIBitmapFont doomed = FontMaker.PixelFont(Make("P"));
            Use(doomed, FontMaker.BuiltinArial());
            Assert.AreEqual(8f, UITextLayout.MeasureGlyph('A', 0));
            Object.DestroyImmediate(doomed);
            UITextLayout.Recompute();
            UITextLayout.RequestGlyphs("A");
            int[] face = FontFaceCalls.MeasureDefaultFontGlyph('A', 16);
            Assert.AreEqual((float)face[4], UITextLayout.MeasureGlyph('A', 0), "the dynamic source answers");
            Assert.IsFalse(UITextLayout.symbolsOn);
        }

        [Test]
        public void NeitherSourceGivesNoGlyph()
        {
            Use(null, null);
            Assert.AreEqual(0f, UITextLayout.MeasureGlyph('B', 0));
            Assert.IsNull(UITextLayout.LookupGlyph('B', 0));
        }

        [Test]
        public void TheTestPixelFontKernsVAndA()
        {
            Use(FontMaker.PixelFont(Make("P")), null);
            Assert.AreEqual(new[] { 8f, 7f, 7f, 8f },
                            new[] { UITextLayout.MeasureGlyph('A', 0), UITextLayout.MeasureGlyph('A', 'V'),
                                    UITextLayout.MeasureGlyph('V', 'A'), UITextLayout.MeasureGlyph('V', 'B') });
        }

        [Test]
        public void TenThousandLookupsAllocateNothing()
        {
            Use(font, null);
            UIGlyphQuad first = UITextLayout.LookupGlyph('B', 'A');
            UITextLayout.MeasureGlyph('B', 'A');
            long before = Allocations.Now();
            bool same = true;
            for (int i = 0; i < 10000; ++i)
            {
                same &= UITextLayout.LookupGlyph('B', i & 1) == first;
                UITextLayout.MeasureGlyph('B', 'A');
            }
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.IsTrue(same, "the same record each time");
        }
    }

    [TestFixture]
    public class UITextLayoutDynamicGlyphTests : TextLayoutFixture
    {
        Font arial;

        [SetUp]
        public void TakeFont() { arial = FontMaker.BuiltinArial(); }

        static CharacterInfo Info(Font font, char c, int size)
        {
            CharacterInfo info;
            font.RequestCharactersInTexture(c.ToString(), size, FontStyle.Normal);
            Assert.IsTrue(font.GetCharacterInfo(c, out info, size, FontStyle.Normal), c + " at " + size);
            return info;
        }

        [TestCase('A', 16)]
        [TestCase('g', 16)]
        [TestCase('W', 24)]
        public void ADynamicGlyphMeasuresFreeTypesRoundedAdvance(char c, int size)
        {
            Use(null, arial, size);
            UITextLayout.RequestGlyphs(c.ToString());
            int[] face = FontFaceCalls.MeasureDefaultFontGlyph(c, size);
            Assert.IsNotNull(face);
            Assert.AreEqual((float)face[4], UITextLayout.MeasureGlyph(c, 0));
            UIGlyphQuad quad = UITextLayout.LookupGlyph(c, 'A');
            Assert.IsNotNull(quad);
            Assert.AreEqual((float)face[4], quad.advance);
            Assert.AreEqual(0, quad.channelMask);
            Assert.AreEqual(new[] { (float)face[2], (float)face[3] }, new[] { quad.corner1.x - quad.corner0.x, quad.corner1.y - quad.corner0.y },
                            "the quad is the glyph's bitmap, upright");
        }

        [Test]
        public void ADynamicGlyphIsPlacedFromItsRecordBelowTheBaselineShift()
        {
            Use(null, arial, 16);
            CharacterInfo paren = Info(arial, ')', 16);
            float top = paren.vert.y + paren.vert.height, bottom = paren.vert.y;
            Assert.AreEqual(Mathf.Round(top + (16 - top + bottom) * 0.5f), UITextLayout.baselineShift);

            CharacterInfo info = Info(arial, 'A', 16);
            UIGlyphQuad quad = UITextLayout.LookupGlyph('A', 0);
            float y0 = info.vert.y + info.vert.height - UITextLayout.baselineShift;
            Assert.AreEqual(new Vector2(info.vert.x, y0), quad.corner0);
            Assert.AreEqual(new Vector2(info.vert.xMax, y0 - info.vert.height), quad.corner1);
            Assert.AreEqual(new Vector2(info.uv.x, info.uv.y), quad.uv0);
            Assert.AreEqual(new Vector2(info.uv.x + info.uv.width, info.uv.y + info.uv.height), quad.uv1);
            Assert.AreEqual(info.flipped, quad.uvRotated);
        }

        [Test]
        public void RecomputingWithoutRequestKeepsTheBaselineShift()
        {
            UITextLayout.baselineShift = 123f;
            Use(null, null);
            Assert.AreEqual(123f, UITextLayout.baselineShift, "no dynamic source");
            UITextLayout.dynamicSource = arial;
            UITextLayout.Recompute(false);
            Assert.AreEqual(123f, UITextLayout.baselineShift, "not requested");
        }

        [Test]
        public void AFontWithoutTheProbeGlyphsHasNoBaselineShift()
        {
            UITextLayout.baselineShift = 5f;
            // A font made in code has no glyphs (and no dynamic sizes: the engine logs the size
            // override of each query).
            var empty = new Font("Nothing");
            Use(null, empty);
            Assert.AreEqual(0f, UITextLayout.baselineShift);
        }

        [TestCase(2f, 1f)]
        [TestCase(2f, 1.5f)]
        [TestCase(0.5f, 1f)]
        public void DenseScreensRenderSmallerGlyphsAndScaleThemBack(float ratio, float scale)
        {
            Use(null, arial, 16, ratio, scale);
            int size = Mathf.RoundToInt(16 / ratio);
            Assert.AreEqual(size, UITextLayout.pixelSize);
            CharacterInfo info = Info(arial, 'W', size);
            UIGlyphQuad quad = UITextLayout.LookupGlyph('W', 0);
            float f = ratio * scale;
            Assert.AreEqual(info.vert.x * f, quad.corner0.x, 1e-4);
            Assert.AreEqual(info.vert.xMax * f, quad.corner1.x, 1e-4);
            Assert.AreEqual((info.vert.y + info.vert.height - UITextLayout.baselineShift) * f, quad.corner0.y, 1e-4);
            Assert.AreEqual(Mathf.Round(info.width * f), quad.advance);
            Assert.AreEqual(Mathf.Round(info.width * f), UITextLayout.MeasureGlyph('W', 0));
        }

        // Measuring and printing keep what they made of each character for the rest of the call:
        // the next call, under other settings, makes it again.
        [TestCase(1f, 2f)]
        [TestCase(2f, 1f)]
        public void EachCallMeasuresAndPrintsWithItsOwnSettings(float firstScale, float secondScale)
        {
            var verts = new UIList<Vector3>();
            var uvs = new UIList<Vector2>();
            var cols = new UIList<Color32>();
            float[] widths = new float[2], right = new float[2];
            float[] scales = { firstScale, secondScale };
            for (int k = 0; k < 2; ++k)
            {
                Use(null, arial, 16, 1f, scales[k]);
                widths[k] = UITextLayout.MeasureText("WAW").x;
                verts.Clear();
                uvs.Clear();
                cols.Clear();
                UITextLayout.BuildGeometry("W", verts, uvs, cols);
                Assert.AreEqual(4, verts.count);
                right[k] = verts.items[2].x;
                CharacterInfo w = Info(arial, 'W', 16), a = Info(arial, 'A', 16);
                Assert.AreEqual(2 * Mathf.Round(w.width * scales[k]) + Mathf.Round(a.width * scales[k]), widths[k], "scale " + scales[k]);
            }
            Assert.AreEqual(right[0] * secondScale / firstScale, right[1], 1e-3, "the printed glyph follows the scale");
        }

        [Test]
        public void RequestedGlyphsAnswerAtThePixelSize()
        {
            const string text = "Tarnholm";
            // A size no other case asks for, so that nothing is in the texture yet.
            Use(null, arial, 74, 2f);
            CharacterInfo info;
            Assert.IsFalse(arial.GetCharacterInfo('T', out info, 37, FontStyle.Normal), "not requested yet");
            UITextLayout.RequestGlyphs(text);
            foreach (char c in text)
                Assert.IsTrue(arial.GetCharacterInfo(c, out info, 37, FontStyle.Normal), c.ToString());
        }

        [TestCase(0, 1f)]
        [TestCase(16, 0f)]
        [TestCase(0, 0f)]
        public void ASizeOrRatioOfZeroGivesNoGlyphs(int size, float ratio)
        {
            Use(null, arial, size, ratio);
            UITextLayout.RequestGlyphs("A");
            Assert.AreEqual(0f, UITextLayout.MeasureGlyph('A', 0));
            Assert.IsNull(UITextLayout.LookupGlyph('A', 0));
        }

        [Test]
        public void TenThousandLookupsAllocateNothing()
        {
            Use(null, arial, 16);
            UITextLayout.RequestGlyphs("AB");
            UIGlyphQuad first = UITextLayout.LookupGlyph('A', 0);
            Assert.IsNotNull(first);
            UITextLayout.LookupGlyph('B', 0);
            long before = Allocations.Now();
            bool same = true;
            for (int i = 0; i < 10000; ++i)
                same &= UITextLayout.LookupGlyph((i & 1) == 0 ? 'A' : 'B', 0) == first;
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.IsTrue(same, "the same record each time");
        }
    }
}
