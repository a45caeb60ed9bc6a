using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The toggle's tick animation: a toggle on a quad whose Animation's default clip "Tick" widens
    // the indicator child "Tick" (its x scale from 0 to 1 over 0.5 s), played by the kit's
    // animation player on real time of 0.1 s a frame.
    [TestFixture]
    public class UIToggleAnimationTests : AnimationPlayerFixture
    {
        [SetUp]
        public void ClearToggles() { ClearToggleStatics(); }

        [TearDown]
        public void ClearTogglesAfter() { ClearToggleStatics(); }

        static void ClearToggleStatics()
        {
            UIToggleControl.allToggles.Clear();
            UIToggleControl.notifyingToggle = null;
        }

        // Not started.
        UIToggleControl Toggle(string name, bool initiallyOn = false, bool noTransition = false)
        {
            QuadWidget box = Quad(name, 1);
            QuadWidget tick = Quad("Tick", 2, box.gameObject);
            var animation = box.gameObject.AddComponent<Animation>();
            AnimationClip clip = Clip("Tick", "localScale.x", 0.5f, 1f, "Tick");
            animation.AddClip(clip, "Tick");
            animation.clip = clip;
            var toggle = box.gameObject.AddComponent<UIToggleControl>();
            toggle.onIndicator = tick;
            toggle.onAnimation = animation;
            toggle.initiallyOn = initiallyOn;
            toggle.noTransition = noTransition;
            return toggle;
        }

        static float Width(UIToggleControl toggle) { return toggle.transform.Find("Tick").localScale.x; }

        static void Click(Component toggle) { UICamera.Notify(toggle.gameObject, UIMessages.Clicked, null); }

        [TestCase(false, 0f, TestName = "starting off: the start pose")]
        [TestCase(true, 1f, TestName = "starting on: the end pose")]
        public void TheStartShowsTheEndOfTheInitialStateAtOnce(bool initiallyOn, float width)
        {
            UIToggleControl toggle = Toggle("Toggle", initiallyOn);
            Frames(1);
            Assert.AreEqual(initiallyOn, toggle.isOn);
            Assert.AreEqual(width, Width(toggle), kNear, "in the first frame");
            Assert.IsFalse(toggle.noTransition, "its own setting is back");
            var player = toggle.GetComponent<UIAnimationPlayer>();
            Assert.IsNotNull(player, "played by the animation player");
            Assert.AreEqual(initiallyOn ? 1 : -1, player.lastDirection);
            Frames(2);
            Assert.AreEqual(width, Width(toggle), kNear, "and stays there");
        }

        [Test]
        public void SwitchingOnPlaysForwardAndSwitchingOffBackward()
        {
            UIToggleControl toggle = Toggle("Toggle");
            Frames(1);
            Click(toggle);
            var player = toggle.GetComponent<UIAnimationPlayer>();
            Assert.AreEqual(1, player.lastDirection);
            Assert.IsTrue(player.enabled);
            Assert.IsFalse(toggle.onAnimation.enabled, "advanced by the player");
            Frames(2);
            Assert.AreEqual(0.4f, Width(toggle), kNear);
            FramesUntilStopped(player, 5);
            Assert.AreEqual(1f, Width(toggle), kNear);

            Click(toggle);
            Assert.IsFalse(toggle.isOn);
            Assert.AreEqual(-1, player.lastDirection);
            Frames(2);
            Assert.AreEqual(0.6f, Width(toggle), kNear);
            FramesUntilStopped(player, 5);
            Assert.AreEqual(0f, Width(toggle), kNear);
        }

        [Test]
        public void WithoutTransitionTheAnimationJumpsToItsEnd()
        {
            UIToggleControl toggle = Toggle("Toggle", false, true);
            Frames(1);
            Click(toggle);
            Assert.AreEqual(1f, Width(toggle), kNear, "at once");
            Click(toggle);
            Assert.AreEqual(0f, Width(toggle), kNear, "at once");
            Frames(1);
            Assert.AreEqual(0f, Width(toggle), kNear);
        }

        [Test]
        public void AToggleSwitchedByAnothersCallbacksStillPlaysItsAnimation()
        {
            UIToggleControl first = Toggle("First"), second = Toggle("Second");
            int secondNotified = 0;
            UIEventCallback.AddToList(second.changeCallbacks, () => ++secondNotified);
            Frames(1);
            secondNotified = 0;
            UIEventCallback.AddToList(first.changeCallbacks, () => second.SetOn(true));
            Click(first);
            Assert.IsTrue(second.isOn);
            Assert.AreEqual(0, secondNotified, "not notified inside the first's callbacks");
            Assert.AreEqual(1, second.GetComponent<UIAnimationPlayer>().lastDirection, "but played");
            Frames(6);
            Assert.AreEqual(1f, Width(second), kNear);
        }

        [Test]
        public void AMissingOrDestroyedAnimationIsSkipped()
        {
            UIToggleControl toggle = Toggle("Toggle");
            Frames(1);
            Object.DestroyImmediate(toggle.onAnimation);
            Click(toggle);
            Assert.IsTrue(toggle.isOn);
            Frames(1);

            UIToggleControl bare = Toggle("Bare");
            bare.onAnimation = null;
            Frames(1);
            Click(bare);
            Assert.IsTrue(bare.isOn);
            Assert.IsNull(bare.GetComponent<UIAnimationPlayer>());
        }

        [Test]
        public void AStoredToggleReadsItsAnimationsIntoTheNarrowedFields()
        {
            GameObject original = StoredOriginal(30);
            var stored = original.GetComponent<UIToggleControl>();
            Assert.IsNotNull(stored.onAnimation);
            Assert.AreSame(original.GetComponent<Animation>(), stored.onAnimation);
            Assert.AreSame(original.transform.Find("Old Tick").GetComponent<Animation>(), stored.legacyAnimation);

            GameObject instance = Stored(30);
            var toggle = instance.GetComponent<UIToggleControl>();
            Assert.AreSame(instance.GetComponent<Animation>(), toggle.onAnimation);
            Assert.AreSame(instance.transform.Find("Old Tick").GetComponent<Animation>(), toggle.legacyAnimation);
            Frames(1);
            Assert.AreEqual(0f, instance.transform.localScale.x, kNear, "the stored clip's start pose");
            Click(toggle);
            FramesUntilStopped(instance.GetComponent<UIAnimationPlayer>(), 4);
            Assert.AreEqual(1f, instance.transform.localScale.x, kNear, "its end pose after 0.25 s");
        }
    }
}
