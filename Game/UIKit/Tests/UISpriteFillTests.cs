using System;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The partial and per-section fills on a centred 100 x 100 widget over the whole 64 x 64
    // texture (uv 0..1); expected cuts come from double-precision trigonometry here.
    [TestFixture]
    public class UISpriteFillTests : SpriteFixture
    {
        const float kTolerance = 1e-4f;

        UISpriteWidget Partial(UIFillMode mode, float fraction, bool reversed = false)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "whole", 0, 0, 64, 64);
            UISpriteWidget widget = Widget(record, UISpriteKind.Partial, 100, 100);
            widget.SetFillMode(mode);
            widget.SetFillFraction(fraction);
            widget.SetFillReversed(reversed);
            return widget;
        }

        void AssertQuad(int q, float[] xy, string what)
        {
            for (int i = 0; i < 4; ++i)
            {
                Vector4 c = Corner(q, i);
                Assert.AreEqual(xy[i * 2], c.x, kTolerance, what + " corner " + i + " x");
                Assert.AreEqual(xy[i * 2 + 1], c.y, kTolerance, what + " corner " + i + " y");
                // Over the whole texture the texture coordinates follow the positions.
                Assert.AreEqual((xy[i * 2] + 50f) / 100f, c.z, kTolerance, what + " corner " + i + " u");
                Assert.AreEqual((xy[i * 2 + 1] + 50f) / 100f, c.w, kTolerance, what + " corner " + i + " v");
            }
        }

        static float[] Box(float x0, float y0, float x1, float y1) { return new[] { x0, y0, x0, y1, x1, y1, x1, y0 }; }

        [TestCase(UIFillMode.AlongX)]
        [TestCase(UIFillMode.AlongY)]
        [TestCase(UIFillMode.Sweep90)]
        [TestCase(UIFillMode.Sweep180)]
        [TestCase(UIFillMode.Sweep360)]
        public void AWholeFractionIsOneQuadAndATinyOneNothing(UIFillMode mode)
        {
            Assert.AreEqual(1, Fill(Partial(mode, 1f)));
            AssertQuad(0, Box(-50f, -50f, 50f, 50f), "whole");
            Assert.AreEqual(1, Fill(Partial(mode, 1f, true)));
            AssertQuad(0, Box(-50f, -50f, 50f, 50f), "whole reversed");
            Assert.AreEqual(0, Fill(Partial(mode, 0.0005f)));
        }

        [TestCase(UIFillMode.AlongX, false, -50f, -50f, -25f, 50f)]
        [TestCase(UIFillMode.AlongX, true, 25f, -50f, 50f, 50f)]
        [TestCase(UIFillMode.AlongY, false, -50f, -50f, 50f, -25f)]
        [TestCase(UIFillMode.AlongY, true, -50f, 25f, 50f, 50f)]
        public void LinearFillsCutPositionsAndTextureAlike(UIFillMode mode, bool reversed, float x0, float y0, float x1, float y1)
        {
            Assert.AreEqual(1, Fill(Partial(mode, 0.25f, reversed)));
            AssertQuad(0, Box(x0, y0, x1, y1), "quarter");
        }

        [Test]
        public void AQuarterSweepCutsAroundTheBottomLeftCorner()
        {
            Assert.AreEqual(1, Fill(Partial(UIFillMode.Sweep90, 0.5f)));
            AssertQuad(0, new[] { -50f, -50f, 50f, 50f, 50f, 50f, 50f, -50f }, "the bottom-right triangle");
            Assert.AreEqual(1, Fill(Partial(UIFillMode.Sweep90, 0.25f)));
            float cut = (float)(-50.0 + 100.0 * Math.Tan(Math.PI / 8.0));
            Assert.AreEqual(-8.579f, cut, 1e-3f);
            AssertQuad(0, new[] { -50f, -50f, 50f, cut, 50f, cut, 50f, -50f }, "cut on the right edge");
        }

        [Test]
        public void AFullSweepStartsInTheTopLeftQuarterAndTurnsCounterclockwise()
        {
            Assert.AreEqual(1, Fill(Partial(UIFillMode.Sweep360, 0.1f)));
            // 36 degrees from the top centre towards the left edge.
            float x = (float)(-50.0 * Math.Tan(0.1 * 2.0 * Math.PI));
            AssertQuad(0, new[] { x, 50f, x, 50f, 0f, 50f, 0f, 0f }, "a triangle in the top-left quarter");

            Assert.AreEqual(3, Fill(Partial(UIFillMode.Sweep360, 0.6f)));
            // Quarters are appended bottom-left, top-left, top-right, bottom-right.
            AssertQuad(0, Box(-50f, -50f, 0f, 0f), "bottom-left whole");
            AssertQuad(1, Box(-50f, 0f, 0f, 50f), "top-left whole");
            // 36 degrees past straight down, on the bottom edge.
            float cut = (float)(50.0 * Math.Tan(0.6 * 2.0 * Math.PI - Math.PI));
            AssertQuad(2, new[] { 0f, -50f, 0f, 0f, cut, -50f, cut, -50f }, "part of bottom-right");
        }

        [Test]
        public void AHalfSweepFillsTheLeftHalfFirst()
        {
            Assert.AreEqual(2, Fill(Partial(UIFillMode.Sweep180, 0.75f)));
            AssertQuad(0, Box(-50f, -50f, 0f, 50f), "left half whole");
            AssertQuad(1, new[] { 0f, -50f, 0f, 50f, 50f, 50f, 50f, 50f }, "half of the right half");
        }

        [TestCase(UIFillMode.Sweep90, 0.3f)]
        [TestCase(UIFillMode.Sweep180, 0.3f)]
        [TestCase(UIFillMode.Sweep360, 0.3f)]
        [TestCase(UIFillMode.Sweep360, 0.85f)]
        public void ReversedSweepsCoverTheSameShareOfTheArea(UIFillMode mode, float fraction)
        {
            float forward = Area(Partial(mode, fraction));
            float backward = Area(Partial(mode, fraction, true));
            Assert.AreEqual(forward, backward, 1e-2f);
            Assert.Greater(forward, 0f);
        }

        // The area of every appended quad (shoelace over its four corners).
        float Area(UISpriteWidget widget)
        {
            int quads = Fill(widget);
            double total = 0.0;
            for (int q = 0; q < quads; ++q)
                for (int i = 0; i < 4; ++i)
                {
                    Vector4 a = Corner(q, i), b = Corner(q, (i + 1) % 4);
                    total += 0.5 * ((double)a.x * b.y - (double)b.x * a.y);
                }
            return (float)Math.Abs(total);
        }

        [Test]
        public void PerSectionStretchedEverywhereIsTheNineSlice()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            Assert.AreEqual(9, Fill(Widget(record, UISpriteKind.NineSlice, 100, 50)));
            Vector3[] sliceVertices = (Vector3[])vertices.ToArray().Clone();
            Vector2[] sliceUvs = (Vector2[])uvs.ToArray().Clone();
            UISpriteWidget widget = Widget(record, UISpriteKind.PerSection, 100, 50);
            widget.SetMirrorMode(UIMirrorMode.None);
            Assert.AreEqual(9, Fill(widget));
            for (int i = 0; i < 36; ++i)
            {
                Assert.AreEqual(sliceVertices[i], vertices.items[i], "vertex " + i);
                Assert.AreEqual(sliceUvs[i], uvs.items[i], "uv " + i);
            }
        }

        [Test]
        public void PerSectionRepeatsTheCentreAndHidesEdges()
        {
            // A 32-pixel sprite with 8-pixel insets: 16-unit tiles; the centre is 3.5 x 2 tiles.
            UISpriteData record = AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            UISpriteWidget widget = Widget(record, UISpriteKind.PerSection, 72, 48);
            widget.centreSection = UISectionMode.Repeat;
            widget.leftSection = widget.rightSection = widget.topSection = widget.bottomSection = UISectionMode.Hidden;
            Assert.AreEqual(12, Fill(widget));
            // Column 0 holds two corners, then the centre tiles, then column 2's two corners.
            AssertNear(new Vector4(-36f, -24f, -28f, -16f), Span(0), kTolerance, "bottom-left corner");
            AssertNear(new Vector4(-36f, 16f, -28f, 24f), Span(1), kTolerance, "top-left corner");
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 4; ++col)
                {
                    int q = 2 + row * 4 + col;
                    float x0 = -28f + col * 16f, y0 = -16f + row * 16f;
                    float x1 = col == 3 ? 28f : x0 + 16f;
                    AssertNear(new Vector4(x0, y0, x1, y0 + 16f), Span(q), kTolerance, "tile " + row + "," + col);
                    float uEnd = col == 3 ? 0.25f : 0.375f;
                    AssertNear(new Vector4(0.125f, 0.625f, uEnd, 0.875f), UvSpan(q), 1e-6f, "tile uv " + row + "," + col);
                }

            widget.centreSection = UISectionMode.Stretch;
            Assert.AreEqual(5, Fill(widget));
            AssertNear(new Vector4(-28f, -16f, 28f, 16f), Span(2), kTolerance, "the centre");
        }

        [Test]
        public void RepeatedEdgesTileAlongTheirLength()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            UISpriteWidget widget = Widget(record, UISpriteKind.PerSection, 72, 48);
            widget.bottomSection = UISectionMode.Repeat;
            widget.leftSection = UISectionMode.Repeat;
            // Corners 4, centre 1, top and right 1 each, bottom 4 tiles along x, left 2 along y.
            Assert.AreEqual(13, Fill(widget));
            AssertNear(new Vector4(-36f, -16f, -28f, 0f), Span(1), kTolerance, "left edge tile");
        }

        [TestCase(-1)]
        [TestCase(5)]
        public void SectionModesOutOfRangeDrawNothing(int mode)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            UISpriteWidget widget = Widget(record, UISpriteKind.PerSection, 72, 48);
            widget.centreSection = (UISectionMode)mode;
            widget.leftSection = (UISectionMode)mode;
            Assert.AreEqual(7, Fill(widget));
            widget.drawKind = UISpriteKind.Partial;
            widget.fillMode = (UIFillMode)mode;
            widget.fillFraction = 0.5f;
            Assert.AreEqual(1, Fill(widget), "an unknown fill mode keeps the uncut quad");
        }

        // Bad records and settings: every kind appends whole quads of finite numbers or nothing.
        [TestCase(0, 16, 4, 0, 0.5f)]
        [TestCase(16, 16, 12, 0, 0.5f)]
        [TestCase(16, 16, -3, -2, 0.5f)]
        [TestCase(16, 0, 4, 3, 0.5f)]
        [TestCase(16, 16, 4, 0, float.PositiveInfinity)]
        [TestCase(16, 16, 4, 0, float.NegativeInfinity)]
        public void BadRecordsDrawFiniteGeometryInEveryKind(int width, int height, int inset, int trim, float fraction)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "bad", 8, 8, width, height, inset);
            record.SetTrim(trim, trim, trim, trim);
            foreach (UISpriteKind kind in new[] { UISpriteKind.Stretched, UISpriteKind.NineSlice, UISpriteKind.Repeated,
                                                  UISpriteKind.Partial, UISpriteKind.PerSection })
                foreach (UIFillMode mode in new[] { UIFillMode.AlongX, UIFillMode.Sweep90, UIFillMode.Sweep180, UIFillMode.Sweep360 })
                {
                    UISpriteWidget widget = Widget(record, kind, 40, 30);
                    widget.SetFillMode(mode);
                    widget.SetFillFraction(fraction);
                    widget.SetMirrorMode(UIMirrorMode.MirrorXY);
                    Fill(widget);
                    for (int i = 0; i < vertices.count; ++i)
                    {
                        Vector3 p = vertices.items[i];
                        Vector2 t = uvs.items[i];
                        Assert.IsFalse(float.IsNaN(p.x) || float.IsInfinity(p.x) || float.IsNaN(p.y) || float.IsInfinity(p.y) ||
                                       float.IsNaN(t.x) || float.IsInfinity(t.x) || float.IsNaN(t.y) || float.IsInfinity(t.y),
                                       kind + " " + mode + " vertex " + i + ": " + p + " " + t);
                    }
                }
        }

        [Test]
        public void RepeatedFillsAllocateNothing()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            var widgets = new UISpriteWidget[5];
            UISpriteKind[] kinds = { UISpriteKind.Stretched, UISpriteKind.NineSlice, UISpriteKind.Repeated, UISpriteKind.Partial,
                                     UISpriteKind.PerSection };
            for (int k = 0; k < kinds.Length; ++k)
            {
                widgets[k] = Widget(record, kinds[k], 100, 60);
                widgets[k].centreSection = UISectionMode.Repeat;
                widgets[k].SetFillFraction(0.6f);
                Fill(widgets[k]);
            }
            long before = Allocations.Now();
            for (int r = 0; r < 200; ++r)
                foreach (UISpriteWidget widget in widgets)
                {
                    vertices.Clear();
                    uvs.Clear();
                    colors.Clear();
                    widget.FillGeometry(vertices, uvs, colors);
                }
            Assert.AreEqual(0, Allocations.Now() - before);
        }
    }
}
