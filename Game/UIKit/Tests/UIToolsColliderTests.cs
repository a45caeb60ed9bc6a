using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Widget colliders, hit depths and the camera lookups that prefer the event cameras.
    [TestFixture]
    public class UIToolsColliderTests : PanelFixture
    {
        [Test]
        public void AWidgetColliderIsATriggerBoxOverTheDrawnRectangleWithoutDepth()
        {
            QuadWidget widget = Quad("W", 0);
            widget.width = 40;
            widget.height = 20;
            widget.pivot = UIPivot.BottomLeft;
            widget.gameObject.AddComponent<SphereCollider>();
            BoxCollider box = UITools.AddWidgetCollider(widget.gameObject);
            Assert.IsTrue(box.isTrigger);
            Assert.IsTrue(widget.autoFitCollider);
            Assert.AreEqual(new Vector3(20f, 10f, 0f), box.center);
            Assert.AreEqual(new Vector3(40f, 20f, 0f), box.size);
            Assert.AreSame(box, UITools.AddWidgetCollider(widget.gameObject));
            Assert.IsNull(UITools.AddWidgetCollider(null));
            widget.SetWidth(60);
            Assert.AreEqual(new Vector3(60f, 20f, 0f), box.size, "the widget refits its collider");
        }

        [Test]
        public void HitDepths()
        {
            panel.depth = 2;
            QuadWidget own = Quad("Own", 3);
            GameObject holder = MakeChild("Holder", panel.gameObject);
            Frames(1);
            Assert.AreEqual(2003, UITools.GetHitDepthOf(own.gameObject));

            Assert.AreEqual(0, UITools.GetHitDepthOf(holder), "no widget below");
            QuadWidget seven = Quad("Seven", 7, holder);
            QuadWidget five = Quad("Five", 5, holder);
            Frames(1);
            Assert.AreEqual(2005, UITools.GetHitDepthOf(holder));
            five.enabled = false;
            Assert.AreEqual(2007, UITools.GetHitDepthOf(holder));
            seven.enabled = false;
            Assert.AreEqual(int.MaxValue, UITools.GetHitDepthOf(holder), "widgets below, none enabled");
        }

        [Test]
        public void EventCamerasComeFirstInTheCameraLookups()
        {
            GameObject mainObject = MakeChild("Main", root);
            mainObject.tag = "MainCamera";
            var main = mainObject.AddComponent<Camera>();
            main.cullingMask = -1;
            Assert.AreEqual(main, UITools.FindCameraForLayer(5));

            GameObject eventObject = MakeChild("Events", root);
            var eventEye = eventObject.AddComponent<Camera>();
            eventEye.cullingMask = 1 << 5;
            UICamera events = eventObject.AddComponent<UICamera>();
            try
            {
                Assert.AreEqual(eventEye, UITools.FindCameraForLayer(5));
                Assert.AreEqual(eventEye, UITools.FindCameraForLayer(37), "the layer modulo 32");
                Assert.AreEqual(main, UITools.FindCameraForLayer(4));
                Assert.AreSame(events, UICamera.FindEventCameraForLayer(5));
                Assert.IsNull(UICamera.FindEventCameraForLayer(4));

                panel.gameObject.layer = 5;
                Frames(1);
                Assert.AreEqual(eventEye, panel.drawingCamera);
            }
            finally
            {
                Object.DestroyImmediate(events);
                UICamera.eventCameras.Clear();
            }
        }
    }
}
