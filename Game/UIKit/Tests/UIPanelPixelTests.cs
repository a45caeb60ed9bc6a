using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Panels drawn on the real GL ES device into a 160 x 120 target and read back.
    [TestFixture]
    [Category("RealDevice")]
    public class UIPanelPixelTests : PixelFixture
    {
        QuadWidget Coloured(string name, int depth, Color color, int x, int width, int height, GameObject parent = null)
        {
            QuadWidget widget = Quad(name, depth, parent);
            widget.color = color;
            widget.width = width;
            widget.height = height;
            widget.transform.localPosition = new Vector3(x, 0f, 0f);
            return widget;
        }

        [TestCase(1, 2, "green")]
        [TestCase(2, 1, "red")]
        public void TheDeeperWidgetDrawsOnTop(int redDepth, int greenDepth, string shown)
        {
            Coloured("Red", redDepth, Color.red, -20, 60, 60);
            Coloured("Green", greenDepth, Color.green, 20, 60, 60);
            byte[] pixels = Draw();
            AssertColour(shown == "green" ? kGreen : kRed, At(pixels, 0, 0), "the overlap");
            AssertColour(kRed, At(pixels, -40, 0), "red alone");
            AssertColour(kGreen, At(pixels, 40, 0), "green alone");
            AssertColour(kBlack, At(pixels, 70, 50), "outside");
        }

        [Test]
        public void TheDeeperPanelDrawsOnTop()
        {
            UIPanel upper = ChildPanel("Upper", root);
            upper.SetDepth(1);
            Coloured("Red", 0, Color.red, 0, 40, 40, upper.gameObject);
            Coloured("Green", 9, Color.green, 0, 40, 40);
            byte[] pixels = Draw();
            AssertColour(kRed, At(pixels, 0, 0), "panel 1 over panel 0");
        }

        [Test]
        public void ASoftEdgeRisesOverTheSoftnessFromTheClipEdge()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 100f, 60f);
            panel.clipFeather = new Vector2(8f, 8f);
            Coloured("White", 0, Color.white, 0, 160, 120);
            byte[] pixels = Draw();
            AssertColour(kBlack, At(pixels, -52, 0), "outside the region");
            AssertColour(kBlack, At(pixels, -51, 0), "the pixel left of the edge");
            int previous = -1;
            for (int x = -50; x < -42; ++x)
            {
                int value = At(pixels, x, 0).r;
                Assert.GreaterOrEqual(value, previous, "rising at " + x);
                previous = value;
            }
            AssertColour(kWhite, At(pixels, -42, 0), "full 8 pixels in");
            AssertColour(kWhite, At(pixels, 0, 0), "the centre");
            Assert.Less(At(pixels, -50, 0).r, 64, "the edge pixel is mostly faded");
        }

        [Test]
        public void AChainOfThreeSoftClipsShowsOnlyTheIntersection()
        {
            UIPanel middle = ChildPanel("Middle", panel.gameObject), inner = ChildPanel("Inner", middle.gameObject);
            foreach (UIPanel p in new[] { panel, middle, inner })
            {
                p.clipMode = UIClipMode.SoftEdges;
                p.clipFeather = Vector2.zero;
            }
            panel.clipRegion = new Vector4(-20f, 0f, 100f, 100f);
            middle.clipRegion = new Vector4(20f, 0f, 100f, 100f);
            inner.clipRegion = new Vector4(0f, 20f, 100f, 60f);
            Coloured("White", 0, Color.white, 0, 160, 120, inner.gameObject);
            int drawCalls;
            byte[] pixels = Draw(out drawCalls);
            AssertColour(kWhite, At(pixels, 0, 20), "inside all three");
            AssertColour(kBlack, At(pixels, -50, 20), "outside the middle one");
            AssertColour(kBlack, At(pixels, 50, 20), "outside the outer one");
            AssertColour(kBlack, At(pixels, 0, -20), "below the inner one");
            Assert.AreEqual("Hidden/UIKit/Colored 3", inner.drawBatches[0].GetRenderMaterial().shader.name);
        }

        [Test]
        public void AnEmptySoftRegionDrawsNothingOfItsContent()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 0f, 60f);
            Coloured("White", 0, Color.white, 0, 160, 120);
            byte[] pixels = Draw();
            for (int x = -79; x < 80; x += 3)
                AssertColour(kBlack, At(pixels, x, 0), "column " + x);
        }

        [Test]
        public void OneMaterialIsOneDrawCallAndAnInterruptedRunIsThree()
        {
            for (int i = 0; i < 20; ++i)
                Coloured("W" + i, i, Color.white, -70 + 7 * i, 6, 6);
            int drawCalls;
            Draw(out drawCalls);
            Assert.AreEqual(1, panel.drawBatches.count);
            Assert.AreEqual(1, drawCalls, "twenty widgets of one material");

            Material other = QuadWidget.MakeMaterial();
            try
            {
                for (int i = 0; i < panel.widgets.count; ++i)
                    panel.widgets[i].enabled = i < 3;
                var middle = (QuadWidget)panel.widgets[1];
                middle.SetMaterial(other);
                panel.RequestRebuild();
                Draw(out drawCalls);
                Assert.AreEqual(3, panel.drawBatches.count);
                Assert.AreEqual(3, drawCalls, "M, N, M");
            }
            finally
            {
                Object.DestroyImmediate(other);
            }
        }
    }
}
