using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // A 60 x 60 window widget at the panel's centre dragged by its own mover; the soft-edged clip
    // area is x -146..146 inside its softness, so the window fits with its centre up to 116.
    [TestFixture]
    public class UIDragMoverTests : ScrollFixture
    {
        QuadWidget window;
        UIDragMover mover;

        UIDragMover Mover(UIDragInertia inertia, bool confine, int size = 60)
        {
            window = Item("Window", 0f, 0f, size, size, null, false);
            window.gameObject.AddComponent<EventRecorder>();
            mover = window.gameObject.AddComponent<UIDragMover>();
            mover.moveTarget = window.transform;
            mover.dragInertia = inertia;
            mover.confineToPanel = confine;
            Frames(1);
            return mover;
        }

        Vector3 At { get { return window.transform.localPosition; } }

        // Pressed at the centre, then moved to each x offset in turn; the first move starts the drag.
        static void Drag(int id, float dy, params float[] xs)
        {
            Step(Touch("began", id, kCentre));
            foreach (float x in xs)
                Step(Touch("moved", id, Pixel(x, dy)));
        }

        [Test]
        public void TheFirstDragEventAfterThePressMovesNothing()
        {
            Mover(UIDragInertia.NoInertia, false);
            Drag(1, 0f, 50f);
            AssertNear(Vector3.zero, At, 1e-3f, "after the first drag event");
            Step(Touch("moved", 1, Pixel(60f, 0f)));
            AssertNear(new Vector3(10f, 0f, 0f), At, 1e-3f, "with the finger from there on");
            Step(Touch("ended", 1, Pixel(60f, 0f)));
        }

        [TestCase(0f, 30f, 0f, 30f)]
        [TestCase(30f, 0f, 0f, 0f)]
        public void AxisFactorsActAlongTheTargetsOwnAxes(float dx, float dy, float x, float y)
        {
            Mover(UIDragInertia.NoInertia, false);
            window.transform.localRotation = Quaternion.Euler(0f, 0f, 90f);
            mover.SetAxisFactors(new Vector3(1f, 0f, 0f));
            Drag(1, 0f, 50f);
            Step(Touch("moved", 1, Pixel(50f + dx, dy)));
            AssertNear(new Vector3(x, y, 0f), At, 1e-3f, "only along the target's own x (the panel's y)");
            Step(Touch("ended", 1, Pixel(50f + dx, dy)));
        }

        [Test]
        public void WithSpringBackTheWindowFollowsOutOfTheClipAreaAndGlidesBackAfterTheRelease()
        {
            Mover(UIDragInertia.InertiaWithSpringBack, true);
            Drag(1, 0f, 50f, 150f, 250f);
            AssertNear(new Vector3(200f, 0f, 0f), At, 1e-3f, "follows the finger past the edge");
            Hold(250f, 30);
            Step(Touch("ended", 1, Pixel(250f, 0f)));
            var spring = window.GetComponent<UIPanelSpring>();
            Assert.IsNotNull(spring);
            Assert.IsTrue(spring.enabled);
            Assert.AreEqual(13f, spring.strength);
            Frames(120);
            AssertNear(new Vector3(116f, 0f, 0f), At, 1e-3f, "back inside the soft edge");
            Assert.IsFalse(spring.enabled);
        }

        [Test]
        public void WithInertiaConfinedTheWindowCannotBeDraggedOutside()
        {
            Mover(UIDragInertia.Inertia, true);
            Drag(1, 0f, 50f);
            for (float x = 90f; x <= 330f; x += 40f)
            {
                Step(Touch("moved", 1, Pixel(x, 0f)));
                Assert.LessOrEqual(At.x, 116f + 1e-3f, "at " + x);
            }
            AssertNear(new Vector3(116f, 0f, 0f), At, 1e-3f, "held at the edge");
            Step(Touch("ended", 1, Pixel(330f, 0f)));
            Frames(30);
            AssertNear(new Vector3(116f, 0f, 0f), At, 1e-3f, "still at the edge");
        }

        void Hold(float x, int frames)
        {
            for (int i = 0; i < frames; ++i)
                Step(Touch("moved", 1, Pixel(x, 0f)));
        }

        [TestCase(UIDragInertia.NoInertia, false)]
        [TestCase(UIDragInertia.Inertia, true)]
        public void WithoutInertiaTheWindowStopsAtTheRelease(UIDragInertia inertia, bool coasts)
        {
            Mover(inertia, false);
            Drag(1, 0f, 50f, 70f, 90f);
            Step(Touch("ended", 1, Pixel(90f, 0f)));
            float released = At.x;
            Frames(30);
            if (coasts)
                Assert.Greater(At.x, released + 1f, "coasts on");
            else
            {
                Assert.AreEqual(released, At.x, "stopped");
                Assert.AreEqual(Vector3.zero, mover.momentum);
            }
        }

        [Test]
        public void ASecondFingerDoesNotMoveTheWindowTheFirstPressed()
        {
            Mover(UIDragInertia.NoInertia, false);
            Step(Touch("began", 1, kCentre));
            Step(Touch("moved", 1, kCentre), Touch("began", 2, Pixel(10f, 0f)));
            for (float x = 60f; x <= 120f; x += 20f)
                Step(Touch("moved", 1, kCentre), Touch("moved", 2, Pixel(x, 0f)));
            AssertNear(Vector3.zero, At, 1e-3f, "the second finger drags nothing");
            Step(Touch("ended", 2, Pixel(120f, 0f)), Touch("moved", 1, Pixel(50f, 0f)));
            Step(Touch("moved", 1, Pixel(70f, 0f)));
            AssertNear(new Vector3(20f, 0f, 0f), At, 1e-3f, "the first finger still drags");
            Step(Touch("ended", 1, Pixel(70f, 0f)));
        }

        [TestCase(0f, false)]
        [TestCase(2f, true)]
        public void TheWheelMovesOnlyWithAScrollMovement(float legacyFactor, bool moves)
        {
            Mover(UIDragInertia.Inertia, false);
            mover.enabled = false;
            mover.legacyScrollFactor = legacyFactor;
            mover.enabled = true;
            Assert.AreEqual(new Vector3(legacyFactor, legacyFactor, 0f), mover.scrollMovement);
            Assert.AreEqual(0f, mover.legacyScrollFactor, "converted once");
            window.transform.localPosition = new Vector3(40f, 20f, 0f);
            window.SendMessage(UIMessages.Scrolled, 1f);
            Frames(20);
            if (moves)
            {
                Assert.Greater(At.x, 41f, "scrolled along the movement from where it was");
                Assert.Greater(At.y, 21f);
            }
            else
                AssertNear(new Vector3(40f, 20f, 0f), At, 0f, "the wheel does nothing");
        }

        [Test]
        public void InsideAScrollAreasPanelTheWindowLandsOnWholeUnitsAndTheBarsFollow()
        {
            var area = Area(UIScrollAxes.HorizontalOnly);
            UIScrollBarControl bar = Bar("Bar", UIFillOrder.FromLeft);
            area.horizontalBar = bar;
            // The bar's start scrolls the content to its value: the middle keeps it centred.
            bar.storedValue = 0.5f;
            Item("Wide", 0f, -70f, 600, 20, null, false);
            Mover(UIDragInertia.NoInertia, true);
            Drag(1, 0f, 50f, 57.5f, 72.5f);
            Assert.AreEqual(Mathf.Round(At.x), At.x, "whole units");
            Assert.AreEqual(Mathf.Round(At.y), At.y, "whole units");
            Assert.AreEqual(22.5f, At.x, 0.6f);
            float shown = bar.GetValue();
            area.RefreshBars(true);
            Assert.AreEqual(bar.GetValue(), shown, 1e-6f, "the bars were refreshed");
            Step(Touch("ended", 1, Pixel(72.5f, 0f)));
        }

        [TestCase(false)]
        [TestCase(true)]
        public void WithoutATargetOrWithARayAlongThePlaneNothingMoves(bool parallel)
        {
            Mover(UIDragInertia.Inertia, true);
            if (!parallel)
                mover.moveTarget = null;
            Step(Touch("began", 1, kCentre));
            if (parallel)
                mover.dragPlane = new Plane(Vector3.up, window.transform.position);
            for (float x = 50f; x <= 110f; x += 20f)
                Step(Touch("moved", 1, Pixel(x, 0f)));
            window.SendMessage(UIMessages.Scrolled, 1f);
            Step(Touch("ended", 1, Pixel(110f, 0f)));
            Frames(10);
            AssertNear(Vector3.zero, At, 0f, "not moved");
            Assert.AreEqual(Vector3.zero, mover.momentum);
        }

        [TestCase(60f, true)]
        [TestCase(150f, false)]
        public void TheReleaseClicksOnlyWhileThePointerStayedWithinTheClickDistance(float travel, bool clicks)
        {
            events.touchClickPixels = 100f;
            // Wide enough to stay under the finger, which leads it by the first drag event's travel.
            Mover(UIDragInertia.NoInertia, false, 200);
            // Another handler asks for a click whatever the travel; the drag asks for stillness.
            EventRecorder.reaction = (recorder, message) =>
            {
                if (message == UIMessages.PressChanged && UICamera.activePointer != null && UICamera.activePointer.pressActive)
                    UICamera.activePointer.clickPolicy = UIClickPolicy.ClickAlways;
            };
            Drag(1, 0f, 45f, travel);
            Step(Touch("ended", 1, Pixel(travel, 0f)));
            Assert.AreEqual(clicks, EventRecorder.Texts().Contains("Window Clicked()"), string.Join(" | ", EventRecorder.Texts().ToArray()));
        }
    }
}
