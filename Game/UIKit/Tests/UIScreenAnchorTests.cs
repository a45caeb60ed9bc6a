using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIScreenAnchorTests : ScreenFitFixture
    {
        UIScreenAnchor Anchor(GameObject target, UIAnchorSide side, GameObject parent = null)
        {
            var anchor = MakeChild("Anchored", parent ?? panel.gameObject).AddComponent<UIScreenAnchor>();
            anchor.targetObject = target;
            anchor.anchorSide = side;
            return anchor;
        }

        // A widget of bounds (-50, -20) to (50, 20) in the panel; the anchored object beside it.
        [TestCase(UIAnchorSide.UpperRight, 0f, 0f, 0f, 0f, 50f, 20f)]
        [TestCase(UIAnchorSide.LowerLeft, 0f, 0f, 0f, 0f, -50f, -20f)]
        [TestCase(UIAnchorSide.UpperLeft, 0f, 0f, 0f, 0f, -50f, 20f)]
        [TestCase(UIAnchorSide.UpperMiddle, 0f, 0f, 0f, 0f, 0f, 20f)]
        [TestCase(UIAnchorSide.MiddleRight, 0f, 0f, 0f, 0f, 50f, 0f)]
        [TestCase(UIAnchorSide.LowerRight, 0f, 0f, 0f, 0f, 50f, -20f)]
        [TestCase(UIAnchorSide.LowerMiddle, 0f, 0f, 3f, -4f, 3f, -24f)]
        [TestCase(UIAnchorSide.Middle, 0f, 0.25f, 0f, 0f, 0f, 10f)]
        [TestCase(UIAnchorSide.MiddleLeft, 0.5f, 0f, 0f, 0f, 0f, 0f)]
        // -50 + 25.5 and 20 - 0.5 round to the even neighbours.
        [TestCase(UIAnchorSide.UpperLeft, 0.255f, 0f, 0f, -0.5f, -24f, 20f)]
        public void TheObjectGoesToTheSideOfTheWidgetInItsParentsSpace(UIAnchorSide side, float fx, float fy, float px, float py,
                                                                      float x, float y)
        {
            QuadWidget widget = Box("Container", 100, 40);
            UIScreenAnchor anchor = Anchor(widget.gameObject, side);
            anchor.fractionShift = new Vector2(fx, fy);
            anchor.pixelShift = new Vector2(px, py);
            anchor.transform.localPosition = new Vector3(7f, 7f, 3f);
            Frames(1);
            AssertRect(new Rect(-50f, -20f, 100f, 40f), anchor.containerRect, 1e-3f);
            AssertNear(new Vector3(x, y, 3f), anchor.transform.localPosition, 1e-3f, "position");
        }

        [Test]
        public void AWidgetUnderAnotherParentIsMeasuredInThatParentsSpace()
        {
            GameObject group = MakeChild("Group", panel.gameObject);
            group.transform.localPosition = new Vector3(20f, 10f, 0f);
            group.transform.localScale = new Vector3(2f, 2f, 1f);
            QuadWidget widget = Box("Container", 20, 10, 5f, 0f, group);
            UIScreenAnchor anchor = Anchor(widget.gameObject, UIAnchorSide.UpperRight);
            Frames(1);
            AssertRect(new Rect(-5f, -5f, 20f, 10f), anchor.containerRect, 1e-3f);
            // (15, 5) in the group is (50, 20) in the panel.
            AssertNear(new Vector3(50f, 20f, 0f), anchor.transform.localPosition, 1e-3f, "position");
        }

        // Without a scaler the screen panel is the screen in pixels; under the root's design
        // height 120 it is 120 units high.
        [TestCase(false, 1024, 768, -512f, -384f, 1024f, 768f)]
        [TestCase(true, 1024, 768, -80f, -60f, 160f, 120f)]
        public void APanelThatDoesNotClipIsTheWholeScreen(bool underScaler, int width, int height, float x, float y, float w, float h)
        {
            SetScreen(width, height);
            UIPanel screenPanel = underScaler ? ChildPanel("Screen", root) : Add<UIPanel>("Screen");
            UIScreenAnchor anchor = Anchor(screenPanel.gameObject, UIAnchorSide.LowerLeft, screenPanel.gameObject);
            Frames(1);
            AssertRect(new Rect(x, y, w, h), anchor.containerRect, 1e-3f);
            AssertNear(new Vector3(x, y, 0f), anchor.transform.localPosition, 1e-3f, "position");
        }

        [Test]
        public void AClippingPanelGivesItsEffectiveClipRectangle()
        {
            UIPanel clipped = ChildPanel("Clipped", panel.gameObject);
            clipped.clipMode = UIClipMode.SoftEdges;
            clipped.clipRegion = new Vector4(10f, 20f, 60f, 40f);
            clipped.SetClipOffset(new Vector2(5f, 0f));
            UIScreenAnchor anchor = Anchor(clipped.gameObject, UIAnchorSide.UpperRight);
            Frames(1);
            AssertRect(new Rect(-15f, 0f, 60f, 40f), anchor.containerRect, 1e-3f);
            // Placed in the clipped panel's space: the panel sits at the parent's origin.
            AssertNear(new Vector3(45f, 40f, 0f), anchor.transform.localPosition, 1e-3f, "position");
        }

        [Test]
        public void AnObjectWithoutWidgetIsMeasuredByTheWidgetsUnderIt()
        {
            GameObject group = MakeChild("Group", panel.gameObject);
            Box("Left", 20, 20, -30f, 0f, group);
            Box("Right", 20, 40, 30f, 5f, group);
            UIScreenAnchor anchor = Anchor(group, UIAnchorSide.UpperLeft);
            Frames(1);
            AssertRect(new Rect(-40f, -15f, 80f, 40f), anchor.containerRect, 1e-3f);
            AssertNear(new Vector3(-40f, 25f, 0f), anchor.transform.localPosition, 1e-3f, "position");
        }

        [Test]
        public void AnEmptyObjectIsAContainerOfSizeZeroAtItsParentsOrigin()
        {
            GameObject group = MakeChild("Group", panel.gameObject);
            UIScreenAnchor anchor = Anchor(group, UIAnchorSide.UpperRight);
            anchor.transform.localPosition = new Vector3(9f, 9f, 0f);
            Frames(1);
            AssertRect(new Rect(0f, 0f, 0f, 0f), anchor.containerRect, 0f);
            AssertNear(Vector3.zero, anchor.transform.localPosition, 1e-4f, "position");
        }

        // With a screen of height 0 the scaler's screen panel has no defined size.
        [Test]
        public void AContainerOfUndefinedSizeMovesNothing()
        {
            UIScreenAnchor anchor = Anchor(panel.gameObject, UIAnchorSide.UpperRight);
            anchor.transform.localPosition = new Vector3(9f, 9f, 0f);
            SetScreen(0, 0);
            Frames(1);
            AssertNear(new Vector3(9f, 9f, 0f), anchor.transform.localPosition, 1e-4f, "position");
            Assert.IsTrue(anchor.enabled, "a one-shot anchor tries again");
        }

        // The camera path: the pixel rectangle of the camera that draws the object's layer (found at
        // "Start"), the point converted at the object's own depth; an orthographic camera rounds it.
        [TestCase(true, 150f, 109f)]
        [TestCase(false, 149.6f, 109.4f)]
        public void WithoutObjectTheCameraViewIsTheContainer(bool orthographic, float x, float y)
        {
            Camera camera = eye;
            if (!orthographic)
            {
                camera = Make("Perspective").AddComponent<Camera>();
                camera.transform.position = new Vector3(0f, 0f, -10f);
                camera.cullingMask = 1 << 5;
            }
            var anchor = Make("Anchored").AddComponent<UIScreenAnchor>();
            anchor.gameObject.layer = orthographic ? 0 : 5;
            anchor.anchorSide = UIAnchorSide.UpperRight;
            anchor.pixelShift = new Vector2(-10.4f, -10.6f);
            anchor.transform.position = new Vector3(0.5f, 0.25f, 4f);
            float depth = camera.WorldToScreenPoint(anchor.transform.position).z;
            Frames(1);
            Assert.AreSame(camera, anchor.viewCamera);
            AssertRect(new Rect(0f, 0f, 160f, 120f), anchor.containerRect, 0f);
            AssertNear(new Vector3(x, y, depth), camera.WorldToScreenPoint(anchor.transform.position), 2e-3f, "screen point");
        }

        [Test]
        public void AOneShotAnchorPlacesAtStartThenOnlyOnScreenSizeChanges()
        {
            WatchScreenSize();
            UIPanel screenPanel = ChildPanel("Screen", root);
            UIScreenAnchor anchor = Anchor(screenPanel.gameObject, UIAnchorSide.UpperRight, screenPanel.gameObject);
            Frames(1);
            Assert.IsTrue(anchor.hasStarted);
            Assert.IsFalse(anchor.enabled);
            AssertNear(new Vector3(80f, 60f, 0f), anchor.transform.localPosition, 1e-3f, "at start");
            anchor.transform.localPosition = Vector3.zero;
            Frames(2);
            AssertNear(Vector3.zero, anchor.transform.localPosition, 1e-4f, "switched off");
            SetScreen(240, 120);
            Frames(1);
            AssertNear(new Vector3(120f, 60f, 0f), anchor.transform.localPosition, 1e-3f, "after the change");
            Assert.IsFalse(anchor.enabled);
        }

        [Test]
        public void AnAnchorThatIsNotOneShotFollowsItsContainerEveryFrame()
        {
            QuadWidget widget = Box("Container", 100, 40);
            UIScreenAnchor anchor = Anchor(widget.gameObject, UIAnchorSide.MiddleRight);
            anchor.placeOnce = false;
            Frames(1);
            widget.SetWidth(60);
            Frames(1);
            Assert.IsTrue(anchor.enabled);
            AssertNear(new Vector3(30f, 0f, 0f), anchor.transform.localPosition, 1e-3f, "position");
        }

        [Test]
        public void TheLegacyWidgetBecomesTheTargetAtStart()
        {
            QuadWidget widget = Box("Container", 100, 40);
            UIScreenAnchor anchor = Anchor(null, UIAnchorSide.LowerLeft);
            anchor.legacyWidget = widget;
            Frames(1);
            Assert.AreSame(widget.gameObject, anchor.targetObject);
            Assert.IsNull(anchor.legacyWidget);
            AssertNear(new Vector3(-50f, -20f, 0f), anchor.transform.localPosition, 1e-3f, "position");
        }

        [Test]
        public void ADestroyedAnchorHearsNoMoreScreenSizeChanges()
        {
            WatchScreenSize();
            UIScreenAnchor anchor = Anchor(panel.gameObject, UIAnchorSide.UpperRight);
            Frames(1);
            Assert.IsNotNull(UICamera.screenSizeChanged);
            Object.DestroyImmediate(anchor);
            Assert.IsNull(UICamera.screenSizeChanged);
            SetScreen(240, 120);
            Frames(1);
            Assert.AreEqual(0, Errors(""));
        }
    }
}
