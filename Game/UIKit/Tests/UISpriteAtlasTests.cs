using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UISpriteDataTests
    {
        [Test]
        public void InsetsAreAnyNonZeroInsetWhateverTheTrim()
        {
            var record = new UISpriteData { insetTop = 1 };
            Assert.IsTrue(record.HasInsets());
            Assert.IsFalse(record.HasTrim());
            var trimmed = new UISpriteData();
            trimmed.SetTrim(1, 1, 1, 1);
            Assert.IsFalse(trimmed.HasInsets());
            Assert.IsTrue(trimmed.HasTrim());
        }

        [Test]
        public void FourValueSettersTakeLeftBottomRightTop()
        {
            var record = new UISpriteData();
            record.SetInsets(1, 2, 3, 4);
            record.SetTrim(1, 2, 3, 4);
            Assert.AreEqual(new[] { 1, 2, 3, 4 }, new[] { record.insetLeft, record.insetBottom, record.insetRight, record.insetTop });
            Assert.AreEqual(new[] { 1, 2, 3, 4 }, new[] { record.trimLeft, record.trimBottom, record.trimRight, record.trimTop });
        }

        static int[] Numbers(UISpriteData r)
        {
            return new[] { r.pixelX, r.pixelY, r.pixelWidth, r.pixelHeight, r.insetLeft, r.insetRight, r.insetTop, r.insetBottom,
                           r.trimLeft, r.trimRight, r.trimTop, r.trimBottom };
        }

        [Test]
        public void CopiesTakeEveryNumberAndTheName()
        {
            var source = new UISpriteData { name = "frame" };
            source.SetPixelRect(1, 2, 3, 4);
            source.SetInsets(5, 6, 7, 8);
            source.SetTrim(9, 10, 11, 12);
            var copy = new UISpriteData();
            copy.CopyFrom(source);
            Assert.AreEqual("frame", copy.name);
            Assert.AreEqual(Numbers(source), Numbers(copy));
            Assert.AreEqual(12, new HashSet<int>(Numbers(copy)).Count, "every number lands in its own field");

            var insetsOnly = new UISpriteData();
            insetsOnly.CopyInsetsFrom(source);
            Assert.AreEqual(new[] { 0, 0, 0, 0, 5, 7, 8, 6, 0, 0, 0, 0 }, Numbers(insetsOnly));
            Assert.AreEqual("Sprite", insetsOnly.name);
        }
    }

    [TestFixture]
    public class UISpriteAtlasTests : KitFixture
    {
        UISpriteAtlas Atlas(string name, int size = 64, string shader = UIDrawBatch.kDefaultShader)
        {
            return AtlasMaker.Make(Make(name), size, shader);
        }

        [TestCase(10f, 4f, true)]
        [TestCase(0.1f, 0.25f, true)]
        [TestCase(1f, 1f, false)]
        public void PixelSizeIsClampedAndOnlyAChangeNotifies(float value, float stored, bool rebuilds)
        {
            UISpriteAtlas atlas = Atlas("A");
            AtlasMaker.Record(atlas, "s", 0, 0, 8, 8);
            var widget = Make("W").AddComponent<UISpriteWidget>();
            widget.SetAtlas(atlas);
            widget.lookupDone = true;
            widget.changed = false;
            atlas.SetPixelSize(value);
            Assert.AreEqual(stored, atlas.pixelSize);
            Assert.AreEqual(rebuilds, !widget.lookupDone, "the widget drawing from it is rebuilt");
        }

        [Test]
        public void LookupsCompareNamesExactlyAndAnEmptyNameDoesNotUpgrade()
        {
            UISpriteAtlas atlas = Atlas("A");
            atlas.legacySprites.Add(new UILegacySprite { name = "Button" });
            Assert.IsNull(atlas.GetSprite(""));
            Assert.IsNull(atlas.GetSprite(null));
            Assert.AreEqual(1, atlas.legacySprites.Count, "no upgrade for an empty name");
            Assert.IsNull(atlas.GetSprite("button"));
            Assert.AreEqual(0, atlas.legacySprites.Count, "a real lookup upgrades");
            Assert.AreEqual("Button", atlas.GetSprite("Button").name);
        }

        [Test]
        public void NullRecordsAndEmptyNamesAreSkipped()
        {
            UISpriteAtlas atlas = Atlas("A");
            atlas.spriteRecords.Add(null);
            atlas.spriteRecords.Add(new UISpriteData { name = "" });
            AtlasMaker.Record(atlas, "red", 0, 0, 4, 4);
            Assert.AreEqual(new[] { "red" }, atlas.ListSpriteNames().ToArray());
            Assert.AreEqual(new[] { "red" }, atlas.ListSpriteNamesMatching("re").ToArray());
            Assert.AreEqual("red", atlas.GetSprite("red").name);
        }

        [TestCase("Button", new[] { "button", "button big" }, new[] { "button" })]
        [TestCase("red btn", new[] { "btn_red", "red", "btn_blue" }, new[] { "btn_red" })]
        [TestCase("RED  Btn", new[] { "Btn_Red", "red", "BTN red" }, new[] { "Btn_Red", "BTN red" })]
        [TestCase("", new[] { "b", "a" }, new[] { "b", "a" })]
        public void MatchingTakesAnExactNameElseEveryWord(string match, string[] names, string[] expected)
        {
            UISpriteAtlas atlas = Atlas("A");
            foreach (string n in names)
                AtlasMaker.Record(atlas, n, 0, 0, 4, 4);
            Assert.AreEqual(expected, atlas.ListSpriteNamesMatching(match).ToArray());
        }

        [Test]
        public void LegacyPixelRectanglesBecomeRecordsWithInsetsAndTrims()
        {
            UISpriteAtlas atlas = Atlas("A");
            atlas.legacySprites.Add(new UILegacySprite {
                name = "old", outerRect = new Rect(10, 20, 30, 40), innerRect = new Rect(15, 25, 20, 30), trimFractionLeft = 0.1f,
                trimFractionBottom = 0.25f });
            UISpriteData record = atlas.GetSprite("old");
            Assert.IsNotNull(record);
            Assert.AreEqual(new[] { 10, 20, 30, 40 }, new[] { record.pixelX, record.pixelY, record.pixelWidth, record.pixelHeight });
            Assert.AreEqual(new[] { 5, 5, 5, 5 }, new[] { record.insetLeft, record.insetRight, record.insetTop, record.insetBottom });
            Assert.AreEqual(new[] { 3, 0, 0, 10 }, new[] { record.trimLeft, record.trimRight, record.trimTop, record.trimBottom });
            Assert.AreEqual(0, atlas.legacySprites.Count);
            Assert.IsFalse(atlas.UpgradeLegacySprites(), "once only");
        }

        [TestCase(512)]
        [TestCase(0)]
        public void LegacyTextureUnitsUseTheTextureSizeOr512(int size)
        {
            UISpriteAtlas atlas = Atlas("A", size);
            atlas.legacyCoordinates = UIAtlasCoordinates.TextureUnits;
            atlas.legacySprites.Add(new UILegacySprite { outerRect = new Rect(0f, 0f, 0.5f, 0.5f), innerRect = new Rect(0f, 0f, 0.5f, 0.5f) });
            List<UISpriteData> list = atlas.GetSpriteList();
            Assert.AreEqual(1, list.Count);
            Assert.AreEqual(256, list[0].pixelWidth);
            Assert.AreEqual(256, list[0].pixelHeight);
            Assert.AreEqual(256, list[0].pixelY, "texture rows count from the bottom, pixel rows from the top");
        }

        [Test]
        public void AnAtlasWithoutMaterialNeverUpgrades()
        {
            var atlas = Add<UISpriteAtlas>("A");
            atlas.legacySprites.Add(new UILegacySprite { name = "old" });
            Assert.IsNull(atlas.GetSprite("old"));
            Assert.IsNull(atlas.GetTexture());
            Assert.AreEqual(1, atlas.legacySprites.Count);
        }

        [Test]
        public void APointingBackReplacementIsClearedFirstAndSelfMeansNone()
        {
            UISpriteAtlas a = Atlas("A"), b = Atlas("B");
            b.SetReplacement(a);
            a.SetReplacement(b);
            Assert.IsNull(b.GetReplacement());
            Assert.AreSame(b, a.GetReplacement());
            a.SetReplacement(a);
            Assert.IsNull(a.GetReplacement());
        }

        [Test]
        public void QueriesAnswerFromTheEndOfTheChain()
        {
            UISpriteAtlas a = Atlas("A"), b = Atlas("B"), c = Atlas("C", 32);
            AtlasMaker.Record(a, "s", 0, 0, 1, 1);
            AtlasMaker.Record(c, "s", 0, 0, 2, 2);
            c.pixelSize = 2f;
            a.SetReplacement(b);
            b.SetReplacement(c);
            Assert.AreSame(c.spriteRecords[0], a.GetSprite("s"));
            Assert.AreEqual(2f, a.GetPixelSize());
            Assert.AreSame(c.GetTexture(), a.GetTexture());
            Assert.AreSame(c.material, a.GetMaterial());
            Assert.IsTrue(a.Includes(c));
            Assert.IsFalse(c.Includes(a));
            Assert.IsTrue(UISpriteAtlas.AreRelated(c, a));
            Assert.IsFalse(UISpriteAtlas.AreRelated(c, null));
        }

        [Test]
        public void AReplacementLeadingBackIsRefused()
        {
            UISpriteAtlas a = Atlas("A"), b = Atlas("B"), c = Atlas("C");
            a.SetReplacement(b);
            b.SetReplacement(c);
            c.SetReplacement(a);
            Assert.IsNull(c.GetReplacement());
            Assert.AreEqual(1, Errors("leads back to this atlas"));
            Assert.AreSame(b, a.GetReplacement());
            Assert.AreSame(c, b.GetReplacement());
        }

        [Test]
        public void AStoredCycleAnswersAsWithoutReplacementWithOneError()
        {
            UISpriteAtlas a = Atlas("A"), b = Atlas("B"), c = Atlas("C");
            AtlasMaker.Record(a, "s", 0, 0, 1, 1);
            a.replacement = b;
            b.replacement = c;
            c.replacement = a;
            Assert.AreSame(a.spriteRecords[0], a.GetSprite("s"));
            Assert.AreEqual(1, Errors("does not end"));
            a.NotifyChanged();
            Assert.IsTrue(a.Includes(c));
        }

        [Test]
        public void ThePremultipliedTestReadsTheShaderNameOncePerMaterial()
        {
            UISpriteAtlas premul = Atlas("P", 64, "UIKit/Colored Premul");
            Assert.IsTrue(premul.IsPremultipliedAlpha());
            UISpriteAtlas plain = Atlas("N");
            Assert.IsFalse(plain.IsPremultipliedAlpha());
            plain.SetMaterial(AtlasMaker.MakeMaterial(64, "UIKit/Colored Premul"));
            Assert.IsTrue(plain.IsPremultipliedAlpha(), "recomputed for the new material");
        }

        [Test]
        public void TheFirstMaterialOfAnEmptyAtlasIsTested()
        {
            var atlas = Add<UISpriteAtlas>("A");
            Assert.IsFalse(atlas.IsPremultipliedAlpha());
            atlas.material = null;
            atlas.SetMaterial(AtlasMaker.MakeMaterial(64, "UIKit/Colored Premul"));
            Assert.IsTrue(atlas.IsPremultipliedAlpha());
        }

        [Test]
        public void SortingOrdersRecordsByName()
        {
            UISpriteAtlas atlas = Atlas("A");
            foreach (string n in new[] { "b", "a", "c" })
                AtlasMaker.Record(atlas, n, 0, 0, 1, 1);
            atlas.SortByName();
            Assert.AreEqual(new[] { "a", "b", "c" }, atlas.ListSpriteNames().ToArray());
        }

        [Test]
        public void ChangesRebuildEveryWidgetDrawingThroughTheAtlas()
        {
            UISpriteAtlas a = Atlas("A"), b = Atlas("B"), other = Atlas("O");
            foreach (UISpriteAtlas atlas in new[] { a, b, other })
                AtlasMaker.Record(atlas, "s", 0, 0, 8, 8);
            a.SetReplacement(b);
            var widgets = new List<UISpriteWidget>();
            foreach (UISpriteAtlas atlas in new[] { a, b, other })
            {
                var widget = Make("W" + atlas.name).AddComponent<UISpriteWidget>();
                widget.SetAtlas(atlas);
                widget.lookupDone = true;
                widget.changed = false;
                widgets.Add(widget);
            }
            b.NotifyChanged();
            Assert.AreEqual(new[] { false, false, true }, widgets.ConvertAll(w => w.lookupDone).ToArray());
            Assert.AreEqual(new[] { true, true, false }, widgets.ConvertAll(w => w.changed).ToArray());
            Assert.AreSame(a, widgets[0].GetAtlas(), "set back to the same atlas");
            Assert.AreEqual("s", widgets[0].GetSpriteName());
        }
    }
}
