using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Counts the older finish message of the animation player.
    public class SlideDoneReceiver : MonoBehaviour
    {
        public int received;

        void OnSlideDone() { ++received; }
    }

    // Counts the finish notifications a player gives, with what each callback saw.
    public sealed class FinishCounter
    {
        public int count;
        public readonly List<UIAnimationPlayer> notifiers = new List<UIAnimationPlayer>();
        public readonly List<bool> objectActive = new List<bool>();
        public GameObject watched;
        public Action during;

        public void Hit()
        {
            ++count;
            notifiers.Add(UIAnimationPlayer.notifyingPlayer);
            if (watched != null)
                objectActive.Add(watched.activeSelf);
            if (during != null)
                during();
        }

        public FinishCounter On(UIAnimationPlayer player)
        {
            UIEventCallback.AddToList(player.finishedCallbacks, Hit);
            return this;
        }
    }

    // Animation players on a panel of the UI root whose legacy clip "Slide" moves it from x 0 to
    // 100 over 1 s (its default clip; "Lift" moves y from 0 to 50 over 0.5 s beside it), and on the
    // test Data's "Drawer", an animator whose states "Open" and "Closed" last 0.5 s. Real time
    // moves 0.1 s a frame, the game time too (unless a case stops it).
    public abstract class AnimationPlayerFixture : PanelFixture
    {
        protected const double kStep = 0.1;
        protected const float kNear = 1e-2f;

        readonly List<GameObject> instances = new List<GameObject>();

        [SetUp]
        public void TenthSecondFrames()
        {
            foreach (UIRealTime clock in Object.FindObjectsOfType<UIRealTime>())
                Object.DestroyImmediate(clock.gameObject);
            LifecycleCalls.UseFakeRealTime(true, 10.0, kStep);
            LifecycleCalls.UseFakeTime(true, kStep, 1);
            UIRealTime.GetTime();
        }

        [TearDown]
        public void PutTimeBack()
        {
            LifecycleCalls.UseFakeTime(false, 0, 0);
            Time.timeScale = 1f;
            UIAnimationPlayer.notifyingPlayer = null;
            foreach (GameObject instance in instances)
                if (instance != null)
                    Object.DestroyImmediate(instance);
            instances.Clear();
        }

        protected static AnimationClip Clip(string name, string property, float length, float distance, string path = "")
        {
            var clip = new AnimationClip();
            clip.SetCurve(path, typeof(Transform), property, AnimationCurve.Linear(0, 0, length, distance));
            clip.name = name;
            return clip;
        }

        // The holder's Animation with "Slide" as its default clip (and, when asked, "Lift", which
        // moves the holder's child "Lifted").
        protected Animation Slider(GameObject holder, bool withLift = false)
        {
            var animation = holder.AddComponent<Animation>();
            AnimationClip slide = Clip("Slide", "localPosition.x", 1f, 100f);
            animation.AddClip(slide, "Slide");
            animation.clip = slide;
            if (withLift)
            {
                MakeChild("Lifted", holder);
                animation.AddClip(Clip("Lift", "localPosition.y", 0.5f, 50f, "Lifted"), "Lift");
            }
            return animation;
        }

        protected Animation PanelSlider(bool withLift = false) { return Slider(panel.gameObject, withLift); }

        protected static float X(Component component) { return component.transform.localPosition.x; }

        // One frame in which real time does not move.
        protected static void PausedFrame()
        {
            LifecycleCalls.SetFakeRealTime(Time.realtimeSinceStartup - kStep);
            Frames(1);
        }

        // Frames until the player disables itself (at most the limit); how many ran.
        protected static int FramesUntilStopped(UIAnimationPlayer player, int limit)
        {
            int frames = 0;
            while (player.enabled && frames < limit)
            {
                Frames(1);
                ++frames;
            }
            Assert.IsFalse(player.enabled, "still playing after " + limit + " frames");
            return frames;
        }

        static string DataPath(string file)
        {
            return System.IO.Path.Combine(Environment.GetEnvironmentVariable("VOREL_SCRIPTING_TEST_DATA"), file);
        }

        // An object of the stored animation content, instantiated into the scene.
        protected GameObject Stored(int localID)
        {
            Object asset = AnimationCalls.LoadAnimatorAsset(DataPath("uikitanimation.assets"), localID);
            Assert.IsNotNull(asset, "stored object " + localID);
            var instance = (GameObject)Object.Instantiate(asset);
            instance.SetActive(true);
            instances.Add(instance);
            return instance;
        }

        // The stored object as read from its file.
        protected static GameObject StoredOriginal(int localID)
        {
            return (GameObject)AnimationCalls.LoadAnimatorAsset(DataPath("uikitanimation.assets"), localID);
        }

        protected Animator Drawer()
        {
            var animator = Stored(20).GetComponent<Animator>();
            Assert.IsNotNull(animator.runtimeAnimatorController);
            return animator;
        }

        protected static float Progress(Animator animator) { return animator.GetCurrentAnimatorStateInfo(0).normalizedTime; }
    }

    [TestFixture]
    public class UIAnimationPlayerTests : AnimationPlayerFixture
    {
        [TestCase(1f, TestName = "game time running")]
        [TestCase(0f, TestName = "game time stopped")]
        public void AForwardPlayMovesOnRealTimeAndNotifiesOnceAtTheEnd(float timeScale)
        {
            Time.timeScale = timeScale;
            Animation animation = PanelSlider();
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", 1);
            FinishCounter finished = new FinishCounter().On(player);
            Assert.IsFalse(animation.enabled, "the player advances the clip itself");
            Assert.IsTrue(player.enabled);
            Assert.AreEqual(0f, X(panel), kNear);

            Frames(5);
            Assert.AreEqual(50f, X(panel), kNear, "half way after 0.5 s");
            Frames(4);
            Assert.AreEqual(90f, X(panel), kNear);
            Assert.AreEqual(0, finished.count);
            FramesUntilStopped(player, 2);
            Assert.AreEqual(100f, X(panel), kNear);
            Assert.AreEqual(1f, animation["Slide"].time);
            Assert.AreEqual(1, finished.count);
            CollectionAssert.AreEqual(new[] { player }, finished.notifiers, "notifyingPlayer during the callbacks");
            Assert.IsNull(UIAnimationPlayer.notifyingPlayer);
            Frames(3);
            Assert.AreEqual(1, finished.count, "once per play");
        }

        [Test]
        public void DirectionsResolveAgainstTheLastPlay()
        {
            Animation animation = PanelSlider();
            var cases = new[]
            {
                // play direction, the clip's time before it, where it runs from and to
                new { direction = 0, before = 0f, from = 0f, to = 100f, what = "toggle on a fresh player: forward" },
                new { direction = 0, before = -1f, from = 100f, to = 0f, what = "toggle after the forward play: reverse" },
                new { direction = 1, before = 1f, from = 0f, to = 100f, what = "forward from the end: restarts at 0" },
                new { direction = -1, before = 0f, from = 100f, to = 0f, what = "reverse from 0: starts at the end" },
                new { direction = 0, before = -1f, from = 0f, to = 100f, what = "toggle after the reverse play: forward" },
            };
            foreach (var c in cases)
            {
                if (c.before >= 0f)
                {
                    animation.Play();
                    animation["Slide"].time = c.before;
                }
                UIAnimationPlayer player = UIAnimationPlayer.Play(animation, c.direction);
                Assert.AreEqual(c.from, X(panel), kNear, c.what + ": start");
                Frames(3);
                Assert.AreEqual(c.from + (c.to - c.from) * 0.3f, X(panel), kNear, c.what + ": after 0.3 s");
                FramesUntilStopped(player, 10);
                Assert.AreEqual(c.to, X(panel), kNear, c.what + ": end");
            }
        }

        [TestCase(-1, -1, false, TestName = "reverse play, disabled after reverse")]
        [TestCase(1, -1, true, TestName = "forward play, disabled after reverse")]
        [TestCase(1, 1, false, TestName = "forward play, disabled after forward")]
        [TestCase(-1, 0, true, TestName = "reverse play, never disabled")]
        public void TheDisableConditionDeactivatesAfterTheCallbacks(int direction, int disableCondition, bool activeAfter)
        {
            Animation animation = PanelSlider();
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", direction, 0, disableCondition);
            var finished = new FinishCounter { watched = panel.gameObject }.On(player);
            FramesUntilStopped(player, 12);
            Assert.AreEqual(1, finished.count);
            CollectionAssert.AreEqual(new[] { true }, finished.objectActive, "active while the callbacks run");
            Assert.AreEqual(activeAfter, panel.gameObject.activeSelf);
        }

        [Test]
        public void APausedFrameChangesNothing()
        {
            Animation animation = PanelSlider();
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", 1);
            FinishCounter finished = new FinishCounter().On(player);
            Frames(9);
            PausedFrame();
            Assert.AreEqual(90f, X(panel), kNear);
            Assert.IsTrue(player.enabled);
            // A clip at its very end still waits for a moving frame to finish.
            animation["Slide"].time = 1f;
            PausedFrame();
            PausedFrame();
            Assert.AreEqual(0, finished.count);
            Assert.IsTrue(player.enabled);
            Frames(1);
            Assert.AreEqual(1, finished.count);
        }

        // The menu (a panel with a quad) and its child panel (with a quad), inactive with the
        // menu's quad.
        GameObject InactiveMenu(out UIPanel[] panels)
        {
            GameObject menu = MakeChild("Menu", root);
            UIPanel own = menu.AddComponent<UIPanel>();
            QuadWidget quad = Quad("Menu Quad", 1, menu);
            GameObject sub = MakeChild("Sub", menu);
            UIPanel child = sub.AddComponent<UIPanel>();
            Quad("Sub Quad", 1, sub);
            Slider(menu);
            Frames(1);
            quad.gameObject.SetActive(false);
            sub.SetActive(false);
            menu.SetActive(false);
            Frames(1);
            panels = new[] { own, child };
            return menu;
        }

        [Test]
        public void AnInactiveObjectIsLeftAloneUnlessTheEnableConditionAsks()
        {
            UIPanel[] panels;
            GameObject menu = InactiveMenu(out panels);
            Animation animation = menu.GetComponent<Animation>();
            foreach (int condition in new[] { 0, -1, 2 })
            {
                Assert.IsNull(UIAnimationPlayer.Play(animation, "Slide", 1, condition, 0), "condition " + condition);
                Assert.IsFalse(menu.activeSelf);
                Assert.IsNull(menu.GetComponent<UIAnimationPlayer>());
            }
            Assert.IsFalse(animation.isPlaying);

            // As from a behaviour's update: the panels have not updated in this frame yet.
            UIPanel.lastUpdateFrame = -1;
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", 1, (int)UIEnableCondition.EnableThenPlay, 0);
            Assert.IsNotNull(player);
            Assert.IsTrue(menu.activeSelf);
            Assert.IsTrue(panels[1].gameObject.activeSelf, "the children are activated too");
            Assert.IsTrue(menu.transform.Find("Menu Quad").gameObject.activeSelf);
            foreach (UIPanel p in panels)
                Assert.AreEqual(1, p.drawBatches.count, p.name + " rebuilt at once");
            Assert.IsTrue(animation.IsPlaying("Slide"));
            Frames(5);
            Assert.AreEqual(50f, X(menu.transform), kNear);
        }

        [Test]
        public void WithoutAClipNameTheDefaultClipStartsAndEveryPlayingStateAdvances()
        {
            Animation animation = PanelSlider(true);
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, null, 1);
            FinishCounter finished = new FinishCounter().On(player);
            Assert.IsTrue(animation.IsPlaying("Slide"));
            Assert.IsFalse(animation.IsPlaying("Lift"));
            // A state started beside it on another layer moves with it.
            animation["Lift"].layer = 1;
            animation.Play("Lift");
            Frames(3);
            Assert.AreEqual(0.3f, animation["Slide"].time, kNear);
            Assert.AreEqual(0.3f, animation["Lift"].time, kNear);
            Assert.AreEqual(30f, panel.transform.Find("Lifted").localPosition.y, kNear);
            Assert.AreEqual(30f, X(panel), kNear);
            Frames(3);
            Assert.AreEqual(0.5f, animation["Lift"].time, "held at its end");
            Assert.IsTrue(player.enabled, "the longer clip still runs");
            FramesUntilStopped(player, 6);
            Assert.AreEqual(1, finished.count);
            Assert.AreEqual(100f, X(panel), kNear);
        }

        [Test]
        public void TheMessageFormNotifiesUnlessTheCallbacksAreValidAtStart()
        {
            GameObject target = Make("Target");
            var receiver = target.AddComponent<SlideDoneReceiver>();
            Animation animation = PanelSlider();

            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", 1);
            player.messageTarget = target;
            player.finishedMessage = "OnSlideDone";
            FramesUntilStopped(player, 12);
            Assert.AreEqual(1, receiver.received, "the message alone");

            // A target without a receiver is no error.
            player = UIAnimationPlayer.Play(animation, "Slide", 1);
            player.messageTarget = Make("Deaf");
            FramesUntilStopped(player, 12);
            Assert.AreEqual(0, Errors("OnSlideDone"));

            // A new player whose start sees valid callbacks drops the message form.
            animation = Slider(Make("Second"));
            player = UIAnimationPlayer.Play(animation, "Slide", 1);
            player.messageTarget = target;
            player.finishedMessage = "OnSlideDone";
            FinishCounter finished = new FinishCounter().On(player);
            Frames(1);
            Assert.IsNull(player.messageTarget);
            Assert.IsNull(player.finishedMessage);
            FramesUntilStopped(player, 12);
            Assert.AreEqual(1, finished.count);
            Assert.AreEqual(1, receiver.received, "no message beside the callbacks");
        }

        [Test]
        public void APlayerFinishingInsideAnothersCallbacksDoesNotNotify()
        {
            Animation outerAnimation = PanelSlider();
            Animation innerAnimation = Slider(Make("Inner"));
            UIAnimationPlayer outer = UIAnimationPlayer.Play(outerAnimation, "Slide", 1);
            UIAnimationPlayer inner = UIAnimationPlayer.Play(innerAnimation, "Slide", 1);
            FinishCounter innerFinished = new FinishCounter().On(inner);
            var outerFinished = new FinishCounter();
            outerFinished.during = () =>
            {
                innerAnimation["Slide"].time = 1f;
                inner.Tick();
            };
            outerFinished.On(outer);
            outerAnimation["Slide"].time = 0.95f;
            Frames(1);
            Assert.AreEqual(1, outerFinished.count);
            CollectionAssert.AreEqual(new[] { outer }, outerFinished.notifiers);
            Assert.IsFalse(inner.enabled, "the inner play finished");
            Assert.AreEqual(0, innerFinished.count, "its notification was dropped");
            Assert.IsNull(UIAnimationPlayer.notifyingPlayer);
            Frames(2);
            Assert.AreEqual(0, innerFinished.count, "and is not owed later");
        }

        [Test]
        public void JumpsMoveEveryStateToTheEndOrStartOfTheLastPlay()
        {
            Animation animation = PanelSlider(true);
            var cases = new[]
            {
                // play direction, jump, the time of every state after it (-1: its length)
                new { direction = 1, toEnd = true, time = -1f, what = "end after a forward play" },
                new { direction = -1, toEnd = true, time = 0f, what = "end after a reverse play" },
                new { direction = 1, toEnd = false, time = 0f, what = "start after a forward play" },
                new { direction = -1, toEnd = false, time = -1f, what = "start after a reverse play" },
            };
            foreach (var c in cases)
            {
                UIAnimationPlayer player = UIAnimationPlayer.Play(animation, null, c.direction);
                Frames(3);
                if (c.toEnd)
                    player.JumpToEnd();
                else
                    player.JumpToStart();
                foreach (string name in new[] { "Slide", "Lift" })
                {
                    AnimationState state = animation[name];
                    Assert.AreEqual(c.time < 0f ? state.length : c.time, state.time, c.what + ": " + name);
                }
                Assert.AreEqual(c.time < 0f ? 100f : 0f, X(panel), kNear, c.what + ": the pose at once");
                Assert.AreEqual(!c.toEnd, player.IsRunning(), c.what + ": running");
                player.JumpToEnd();
                FramesUntilStopped(player, 2);
            }
        }

        [Test]
        public void AJumpBeforeTheFirstPlayChangesNothing()
        {
            Animation animation = PanelSlider();
            animation.Play();
            animation["Slide"].time = 0.3f;
            var player = panel.gameObject.AddComponent<UIAnimationPlayer>();
            player.legacyAnimation = animation;
            player.JumpToEnd();
            Assert.AreEqual(0.3f, animation["Slide"].time);
            player.JumpToStart();
            Assert.AreEqual(0.3f, animation["Slide"].time);
        }

        [Test]
        public void TheStaticPlayEmptiesTheCallbacksOfTheLastPlay()
        {
            Animation animation = PanelSlider();
            UIAnimationPlayer first = UIAnimationPlayer.Play(animation, "Slide", 1);
            FinishCounter earlier = new FinishCounter().On(first);
            Frames(2);
            UIAnimationPlayer second = UIAnimationPlayer.Play(animation, "Slide", -1);
            Assert.AreSame(first, second, "one player per object");
            FinishCounter later = new FinishCounter().On(second);
            FramesUntilStopped(second, 5);
            Assert.AreEqual(0, earlier.count);
            Assert.AreEqual(1, later.count);
            Assert.AreEqual(0f, X(panel), kNear);
        }

        // ---- the animator

        [Test]
        public void AnAnimatorStatePlaysForwardOnRealTimeAndStopsAtTheEnd()
        {
            Time.timeScale = 0f;
            Animator animator = Drawer();
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, "Open", 1);
            FinishCounter finished = new FinishCounter().On(player);
            Assert.IsTrue(animator.GetCurrentAnimatorStateInfo(0).IsName("Open"));
            Assert.AreEqual(0f, Progress(animator));
            Frames(2);
            Assert.AreEqual(0.4f, Progress(animator), kNear, "0.2 s of a 0.5 s state");
            Assert.AreEqual(40f, X(animator), kNear);
            Assert.IsTrue(animator.enabled);
            FramesUntilStopped(player, 5);
            Assert.AreEqual(1f, player.GetAnimatorProgress());
            Assert.AreEqual(100f, X(animator), kNear);
            Assert.IsFalse(animator.enabled, "the animator stops with the player");
            Assert.AreEqual(1, finished.count);
            Frames(2);
            Assert.AreEqual(1, finished.count);
        }

        [Test]
        public void AReverseAnimatorPlayRunsFromOneDownToZero()
        {
            Animator animator = Drawer();
            animator.enabled = false;
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, "Open", -1);
            FinishCounter finished = new FinishCounter().On(player);
            Assert.AreEqual(1f, Progress(animator));
            Assert.AreEqual(100f, X(animator), kNear);
            Frames(2);
            Assert.AreEqual(0.6f, Progress(animator), kNear);
            Assert.AreEqual(60f, X(animator), kNear);
            FramesUntilStopped(player, 6);
            Assert.AreEqual(0f, player.GetAnimatorProgress());
            Assert.AreEqual(0f, X(animator), kNear);
            Assert.AreEqual(1, finished.count);
        }

        [Test]
        public void AnAnimatorExactlyAtTheEndOfAForwardPlayIsNotRunning()
        {
            Animator animator = Drawer();
            animator.enabled = false;
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, "Open", 1);
            Assert.IsTrue(player.IsRunning());
            player.JumpToEnd();
            Assert.AreEqual(1f, Progress(animator));
            Assert.IsFalse(player.IsRunning());
            player.JumpToStart();
            Assert.AreEqual(0f, Progress(animator));
            Assert.IsTrue(player.IsRunning());
        }

        [TestCase(1, 0.6f, 0.8f, TestName = "same direction: the play goes on")]
        [TestCase(-1, 0.6f, 0.4f, TestName = "other direction: the play turns")]
        public void PlayingTheRunningStateAgainOnlySetsTheDirection(int again, float before, float after)
        {
            Animator animator = Drawer();
            animator.enabled = false;
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, "Open", 1);
            FinishCounter finished = new FinishCounter().On(player);
            Frames(3);
            Assert.AreEqual(before, Progress(animator), kNear);
            Assert.AreSame(player, UIAnimationPlayer.PlayAnimator(animator, "Open", again));
            // The static play empties the list: the caller adds its callbacks again.
            finished.On(player);
            Assert.AreEqual(again, player.lastDirection);
            Frames(1);
            Assert.AreEqual(after, Progress(animator), kNear, "not restarted");
            FramesUntilStopped(player, 6);
            Assert.AreEqual(1, finished.count, "one notification for the one play");
        }

        [Test]
        public void AnotherStateOfARunningAnimatorRestartsThePlay()
        {
            Animator animator = Drawer();
            animator.enabled = false;
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, "Open", 1);
            Frames(2);
            UIAnimationPlayer.PlayAnimator(animator, "Closed", 1);
            Assert.IsTrue(animator.GetCurrentAnimatorStateInfo(0).IsName("Closed"));
            Assert.AreEqual(0f, Progress(animator));
            Assert.AreEqual(100f, X(animator), kNear);
            FinishCounter finished = new FinishCounter().On(player);
            FramesUntilStopped(player, 6);
            Assert.AreEqual(0f, X(animator), kNear);
            Assert.AreEqual(1, finished.count);
        }

        [Test]
        public void AnAnimatorWithoutControllerFinishesAtTheFirstUpdate()
        {
            var animator = Add<Animator>("No Controller");
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, "Open", 1);
            FinishCounter finished = new FinishCounter().On(player);
            Assert.IsTrue(player.enabled);
            Frames(1);
            Assert.IsFalse(player.enabled);
            Assert.IsFalse(animator.enabled);
            Assert.AreEqual(1, finished.count);
            Frames(2);
            Assert.AreEqual(1, finished.count);
        }

        // ---- bad input

        static readonly string kLongName = new string('n', 10000);

        [TestCase("Nope", TestName = "absent state")]
        [TestCase(null, TestName = "no state name")]
        [TestCase("", TestName = "empty state name")]
        [TestCase("long", TestName = "10,000 characters")]
        public void AnAnimatorStateTheControllerLacksFinishesAtTheFirstUpdate(string stateName)
        {
            if (stateName == "long")
                stateName = kLongName;
            Animator animator = Drawer();
            animator.enabled = false;
            UIAnimationPlayer player = UIAnimationPlayer.PlayAnimator(animator, stateName, 1);
            FinishCounter finished = new FinishCounter().On(player);
            Frames(1);
            Assert.IsFalse(player.enabled);
            Assert.AreEqual(1, finished.count);
            Frames(2);
            Assert.AreEqual(1, finished.count);
        }

        [TestCase("Nope", TestName = "absent clip")]
        [TestCase("long", TestName = "10,000 characters")]
        [TestCase("Empty", TestName = "clip of length 0")]
        public void ALegacyClipWithNothingToPlayFinishesAtTheFirstUpdate(string clipName)
        {
            if (clipName == "long")
                clipName = kLongName;
            Animation animation = PanelSlider();
            animation.AddClip(Clip("Empty", "localPosition.z", 0f, 0f), "Empty");
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, clipName, 1);
            FinishCounter finished = new FinishCounter().On(player);
            Frames(1);
            Assert.IsFalse(player.enabled);
            Assert.AreEqual(1, finished.count);
            Frames(2);
            Assert.AreEqual(1, finished.count);
            Assert.AreEqual(0f, X(panel));
        }

        [TestCase(float.NaN, 1, 100f)]
        [TestCase(float.PositiveInfinity, 1, 100f)]
        [TestCase(float.NegativeInfinity, 1, 0f)]
        [TestCase(float.NaN, -1, 100f)]
        public void AnUnboundedSpeedPutsTheClipAtAnEnd(float speed, int direction, float x)
        {
            Animation animation = PanelSlider();
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", direction);
            FinishCounter finished = new FinishCounter().On(player);
            Frames(2);
            animation["Slide"].speed = speed;
            Frames(1);
            Assert.IsFalse(player.enabled);
            Assert.AreEqual(1, finished.count);
            Assert.AreEqual(x, X(panel), kNear);
            Assert.IsFalse(float.IsNaN(animation["Slide"].time));
        }

        [Test]
        public void AMissingOrDestroyedAnimationPlaysNothing()
        {
            Assert.IsNull(UIAnimationPlayer.Play(null, "Slide", 1));
            Assert.IsNull(UIAnimationPlayer.Play((Animation)null, 1));
            Assert.IsNull(UIAnimationPlayer.PlayAnimator(null, "Open", 1));

            Animation animation = PanelSlider();
            UIAnimationPlayer player = UIAnimationPlayer.Play(animation, "Slide", 1);
            FinishCounter finished = new FinishCounter().On(player);
            Frames(2);
            Object.DestroyImmediate(animation);
            Frames(1);
            Assert.IsFalse(player.enabled, "stopped");
            Assert.AreEqual(0, finished.count, "without notification");
            Assert.IsFalse(player.IsRunning());
            player.JumpToEnd();
            player.JumpToStart();

            Animator animator = Drawer();
            player = UIAnimationPlayer.PlayAnimator(animator, "Open", 1);
            finished = new FinishCounter().On(player);
            Frames(1);
            Object.DestroyImmediate(animator);
            Frames(1);
            Assert.IsFalse(player.enabled);
            Assert.AreEqual(0, finished.count);
        }
    }
}
