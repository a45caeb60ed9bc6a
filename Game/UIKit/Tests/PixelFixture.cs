using System;
using System.IO;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Widgets drawn on the real GL ES device into a 160 x 120 target over black and read back.
    // The root's scale maps one UI unit onto one pixel; the UI point (x, y) is the pixel
    // (80 + x, 60 + y).
    public abstract class PixelFixture : PanelFixture
    {
        protected const int kWidth = 160, kHeight = 120;
        protected RenderTexture target;

        protected static readonly Color32 kRed = new Color32(255, 0, 0, 255), kGreen = new Color32(0, 255, 0, 255);
        protected static readonly Color32 kBlue = new Color32(0, 0, 255, 255);
        protected static readonly Color32 kBlack = new Color32(0, 0, 0, 255), kWhite = new Color32(255, 255, 255, 255);

        [SetUp]
        public void MakeTarget()
        {
            if (RenderCalls.RealDeviceLevel() == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
            target = new RenderTexture(kWidth, kHeight, 24);
            eye.targetTexture = target;
            eye.clearFlags = CameraClearFlags.SolidColor;
            eye.backgroundColor = Color.black;
            eye.aspect = (float)kWidth / kHeight;
        }

        [TearDown]
        public void DropTarget()
        {
            if (eye != null)
                eye.targetTexture = null;
            RenderTexture.active = null;
            if (target != null)
                Object.DestroyImmediate(target);
        }

        // Draws one frame's panels and returns the target's pixels (rows from the bottom) and the
        // draw calls the render took.
        protected byte[] Draw(out int drawCalls)
        {
            Frames(2);
            return Render(out drawCalls);
        }

        // Renders the panels as the last frame left them and reads the target back.
        protected byte[] Render(out int drawCalls)
        {
            int before = RenderCalls.DeviceDrawCalls();
            eye.Render();
            drawCalls = RenderCalls.DeviceDrawCalls() - before;
            // A render whose renderers get "OnWillRenderObject" leaves the target active, and the
            // read-back refuses an already active target.
            RenderTexture.active = null;
            byte[] pixels = RenderCalls.ReadPixels(target, -1);
            Assert.AreEqual(kWidth * kHeight * 4, pixels.Length, "read back " + LifecycleCalls.LastError());
            return pixels;
        }

        protected byte[] Render()
        {
            int drawCalls;
            return Render(out drawCalls);
        }

        protected byte[] Draw()
        {
            int drawCalls;
            return Draw(out drawCalls);
        }

        protected static Color32 At(byte[] pixels, int x, int y)
        {
            int at = ((60 + y) * kWidth + 80 + x) * 4;
            return new Color32(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
        }

        // The frame against the golden picture of this device, "<name>-ES30.png" or "-ES20.png" in
        // the folder VOREL_UIKIT_GOLDENS names (GoldenFrames: within 2 per channel).
        protected static void AssertMatchesGolden(byte[] pixels, string name)
        {
            string folder = Environment.GetEnvironmentVariable("VOREL_UIKIT_GOLDENS");
            Assert.IsFalse(string.IsNullOrEmpty(folder), "VOREL_UIKIT_GOLDENS names no folder");
            GoldenFrames.AssertMatches(pixels, kWidth, kHeight,
                                       Path.Combine(folder, name + "-ES" + RenderCalls.RealDeviceLevel() + "0.png"));
        }

        internal static void AssertColour(Color32 expected, Color32 actual, string what)
        {
            Assert.IsTrue(Math.Abs(expected.r - actual.r) <= 2 && Math.Abs(expected.g - actual.g) <= 2 && Math.Abs(expected.b - actual.b) <= 2,
                          what + ": " + actual + ", expected " + expected);
        }
    }

    // Pixel cases with labels: the text engine's settings and the labels' registries are put back
    // after each case.
    public abstract class LabelPixelFixture : PixelFixture
    {
        readonly TextLayoutState layoutState = new TextLayoutState();

        [SetUp]
        public void SaveLayout()
        {
            layoutState.Save();
            UILabelWidget.allLabels.Clear();
            UILabelWidget.fontUsage.Clear();
        }

        [TearDown]
        public void RestoreLayout()
        {
            layoutState.Restore();
            UILabelWidget.allLabels.Clear();
            UILabelWidget.fontUsage.Clear();
        }
    }
}
