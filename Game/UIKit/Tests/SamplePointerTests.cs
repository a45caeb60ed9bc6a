using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The pointer-driven samples over the event camera fixture (touches move the pointer).
    [TestFixture]
    public class SamplePointerTests : EventCameraFixture
    {
        // The pointer rests off the widgets, as later cases expect to find it.
        [TearDown]
        public void MovePointerAway() { Tap(9, new Vector2(1f, 1f)); }

        [Test]
        public void ThePointerTiltReachesItsFullPanAQuarterScreenFromTheCentreAtRangeAHalf()
        {
            GameObject tilted = Make("Tilted");
            var tilt = tilted.AddComponent<SamplePointerTilt>();
            tilt.range = 0.5f;
            var pointer = new Vector2(640f * 0.75f, kScreenHeight * 0.5f);
            Step(Touch("began", 1, pointer));
            for (int i = 0; i < 100; ++i)
                Step(Touch("moved", 1, pointer));
            Assert.AreEqual(1f, tilt.panAmount.x, 1e-3f);
            Assert.AreEqual(0f, tilt.panAmount.y, 1e-3f);
            Assert.AreEqual(0f, Quaternion.Angle(Quaternion.Euler(0f, 5f, 0f), tilted.transform.localRotation), 0.05f);
            Step(Touch("ended", 1, pointer));
        }

        [Test]
        public void ThePointerTiltMovesAFifthOfTheWayPerFiftiethOfASecond()
        {
            var tilt = Add<SamplePointerTilt>("Tilted");
            tilt.range = 0f;
            var pointer = new Vector2(639f, 1f); // the screen's lower right corner
            Step(Touch("began", 1, pointer));
            for (int i = 0; i < 3; ++i)
                Step(Touch("moved", 1, pointer));
            Assert.AreEqual(0.1f, tilt.range, "raised to the least range");
            Vector2 before = tilt.panAmount;
            Step(Touch("moved", 1, pointer));
            // Real time steps 0.02 s a frame: the pan closes 0.1 of the gap.
            Assert.AreEqual(before.x + (1f - before.x) * 0.1f, tilt.panAmount.x, 1e-4f);
            Assert.AreEqual(before.y + (-1f - before.y) * 0.1f, tilt.panAmount.y, 1e-4f);
            Step(Touch("ended", 1, pointer));
        }

        [Test]
        public void DraggingTurnsTheTargetAboutYAndTakesTheClickAway()
        {
            var rotate = a.gameObject.AddComponent<SampleDragRotate>();
            rotate.target = Make("Turned").transform;
            rotate.target.localRotation = Quaternion.Euler(30f, 0f, 0f);
            Frames(1);
            UICamera.activePointer = new UIPointerState { clickPolicy = UIClickPolicy.ClickAlways };
            rotate.Dragged(new Vector2(10f, 0f));
            Assert.AreEqual(UIClickPolicy.NoClick, UICamera.activePointer.clickPolicy);
            Quaternion expected = Quaternion.Euler(0f, -5f, 0f) * Quaternion.Euler(30f, 0f, 0f);
            Assert.AreEqual(0f, Quaternion.Angle(expected, rotate.target.localRotation), 0.01f, "the new turn on the left");
            UICamera.activePointer = null;

            rotate.target = null;
            Step(Touch("began", 1, kCentreA));
            Step(Touch("moved", 1, kCentreA + new Vector2(0f, 100f)));
            Step(Touch("moved", 1, kCentreA + new Vector2(0f, 5f)));
            Step(Touch("ended", 1, kCentreA));
            CollectionAssert.DoesNotContain(Taken(), "A Clicked()", "a drag back to the start is no click");
        }
    }
}
