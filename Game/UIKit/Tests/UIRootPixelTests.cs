using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // A widget placed in a scene without any UI root, drawn on the real GL ES device by the root,
    // event camera and panel the kit makes for it.
    [TestFixture]
    [Category("RealDevice")]
    public class UIRootPixelTests : KitFixture
    {
        const int kWidth = 160, kHeight = 120;
        RenderTexture target;
        Camera drawing;

        [SetUp]
        public void EmptyScene()
        {
            if (RenderCalls.RealDeviceLevel() == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIPanel", 1000);
            UIPanel.allPanels.Clear();
            UIPanel.lastUpdateFrame = -1;
            UIScreenScaler.activeScalers.Clear();
            EventCameraFixture.ResetCameraStatics();
            SetScreen(kWidth, kHeight);
        }

        [TearDown]
        public void DropTarget()
        {
            if (drawing != null)
                drawing.targetTexture = null;
            RenderTexture.active = null;
            if (target != null)
                Object.DestroyImmediate(target);
            for (int i = UIDrawBatch.activeBatches.count - 1; i >= 0; --i)
                if (UIDrawBatch.activeBatches.items[i] != null)
                    Object.DestroyImmediate(UIDrawBatch.activeBatches.items[i].gameObject);
            for (int i = UIDrawBatch.inactiveBatches.count - 1; i >= 0; --i)
                if (UIDrawBatch.inactiveBatches.items[i] != null)
                    Object.DestroyImmediate(UIDrawBatch.inactiveBatches.items[i].gameObject);
            UIDrawBatch.activeBatches.Clear();
            UIDrawBatch.inactiveBatches.Clear();
            UIPanel.allPanels.Clear();
            EventCameraFixture.ResetCameraStatics();
        }

        static Color32 At(byte[] pixels, int x, int y)
        {
            int at = (y * kWidth + x) * 4;
            return new Color32(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
        }

        static void AssertColour(Color32 expected, Color32 actual, string what)
        {
            Assert.IsTrue(System.Math.Abs(expected.r - actual.r) <= 2 && System.Math.Abs(expected.g - actual.g) <= 2 &&
                          System.Math.Abs(expected.b - actual.b) <= 2, what + ": " + actual + ", expected " + expected);
        }

        [Test]
        public void AWidgetPlacedAnywhereDrawsOverGrey()
        {
            var widget = Make("Badge").AddComponent<QuadWidget>();
            widget.color = Color.red;
            TestCalls.RunPlayerLoopFrames(2);
            Assert.IsNotNull(widget.panel, "a root was made at the widget's start");

            drawing = widget.panel.GetComponentInChildren<Camera>();
            target = new RenderTexture(kWidth, kHeight, 24);
            drawing.targetTexture = target;
            drawing.Render();
            RenderTexture.active = null;
            byte[] pixels = RenderCalls.ReadPixels(target, -1);
            Assert.AreEqual(kWidth * kHeight * 4, pixels.Length, "read back " + LifecycleCalls.LastError());
            AssertColour(new Color32(255, 0, 0, 255), At(pixels, kWidth / 2, kHeight / 2), "the widget");
            AssertColour(new Color32(128, 128, 128, 255), At(pixels, 2, 2), "the camera's grey");
        }
    }
}
