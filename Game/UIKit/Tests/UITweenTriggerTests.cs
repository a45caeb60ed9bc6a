using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Counts the older finish message of the tween trigger.
    public class TriggerFinishListener : MonoBehaviour
    {
        public int received;

        void OnTweensDone() { ++received; }
    }

    // The tween trigger over recording tweens, its events sent by name; real time moves 0.05 s a
    // frame.
    [TestFixture]
    public class UITweenTriggerTests : TweenFixture
    {
        [TearDown]
        public void ClearTriggerStatics()
        {
            UITweenTrigger.currentTweenTrigger = null;
            UICamera.activePointer = null;
            UICamera.notifying = false;
        }

        static RecordingTween Tween(GameObject owner, float duration, int group = 0)
        {
            var tween = owner.AddComponent<RecordingTween>();
            tween.durationSeconds = duration;
            tween.groupId = group;
            tween.enabled = false;
            return tween;
        }

        UITweenTrigger Trigger(UIPlayTrigger trigger, GameObject owner = null)
        {
            var t = Add<UITweenTrigger>("Trigger");
            t.trigger = trigger;
            t.tweenOwner = owner;
            Frames(1);
            return t;
        }

        static void Send(Component receiver, string message, object parameter = null)
        {
            receiver.gameObject.SendMessage(message, parameter, SendMessageOptions.DontRequireReceiver);
        }

        // Stopped, with nothing recorded: a play enables the tween (and applies a value at once).
        static void Unplayed(RecordingTween tween)
        {
            tween.enabled = false;
            tween.values.Clear();
        }

        static string Played(RecordingTween tween)
        {
            if (!tween.enabled && tween.values.Count == 0)
                return "none";
            return tween.GetDirection() > 0 ? "forward" : "backward";
        }

        [Test]
        public void HoverPlaysForwardOnTheWayInAndBackOnceOnTheWayOut()
        {
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Hover);
            RecordingTween tween = Tween(trigger.gameObject, 1f);
            Send(trigger, UIMessages.HoverChanged, true);
            Assert.AreEqual("forward", Played(tween), "hover on");
            Send(trigger, UIMessages.HoverChanged, false);
            Assert.AreEqual("backward", Played(tween), "hover off");

            Send(trigger, UIMessages.HoverChanged, true);
            Send(trigger, UIMessages.DragExited, trigger.gameObject);
            Assert.AreEqual("backward", Played(tween), "drag left");
            Unplayed(tween);
            Send(trigger, UIMessages.DragExited, trigger.gameObject);
            Assert.AreEqual("none", Played(tween), "a second drag exit plays nothing");
        }

        [Test]
        public void ReverseOnEdgePlaysBackwardOnEveryClickAndToggleFlips()
        {
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click);
            RecordingTween tween = Tween(trigger.gameObject, 1f);
            trigger.onEdgeDirection = UIPlayDirection.Reverse;
            tween.progress = 0.5f;
            for (int i = 0; i < 2; ++i)
            {
                Unplayed(tween);
                Send(trigger, UIMessages.Clicked);
                Assert.AreEqual("backward", Played(tween), "click " + i);
            }

            trigger.onEdgeDirection = UIPlayDirection.Toggle;
            tween.progress = 0f;
            tween.progressRate = 1f;
            Unplayed(tween);
            Send(trigger, UIMessages.Clicked);
            Assert.AreEqual("forward", Played(tween), "a tween that has not moved plays forward");
            Frames(3);
            Send(trigger, UIMessages.Clicked);
            Assert.AreEqual("backward", Played(tween), "flipped");
            Assert.IsTrue(tween.enabled);
        }

        [TestCase(UIPlayDirection.Forward, false)]
        [TestCase(UIPlayDirection.Reverse, true)]
        public void DeactivateAfterForwardOnlyAfterAForwardRun(UIPlayDirection direction, bool stillActive)
        {
            GameObject owner = Make("Owner");
            RecordingTween tween = Tween(owner, 0.1f);
            tween.progress = 0.5f;
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click, owner);
            trigger.deactivateAfter = 1;
            trigger.onEdgeDirection = direction;
            Send(trigger, UIMessages.Clicked);
            Assert.IsTrue(owner.activeSelf, "still running");
            Frames(5);
            Assert.IsFalse(tween.enabled, "finished");
            Assert.AreEqual(stillActive, owner.activeSelf);
            Assert.IsNull(trigger.foundTweens);
        }

        [TestCase(0, false)]
        [TestCase(1, true)]
        public void AnInactiveOwnerPlaysOnlyWhenTheRuleActivatesIt(int rule, bool played)
        {
            GameObject owner = Make("Owner");
            RecordingTween tween = Tween(owner, 1f);
            owner.SetActive(false);
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click, owner);
            trigger.inactiveTargetRule = rule;
            Unplayed(tween);
            Send(trigger, UIMessages.Clicked);
            Assert.AreEqual(played, owner.activeSelf);
            Assert.AreEqual(played ? "forward" : "none", Played(tween));
        }

        [Test]
        public void OnlyTheFilteredGroupPlaysAndTheHierarchyOnlyWhenAsked()
        {
            GameObject owner = Make("Owner");
            RecordingTween other = Tween(owner, 1f, 0), own = Tween(owner, 1f, 2);
            RecordingTween child = Tween(MakeChild("Child", owner), 1f, 2);
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click, owner);
            trigger.groupFilter = 2;
            foreach (RecordingTween t in new[] { other, own, child })
                Unplayed(t);
            Send(trigger, UIMessages.Clicked);
            Assert.AreEqual(new[] { "none", "forward", "none" }, new[] { Played(other), Played(own), Played(child) });
            trigger.wholeHierarchy = true;
            Send(trigger, UIMessages.Clicked);
            Assert.AreEqual("forward", Played(child));
            Assert.AreEqual("none", Played(other));
        }

        [TestCase(0.1f, 0.2f, 0.3f)]
        [TestCase(0f, 0f, 1f)]
        public void FinishCallbacksRunOnceAfterTheGroupsLastTween(float first, float second, float third)
        {
            GameObject owner = Make("Owner");
            RecordingTween[] tweens = { Tween(owner, first), Tween(owner, second), Tween(owner, third) };
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click, owner);
            var running = new List<int>();
            UIEventCallback.AddToList(trigger.finishCallbacks, () =>
            {
                Assert.AreSame(trigger, UITweenTrigger.currentTweenTrigger);
                running.Add(Array.FindAll(tweens, t => t.enabled).Length);
            });
            Send(trigger, UIMessages.Clicked);
            Assert.IsEmpty(running, "nothing finishes with a tween still running");
            Frames(30);
            CollectionAssert.AreEqual(new[] { 0 }, running, "once, with no tween of the group running");
        }

        [Test]
        public void WithoutCallbacksTheOlderMessageIsSentOnce()
        {
            GameObject owner = Make("Owner");
            Tween(owner, 0.1f);
            Tween(owner, 0.2f);
            var listener = Make("Receiver").AddComponent<TriggerFinishListener>();
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click, owner);
            trigger.legacyReceiver = listener.gameObject;
            trigger.legacyMessage = "OnTweensDone";
            Send(trigger, UIMessages.Clicked);
            Frames(8);
            Assert.AreEqual(1, listener.received);
            Assert.IsNull(trigger.legacyReceiver);
        }

        [Test]
        public void AThrowingFinishCallbackLeavesOtherTriggersNotifying()
        {
            UITweenTrigger first = Trigger(UIPlayTrigger.Click);
            Tween(first.gameObject, 0f);
            UIEventCallback.AddToList(first.finishCallbacks, () => { throw new InvalidOperationException("finish fault"); });
            Assert.Throws<InvalidOperationException>(() => first.Play(true));
            Assert.IsNull(UITweenTrigger.currentTweenTrigger);

            UITweenTrigger second = Trigger(UIPlayTrigger.Click);
            Tween(second.gameObject, 0f);
            int calls = 0;
            UIEventCallback.AddToList(second.finishCallbacks, () => ++calls);
            second.Play(true);
            Assert.AreEqual(1, calls);
        }

        [Test]
        public void ToggleOnPlaysForwardOnceWhenSwitchedOn()
        {
            var toggle = Add<UIToggleControl>("Toggle");
            var trigger = toggle.gameObject.AddComponent<UITweenTrigger>();
            trigger.trigger = UIPlayTrigger.ToggleOn;
            RecordingTween tween = Tween(toggle.gameObject, 1f);
            Frames(1);
            Unplayed(tween);
            toggle.SetOn(true);
            Assert.AreEqual("forward", Played(tween), "on");
            Unplayed(tween);
            toggle.SetOn(false);
            Assert.AreEqual("none", Played(tween), "off");
            trigger.enabled = false;
            toggle.SetOn(true);
            Assert.AreEqual("none", Played(tween), "the callback left with the disabled trigger");
        }

        [Test]
        public void TweensDestroyedWhileRunningEndNothingBadly()
        {
            GameObject owner = Make("Owner");
            RecordingTween doomed = Tween(owner, 1f);
            Tween(owner, 0.1f);
            UITweenTrigger trigger = Trigger(UIPlayTrigger.Click, owner);
            trigger.deactivateAfter = 1;
            Send(trigger, UIMessages.Clicked);
            Object.Destroy(doomed);
            Frames(4);
            Send(trigger, UIMessages.Clicked);
            Frames(4);
            Assert.AreEqual(0, LifecycleCallsExceptions());
            Assert.IsFalse(owner.activeSelf, "the remaining tween ran forward to its end");
        }

        static int LifecycleCallsExceptions() { return VorelTests.LifecycleCalls.CapturedLogCount("Exception", -1); }
    }
}
