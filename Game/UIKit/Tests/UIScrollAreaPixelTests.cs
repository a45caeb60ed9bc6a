using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // A vertical soft-edged list drawn on the real GL ES device: 30 rows 20 high and 80 wide,
    // red and blue by turns from the top (row 0's top edge at y 0), in a window 100 x 100 around
    // the panel's origin with softness 4. Scrolled to its middle, the boundary between rows 14 and
    // 15 lies on the window's centre.
    [TestFixture]
    [Category("RealDevice")]
    public class UIScrollAreaPixelTests : PixelFixture
    {
        [Test]
        public void ScrolledToItsMiddleTheListShowsItsMiddleRowsInsideTheSoftWindow()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.SetBaseClipRegion(new Vector4(0f, 0f, 100f, 100f));
            panel.SetClipSoftness(new Vector2(4f, 4f));
            var area = panel.gameObject.AddComponent<UIScrollArea>();
            area.axes = UIScrollAxes.VerticalOnly;
            for (int i = 0; i < 30; ++i)
            {
                QuadWidget row = Quad("Row " + i, 1);
                row.color = i % 2 == 0 ? Color.red : Color.blue;
                row.width = 80;
                row.height = 20;
                row.transform.localPosition = new Vector3(0f, -10f - 20f * i, 0f);
            }
            Frames(2);
            area.ScrollToFraction(0f, 0.5f, false);
            Assert.AreEqual(300f, panel.transform.localPosition.y, 1e-3f);
            byte[] pixels = Draw();
            AssertColour(kRed, At(pixels, 0, 10), "row 14 above the centre");
            AssertColour(kBlue, At(pixels, 0, -10), "row 15 below it");
            AssertColour(kBlue, At(pixels, 30, 30), "row 13");
            AssertColour(kRed, At(pixels, -30, -30), "row 16");
            AssertColour(kRed, At(pixels, 0, 44), "row 12 inside the soft edge");
            AssertColour(kBlack, At(pixels, 0, 52), "row 12 beyond the window");
            AssertColour(kBlack, At(pixels, 0, -52), "row 17 beyond the window");
            AssertColour(kBlack, At(pixels, 45, 0), "beside the rows");
            int top = At(pixels, 0, 48).r;
            Assert.That(top, Is.InRange(1, 254), "the top edge fades");
            Assert.Less(At(pixels, 0, 49).r, top, "fading outward");
        }
    }
}
