using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The event fixture's camera pans over a map: a 200 x 200 quad "Map" under the root "Map Root"
    // at the panel's origin, with a collider and a relay to the camera. The view is 80 x 120 units
    // (design height 120 on a 640 x 960 screen, 0.125 units a pixel), so the view stays over the
    // map while the camera is within x -60..60 and y -40..40. Touches through the event camera (a
    // drag starts after more than 40 pixels); real time scripted at 0.02 s a frame.
    [TestFixture]
    public class UIPannedCameraTests : EventCameraFixture
    {
        UIPannedCamera panner;
        GameObject mapRoot;
        QuadWidget map;

        [SetUp]
        public void MakeMap()
        {
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            mapRoot = MakeChild("Map Root", panel.gameObject);
            mapRoot.transform.localScale = Vector3.one;
            mapRoot.transform.localPosition = Vector3.zero;
            map = Quad("Map", 1, mapRoot);
            map.width = map.height = 200;
            map.transform.localScale = Vector3.one;
            map.transform.localPosition = Vector3.zero;
            UITools.AddWidgetCollider(map.gameObject);
            panner = eye.gameObject.AddComponent<UIPannedCamera>();
            panner.boundsRoot = mapRoot.transform;
            map.gameObject.AddComponent<UICameraDragRelay>().cameraTarget = panner;
            Step();
            EventRecorder.log.Clear();
        }

        Vector3 At { get { return eye.transform.localPosition; } }

        // Pressed at the pixel, moved 48 pixels right (the drag starts), then by each offset in turn.
        static void Drag(Vector2 from, bool release, params Vector2[] offsets)
        {
            Vector2 at = from + new Vector2(48f, 0f);
            Step(Touch("began", 1, from));
            Step(Touch("moved", 1, at));
            foreach (Vector2 offset in offsets)
            {
                at += offset;
                Step(Touch("moved", 1, at));
            }
            if (release)
                Step(Touch("ended", 1, at));
        }

        static readonly Vector2 kCentre = new Vector2(320f, 480f);

        [TestCase(true, 0f)]
        [TestCase(false, -6f)]
        public void TheFirstDragEventOfAPressMovesNothingWhenSkipped(bool skip, float x)
        {
            panner.skipFirstDrag = skip;
            Drag(kCentre, false);
            AssertNear(new Vector3(x, 0f, 0f), At, 1e-3f, "after the drag's first event");
            Step(Touch("moved", 1, kCentre + new Vector2(56f, 0f)));
            AssertNear(new Vector3(x - 1f, 0f, 0f), At, 1e-3f, "after the next");
        }

        // Design height 1920 on the 960-pixel screen: 2 units a pixel.
        [TestCase(1f, 1f, 10f, 0f, -20f, 0f)]
        [TestCase(0.5f, 2f, 10f, 10f, -10f, -40f)]
        public void TheCameraMovesAgainstTheFingerByTheScaledDrag(float sx, float sy, float dx, float dy, float x, float y)
        {
            root.GetComponent<UIScreenScaler>().designHeight = 1920;
            map.width = map.height = 4000;
            UITools.AddWidgetCollider(map.gameObject).size = new Vector3(4000f, 4000f, 0f);
            Step();
            panner.dragScale = new Vector2(sx, sy);
            Drag(kCentre, false, new Vector2(dx, dy));
            AssertNear(new Vector3(x, y, 0f), At, 1e-3f, "camera");
        }

        [Test]
        public void WithSpringBackTheViewFollowsPastTheBoundsAndSpringsBackAfterTheRelease()
        {
            Vector2 from = new Vector2(20f, 480f);
            Drag(from, false, new Vector2(552f, 0f));
            AssertNear(new Vector3(-69f, 0f, 0f), At, 1e-3f, "past the map's left edge");
            Step(Touch("ended", 1, from + new Vector2(600f, 0f)));
            var spring = eye.GetComponent<UIPanelSpring>();
            Assert.IsNotNull(spring, "a spring");
            Assert.IsTrue(spring.enabled && spring.useWorldSpace && spring.useRealTime, "world space, real time");
            Assert.AreEqual(13f, spring.strength);
            Idle(200);
            Assert.AreEqual(-60f, At.x, 0.05f, "the view's left edge on the map's");
            Assert.Less(panner.ComputeViewCorrection().magnitude, 1e-3f, "over the bounds");
        }

        [Test]
        public void WithInertiaTheViewStopsAtTheBoundsWhileDragged()
        {
            panner.dragInertia = UIDragInertia.Inertia;
            Vector2 from = new Vector2(20f, 480f);
            Drag(from, false, new Vector2(200f, 0f), new Vector2(200f, 0f), new Vector2(152f, 0f));
            Assert.AreEqual(-60f, At.x, 1e-3f, "held at the map's left edge");
            Assert.AreEqual(Vector2.zero, panner.GetMomentum(), "momentum");
            Step(Touch("ended", 1, from + new Vector2(600f, 0f)));
            Idle(30);
            Assert.AreEqual(-60f, At.x, 1e-3f, "still there");
        }

        [Test]
        public void AScrollAgainstTheAccumulatedOneCancelsItFirst()
        {
            panner.scrollFactor = 2f;
            panner.ScrollCamera(1f);
            panner.ScrollCamera(1f);
            Assert.AreEqual(4f, panner.scrollAmount);
            panner.ScrollCamera(-1f);
            Assert.AreEqual(-2f, panner.scrollAmount);
        }

        [TestCase(0f, false)]
        [TestCase(1f, true)]
        public void TheWheelMovesTheCameraOnlyWithAScrollFactor(float factor, bool moves)
        {
            panner.scrollFactor = factor;
            map.SendMessage(UIMessages.Scrolled, 1f);
            Idle(10);
            if (moves)
                Assert.Greater(At.magnitude, 1f, "scrolled");
            else
                AssertNear(Vector3.zero, At, 0f, "the wheel does nothing");
        }

        [Test]
        public void WithoutABoundsRootTheCameraLogsOneErrorAndDisablesItself()
        {
            var other = MakeChild("Second Eye", root).AddComponent<Camera>().gameObject.AddComponent<UIPannedCamera>();
            Step();
            Assert.AreEqual(1, Errors("UI Root/Second Eye has no bounds root; UIPannedCamera disabled"));
            Assert.AreEqual(other.GetInstanceID(), LifecycleCalls.CapturedLogContext("has no bounds root"), "the component as context");
            Assert.IsFalse(other.enabled);
        }

        [TestCase("no children")]
        [TestCase("only disabled widgets")]
        public void ARootWithoutWidgetsCorrectsNothing(string root)
        {
            // Touched on a pad outside the root, below the map.
            QuadWidget pad = Quad("Pad", 0);
            pad.width = pad.height = 200;
            pad.transform.localScale = Vector3.one;
            pad.transform.localPosition = Vector3.zero;
            UITools.AddWidgetCollider(pad.gameObject);
            pad.gameObject.AddComponent<UICameraDragRelay>().cameraTarget = panner;
            if (root == "no children")
                panner.boundsRoot = MakeChild("Empty Root", panel.gameObject).transform;
            else
                map.enabled = false;
            Step();
            Drag(kCentre, false, new Vector2(400f, 0f));
            Assert.AreEqual(-50f, At.x, 1e-3f, "where the drag put it");
            Step(Touch("ended", 1, kCentre + new Vector2(448f, 0f)));
            Vector3 dropped = At;
            Assert.AreEqual(Vector3.zero, panner.ComputeViewCorrection());
            Idle(60);
            AssertFinite(At, "camera");
            Assert.LessOrEqual(At.x, dropped.x, "no correction back toward the map");
        }

        [Test]
        public void ARelayUnderTheCamerasObjectForwardsPressDragAndScroll()
        {
            panner.scrollFactor = 1f;
            panner.skipFirstDrag = false;
            GameObject relayObject = MakeChild("Relay", eye.gameObject);
            relayObject.AddComponent<UICameraDragRelay>();
            Step();
            Assert.AreEqual(panner, relayObject.GetComponent<UICameraDragRelay>().cameraTarget, "found above");
            relayObject.SendMessage(UIMessages.PressChanged, true);
            Assert.IsTrue(panner.isPressed, "pressed");
            relayObject.SendMessage(UIMessages.Dragged, new Vector2(8f, -16f));
            AssertNear(new Vector3(-1f, 2f, 0f), At, 1e-4f, "dragged");
            relayObject.SendMessage(UIMessages.Scrolled, 0.5f);
            Assert.AreEqual(0.5f, panner.scrollAmount, "scrolled");
            relayObject.SendMessage(UIMessages.PressChanged, false);
            Assert.IsFalse(panner.isPressed, "released");
        }

        [TestCase("dragScale", 0f)]
        [TestCase("dragScale", float.NaN)]
        [TestCase("dragScale", 1e6f)]
        [TestCase("inertiaGain", 0f)]
        [TestCase("inertiaGain", float.NaN)]
        [TestCase("inertiaGain", 1e6f)]
        public void BadFactorsLeaveTheCameraFinite(string field, float value)
        {
            if (field == "dragScale")
                panner.dragScale = new Vector2(value, value);
            else
                panner.inertiaGain = value;
            panner.scrollFactor = 1f;
            Drag(kCentre, true, new Vector2(40f, 20f), new Vector2(40f, 20f));
            map.SendMessage(UIMessages.Scrolled, 1f);
            Idle(60);
            AssertFinite(At, "camera");
            Vector2 momentum = panner.GetMomentum();
            AssertFinite(new Vector3(momentum.x, momentum.y, panner.scrollAmount), "momentum and scroll");
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1), "exceptions logged");
        }
    }
}
