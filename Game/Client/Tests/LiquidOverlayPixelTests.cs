using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.Client.Tests
{
    // The liquid overlay on the real GL ES device: the player's frame read back from the screen
    // after a whole player-loop frame (the camera's render, then the GUI pass that draws the
    // overlay), against the same frame without the overlay texture.
    [TestFixture]
    [Category("RealDevice")]
    public class LiquidOverlayPixelTests : PlayerFixture
    {
        [SetUp]
        public void NeedsTheRealDevice()
        {
            if (RenderCalls.RealDeviceLevel() == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
        }

        const int BackBufferWidth = SectorPixelTests.kWidth, BackBufferHeight = SectorPixelTests.kHeight;

        static int Distinct(byte[] pixels)
        {
            var seen = new System.Collections.Generic.HashSet<int>();
            for (int y = 0; y < BackBufferHeight; ++y)
                for (int x = 0; x < BackBufferWidth; ++x)
                {
                    int i = (y * Screen.width + x) * 4;
                    seen.Add(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16);
                }
            return seen.Count;
        }

        byte[] ScreenFrame(Texture overlay)
        {
            view.liquidOverlay = overlay;
            TestCalls.RunPlayerLoopFrames(1);
            byte[] pixels = RenderCalls.ReadPixels(null, -1);
            Assert.AreEqual(Screen.width * Screen.height * 4, pixels.Length);
            return pixels;
        }

        // Inside a water tile every pixel is the overlay colour blended at its alpha over the frame
        // without it; with the eye's tile no liquid the overlay changes no pixel.
        [TestCase(true)]
        [TestCase(false)]
        public void TheOverlayCoversTheWholeScreenOnlyWithTheCameraInALiquid(bool inWater)
        {
            MakePlayerWorld();
            Texture overlay = view.liquidOverlay;
            Assert.IsNotNull(overlay);
            // The eye is at (8, 2.25, 8): tile (8, 2, 8).
            Put(8, 2, 8, inWater ? Water : Glass);
            Assert.AreEqual(inWater, view.CameraInLiquid());
            byte[] without = ScreenFrame(null);
            byte[] with = ScreenFrame(overlay);
            view.liquidOverlay = overlay;
            Color o = GameLiterals.LiquidOverlayColor;
            int differing = 0, first = -1;
            // The host's back buffer is 160 x 120, the bottom left of the screen's rows.
            for (int y = 0; y < BackBufferHeight; ++y)
            for (int x = 0; x < BackBufferWidth; ++x)
            {
                int i = (y * Screen.width + x) * 4;
                bool near = true;
                for (int c = 0; c < 3; ++c)
                {
                    float seen = with[i + c];
                    float expected = inWater ? o[c] * o.a * 255f + without[i + c] * (1f - o.a) : without[i + c];
                    near &= Mathf.Abs(seen - expected) <= 2f;
                }
                if (!near)
                {
                    ++differing;
                    if (first < 0)
                        first = i / 4;
                }
            }
            int rw, rh;
            RenderCalls.RequestedRenderingSize(out rw, out rh);
            Assert.AreEqual(0, differing, rw + "x" + rh + " " + "pixels off the " + (inWater ? "overlay" : "unchanged frame") + ", the first at " +
                            (first < 0 ? "-" : (first % Screen.width) + ", " + (first / Screen.width)));
        }
    }
}
