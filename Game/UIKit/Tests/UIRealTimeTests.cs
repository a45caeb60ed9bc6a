using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Reads the kit's clock in its own "Update" (default execution order, after the clock's).
    public class ClockReader : MonoBehaviour
    {
        public readonly List<float> deltas = new List<float>();
        public readonly List<float> times = new List<float>();

        void Update()
        {
            deltas.Add(UIRealTime.GetDeltaTime());
            times.Add(UIRealTime.GetTime() - Time.realtimeSinceStartup);
        }
    }

    [TestFixture]
    public class UIRealTimeTests : KitFixture
    {
        const double kStart = 100.0, kStep = 0.016;

        [SetUp]
        public void ScriptTheClock()
        {
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIRealTime", UIRealTime.kExecutionOrder);
            foreach (UIRealTime clock in Object.FindObjectsOfType<UIRealTime>())
                Object.DestroyImmediate(clock.gameObject);
            LifecycleCalls.UseFakeRealTime(true, kStart, kStep);
        }

        [TearDown]
        public void RestoreTheClock() { LifecycleCalls.UseFakeRealTime(false, 0, 0); }

        static UIRealTime[] Clocks() { return Object.FindObjectsOfType<UIRealTime>(); }

        [Test]
        public void TheFirstReadMakesOneHiddenClockThatOutlivesSceneLoads()
        {
            Assert.AreEqual(0, Clocks().Length);
            Assert.AreEqual((float)kStart, UIRealTime.GetTime(), "the clock at creation");
            Assert.AreEqual(0f, UIRealTime.GetDeltaTime());
            UIRealTime[] clocks = Clocks();
            Assert.AreEqual(1, clocks.Length, "two reads in one frame make one clock");
            GameObject holder = clocks[0].gameObject;
            Assert.AreEqual("UIRealTime", holder.name);
            Assert.AreEqual(1, holder.hideFlags & 1, "hidden");

            GameObject sceneObject = Make("Scene object");
            Application.LoadLevel(1);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.IsTrue(sceneObject == null, "the level was loaded");
            Assert.IsTrue(holder != null, "the clock survived it");
            UIRealTime.GetTime();
            Assert.AreEqual(1, Clocks().Length);
        }

        [Test]
        public void ADestroyedClockIsMadeAgain()
        {
            UIRealTime.GetTime();
            Object.DestroyImmediate(Clocks()[0].gameObject);
            LifecycleCalls.SetFakeRealTime(250.0);
            Assert.AreEqual(250f, UIRealTime.GetTime());
            Assert.AreEqual(1, Clocks().Length);
        }

        [Test]
        public void TheDeltaIsTheFramesRealTimeAtMostOneSecond()
        {
            Assert.AreEqual(0f, UIRealTime.GetDeltaTime(), "before the first update");
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual((float)kStep, UIRealTime.GetDeltaTime(), 1e-5f);
            TestCalls.RunPlayerLoopFrames(3);
            Assert.AreEqual((float)kStep, UIRealTime.GetDeltaTime(), 1e-5f);
            Assert.AreEqual(kStart + 4 * kStep, UIRealTime.GetTime(), 1e-4);
            LifecycleCalls.SetFakeRealTime(UIRealTime.GetTime() + 2.5);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1f, UIRealTime.GetDeltaTime(), "a long pause counts as one second");
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual((float)kStep, UIRealTime.GetDeltaTime(), 1e-5f);
        }

        [Test]
        public void ABehavioursUpdateReadsThatFramesDelta()
        {
            // The reader comes first: only the clock's execution order puts the clock before it.
            ClockReader reader = Add<ClockReader>("Reader");
            TestCalls.RunPlayerLoopFrames(1);
            UIRealTime.GetTime();
            reader.deltas.Clear();
            reader.times.Clear();
            TestCalls.RunPlayerLoopFrames(2);
            LifecycleCalls.SetFakeRealTime(UIRealTime.GetTime() + 0.5);
            TestCalls.RunPlayerLoopFrames(1);
            int last = reader.deltas.Count - 1;
            Assert.GreaterOrEqual(last, 1);
            Assert.AreEqual((float)kStep, reader.deltas[last - 1], 1e-5f);
            Assert.AreEqual(0.5f + (float)kStep, reader.deltas[last], 1e-4f, "the jump, in the frame it happened");
            foreach (float difference in reader.times)
                Assert.AreEqual(0f, difference, "the clock's time is the frame's real time");
        }

        [Test]
        public void TheScriptedClockMovesOncePerFrame()
        {
            Assert.AreEqual((float)kStart, Time.realtimeSinceStartup);
            Assert.AreEqual((float)kStart, Time.realtimeSinceStartup, "not while a frame lasts");
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(kStart + 2 * kStep, Time.realtimeSinceStartup, 1e-4);
            LifecycleCalls.SetFakeRealTime(7.0);
            Assert.AreEqual(7f, Time.realtimeSinceStartup);
            LifecycleCalls.UseFakeRealTime(false, 0, 0);
            Assert.Less(Time.realtimeSinceStartup, 1e4f, "the system clock again");
            Assert.AreNotEqual(7f, Time.realtimeSinceStartup);
        }
    }
}
