using System;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Sprite widgets over a 64 x 64 atlas texture; fills are read straight from FillGeometry.
    public abstract class SpriteFixture : PanelFixture
    {
        protected UISpriteAtlas atlas;
        protected readonly UIList<Vector3> vertices = new UIList<Vector3>();
        protected readonly UIList<Vector2> uvs = new UIList<Vector2>();
        protected readonly UIList<Color32> colors = new UIList<Color32>();

        [SetUp]
        public void MakeAtlas() { atlas = AtlasMaker.Make(Make("Atlas")); }

        // A centred widget of the size drawing the record, not attached to a panel.
        protected UISpriteWidget Widget(UISpriteData record, UISpriteKind kind, int width, int height)
        {
            var widget = Make("Sprite").AddComponent<UISpriteWidget>();
            widget.width = width;
            widget.height = height;
            widget.drawKind = kind;
            widget.SetAtlas(atlas);
            widget.SetSpriteName(record.name);
            return widget;
        }

        protected int Fill(UIWidget widget)
        {
            vertices.Clear();
            uvs.Clear();
            colors.Clear();
            widget.FillGeometry(vertices, uvs, colors);
            Assert.AreEqual(vertices.count, uvs.count);
            Assert.AreEqual(vertices.count, colors.count);
            Assert.AreEqual(0, vertices.count % 4);
            return vertices.count / 4;
        }

        // Quad q's corner i as (x, y, u, v).
        protected Vector4 Corner(int q, int i)
        {
            Vector3 p = vertices.items[q * 4 + i];
            Vector2 t = uvs.items[q * 4 + i];
            return new Vector4(p.x, p.y, t.x, t.y);
        }

        // Quad q's lower-left and upper-right (x0, y0, x1, y1) by position.
        protected Vector4 Span(int q)
        {
            Vector3 a = vertices.items[q * 4], b = vertices.items[q * 4 + 2];
            return new Vector4(a.x, a.y, b.x, b.y);
        }

        protected Vector4 UvSpan(int q)
        {
            Vector2 a = uvs.items[q * 4], b = uvs.items[q * 4 + 2];
            return new Vector4(a.x, a.y, b.x, b.y);
        }
    }

    [TestFixture]
    public class UISpriteWidgetTests : SpriteFixture
    {
        [Test]
        public void AnEmptyNameTakesTheFirstSpriteAndAnUnknownNameDrawsNothing()
        {
            AtlasMaker.Record(atlas, "first", 0, 0, 16, 16);
            AtlasMaker.Record(atlas, "second", 16, 0, 16, 16);
            var widget = Make("W").AddComponent<UISpriteWidget>();
            widget.SetAtlas(atlas);
            Assert.AreEqual("first", widget.GetSpriteName());
            Assert.IsTrue(widget.HasSprite());
            widget.SetSpriteName("missing");
            Assert.IsFalse(widget.HasSprite(), "no fallback to the first sprite");
            Assert.AreEqual(0, Fill(widget));
            Assert.AreEqual("missing", widget.GetSpriteName());
        }

        [Test]
        public void TheSameNameOrAtlasAgainChangesNothing()
        {
            AtlasMaker.Record(atlas, "s", 0, 0, 16, 16);
            var widget = MakeChild("W", panel.gameObject).AddComponent<UISpriteWidget>();
            widget.SetAtlas(atlas);
            Frames(3);
            Assert.AreSame(panel, widget.panel);
            Assert.IsFalse(widget.changed);
            widget.SetAtlas(atlas);
            widget.SetSpriteName("s");
            Assert.AreSame(panel, widget.panel, "not detached");
            Assert.IsFalse(widget.changed);
            Assert.AreEqual(1, widget.geometry.vertices.count / 4, "drawn in the panel");
        }

        [Test]
        public void TextureCoordinatesFollowThePixelRectangleAndInsets()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 8, 0, 16, 16, 4);
            UISpriteWidget widget = Widget(record, UISpriteKind.Stretched, 32, 32);
            Fill(widget);
            Rect o = widget.outerUvRect, i = widget.innerUvRect;
            AssertNear(new Vector4(0.125f, 0.75f, 0.375f, 1f), new Vector4(o.xMin, o.yMin, o.xMax, o.yMax), 1e-6f, "outer");
            AssertNear(new Vector4(0.1875f, 0.8125f, 0.3125f, 0.9375f), new Vector4(i.xMin, i.yMin, i.xMax, i.yMax), 1e-6f, "inner");
        }

        [TestCase(UIMirrorMode.None, 0.125f, 0.75f, 0.375f, 1f)]
        [TestCase(UIMirrorMode.MirrorX, 0.375f, 0.75f, 0.125f, 1f)]
        [TestCase(UIMirrorMode.MirrorY, 0.125f, 1f, 0.375f, 0.75f)]
        [TestCase(UIMirrorMode.MirrorXY, 0.375f, 1f, 0.125f, 0.75f)]
        public void MirroringSwapsTheUvRegion(UIMirrorMode mode, float x0, float y0, float x1, float y1)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 8, 0, 16, 16);
            UISpriteWidget widget = Widget(record, UISpriteKind.Stretched, 32, 32);
            widget.SetMirrorMode(mode);
            Fill(widget);
            AssertNear(new Vector4(x0, y0, x1, y1), widget.GetUvRegion(), 1e-6f, "region");
            AssertNear(new Vector4(x0, y0, x1, y1), UvSpan(0), 1e-6f, "quad");
        }

        // (pixel width, trim left, widget width, mirror) -> drawn x range.
        [TestCase(14, 2, 32, UIMirrorMode.None, -12f, 16f)]
        [TestCase(14, 2, 32, UIMirrorMode.MirrorX, -16f, 12f)]
        [TestCase(15, 0, 30, UIMirrorMode.None, -15f, 13f)]
        [TestCase(16, 0, 32, UIMirrorMode.None, -16f, 16f)]
        public void StretchedQuadsLoseTheScaledTrim(int pixelWidth, int trimLeft, int width, UIMirrorMode mirror, float x0, float x1)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, pixelWidth, 16);
            record.trimLeft = trimLeft;
            UISpriteWidget widget = Widget(record, UISpriteKind.Stretched, width, 16);
            widget.SetMirrorMode(mirror);
            Assert.AreEqual(1, Fill(widget));
            AssertNear(new Vector4(x0, -8f, x1, 8f), Span(0), 1e-5f, "drawn");
        }

        [TestCase(1f, 8f)]
        [TestCase(2f, 16f)]
        public void NineSliceKeepsTheBordersAtThePixelSize(float pixelSize, float border)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 32, 32, 8);
            atlas.pixelSize = pixelSize;
            UISpriteWidget widget = Widget(record, UISpriteKind.NineSlice, 100, 50);
            Assert.AreEqual(9, Fill(widget));
            float[] xs = { -50f, -50f + border, 50f - border, 50f }, ys = { -25f, -25f + border, 25f - border, 25f };
            float[] us = { 0f, 0.125f, 0.375f, 0.5f }, vs = { 0.5f, 0.625f, 0.875f, 1f };
            int q = 0;
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r, ++q)
                {
                    AssertNear(new Vector4(xs[c], ys[r], xs[c + 1], ys[r + 1]), Span(q), 1e-5f, "cell " + c + "," + r);
                    AssertNear(new Vector4(us[c], vs[r], us[c + 1], vs[r + 1]), UvSpan(q), 1e-6f, "uv " + c + "," + r);
                }
            Assert.AreEqual(new Vector4(8f, 8f, 8f, 8f), widget.GetBorder());
        }

        [Test]
        public void NineSliceWithoutCentreOrInsets()
        {
            UISpriteData framed = AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            UISpriteWidget widget = Widget(framed, UISpriteKind.NineSlice, 100, 50);
            widget.SetDrawCentre(false);
            Assert.AreEqual(8, Fill(widget));
            Assert.AreEqual(32, vertices.count);

            UISpriteData plain = AtlasMaker.Record(atlas, "plain", 0, 0, 32, 32);
            UISpriteWidget sliced = Widget(plain, UISpriteKind.NineSlice, 100, 50);
            UISpriteWidget stretched = Widget(plain, UISpriteKind.Stretched, 100, 50);
            Assert.AreEqual(1, Fill(sliced));
            Vector4 span = Span(0), uv = UvSpan(0);
            Fill(stretched);
            Assert.AreEqual(Span(0), span);
            Assert.AreEqual(UvSpan(0), uv);
        }

        [Test]
        public void RepeatedTilesCutTheLastTile()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 16, 16);
            UISpriteWidget widget = Widget(record, UISpriteKind.Repeated, 40, 16);
            Assert.AreEqual(3, Fill(widget));
            AssertNear(new Vector4(-20f, -8f, -4f, 8f), Span(0), 1e-5f, "first");
            AssertNear(new Vector4(12f, -8f, 20f, 8f), Span(2), 1e-5f, "third, 8 wide");
            AssertNear(new Vector4(0f, 0.75f, 0.125f, 1f), UvSpan(2), 1e-6f, "u ends halfway");
            AssertNear(new Vector4(0f, 0.75f, 0.25f, 1f), UvSpan(1), 1e-6f, "a whole tile");
        }

        [Test]
        public void TinyTilesAndUnknownKindsDrawNothing()
        {
            UISpriteData tiny = AtlasMaker.Record(atlas, "tiny", 0, 0, 1, 1);
            Assert.AreEqual(0, Fill(Widget(tiny, UISpriteKind.Repeated, 40, 16)));
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 16, 16);
            Assert.AreEqual(0, Fill(Widget(record, (UISpriteKind)7, 40, 16)));
            UISpriteData inverted = AtlasMaker.Record(atlas, "inverted", 0, 0, 4, 4, 6);
            Assert.AreEqual(0, Fill(Widget(inverted, UISpriteKind.Repeated, 40, 16)), "insets larger than the sprite");
            Assert.AreEqual(9, Fill(Widget(inverted, UISpriteKind.NineSlice, 40, 16)));
            Assert.AreEqual(0, Fill(Widget(new UISpriteData { name = "absent" }, UISpriteKind.Stretched, 40, 16)));
        }

        // (kind, insets left/right, trims left/right) -> minimum width.
        [TestCase(UISpriteKind.NineSlice, 5, 6, 0, 0, 12)]
        [TestCase(UISpriteKind.NineSlice, 0, 0, 0, 0, 2)]
        [TestCase(UISpriteKind.NineSlice, 5, 6, 1, 1, 14)]
        [TestCase(UISpriteKind.PerSection, 5, 6, 0, 0, 12)]
        [TestCase(UISpriteKind.Stretched, 5, 6, 0, 0, 2)]
        public void MinimumWidthIsTheEvenBorderAndTrim(UISpriteKind kind, int left, int right, int trimLeft, int trimRight, int expected)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 32, 32);
            record.insetLeft = left;
            record.insetRight = right;
            record.trimLeft = trimLeft;
            record.trimRight = trimRight;
            UISpriteWidget widget = Widget(record, kind, 100, 100);
            Assert.AreEqual(expected, widget.GetMinWidth());
        }

        [TestCase(UISpriteKind.Stretched, 0, 34, 20)]
        [TestCase(UISpriteKind.Partial, 0, 34, 20)]
        [TestCase(UISpriteKind.NineSlice, 4, 100, 60)]
        [TestCase(UISpriteKind.NineSlice, 0, 34, 20)]
        public void SnappingTakesTheEvenSpriteSizeUnlessSliced(UISpriteKind kind, int inset, int width, int height)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 33, 20, inset);
            UISpriteWidget widget = Widget(record, kind, 100, 60);
            widget.SnapToPixels();
            Assert.AreEqual(width, widget.width);
            Assert.AreEqual(height, widget.height);
        }

        [Test]
        public void TheOlderCentreFlagIsMigratedAtEnable()
        {
            GameObject holder = Make("W");
            holder.SetActive(false);
            var widget = holder.AddComponent<UISpriteWidget>();
            widget.legacyCentreFlag = false;
            holder.SetActive(true);
            Frames(1);
            Assert.AreEqual(UISectionMode.Hidden, widget.centreSection);
            Assert.IsTrue(widget.legacyCentreFlag);
        }

        [Test]
        public void FillFractionsAreClampedAndSetOnlyTheChangedFlag()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 16, 16);
            var widget = MakeChild("W", panel.gameObject).AddComponent<UISpriteWidget>();
            widget.SetAtlas(atlas);
            widget.drawKind = UISpriteKind.Partial;
            Frames(3);
            UIDrawBatch batch = widget.drawBatch;
            Assert.IsNotNull(batch);
            batch.isDirty = false;
            widget.SetFillFraction(-2f);
            Assert.AreEqual(0f, widget.GetFillFraction());
            Assert.IsTrue(widget.changed);
            Assert.IsFalse(batch.isDirty, "no rebuild request");
            widget.SetFillFraction(1.5f);
            Assert.AreEqual(1f, widget.GetFillFraction());
            widget.SetFillFraction(float.NegativeInfinity);
            Assert.AreEqual(0f, widget.GetFillFraction());
            Assert.AreEqual("s", record.name);
        }

        [Test]
        public void NotANumberLeavesTheFillAsItWas()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 64, 64);
            UISpriteWidget widget = Widget(record, UISpriteKind.Partial, 100, 100);
            widget.fillMode = UIFillMode.Sweep360;
            widget.SetFillFraction(0.6f);
            Fill(widget);
            Vector3[] before = vertices.ToArray().Clone() as Vector3[];
            int count = vertices.count;
            widget.SetFillFraction(float.NaN);
            Assert.AreEqual(0.6f, widget.GetFillFraction());
            Assert.AreEqual(count / 4, Fill(widget));
            for (int i = 0; i < count; ++i)
                Assert.AreEqual(before[i], vertices.items[i]);
        }

        [Test]
        public void PremultipliedAtlasesPremultiplyTheVertexColour()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 16, 16);
            UISpriteWidget widget = Widget(record, UISpriteKind.Stretched, 16, 16);
            widget.color = new Color(1f, 1f, 1f, 0.5f);
            widget.finalAlpha = 0.5f;
            Fill(widget);
            // Colour components convert to bytes truncated: 0.5 is 127.
            Assert.AreEqual(new Color32(255, 255, 255, 127), colors.items[0], "plain");
            atlas.SetMaterial(AtlasMaker.MakeMaterial(64, "UIKit/Colored Premul"));
            Fill(widget);
            Assert.AreEqual(new Color32(127, 127, 127, 127), colors.items[0], "premultiplied");
        }
    }
}
