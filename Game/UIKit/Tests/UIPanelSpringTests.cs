using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIPanelSpringTests : TweenFixture
    {
        // The spring's motion in double precision: each elapsed millisecond (at most 1000 a frame)
        // moves a fraction 0.001 x strength of the remaining way.
        static double Fraction(double strength, double seconds)
        {
            int steps = (int)Math.Round(Math.Min(seconds, 1.0) * 1000.0);
            return 1.0 - Math.Pow(1.0 - Math.Max(0.0, Math.Min(0.001 * strength, 1.0)), steps);
        }

        static void AssertRelative(double expected, double actual, string what)
        {
            Assert.AreEqual(expected, actual, Math.Max(Math.Abs(expected), 1.0) * 1e-4, what);
        }

        [TestCase(false, 0.1)]
        [TestCase(true, 10.0)]
        public void ItSnapsOntoTheTargetOnceCloseEnoughAndNotifiesOnce(bool worldSpace, double threshold)
        {
            GameObject holder = MakeChild("Content", Make("Parent"));
            holder.transform.parent.position = new Vector3(5f, 0f, 0f);
            var listener = Add<FinishListener>("Listener");
            Vector3 goal = worldSpace ? new Vector3(105f, 0f, 0f) : new Vector3(100f, 0f, 0f);
            var spring = UIPanelSpring.Begin(holder, goal, 10f);
            spring.useWorldSpace = worldSpace;
            spring.useRealTime = true;
            spring.finishTarget = listener.gameObject;
            spring.finishMessage = "OnMoved";
            int finishes = 0;
            spring.finishAction = () =>
            {
                ++finishes;
                Assert.AreSame(spring, UIPanelSpring.finishingSpring);
            };

            double remaining = 100.0;
            int frames = 0;
            while (spring.enabled && frames < 200)
            {
                Frames(1);
                ++frames;
                remaining *= 1.0 - Fraction(10.0, UIRealTime.GetDeltaTime());
                Vector3 p = worldSpace ? holder.transform.position : holder.transform.localPosition;
                if (remaining * remaining <= threshold)
                {
                    Assert.AreEqual(goal, p, "exactly on the target");
                    break;
                }
                AssertRelative(goal.x - remaining, p.x, "frame " + frames);
                Assert.AreEqual(0, finishes);
            }
            AssertRelative(threshold, spring.arriveThreshold, "the threshold");
            Assert.IsFalse(spring.enabled);
            Assert.AreEqual(1, finishes);
            CollectionAssert.AreEqual(new object[] { spring }, listener.received);
            Frames(3);
            Assert.AreEqual(1, finishes);
            Assert.IsNull(UIPanelSpring.finishingSpring);
        }

        [TestCase(10f, 0.016, 0.148542)]
        [TestCase(10f, 2.0, 0.999957)]
        [TestCase(10f, 1.0, 0.999957)]
        [TestCase(1000f, 0.016, 1.0)]
        [TestCase(5000f, 0.016, 1.0)]
        [TestCase(0f, 0.5, 0.0)]
        [TestCase(-3f, 0.5, 0.0)]
        public void OneFrameMovesTheModelsFraction(float strength, double seconds, double fraction)
        {
            GameObject holder = Make("Content");
            var spring = UIPanelSpring.Begin(holder, new Vector3(0f, 100f, 0f), strength);
            spring.useRealTime = true;
            spring.enabled = false;
            Frame(seconds);
            spring.enabled = true;
            spring.Tick();
            AssertRelative(100.0 * fraction, holder.transform.localPosition.y, "moved");
            AssertRelative(100.0 * Fraction(strength, seconds), holder.transform.localPosition.y, "the model");
            // Within 0.316 % of the start distance (local space) it snaps and stops.
            Assert.AreEqual(1.0 - fraction > 0.00316, spring.enabled, "still moving");
        }

        [Test]
        public void NoStrengthNeverMovesAndStaysEnabled()
        {
            GameObject holder = Make("Content");
            var spring = UIPanelSpring.Begin(holder, new Vector3(50f, 0f, 0f), 0f);
            Frames(20);
            Assert.AreEqual(Vector3.zero, holder.transform.localPosition);
            Assert.IsTrue(spring.enabled);
        }

        [Test]
        public void ATargetAlreadyReachedFinishesInTheFirstFrame()
        {
            GameObject holder = Make("Content");
            holder.transform.localPosition = new Vector3(3f, 4f, 0f);
            var spring = UIPanelSpring.Begin(holder, new Vector3(3f, 4f, 0f), 10f);
            int finishes = 0;
            spring.finishAction = () => ++finishes;
            Frames(1);
            Assert.AreEqual(1, finishes);
            Assert.IsFalse(spring.enabled);
            Assert.AreEqual(new Vector3(3f, 4f, 0f), holder.transform.localPosition);
        }

        [Test]
        public void BeginWhileMovingKeepsTheFirstThresholdAndTheSettings()
        {
            GameObject holder = Make("Content");
            var spring = UIPanelSpring.Begin(holder, new Vector3(100f, 0f, 0f), 10f);
            spring.useRealTime = true;
            spring.useWorldSpace = true;
            spring.finishTarget = holder;
            spring.finishMessage = "OnMoved";
            spring.finishAction = () => { };
            Frames(2);
            float threshold = spring.arriveThreshold;
            AssertRelative(10.0, threshold, "world space, 100 units");
            Assert.AreSame(spring, UIPanelSpring.Begin(holder, new Vector3(0f, 1f, 0f), 20f));
            Frames(1);
            Assert.AreEqual(threshold, spring.arriveThreshold);
            Assert.IsNull(spring.finishAction);
            Assert.AreEqual(20f, spring.strength);
            Assert.AreEqual(new Vector3(0f, 1f, 0f), spring.target);
            Assert.AreSame(holder, spring.finishTarget);
            Assert.AreEqual("OnMoved", spring.finishMessage);
            Assert.IsTrue(spring.useWorldSpace);
            Assert.IsTrue(spring.useRealTime);

            spring.enabled = false;
            UIPanelSpring.Begin(holder, new Vector3(0f, 1f, 0f), 20f);
            Assert.AreEqual(0f, spring.arriveThreshold, "a stopped spring measures anew");
            Assert.IsTrue(spring.enabled);
        }

        [Test]
        public void ScaledTimeAtScaleZeroHoldsStill()
        {
            GameObject holder = Make("Content");
            UIPanelSpring.Begin(holder, new Vector3(100f, 0f, 0f), 10f);
            Time.timeScale = 0f;
            Frames(5);
            Assert.AreEqual(Vector3.zero, holder.transform.localPosition);
            Time.timeScale = 1f;
            Frames(2);
            Assert.Greater(holder.transform.localPosition.x, 0f);
        }

        [TestCase(float.NaN, 10f)]
        [TestCase(float.PositiveInfinity, 10f)]
        [TestCase(1f, float.NaN)]
        [TestCase(1f, float.NegativeInfinity)]
        public void ANonFiniteTargetOrStrengthIsRefused(float x, float strength)
        {
            GameObject holder = Make("Content");
            holder.transform.localPosition = new Vector3(7f, 0f, 0f);
            var spring = holder.AddComponent<UIPanelSpring>();
            spring.enabled = false;
            Assert.AreSame(spring, UIPanelSpring.Begin(holder, new Vector3(x, 0f, 0f), strength));
            Assert.IsFalse(spring.enabled);
            Assert.AreEqual(10f, spring.strength);
            Assert.AreEqual(Vector3.zero, spring.target);
            Assert.AreEqual(1, Errors("must be finite"));
            Assert.AreEqual(holder.GetInstanceID(), LifecycleCalls.CapturedLogContext("must be finite"));
            Frames(2);
            Assert.AreEqual(new Vector3(7f, 0f, 0f), holder.transform.localPosition);

            GameObject bare = Make("Bare");
            Assert.IsNull(UIPanelSpring.Begin(bare, new Vector3(x, 0f, 0f), strength));
            Assert.IsNull(bare.GetComponent<UIPanelSpring>(), "no spring added");
        }

        [Test]
        public void AThrowingFinishClearsTheGuard()
        {
            GameObject holder = Make("Content");
            var spring = UIPanelSpring.Begin(holder, Vector3.zero, 10f);
            spring.finishAction = () => { throw new InvalidOperationException("finish fault"); };
            Assert.Throws<InvalidOperationException>(() => spring.Tick());
            Assert.IsNull(UIPanelSpring.finishingSpring);
            Assert.IsFalse(spring.enabled);
        }

        [Test]
        public void ASpringDestroyedByItsFinishIsLeftAlone()
        {
            GameObject holder = Make("Content");
            var spring = UIPanelSpring.Begin(holder, new Vector3(0f, 0f, 0f), 10f);
            spring.finishAction = () => Object.DestroyImmediate(holder);
            Frames(1);
            Assert.IsTrue(holder == null);
            Assert.IsNull(UIPanelSpring.finishingSpring);
            Frames(1);
        }

        [Test]
        public void AFinishMayBeginTheNextMovement()
        {
            GameObject holder = Make("Content");
            var spring = UIPanelSpring.Begin(holder, Vector3.zero, 10f);
            spring.finishAction = () => UIPanelSpring.Begin(holder, new Vector3(0f, 10f, 0f), 1000f);
            Frames(3);
            Assert.AreEqual(new Vector3(0f, 10f, 0f), holder.transform.localPosition);
        }
    }
}
