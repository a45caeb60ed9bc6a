using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Sliders and scroll bars under touches through the event camera: a 40 x 10 track (pixels 160
    // to 480 across, 680 to 760 high) at local (0, 30) of the panel, 8 pixels a unit.
    [TestFixture]
    public class UISliderTouchTests : EventCameraFixture
    {
        const float kTrackY = 720f;
        UISpriteAtlas atlas;

        [SetUp]
        public void MakeSliderAtlas()
        {
            UIProgressControl.notifyingControl = null;
            atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "white", 0, 0, 8, 8);
        }

        UISpriteWidget Sprite(string name, GameObject parent, int width, int height, int depth)
        {
            var widget = MakeChild(name, parent).AddComponent<UISpriteWidget>();
            widget.width = width;
            widget.height = height;
            widget.depth = depth;
            widget.SetAtlas(atlas);
            widget.SetSpriteName("white");
            widget.transform.localScale = Vector3.one;
            widget.transform.localPosition = Vector3.zero;
            UITools.AddWidgetCollider(widget.gameObject);
            return widget;
        }

        T Control<T>(float value, bool withMarker) where T : UISliderControl
        {
            UISpriteWidget track = Sprite("Track", panel.gameObject, 40, 10, 4);
            track.transform.localPosition = new Vector3(0f, 30f, 0f);
            UISpriteWidget front = Sprite("Front", track.gameObject, 40, 10, 5);
            if (typeof(T) != typeof(UIScrollBarControl))
                Object.DestroyImmediate(front.GetComponent<Collider>());
            var control = track.gameObject.AddComponent<T>();
            control.background = track;
            control.foreground = front;
            control.storedValue = value;
            if (withMarker)
                control.marker = Sprite("Marker", track.gameObject, 4, 12, 6).transform;
            Frames(1);
            return control;
        }

        static Vector2 Pixel(float x) { return new Vector2(x, kTrackY); }

        [Test]
        public void PressingAndDraggingTheTrackSetsTheValueUnderTheFinger()
        {
            var slider = Control<UISliderControl>(0f, false);
            int finished = 0;
            slider.dragFinished = () => ++finished;
            Step(Touch("began", 1, Pixel(400f)));
            Assert.AreEqual(0.75f, slider.GetValue(), 1e-4f, "pressed at 75 %");
            Step(Touch("moved", 1, Pixel(288f)));
            Assert.AreEqual(0.4f, slider.GetValue(), 1e-4f, "dragged to 40 %");
            Assert.AreEqual(0, finished);
            Step(Touch("ended", 1, Pixel(288f)));
            Assert.AreEqual(0.4f, slider.GetValue(), 1e-4f);
            Assert.AreEqual(1, finished, "drag finished once");
        }

        [Test]
        public void AMarkerGrabbedOffCentreMovesOnlyByTheDrag()
        {
            var slider = Control<UISliderControl>(0.5f, true);
            Assert.AreEqual(0f, slider.marker.localPosition.x, 1e-4f);
            Step(Touch("began", 1, Pixel(330f)));
            Assert.AreEqual(0.5f, slider.GetValue(), 1e-4f, "no jump at the press");
            Step(Touch("moved", 1, Pixel(350f)));
            Assert.AreEqual(0.5625f, slider.GetValue(), 1e-4f, "20 pixels of 320");
            Step(Touch("ended", 1, Pixel(350f)));
        }

        [Test]
        public void UnderTheGamepadSchemePointerHandlersDoNothing()
        {
            var slider = Control<UISliderControl>(0.5f, true);
            int finished = 0;
            slider.dragFinished = () => ++finished;
            UICamera.inputScheme = UIInputScheme.Gamepad;
            UICamera.activeCamera = eye;
            UICamera.lastPointerPosition = Pixel(400f);
            slider.TrackPressed(slider.gameObject, true);
            slider.TrackDragged(slider.gameObject, Vector2.zero);
            slider.MarkerPressed(slider.gameObject, true);
            slider.MarkerDragged(slider.gameObject, Vector2.zero);
            slider.TrackPressed(slider.gameObject, false);
            slider.MarkerPressed(slider.gameObject, false);
            Assert.AreEqual(0.5f, slider.GetValue());
            Assert.AreEqual(0, finished);
        }

        [Test]
        public void AScrollBarsOwnColliderFollowsItAndDragsItWithThePressOffset()
        {
            var bar = Control<UIScrollBarControl>(0f, false);
            bar.SetBarSize(0.25f);
            Assert.IsTrue(bar.foreground.autoFitCollider);
            var box = (BoxCollider)bar.foreground.GetComponent<Collider>();
            Assert.AreEqual(10f, box.size.x, 1e-4f, "the collider covers the bar only");
            Assert.AreEqual(-15f, box.center.x, 1e-4f);
            // The bar's centre is at pixel 200; grabbed one unit right of it, moved five units.
            Step(Touch("began", 1, Pixel(208f)));
            Assert.AreEqual(0f, bar.GetValue(), 1e-4f, "no jump at the press");
            Step(Touch("moved", 1, Pixel(248f)));
            Assert.AreEqual(5f / 30f, bar.GetValue(), 1e-4f);
            Step(Touch("ended", 1, Pixel(248f)));
        }

        [Test]
        public void AFullBarKeepsItsValueUnderAPress()
        {
            var bar = Control<UIScrollBarControl>(0.3f, false);
            bar.SetBarSize(1.7f);
            Step(Touch("began", 1, Pixel(450f)));
            Step(Touch("ended", 1, Pixel(450f)));
            Assert.AreEqual(0.3f, bar.GetValue(), 1e-6f);
        }
    }
}
