using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIBitmapFontDataTests : KitFixture
    {
        static UIBitmapFontData Table(params UIGlyphRecord[] glyphs)
        {
            var data = new UIBitmapFontData();
            data.glyphList.AddRange(glyphs);
            return data;
        }

        [Test]
        public void NewTableHasNominalSize16AndNoGlyphs()
        {
            var data = new UIBitmapFontData();
            Assert.AreEqual(16, data.nominalSize);
            Assert.IsFalse(data.HasGlyphs());
            Assert.AreEqual(0, data.GetGlyphCount());
            Assert.IsNull(data.FindGlyph(65));
            data.glyphList = null;
            Assert.IsFalse(data.HasGlyphs(), "a table loaded without a list");
            Assert.AreEqual(0, data.GetGlyphCount());
            Assert.IsNull(data.FindGlyph(65));
        }

        [Test]
        public void LookupsBuildTheIndexAndCreateOnlyWhenAsked()
        {
            UIGlyphRecord a = FontMaker.Glyph(65, 0, 0, 4, 4);
            UIBitmapFontData data = Table(a);
            Assert.AreSame(a, data.FindGlyph(65));
            Assert.IsNull(data.FindGlyph(67));
            UIGlyphRecord b = data.FindGlyph(66, true);
            Assert.IsNotNull(b);
            Assert.AreEqual(66, b.index);
            Assert.AreSame(b, data.glyphList[1], "appended to the stored list");
            Assert.AreSame(b, data.FindGlyph(66), "and to the index");
            Assert.AreEqual(2, data.GetGlyphCount());
            Assert.IsNull(data.FindGlyph(67), "a plain lookup never creates");
            Assert.AreEqual(2, data.GetGlyphCount());
        }

        [Test]
        public void RemovingAllGlyphsEmptiesTheIndexToo()
        {
            UIBitmapFontData data = Table(FontMaker.Glyph(65, 0, 0, 4, 4));
            Assert.IsNotNull(data.FindGlyph(65));
            data.RemoveAllGlyphs();
            Assert.IsNull(data.FindGlyph(65));
            Assert.IsFalse(data.HasGlyphs());
            // Glyphs stored after the removal are indexed afresh.
            UIGlyphRecord again = FontMaker.Glyph(65, 1, 1, 4, 4);
            data.glyphList.Add(again);
            Assert.AreSame(again, data.FindGlyph(65));
        }

        [Test]
        public void ATableWithTwoGlyphsOfOneCodeAnswersTheFirstAndWarnsOnce()
        {
            UIGlyphRecord first = FontMaker.Glyph(65, 0, 0, 4, 4), second = FontMaker.Glyph(65, 8, 0, 4, 4);
            UIBitmapFontData data = Table(first, null, second, FontMaker.Glyph(66, 16, 0, 4, 4));
            Assert.AreSame(first, data.FindGlyph(65));
            Assert.AreSame(first, data.FindGlyph(65));
            Assert.IsNotNull(data.FindGlyph(66), "the glyphs after the duplicate and the null entry are indexed");
            Assert.AreEqual(1, Warnings("character 65"));
        }

        [TestCase(65, -1)]
        [TestCase(86, -2)]
        [TestCase(0, 0)]
        [TestCase(66, 0)]
        [TestCase(-2, 0)]
        public void KerningIsTheAmountOfThePairOfThePreviousCharacter(int previous, int expected)
        {
            var glyph = new UIGlyphRecord { kerningPairs = new List<int> { 86, -2, 65, -1 } };
            Assert.AreEqual(expected, glyph.KerningAfter(previous));
        }

        [Test]
        public void SettingKerningReplacesAnAmountOrAppendsAPair()
        {
            var glyph = new UIGlyphRecord();
            Assert.AreEqual(0, glyph.KerningAfter(86), "no list");
            glyph.SetKerningAfter(86, -2);
            glyph.SetKerningAfter(65, -1);
            glyph.SetKerningAfter(86, -3);
            glyph.SetKerningAfter(70, 4);
            Assert.AreEqual(new[] { 86, -3, 65, -1, 70, 4 }, glyph.kerningPairs.ToArray());
        }

        [Test]
        public void AnOddKerningListKeepsItsPairsAndTakesNewOnesOnThePairBoundary()
        {
            var glyph = new UIGlyphRecord { kerningPairs = new List<int> { 86, -2, 65 } };
            Assert.AreEqual(0, glyph.KerningAfter(65), "a lone character is no pair");
            Assert.AreEqual(-2, glyph.KerningAfter(86));
            glyph.SetKerningAfter(70, 4);
            Assert.AreEqual(4, glyph.KerningAfter(70));
            Assert.AreEqual(new[] { 86, -2, 70, 4 }, glyph.kerningPairs.ToArray());
        }

        // Glyph (x, y, width, height) clipped to (xMin, yMin, xMax, yMax): (x, y, width, height,
        // offsetX, offsetY) after, offsets starting at (1, 1).
        [TestCase(2, 0, 10, 12, 4, 0, 100, 100, 4, 0, 8, 12, 3, 1)]
        [TestCase(0, 0, 10, 12, 0, 0, 100, 10, 0, 0, 10, 10, 1, 1)]
        [TestCase(0, 1, 10, 12, 0, 4, 100, 100, 0, 4, 10, 9, 1, 4)]
        [TestCase(0, 0, 10, 12, 0, 0, 6, 100, 0, 0, 6, 12, 1, 1)]
        [TestCase(2, 3, 10, 12, 4, 5, 8, 9, 4, 5, 4, 4, 3, 3)]
        [TestCase(2, 3, 4, 4, 0, 0, 100, 100, 2, 3, 4, 4, 1, 1)]
        public void ClippingCutsEachEdgeAndMovesTheOffsetsWithTheLeftAndTopEdges(int x, int y, int width, int height, int xMin,
                                                                                 int yMin, int xMax, int yMax, int ex, int ey,
                                                                                 int ewidth, int eheight, int eoffsetX, int eoffsetY)
        {
            UIGlyphRecord glyph = FontMaker.Glyph(65, x, y, width, height, 1, 1, 9);
            glyph.Clip(xMin, yMin, xMax, yMax);
            Assert.AreEqual(new[] { ex, ey, ewidth, eheight, eoffsetX, eoffsetY, 9 },
                            new[] { glyph.x, glyph.y, glyph.width, glyph.height, glyph.offsetX, glyph.offsetY, glyph.advance });
        }

        [Test]
        public void ClippingTheTableSkipsNullEntries()
        {
            UIGlyphRecord a = FontMaker.Glyph(65, 0, 0, 10, 10), b = FontMaker.Glyph(66, 10, 0, 10, 10);
            UIBitmapFontData data = Table(a, null, b);
            data.ClipGlyphs(2, 0, 18, 10);
            Assert.AreEqual(new[] { 2, 8, 10, 8 }, new[] { a.x, a.width, b.x, b.width });
        }
    }

    [TestFixture]
    public class UIFontSymbolTests : KitFixture
    {
        UISpriteAtlas atlas;
        UISpriteData heart;

        [SetUp]
        public void MakeAtlas()
        {
            atlas = AtlasMaker.Make(Make("Atlas"), 64);
            heart = AtlasMaker.Record(atlas, "heart", 4, 8, 20, 10);
            heart.SetTrim(1, 4, 2, 3);
        }

        [Test]
        public void MetricsComeFromTheSpriteAndItsTrims()
        {
            var symbol = new UIFontSymbol { matchText = "<3", atlasSpriteName = "heart" };
            Assert.IsTrue(symbol.Prepare(atlas));
            Assert.AreEqual(new[] { 1, 3, 20, 10, 23 }, new[] { symbol.offsetX, symbol.offsetY, symbol.width, symbol.height, symbol.advance });
            Assert.AreEqual(UIMath.PixelsToUV(new Rect(4, 8, 20, 10), 64, 64), symbol.uv);
        }

        [Test]
        public void SymbolsWithoutAtlasNameOrSpriteDoNotPrepare()
        {
            Assert.IsFalse(new UIFontSymbol { atlasSpriteName = "heart" }.Prepare(null));
            Assert.IsFalse(new UIFontSymbol { atlasSpriteName = "" }.Prepare(atlas));
            Assert.IsFalse(new UIFontSymbol().Prepare(atlas));
            Assert.IsFalse(new UIFontSymbol { atlasSpriteName = "missing" }.Prepare(atlas));
        }

        [Test]
        public void ASpriteWithoutTextureIsDroppedAndReadAgainLater()
        {
            Texture texture = atlas.material.mainTexture;
            atlas.material.mainTexture = null;
            var symbol = new UIFontSymbol { matchText = "<3", atlasSpriteName = "heart" };
            Assert.IsFalse(symbol.Prepare(atlas));
            atlas.material.mainTexture = texture;
            Assert.IsTrue(symbol.Prepare(atlas));
            Assert.AreEqual(23, symbol.advance);
        }

        [Test]
        public void MetricsAreKeptUntilInvalidated()
        {
            var symbol = new UIFontSymbol { matchText = "<3", atlasSpriteName = "heart" };
            Assert.IsTrue(symbol.Prepare(atlas));
            heart.pixelWidth = 30;
            Assert.IsTrue(symbol.Prepare(atlas));
            Assert.AreEqual(23, symbol.advance, "cached");
            symbol.Invalidate();
            Assert.IsTrue(symbol.Prepare(atlas));
            Assert.AreEqual(33, symbol.advance, "the sprite read again");
            atlas.spriteRecords.Clear();
            symbol.Invalidate();
            Assert.IsFalse(symbol.Prepare(atlas), "a sprite gone from the atlas");
        }

        [Test]
        public void TheMatchLengthIsTheFirstOneAsked()
        {
            var symbol = new UIFontSymbol { matchText = "<3" };
            Assert.AreEqual(2, symbol.GetMatchLength());
            symbol.matchText = "<333";
            Assert.AreEqual(2, symbol.GetMatchLength());
            Assert.AreEqual(0, new UIFontSymbol().GetMatchLength(), "no text");
        }
    }
}
