using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIBitmapFontTests : KitFixture
    {
        UIBitmapFont Pixel(string name, UISpriteAtlas atlas = null) { return FontMaker.PixelFont(Make(name), atlas); }

        UIBitmapFont Plain(string name) { return Add<UIBitmapFont>(name); }

        static UIFontSymbol Symbol(UIBitmapFont font, string text, string sprite)
        {
            var symbol = new UIFontSymbol { matchText = text, atlasSpriteName = sprite };
            font.symbols.Add(symbol);
            return symbol;
        }

        [Test]
        public void AReplacedFontAnswersFromItsReplacementButIsValidByItsOwnTable()
        {
            UIBitmapFont a = Plain("A");
            UIBitmapFont b = Pixel("B");
            Symbol(b, "<3", "glyphs");
            a.SetReplacement(b);
            Assert.AreEqual(10, a.GetDefaultSize());
            Assert.AreEqual(80, a.GetTexWidth());
            Assert.AreEqual(48, a.GetTexHeight());
            Assert.IsTrue(a.HasSymbols());
            Assert.AreSame(b.fontData, a.GetFontData());
            Assert.AreSame(b.atlas, a.GetAtlas());
            Assert.IsFalse(a.IsValid(), "A's own table is empty");
            Assert.IsTrue(b.IsValid());
            a.SetDefaultSize(30);
            Assert.AreEqual(30, b.dynamicSize, "setters reach the replacement");
            Assert.AreEqual(16, a.dynamicSize);
        }

        [Test]
        public void WithoutTableTheSizesAreTheDefaults()
        {
            UIBitmapFont font = Plain("F");
            font.SetFontData(null);
            Assert.AreEqual(new[] { 1, 1, 16 }, new[] { font.GetTexWidth(), font.GetTexHeight(), font.GetDefaultSize() });
            font.SetTexWidth(5);
            Assert.IsNull(font.GetSpriteName());
            Assert.IsFalse(font.IsValid());
            font.fontData = new UIBitmapFontData();
            font.SetTexWidth(0);
            Assert.AreEqual(0, font.GetTexWidth(), "the table's value, even 0");
        }

        [Test]
        public void AFontNeverReplacesItselfAndTwoFontsNeverPointAtEachOther()
        {
            UIBitmapFont a = Plain("A"), b = Plain("B");
            a.SetReplacement(a);
            Assert.IsNull(a.GetReplacement());
            b.SetReplacement(a);
            a.SetReplacement(b);
            Assert.IsNull(b.GetReplacement(), "B's replacement cleared");
            Assert.AreSame(b, a.GetReplacement());
            Assert.AreEqual(0, Errors("UIBitmapFont"));
        }

        [Test]
        public void AReplacementWhoseChainLeadsBackIsRefused()
        {
            UIBitmapFont a = Plain("A"), b = Plain("B"), c = Plain("C");
            a.SetReplacement(b);
            b.SetReplacement(c);
            c.SetReplacement(a);
            Assert.IsNull(c.GetReplacement());
            Assert.AreEqual(1, Errors("leads back to this font"));
            Assert.IsTrue(a.References(c));
            Assert.IsFalse(c.References(a));
        }

        [Test]
        public void AStoredCycleAnswersAsAFontWithoutReplacement()
        {
            UIBitmapFont a = Pixel("A"), b = Plain("B"), c = Plain("C");
            b.dynamicSize = 20;
            a.replacement = b;
            b.replacement = c;
            c.replacement = a;
            Assert.AreEqual(10, a.GetDefaultSize(), "A's own table");
            Assert.AreEqual(1, Errors("does not end"));
            Assert.IsFalse(c.References(Plain("D")));
            Assert.IsTrue(c.References(b));
            a.FlagChanged();
            Assert.IsTrue(UIBitmapFont.AreRelated(a, c));
        }

        readonly System.Collections.Generic.List<Font> copies = new System.Collections.Generic.List<Font>();

        [TearDown]
        public void DestroyCopies()
        {
            foreach (Font font in copies)
                Object.DestroyImmediate(font);
            copies.Clear();
        }

        // A dynamic font of the families: a copy of the built-in one with its names replaced.
        Font NamedFont(params string[] families)
        {
            var font = (Font)Object.Instantiate(FontMaker.BuiltinArial());
            copies.Add(font);
            Assert.IsTrue(font.dynamic);
            font.fontNames = families;
            return font;
        }

        [Test]
        public void DynamicFontsOfOneFamilyAreRelated()
        {
            Font arial = FontMaker.BuiltinArial();
            Assert.AreEqual("DejaVu Sans", arial.fontNames[0]);
            UIBitmapFont a = FontMaker.DynamicFont(Make("A"), arial);
            UIBitmapFont b = FontMaker.DynamicFont(Make("B"), NamedFont("DejaVu Sans", "Other"));
            UIBitmapFont serif = FontMaker.DynamicFont(Make("S"), NamedFont("DejaVu Serif"));
            Assert.IsTrue(UIBitmapFont.AreRelated(a, b));
            Assert.IsFalse(UIBitmapFont.AreRelated(a, serif));
            Assert.IsFalse(UIBitmapFont.AreRelated(a, null));
            Assert.IsFalse(UIBitmapFont.AreRelated(null, a));
        }

        [Test]
        public void DynamicFontsWithoutFamiliesAreRelatedOnlyByReference()
        {
            UIBitmapFont a = FontMaker.DynamicFont(Make("A"), NamedFont());
            UIBitmapFont b = FontMaker.DynamicFont(Make("B"), NamedFont());
            Assert.IsFalse(UIBitmapFont.AreRelated(a, b));
            Assert.IsTrue(UIBitmapFont.AreRelated(a, a));
        }

        [Test]
        public void ADynamicAndABitmapFontAreRelatedOnlyWhenOneReferencesTheOther()
        {
            UIBitmapFont dynamic = FontMaker.DynamicFont(Make("D"), FontMaker.BuiltinArial());
            UIBitmapFont bitmap = Pixel("P");
            Assert.IsFalse(UIBitmapFont.AreRelated(dynamic, bitmap));
            UIBitmapFont wrapper = Plain("W");
            wrapper.SetReplacement(bitmap);
            Assert.IsTrue(UIBitmapFont.AreRelated(bitmap, wrapper));
            Assert.IsTrue(UIBitmapFont.AreRelated(wrapper, bitmap));
            wrapper.SetReplacement(dynamic);
            Assert.IsTrue(UIBitmapFont.AreRelated(wrapper, dynamic));
            Assert.IsFalse(UIBitmapFont.AreRelated(wrapper, bitmap));
        }

        // Symbols in list order (match text, "~" for none, and sprite) and the text searched from
        // the offset up to the length: the match text found, or null.
        [TestCase("ab,glyphs|abc,glyphs", "abcd", 0, 4, "ab")]
        [TestCase("abc,glyphs|ab,glyphs", "abcd", 0, 4, "abc")]
        [TestCase("abc,glyphs|ab,glyphs", "abcd", 0, 2, "ab")]
        [TestCase("abc,missing|ab,glyphs", "abcd", 0, 4, "ab")]
        [TestCase("~,glyphs|,glyphs|xab,glyphs", "xxab", 1, 4, "xab")]
        [TestCase("ab,glyphs", "xxab", 2, 4, "ab")]
        [TestCase("ab,glyphs", "xxab", 2, 3, null)]
        [TestCase("ab,glyphs", "xxab", 1, 4, null)]
        [TestCase("abc,glyphs", "ab", 0, 3, null)]
        public void TheFirstSymbolInListOrderThatMatchesAndResolvesIsFound(string list, string text, int offset, int length,
                                                                         string expected)
        {
            UIBitmapFont font = Pixel("P");
            foreach (string entry in list.Split('|'))
            {
                string[] parts = entry.Split(',');
                Symbol(font, parts[0] == "~" ? null : parts[0], parts[1]);
            }
            UIFontSymbol found = font.FindSymbolAt(text, offset, length);
            Assert.AreEqual(expected, found != null ? found.matchText : null);
        }

        [Test]
        public void ACopyHasItsOwnTableIndexAndCaches()
        {
            UIBitmapFont original = Pixel("P");
            original.AddTextSymbol("<3", FontMaker.kSpriteName);
            Assert.IsNotNull(original.GetSpriteData());
            Assert.IsNotNull(original.FindSymbolAt("<3", 0, 2));
            var copy = ((GameObject)Object.Instantiate(original.gameObject)).GetComponent<UIBitmapFont>();
            Object.DestroyImmediate(original.gameObject);
            try
            {
                Assert.IsNull(copy.spriteCache);
                Assert.AreEqual(FontMaker.kCharacters.Length, copy.fontData.GetGlyphCount());
                UIGlyphRecord a = copy.fontData.FindGlyph('A');
                Assert.AreSame(copy.fontData.glyphList[0], a, "the copy's index is built from the copy's list");
                Assert.AreEqual(-1, a.KerningAfter('V'));
                Assert.AreEqual(10, copy.GetDefaultSize());
                Assert.AreEqual("<3", copy.symbols[0].matchText);
                Assert.IsNotNull(copy.GetSpriteData());
                Assert.IsNotNull(copy.FindSymbolAt("<3", 0, 2));
            }
            finally
            {
                Object.DestroyImmediate(copy.gameObject);
            }
        }

        [Test]
        public void SymbolsAreNotSearchedThroughTheReplacement()
        {
            UIBitmapFont a = Plain("A"), b = Pixel("B");
            Symbol(b, "ab", "glyphs");
            a.SetReplacement(b);
            Assert.IsNull(a.FindSymbolAt("ab", 0, 2));
            Symbol(a, "ab", "glyphs");
            Assert.IsNotNull(a.FindSymbolAt("ab", 0, 2), "A's own symbol, resolved in B's atlas");
            Assert.IsNull(Plain("C").FindSymbolAt("ab", 0, 2));
        }

        [Test]
        public void ATrimmedSpritePutsItsMarginsBackAndClipsTheGlyphsToWhatWasPacked()
        {
            UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"), 64);
            UISpriteData sprite = AtlasMaker.Record(atlas, FontMaker.kSpriteName, 10, 20, 30, 40);
            sprite.SetTrim(2, 4, 1, 3);
            UIBitmapFont font = Pixel("P", atlas);
            Assert.AreSame(sprite, font.GetSpriteData());
            Assert.AreEqual(UIMath.PixelsToUV(new Rect(8, 17, 33, 47), 64, 64), font.GetUVRect());
            foreach (UIGlyphRecord glyph in font.fontData.glyphList)
            {
                Assert.GreaterOrEqual(glyph.x, 2);
                Assert.GreaterOrEqual(glyph.y, 3);
                Assert.LessOrEqual(glyph.x + glyph.width, 32);
                Assert.LessOrEqual(glyph.y + glyph.height, 43);
            }
            // 'A' (0, 0, 7, 10) cut at the top left, 'L' (8, 12, 7, 10) inside, '4' (0, 36, 7, 10) cut
            // at the left and the bottom; offsets (0, 1) before.
            UIGlyphRecord a = font.fontData.FindGlyph('A'), l = font.fontData.FindGlyph('L'), four = font.fontData.FindGlyph('4');
            Assert.AreEqual(new[] { 2, 3, 5, 7, 2, 4 }, new[] { a.x, a.y, a.width, a.height, a.offsetX, a.offsetY });
            Assert.AreEqual(new[] { 8, 12, 7, 10, 0, 1 }, new[] { l.x, l.y, l.width, l.height, l.offsetX, l.offsetY });
            Assert.AreEqual(new[] { 2, 36, 5, 7, 2, 1 }, new[] { four.x, four.y, four.width, four.height, four.offsetX, four.offsetY });
        }

        [Test]
        public void AnUntrimmedSpriteGivesItsOwnRectangleAndLeavesTheGlyphs()
        {
            UIBitmapFont font = Pixel("P");
            Assert.AreEqual(UIMath.PixelsToUV(new Rect(16, 8, 80, 48), 128, 128), font.GetUVRect());
            UIGlyphRecord a = font.fontData.FindGlyph('A');
            Assert.AreEqual(new[] { 0, 0, 7, 10 }, new[] { a.x, a.y, a.width, a.height });
        }

        [Test]
        public void AnUnknownSpriteNameFallsBackToTheObjectsName()
        {
            UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"), 64);
            AtlasMaker.Record(atlas, "Named", 0, 0, 32, 32);
            UIBitmapFont font = Pixel("Named", atlas);
            font.fontData.atlasSpriteName = "unknown";
            Assert.IsNotNull(font.GetSpriteData());
            Assert.AreEqual("Named", font.GetSpriteData().name);
            Assert.AreEqual(new Rect(0f, 0.5f, 0.5f, 0.5f), font.GetUVRect());
        }

        [Test]
        public void ASpriteNameNamingNothingIsClearedAndTheWholeTextureIsUsed()
        {
            UIBitmapFont font = Pixel("Unnamed");
            font.fontData.atlasSpriteName = "unknown";
            Assert.IsNull(font.GetSpriteData());
            Assert.IsNull(font.GetSpriteName());
            Assert.AreEqual(new Rect(0f, 0f, 1f, 1f), font.GetUVRect());
            font.SetSpriteName(FontMaker.kSpriteName);
            Assert.IsNotNull(font.GetSpriteData(), "a valid name set later is looked up");
        }

        [Test]
        public void DroppingTheAtlasKeepsItsMaterialAndTheSpritesArea()
        {
            UIBitmapFont font = Pixel("P");
            UISpriteAtlas atlas = font.atlas;
            Rect area = font.GetUVRect();
            font.SetAtlas(null);
            Assert.IsNull(font.GetAtlas());
            Assert.AreSame(atlas.material, font.material);
            Assert.AreSame(atlas.material, font.GetMaterial());
            Assert.AreEqual(area, font.uvRect);
            Assert.AreEqual(area, font.GetUVRect(), "the font goes on drawing from the same area");
            Assert.IsNull(font.GetSpriteData());
            var other = new Rect(0f, 0f, 0.5f, 0.5f);
            font.SetUVRect(other);
            Assert.AreEqual(other, font.GetUVRect(), "without an atlas the rectangle is the font's own");
        }

        [Test]
        public void ASpriteFoundKeepsTheRectangleFromBeingSet()
        {
            UIBitmapFont font = Pixel("P");
            Rect area = font.GetUVRect();
            font.SetUVRect(new Rect(0f, 0f, 0.5f, 0.5f));
            Assert.AreEqual(area, font.GetUVRect());
        }

        [Test]
        public void ThePremultipliedAnswerIsTheAtlassOrTheMaterialsComputedOnce()
        {
            UIBitmapFont font = Pixel("P", AtlasMaker.Make(Make("Atlas"), 64, "UIKit/Colored Premul"));
            Assert.IsTrue(font.IsPremultipliedAlpha());
            UIBitmapFont own = Plain("O");
            own.material = AtlasMaker.MakeMaterial(16, "UIKit/Colored Premul");
            Assert.IsTrue(own.IsPremultipliedAlpha());
            own.material.shader = Shader.Find(UIDrawBatch.kDefaultShader);
            Assert.IsTrue(own.IsPremultipliedAlpha(), "computed once");
            own.SetMaterial(AtlasMaker.MakeMaterial(16));
            Assert.IsFalse(own.IsPremultipliedAlpha(), "a new material is tested again");
            Assert.IsFalse(Plain("N").IsPremultipliedAlpha(), "no material");
        }

        [Test]
        public void OnlyAFontWithoutAtlasCanBeChannelPacked()
        {
            Material packed = FontMaker.ShaderMaterial("UIKit/Test ChannelPacked");
            UIBitmapFont withAtlas = Pixel("P");
            withAtlas.material = packed;
            Assert.IsFalse(withAtlas.IsPackedFont());
            UIBitmapFont own = Plain("O");
            own.material = packed;
            Assert.IsTrue(own.IsPackedFont());
            own.SetMaterial(AtlasMaker.MakeMaterial(16));
            Assert.IsFalse(own.IsPackedFont(), "a new material is tested again");
            Assert.IsFalse(Plain("N").IsPackedFont(), "no material");
        }

        [Test]
        public void ADynamicFontsOwnMaterialGetsTheGlyphTextureOnEveryCall()
        {
            Font arial = FontMaker.BuiltinArial();
            UIBitmapFont font = FontMaker.DynamicFont(Make("D"), arial);
            Assert.AreSame(arial.material, font.GetMaterial(), "without a material of its own");
            Assert.AreSame(arial.material.mainTexture, font.GetDynamicTexture());
            Material own = AtlasMaker.MakeMaterial(4);
            font.material = own;
            Assert.AreSame(own, font.GetMaterial());
            Assert.AreSame(arial.material.mainTexture, own.mainTexture);
            own.mainTexture = new Texture2D(2, 2);
            Assert.AreSame(own, font.GetMaterial());
            Assert.AreSame(arial.material.mainTexture, own.mainTexture, "copied again");
            Assert.AreSame(arial.material.mainTexture, font.GetTexture());
            Assert.AreEqual(16, font.GetDefaultSize());
            Assert.IsNull(Pixel("P").GetDynamicTexture());
        }

        [Test]
        public void ChangingTheDynamicFontDropsTheOwnMaterial()
        {
            UIBitmapFont font = FontMaker.DynamicFont(Make("D"), FontMaker.BuiltinArial());
            font.material = AtlasMaker.MakeMaterial(4);
            font.SetDynamicFont(NamedFont("DejaVu Serif"));
            Assert.IsNull(font.material);
            Assert.IsTrue(font.IsDynamic());
        }

        [Test]
        public void SymbolsAreAddedRenamedAndDeletedByTheirText()
        {
            UIBitmapFont font = Pixel("P");
            font.AddTextSymbol("<3", "heart");
            UIFontSymbol symbol = font.GetSymbol("<3", false);
            Assert.IsNotNull(symbol);
            Assert.AreEqual("heart", symbol.atlasSpriteName);
            Assert.IsTrue(font.ReferencesSprite("heart"));
            Assert.IsTrue(font.ReferencesSprite(FontMaker.kSpriteName), "the table's sprite");
            Assert.IsFalse(font.ReferencesSprite("Heart"));
            Assert.IsFalse(font.ReferencesSprite(""));
            font.RenameTextSymbol("<3", "<4");
            Assert.IsNull(font.GetSymbol("<3", false));
            Assert.AreSame(symbol, font.GetSymbol("<4", false));
            font.DeleteTextSymbol("<4");
            Assert.IsNull(font.GetSymbol("<4", false));
            Assert.IsFalse(font.ReferencesSprite("heart"));
            Assert.IsFalse(font.HasSymbols());
        }

        [Test]
        public void ARenamedSymbolMatchesItsNewText()
        {
            UIBitmapFont font = Pixel("P");
            font.AddTextSymbol("<3", FontMaker.kSpriteName);
            Assert.IsNotNull(font.FindSymbolAt("<3", 0, 2));
            font.RenameTextSymbol("<3", "<33");
            Assert.IsNull(font.FindSymbolAt("<3x", 0, 3));
            UIFontSymbol found = font.FindSymbolAt("<33", 0, 3);
            Assert.IsNotNull(found);
            Assert.AreEqual(3, found.GetMatchLength());
        }

        [Test]
        public void AnAtlasChangeClearsTheSpriteCacheAndTheSymbolsOfEveryFontOnIt()
        {
            UIBitmapFont font = Pixel("P");
            UISpriteAtlas atlas = font.atlas;
            UISpriteData icon = AtlasMaker.Record(atlas, "icon", 0, 64, 10, 10);
            font.AddTextSymbol("<3", "icon");
            UIBitmapFont elsewhere = Pixel("E");
            Assert.IsNotNull(font.GetSpriteData());
            Assert.IsNotNull(elsewhere.GetSpriteData());
            Assert.AreEqual(10, font.FindSymbolAt("<3", 0, 2).advance);
            icon.pixelWidth = 12;
            Assert.AreEqual(10, font.FindSymbolAt("<3", 0, 2).advance, "cached");

            atlas.NotifyChanged();
            Assert.IsNull(font.spriteCache);
            Assert.IsNotNull(elsewhere.spriteCache, "a font on another atlas is left alone");
            Assert.AreSame(atlas, font.GetAtlas(), "set back to the same atlas");
            Assert.AreEqual(12, font.FindSymbolAt("<3", 0, 2).advance, "the symbol read again");
        }

        [Test]
        public void AnAtlasChangeReachesFontsThroughTheAtlassReplacement()
        {
            UIBitmapFont font = Pixel("P");
            UISpriteAtlas real = font.atlas;
            UISpriteAtlas reference = Add<UISpriteAtlas>("Reference");
            reference.replacement = real;
            font.atlas = reference;
            Assert.IsNotNull(font.GetSpriteData());
            real.NotifyChanged();
            Assert.IsNull(font.spriteCache);
        }

        [Test]
        public void SettersThatChangeNothingKeepTheCache()
        {
            UIBitmapFont font = Pixel("P");
            Assert.IsNotNull(font.GetSpriteData());
            font.SetSpriteName(FontMaker.kSpriteName);
            font.SetAtlas(font.atlas);
            font.SetDynamicFontStyle(FontStyle.Normal);
            Assert.IsNotNull(font.spriteCache);
            font.SetDynamicFontStyle(FontStyle.Bold);
            Assert.IsNull(font.spriteCache);
        }
    }
}
