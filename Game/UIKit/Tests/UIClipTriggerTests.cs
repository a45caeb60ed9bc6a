using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Counts the older finish message of the clip trigger.
    public class ClipFinishListener : MonoBehaviour
    {
        public int received;

        void OnClipDone() { ++received; }
    }

    // The clip trigger on the event fixture's widget A (taps through the event camera, other
    // events sent by name), playing a legacy animation whose 1 s clip "Slide" moves the child
    // "Knob" from x 0 to 100; real time moves 0.1 s a frame.
    [TestFixture]
    public class UIClipTriggerTests : EventCameraFixture
    {
        const float kStepSeconds = 0.1f;
        // More frames than the clip lasts.
        const int kWholeClip = 14;

        [SetUp]
        public void StepTheClock()
        {
            LifecycleCalls.UseFakeRealTime(true, 10.0, kStepSeconds);
            Idle(1);
        }

        [TearDown]
        public void ClearTriggerStatics()
        {
            Time.timeScale = 1f;
            UIClipTrigger.currentClipTrigger = null;
            UIAnimationPlayer.notifyingPlayer = null;
            UIToggleControl.notifyingToggle = null;
        }

        // An animation on the owner with the clip "Slide" as its default clip, moving "Knob".
        static Animation Slider(GameObject owner)
        {
            var knob = new GameObject("Knob");
            knob.transform.parent = owner.transform;
            knob.transform.localPosition = Vector3.zero;
            var clip = new AnimationClip();
            clip.SetCurve("Knob", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, 1f, 100f));
            clip.name = "Slide";
            var animation = owner.AddComponent<Animation>();
            animation.playAutomatically = false;
            animation.AddClip(clip, "Slide");
            animation.clip = clip;
            return animation;
        }

        static float KnobX(Animation animation) { return animation.transform.Find("Knob").localPosition.x; }

        // Where the knob goes over the next two frames.
        static string Motion(Animation animation)
        {
            float before = KnobX(animation);
            Idle(2);
            float after = KnobX(animation);
            if (after > before + 1f)
                return "forward";
            return after < before - 1f ? "backward" : "none";
        }

        // A trigger with its animation on widget A, started.
        UIClipTrigger Trigger(UIPlayTrigger trigger, out Animation animation)
        {
            animation = Slider(a.gameObject);
            var clipTrigger = a.gameObject.AddComponent<UIClipTrigger>();
            clipTrigger.trigger = trigger;
            Idle(1);
            return clipTrigger;
        }

        // A trigger on widget A playing the animation of another object.
        UIClipTrigger TriggerOf(Animation target)
        {
            var clipTrigger = a.gameObject.AddComponent<UIClipTrigger>();
            clipTrigger.animationTarget = target;
            Idle(1);
            return clipTrigger;
        }

        static void Send(Component receiver, string message, object parameter = null)
        {
            UICamera.Notify(receiver.gameObject, message, parameter);
        }

        static int Exceptions() { return LifecycleCalls.CapturedLogCount("Exception", -1); }

        [Test]
        public void StartTakesTheAnimationOfItsObjectAndEveryClickPlaysItsDefaultClipForward()
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Click, out animation);
            Assert.AreSame(animation, trigger.animationTarget);
            Assert.IsNull(trigger.animatorTarget);
            Assert.IsFalse(animation.enabled, "taken out of its own playing");

            Tap(1, kCentreA);
            Assert.AreEqual("forward", Motion(animation));
            Idle(kWholeClip);
            Assert.AreEqual(100f, KnobX(animation), 1e-3f, "played to its end");
            Tap(1, kCentreA);
            Assert.Less(KnobX(animation), 50f, "the second click starts the clip again");
            Assert.AreEqual("forward", Motion(animation));
            Assert.AreEqual(0, Exceptions());
        }

        // The test Data's "Drawer": an animator whose state "Open" moves it from x 0 to 100 over
        // 0.5 s; instantiated below the parent, so it goes with the fixture's root.
        GameObject Drawer(GameObject parent)
        {
            string path = System.IO.Path.Combine(Environment.GetEnvironmentVariable("VOREL_SCRIPTING_TEST_DATA"), "uikitanimation.assets");
            var drawer = (GameObject)Object.Instantiate(AnimationCalls.LoadAnimatorAsset(path, 20));
            drawer.SetActive(true);
            drawer.transform.parent = parent.transform;
            drawer.transform.localPosition = Vector3.zero;
            return drawer;
        }

        [Test]
        public void StartPrefersAnAnimatorBelowAndAClickStepsItsStateOnTheRealTimeClock()
        {
            GameObject drawer = Drawer(a.gameObject);
            var animator = drawer.GetComponent<Animator>();
            Animation legacy = Slider(MakeChild("Legacy", a.gameObject));
            var trigger = a.gameObject.AddComponent<UIClipTrigger>();
            trigger.clipOrStateName = "Open";
            Idle(1);
            Assert.AreSame(animator, trigger.animatorTarget);
            Assert.IsNull(trigger.animationTarget);
            Assert.IsFalse(animator.enabled, "the animator plays only through the trigger");
            Assert.IsTrue(legacy.enabled, "the animation left alone");

            Time.timeScale = 0f;
            Tap(1, kCentreA);
            var xs = new List<float>();
            for (int i = 0; i < 3; ++i)
            {
                xs.Add(Mathf.Round(drawer.transform.localPosition.x));
                Idle(1);
            }
            CollectionAssert.AreEqual(new[] { 0f, 20f, 40f }, xs, "from its start, 0.2 of the state per 0.1 s of real time");
            Idle(kWholeClip);
            Assert.AreEqual(100f, drawer.transform.localPosition.x, 1e-2f);
            Assert.IsFalse(animator.enabled);
            Assert.IsFalse(drawer.GetComponent<UIAnimationPlayer>().enabled);
            Assert.AreEqual(0f, KnobX(legacy), "nothing played on the animation");
        }

        // Each event's edges: the two-way triggers play forward on one and backward on the other,
        // the one-edged ones on theirs only; a stored trigger outside the enumeration on none.
        [TestCase(UIPlayTrigger.Hover, UIMessages.HoverChanged, "forward", "backward")]
        [TestCase(UIPlayTrigger.Press, UIMessages.PressChanged, "forward", "backward")]
        [TestCase(UIPlayTrigger.Select, UIMessages.SelectionChanged, "forward", "backward")]
        [TestCase(UIPlayTrigger.HoverOn, UIMessages.HoverChanged, "forward", "none")]
        [TestCase(UIPlayTrigger.PressOff, UIMessages.PressChanged, "none", "backward")]
        [TestCase((UIPlayTrigger)99, UIMessages.HoverChanged, "none", "none")]
        [TestCase((UIPlayTrigger)(-4), UIMessages.PressChanged, "none", "none")]
        public void EdgesPlayByTheTrigger(UIPlayTrigger kind, string message, string onEdge, string offEdge)
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(kind, out animation);
            Send(trigger, message, true);
            Assert.AreEqual(onEdge, Motion(animation), "on");
            Idle(kWholeClip);
            Send(trigger, message, false);
            Assert.AreEqual(offEdge, Motion(animation), "off");
            Send(trigger, UIMessages.Clicked);
            Send(trigger, UIMessages.DoubleClicked);
            Idle(kWholeClip);
            Assert.AreEqual(0, Exceptions());
        }

        [Test]
        public void ARepeatedEdgeOfATwoWayTriggerPlaysNothingAndADisabledTriggerNothingAtAll()
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Hover, out animation);
            Send(trigger, UIMessages.HoverChanged, true);
            Idle(kWholeClip);
            Send(trigger, UIMessages.HoverChanged, true);
            Assert.AreEqual("none", Motion(animation), "a forward play at the end would start again");

            trigger.enabled = false;
            Send(trigger, UIMessages.HoverChanged, false);
            Assert.AreEqual("none", Motion(animation));
        }

        // The "on" edge's stored direction, click after click; values outside the enumeration play
        // by their sign at the clip's own speed.
        [TestCase(UIPlayDirection.Reverse, new[] { "backward", "backward" })]
        [TestCase(UIPlayDirection.Toggle, new[] { "forward", "backward", "forward" })]
        [TestCase((UIPlayDirection)7, new[] { "forward", "forward" })]
        [TestCase((UIPlayDirection)(-3), new[] { "backward", "backward" })]
        public void EachClickPlaysTheStoredDirection(UIPlayDirection direction, string[] expected)
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Click, out animation);
            trigger.onEdgeDirection = direction;
            var played = new List<string>();
            foreach (string unused in expected)
            {
                Send(trigger, UIMessages.Clicked);
                played.Add(Motion(animation));
                Assert.AreEqual(1f, Mathf.Abs(animation["Slide"].speed), 1e-6f, "the clip's own speed");
            }
            CollectionAssert.AreEqual(expected, played);
        }

        [TestCase(true, 10f)]
        [TestCase(false, 60f)]
        public void RewindFirstStartsEveryPlayFromTheStart(bool rewindFirst, float expected)
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Click, out animation);
            trigger.rewindFirst = rewindFirst;
            Send(trigger, UIMessages.Clicked);
            Idle(5);
            Assert.AreEqual(50f, KnobX(animation), 1e-3f, "half way");
            Send(trigger, UIMessages.Clicked);
            Idle(1);
            Assert.AreEqual(expected, KnobX(animation), 1e-3f);
        }

        [TestCase(true, false)]
        [TestCase(false, true)]
        public void DeselectOnPlayClearsTheSelectionOfItsObject(bool deselectOnPlay, bool stillSelected)
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Click, out animation);
            trigger.deselectOnPlay = deselectOnPlay;
            UICamera.SetSelectedObject(a.gameObject);
            Idle(2);
            Assume.That(UICamera.selection, Is.SameAs(a.gameObject));
            Send(trigger, UIMessages.Clicked);
            Idle(2);
            Assert.AreEqual(stillSelected, UICamera.selection == a.gameObject);
            Assert.AreEqual("forward", Motion(animation), "played either way");
        }

        [TestCase(0, false)]
        [TestCase(1, true)]
        public void AnInactiveTargetPlaysOnlyWhenTheRuleActivatesIt(int rule, bool played)
        {
            Animation target = Slider(Make("Menu"));
            UIClipTrigger trigger = TriggerOf(target);
            trigger.inactiveTargetRule = rule;
            target.gameObject.SetActive(false);
            Send(trigger, UIMessages.Clicked);
            Assert.AreEqual(played, target.gameObject.activeSelf);
            Assert.AreEqual(played, target.GetComponent<UIAnimationPlayer>() != null, "a player only for a play");
            if (played)
                Assert.AreEqual("forward", Motion(target));
        }

        [TestCase(UIPlayDirection.Forward, false)]
        [TestCase(UIPlayDirection.Reverse, true)]
        public void DeactivateAfterForwardOnlyAfterAForwardRun(UIPlayDirection direction, bool stillActive)
        {
            Animation target = Slider(Make("Menu"));
            UIClipTrigger trigger = TriggerOf(target);
            trigger.deactivateAfter = 1;
            trigger.onEdgeDirection = direction;
            Send(trigger, UIMessages.Clicked);
            Idle(3);
            Assert.IsTrue(target.gameObject.activeSelf, "still running");
            Idle(kWholeClip);
            Assert.AreEqual(stillActive, target.gameObject.activeSelf);
        }

        [Test]
        public void EveryEntryRunsOncePerFinishThroughOneHook()
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Click, out animation);
            var ran = new List<string>();
            UIEventCallback.AddToList(trigger.finishCallbacks, () =>
            {
                Assert.AreSame(trigger, UIClipTrigger.currentClipTrigger);
                ran.Add("first");
            });
            UIEventCallback.AddToList(trigger.finishCallbacks, () => ran.Add("second"));
            Send(trigger, UIMessages.Clicked);
            Idle(3);
            Send(trigger, UIMessages.Clicked);
            var player = a.GetComponent<UIAnimationPlayer>();
            Assert.AreEqual(1, player.finishedCallbacks.Count, "one hook, not one per entry or per click");
            Idle(kWholeClip);
            CollectionAssert.AreEqual(new[] { "first", "second" }, ran);
            Assert.IsNull(UIClipTrigger.currentClipTrigger);

            Send(trigger, UIMessages.Clicked);
            Idle(kWholeClip);
            CollectionAssert.AreEqual(new[] { "first", "second", "first", "second" }, ran, "again at the next finish");
        }

        // The older message goes out once, at the first finish, when the hook is there (an entry
        // that cannot run still adds it); without any entry no hook and no message.
        [TestCase(true, 1)]
        [TestCase(false, 0)]
        public void TheOlderMessageIsSentOnceThroughTheHook(bool unusableEntry, int messages)
        {
            var listener = Make("Receiver").AddComponent<ClipFinishListener>();
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Click, out animation);
            if (unusableEntry)
                trigger.finishCallbacks.Add(new UIEventCallback());
            trigger.legacyReceiver = listener.gameObject;
            trigger.legacyMessage = "OnClipDone";
            for (int i = 0; i < 2; ++i)
            {
                Send(trigger, UIMessages.Clicked);
                Idle(kWholeClip);
            }
            Assert.AreEqual(messages, listener.received);
            Assert.AreEqual(unusableEntry, trigger.legacyReceiver == null, "cleared by the first finish");
        }

        [Test]
        public void AwakeDropsTheOlderFormBesideUsableCallbacksAndCopiesTheButtonsDragHighlight()
        {
            GameObject owner = Make("Owner");
            owner.SetActive(false);
            owner.AddComponent<UIPushButton>().highlightOnDragOver = true;
            var trigger = owner.AddComponent<UIClipTrigger>();
            trigger.legacyReceiver = owner;
            trigger.legacyMessage = "OnClipDone";
            UIEventCallback.AddToList(trigger.finishCallbacks, () => { });
            owner.SetActive(true);
            Assert.IsNull(trigger.legacyReceiver);
            Assert.IsNull(trigger.legacyMessage);
            Assert.IsTrue(trigger.highlightOnDragOver);
        }

        // The toggle on the trigger's object switched on, off and on: after each switch, the plays
        // finished so far and where the knob rests (100 after a forward run, 0 after a backward
        // one); once the trigger is disabled the toggle no longer reaches it.
        [TestCase(UIPlayTrigger.ToggleOn, new[] { 1, 1, 2 }, new[] { 100f, 100f, 100f })]
        [TestCase(UIPlayTrigger.Toggle, new[] { 1, 2, 3 }, new[] { 100f, 0f, 100f })]
        [TestCase(UIPlayTrigger.ToggleOff, new[] { 0, 1, 1 }, new[] { 0f, 0f, 0f })]
        public void AToggleOnTheObjectPlaysByItsState(UIPlayTrigger kind, int[] finished, float[] rests)
        {
            var toggle = a.gameObject.AddComponent<UIToggleControl>();
            Animation animation;
            UIClipTrigger trigger = Trigger(kind, out animation);
            int finishes = 0;
            UIEventCallback.AddToList(trigger.finishCallbacks, () => ++finishes);
            var counts = new List<int>();
            var xs = new List<float>();
            foreach (bool on in new[] { true, false, true })
            {
                toggle.SetOn(on);
                Idle(kWholeClip);
                counts.Add(finishes);
                xs.Add(Mathf.Round(KnobX(animation)));
            }
            CollectionAssert.AreEqual(finished, counts, "plays finished");
            CollectionAssert.AreEqual(rests, xs, "where each play left the knob");

            trigger.enabled = false;
            Assert.AreEqual(0, toggle.changeCallbacks.Count, "the toggle no longer reaches the trigger");
            toggle.SetOn(false);
            toggle.SetOn(true);
            Idle(kWholeClip);
            Assert.AreEqual(finished[2], finishes);
        }

        // Where the knob goes over the next two frames of a touch held still at the pixel.
        static string HeldMotion(Animation animation, Vector2 pixel)
        {
            float before = KnobX(animation);
            Step(Touch("moved", 1, pixel));
            Step(Touch("moved", 1, pixel));
            float after = KnobX(animation);
            if (after > before + 1f)
                return "forward";
            return after < before - 1f ? "backward" : "none";
        }

        // A touch pressing the trigger's object, dragged onto B, back, and released there.
        [Test]
        public void APressTriggerFollowsTheTouchThatPressedIt()
        {
            Animation animation;
            Trigger(UIPlayTrigger.Press, out animation);
            var played = new List<string>();
            Step(Touch("began", 1, kCentreA));
            played.Add(HeldMotion(animation, kCentreA));
            Step(Touch("moved", 1, kCentreB));
            played.Add(HeldMotion(animation, kCentreB));
            Step(Touch("moved", 1, kCentreA));
            played.Add(HeldMotion(animation, kCentreA));
            Step(Touch("ended", 1, kCentreA));
            played.Add(Motion(animation));
            CollectionAssert.AreEqual(new[] { "forward", "backward", "forward", "backward" }, played,
                                      "pressed, dragged off, back on, released");
        }

        // A drag coming onto a press trigger: the pointer that pressed it plays it; another pointer
        // only when the button lights up under any drag.
        [TestCase(true, false, "forward")]
        [TestCase(false, false, "none")]
        [TestCase(false, true, "forward")]
        public void ADragEnteringAPressTrigger(bool fromThePressingPointer, bool highlightOnDragOver, string expected)
        {
            a.gameObject.AddComponent<UIPushButton>().highlightOnDragOver = highlightOnDragOver;
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Press, out animation);
            Assert.AreEqual(highlightOnDragOver, trigger.highlightOnDragOver, "copied at Awake");
            UICamera.activePointer = new UIPointerState { dragTarget = fromThePressingPointer ? a.gameObject : b.gameObject };
            Send(trigger, UIMessages.DragEntered, UICamera.activePointer.dragTarget);
            UICamera.activePointer = null;
            Assert.AreEqual(expected, Motion(animation));
        }

        // After a press played forward: a drag leaving for another object, or a drop of another
        // object's drag, plays back once; a drag still over the object does not.
        [TestCase(UIMessages.DragExited, "B", "backward")]
        [TestCase(UIMessages.DragExited, "A", "none")]
        [TestCase(UIMessages.Dropped, "B", "backward")]
        [TestCase(UIMessages.Dropped, "A", "none")]
        public void LeavingOrDroppingAfterAPress(string message, string other, string expected)
        {
            Animation animation;
            UIClipTrigger trigger = Trigger(UIPlayTrigger.Press, out animation);
            Send(trigger, UIMessages.PressChanged, true);
            Idle(kWholeClip);
            GameObject otherObject = other == "A" ? a.gameObject : b.gameObject;
            UICamera.rayTarget = otherObject;
            UICamera.activePointer = new UIPointerState { dragTarget = otherObject };
            Send(trigger, message, otherObject);
            UICamera.activePointer = null;
            Assert.AreEqual(expected, Motion(animation));
            Idle(kWholeClip);
            UICamera.rayTarget = null;
            Send(trigger, UIMessages.DragExited, otherObject);
            Assert.AreEqual(expected == "none" ? "backward" : "none", Motion(animation), "only once");
        }

        [Test]
        public void WithoutAnyAnimationNothingPlaysAndNothingIsLogged()
        {
            var trigger = b.gameObject.AddComponent<UIClipTrigger>();
            Idle(1);
            LifecycleCalls.StartLogCapture();
            Tap(1, kCentreB);
            Send(trigger, UIMessages.HoverChanged, true);
            Idle(2);
            Assert.IsNull(trigger.animationTarget);
            Assert.IsNull(trigger.animatorTarget);
            Assert.IsEmpty(Object.FindObjectsOfType<UIAnimationPlayer>());
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", -1));
        }

        // Targets that cannot play: the play ends in its first update and notifies once.
        [TestCase("a clip the animation lacks")]
        [TestCase("a name of 10,000 characters")]
        [TestCase("an animator without controller")]
        public void ATargetThatCannotPlayFinishesOnce(string target)
        {
            var trigger = a.gameObject.AddComponent<UIClipTrigger>();
            if (target.StartsWith("an animator"))
                trigger.animatorTarget = MakeChild("Bare", a.gameObject).AddComponent<Animator>();
            else
            {
                trigger.animationTarget = Slider(MakeChild("Legacy", a.gameObject));
                trigger.clipOrStateName = target.StartsWith("a clip") ? "Missing" : new string('n', 10000);
            }
            int finishes = 0;
            UIEventCallback.AddToList(trigger.finishCallbacks, () => ++finishes);
            Idle(1);
            Tap(1, kCentreA);
            Idle(3);
            Assert.AreEqual(1, finishes);
            Assert.AreEqual(0, Exceptions());
        }

        // A target destroyed before the click plays nothing; one destroyed while it plays stops its
        // player without a notification.
        [TestCase(false)]
        [TestCase(true)]
        public void ADestroyedAnimationEndsNothingBadly(bool whilePlaying)
        {
            Animation target = Slider(Make("Menu"));
            UIClipTrigger trigger = TriggerOf(target);
            int finishes = 0;
            UIEventCallback.AddToList(trigger.finishCallbacks, () => ++finishes);
            GameObject menu = target.gameObject;
            if (!whilePlaying)
            {
                Object.Destroy(target);
                Idle(1);
            }
            Send(trigger, UIMessages.Clicked);
            Idle(3);
            if (whilePlaying)
                Object.Destroy(target);
            Idle(kWholeClip);
            Send(trigger, UIMessages.Clicked);
            Idle(2);
            Assert.AreEqual(0, finishes);
            Assert.AreEqual(0, Exceptions());
            var player = menu.GetComponent<UIAnimationPlayer>();
            Assert.AreEqual(whilePlaying, player != null);
            if (player != null)
                Assert.IsFalse(player.enabled, "stopped");
        }
    }
}
