using System.Globalization;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // A push button with an offset response on the real device, pressed by a real touch through the
    // event camera: a white nine-slice sprite of 40 x 20 in the middle of the 160 x 120 target.
    [TestFixture]
    [Category("RealDevice")]
    public class UIPushButtonPixelTests : PixelFixture
    {
        static readonly Color32 kPressedPixel = new Color32(183, 163, 123, 255);

        UISpriteWidget button;

        [SetUp]
        public void MakeButton()
        {
            InputCalls.BeginInputFrames();
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UICamera", UICamera.kExecutionOrder);
            EventCameraFixture.ResetCameraStatics();
            UIPushButton.currentButton = null;

            UISpriteAtlas atlas = AtlasMaker.White(Make("Atlas"), 16, 4);

            button = MakeChild("Button", panel.gameObject).AddComponent<UISpriteWidget>();
            button.drawKind = UISpriteKind.NineSlice;
            button.width = 40;
            button.height = 20;
            button.SetAtlas(atlas);
            button.SetSpriteName("white");
            UITools.AddWidgetCollider(button.gameObject);
            button.gameObject.AddComponent<UIPushButton>();
            button.gameObject.AddComponent<UIStateOffset>();
            eye.gameObject.AddComponent<UICamera>();
        }

        [TearDown]
        public void EndInput()
        {
            InputCalls.EndInputFrames();
            EventCameraFixture.ResetCameraStatics();
        }

        // One frame of the touch at a pixel of the target (the input view is 320 x 480 points at
        // scale 2, y down), or of no input.
        static void Step(string phase = null)
        {
            string line = phase == null ? "" : string.Format(CultureInfo.InvariantCulture, "touch {0} 1 {1} {2}\n", phase, 80 / 2f, (960 - 60) / 2f);
            InputCalls.Frame(line);
            Frames(1);
        }

        static void Hold(double seconds)
        {
            for (int i = 0; i < (int)(seconds / 0.02) + 1; ++i)
                Step();
        }

        static int LeftEdge(byte[] pixels)
        {
            for (int x = -80; x < 80; ++x)
                if (At(pixels, x, 0).r > 64)
                    return x;
            return int.MinValue;
        }

        static int TopEdge(byte[] pixels)
        {
            for (int y = 59; y >= -60; --y)
                if (At(pixels, 0, y).r > 64)
                    return y;
            return int.MinValue;
        }

        [Test]
        public void AHeldTouchTintsAndNudgesTheButtonAndTheReleaseBringsItBack()
        {
            Step();
            Step();
            byte[] before = Render();
            int left = LeftEdge(before), top = TopEdge(before);
            Assert.AreEqual(-20, left, "left edge at rest");
            Assert.AreEqual(9, top, "top edge at rest");
            AssertColour(kWhite, At(before, 0, 0), "centre at rest");

            Step("began");
            Hold(0.25);
            byte[] held = Render();
            AssertColour(kPressedPixel, At(held, 2, -2), "centre while held");
            Assert.AreEqual(left + 2, LeftEdge(held), "left edge while held");
            Assert.AreEqual(top - 2, TopEdge(held), "top edge while held");

            Step("ended");
            Hold(0.25);
            byte[] after = Render();
            AssertColour(kWhite, At(after, 0, 0), "centre after the release");
            Assert.AreEqual(left, LeftEdge(after), "left edge after the release");
            Assert.AreEqual(top, TopEdge(after), "top edge after the release");
        }

        [Test]
        public void AButtonWhoseColliderIsOffBeforeItStartsIsGreyInItsFirstDrawnFrame()
        {
            button.GetComponent<Collider>().enabled = false;
            Step();
            AssertColour(new Color32(128, 128, 128, 255), At(Render(), 0, 0), "centre");
            Assert.IsFalse(button.GetComponent<UIColorTween>().enabled, "no fade");
        }
    }
}
