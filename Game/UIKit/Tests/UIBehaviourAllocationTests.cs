using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIBehaviourAllocationTests : TweenFixture
    {
        [Test]
        public void RunningTweensAndMovingSpringsAllocateNothing()
        {
            for (int i = 0; i < 100; ++i)
            {
                var tween = UIPositionTween.Begin(Make("Tween " + i), 1f, new Vector3(i, 1f, 0f));
                tween.repeatMode = UITweenRepeat.Restart;
                tween.easing = UITweenEasing.SineInOut;
                // Far and weak: still moving after 600 frames.
                UIPanelSpring.Begin(Make("Spring " + i), new Vector3(1e6f, i, 0f), 0.01f);
            }
            Frames(5);
            long before = Allocations.Now();
            TestCalls.RunPlayerLoopFrames(600);
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.IsTrue(Object.FindObjectOfType<UIPanelSpring>().enabled, "still moving");
        }

        [Test]
        public void AFinishAllocatesOnlyTheNewCallbackList()
        {
            RecordingTween tween = IdleTween();
            tween.values.Capacity = 64;
            tween.finishes.Capacity = 64;
            tween.clocks.Capacity = 64;
            int calls = 0;
            var entry = new UIEventCallback(() => ++calls);
            tween.AddFinishCallback(entry);
            Finish(tween);
            Finish(tween);

            long before = Allocations.Now();
            Finish(tween);
            long finish = Allocations.Now() - before;
            before = Allocations.Now();
            var list = new List<UIEventCallback>();
            list.Add(entry);
            long reference = Allocations.Now() - before;
            Assert.AreEqual(3, calls);
            Assert.AreEqual(reference, finish, "one list holding the lasting entry");
        }
    }
}
