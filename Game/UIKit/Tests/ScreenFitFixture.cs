using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Cases of the components that place and size objects by a container: the panel fixture on a
    // 160 x 120 screen (one UI unit per pixel under the root's design height 120), with the event
    // camera's statics emptied around each case so that screen-size callbacks of one case never
    // reach the next.
    public abstract class ScreenFitFixture : PanelFixture
    {
        [SetUp]
        public void MakeScreen()
        {
            EventCameraFixture.ResetCameraStatics();
            SetScreen(160, 120);
        }

        [TearDown]
        public void DropCallbacks() { EventCameraFixture.ResetCameraStatics(); }

        // The fixture's camera becomes the event camera, which reports screen-size changes.
        protected void WatchScreenSize()
        {
            eye.gameObject.AddComponent<UICamera>();
            Frames(1);
        }

        // A centred quad widget of the size at a local position and unit scale in its parent (the
        // panel by default).
        protected QuadWidget Box(string name, int width, int height, float x = 0f, float y = 0f, GameObject parent = null)
        {
            QuadWidget widget = Quad(name, 1, parent);
            widget.width = width;
            widget.height = height;
            widget.transform.localPosition = new Vector3(x, y, 0f);
            widget.transform.localScale = Vector3.one;
            return widget;
        }

        protected static void AssertRect(Rect expected, Rect actual, float tolerance)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x");
            Assert.AreEqual(expected.y, actual.y, tolerance, "y");
            Assert.AreEqual(expected.width, actual.width, tolerance, "width");
            Assert.AreEqual(expected.height, actual.height, tolerance, "height");
        }
    }
}
