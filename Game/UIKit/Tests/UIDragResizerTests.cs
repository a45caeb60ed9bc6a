using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // A window of 200 x 100 (centred pivot) at the panel's origin, resized by dragging a separate
    // handle of 60 x 60 pixels centred on the screen pixel (200, 300); the root's design height
    // sets how many units a pixel is. Touches through the event camera: a drag starts after more
    // than 40 pixels, and the resize counts from where the pointer was then.
    [TestFixture]
    public class UIDragResizerTests : EventCameraFixture
    {
        static readonly Vector2 kHandle = new Vector2(200f, 300f);
        QuadWidget window;
        UIDragResizer resizer;

        void Make(float unitsPerPixel)
        {
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            root.GetComponent<UIScreenScaler>().designHeight = Mathf.RoundToInt(kScreenHeight * unitsPerPixel);
            Frames(2);
            window = Quad("Window", 1);
            window.width = 200;
            window.height = 100;
            window.transform.localScale = Vector3.one;
            window.transform.localPosition = Vector3.zero;
            int size = Mathf.RoundToInt(60f * unitsPerPixel);
            QuadWidget handle = Quad("Handle", 5);
            handle.width = handle.height = size;
            handle.transform.localScale = Vector3.one;
            handle.transform.localPosition = new Vector3((kHandle.x - 320f) * unitsPerPixel, (kHandle.y - 480f) * unitsPerPixel, 0f);
            UITools.AddWidgetCollider(handle.gameObject);
            resizer = handle.gameObject.AddComponent<UIDragResizer>();
            resizer.sizedWidget = window;
            Frames(1);
        }

        // Pressed on the handle, moved 48 pixels right to start the drag, then by each step in turn.
        static void Drag(Vector2 step, int steps)
        {
            Vector2 at = kHandle + new Vector2(48f, 0f);
            Step(Touch("began", 1, kHandle));
            Step(Touch("moved", 1, at));
            for (int i = 0; i < steps; ++i)
            {
                at += step;
                Step(Touch("moved", 1, at));
            }
            Step(Touch("ended", 1, at));
        }

        Vector3 TopLeft { get { return window.GetWorldCorners()[1]; } }

        // The last window starts large, at 150 units a pixel: a 200 x 100 one would be too small
        // in the world for its plane to be worked out.
        [TestCase(1f, 200, 100, 50f, -30f, 250, 130)]
        [TestCase(1f, 200, 100, -300f, 200f, 100, 100)]
        [TestCase(150f, 60000, 70000, 350f, -250f, 100000, 100000)]
        public void TheBottomRightCornerFollowsThePointerWithinTheLimits(float unitsPerPixel, int startWidth, int startHeight, float dx,
                                                                       float dy, int width, int height)
        {
            Make(unitsPerPixel);
            window.width = startWidth;
            window.height = startHeight;
            Frames(1);
            Vector3 topLeft = TopLeft;
            Drag(new Vector2(dx, dy), 1);
            Assert.AreEqual(width, window.width, "width");
            Assert.AreEqual(height, window.height, "height");
            AssertNear(topLeft, TopLeft, 1e-4f * unitsPerPixel, "the top-left corner");
            Assert.IsFalse(resizer.isResizing, "done at the drag's end");
        }

        // 90 degrees about z: the widget's x runs up the screen and its y to the left.
        [Test]
        public void ATurnedWidgetTakesTheDragInItsOwnAxes()
        {
            Make(1f);
            resizer.smallestHeight = 10;
            window.transform.localRotation = Quaternion.Euler(0f, 0f, 90f);
            Drag(new Vector2(-30f, 50f), 1);
            Assert.AreEqual(250, window.width, "50 along its x");
            Assert.AreEqual(70, window.height, "its bottom 30 up its y");
        }

        [Test]
        public void APointerRayAlongTheWidgetsPlaneStartsNoResizeUntilTheNextDrag()
        {
            Make(1f);
            window.transform.localRotation = Quaternion.Euler(0f, 90f, 0f);
            Step(Touch("began", 1, kHandle));
            Step(Touch("moved", 1, kHandle + new Vector2(48f, 0f)));
            Assert.IsFalse(resizer.isResizing, "the ray misses the plane");
            window.transform.localRotation = Quaternion.identity;
            Step(Touch("moved", 1, kHandle + new Vector2(98f, -30f)));
            Step(Touch("ended", 1, kHandle + new Vector2(98f, -30f)));
            Assert.AreEqual(200, window.width);
            Assert.AreEqual(100, window.height);
            Drag(new Vector2(50f, -30f), 1);
            Assert.AreEqual(250, window.width, "the next drag resizes");
        }

        // 0.1 units a pixel: 100 moves of 3 pixels are 100 of 0.3 units.
        [TestCase(1, 300f)]
        [TestCase(100, 3f)]
        public void EveryEventResizesFromTheStartByTheWholeDragSoFar(int events, float pixelsEach)
        {
            Make(0.1f);
            resizer.smallestWidth = resizer.smallestHeight = 10;
            Drag(new Vector2(pixelsEach, 0f), events);
            Assert.AreEqual(230, window.width);
            Assert.AreEqual(100, window.height);
        }

        [TestCase("no widget")]
        [TestCase("limits crossed")]
        public void BadSettingsThrowNothing(string setting)
        {
            Make(1f);
            if (setting == "no widget")
                resizer.sizedWidget = null;
            else
            {
                resizer.smallestWidth = resizer.smallestHeight = 300;
                resizer.largestWidth = resizer.largestHeight = 150;
            }
            Drag(new Vector2(50f, -30f), 3);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1), "exceptions logged");
            Assert.AreEqual(0, Errors(""), "errors logged");
            Vector3 p = window.transform.localPosition;
            Assert.IsFalse(float.IsNaN(p.x) || float.IsNaN(p.y), "position " + p);
            if (setting == "no widget")
                Assert.AreEqual(200, window.width, "untouched");
        }
    }
}
