using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Key triggers and key navigation through the input script's keys and the event camera:
    // navigators on plain objects at world positions (no widget), selections moving at the end of
    // their frame.
    [TestFixture]
    public class UIKeyNavigationTests : EventCameraFixture
    {
        [SetUp]
        public void EmptyNavigators()
        {
            UIKeyNavigator.activeNavigators.Clear();
            UseKeys();
        }

        [TearDown]
        public void DropNavigators()
        {
            UIKeyNavigator.activeNavigators.Clear();
            UICamera.textInputFocused = false;
        }

        UIKeyNavigator Navigator(string name, float x, float y)
        {
            GameObject gameObject = Make(name);
            gameObject.transform.position = new Vector3(x, y, 0f);
            return gameObject.AddComponent<UIKeyNavigator>();
        }

        static void Select(Component component)
        {
            UICamera.SetSelectedObject(component.gameObject);
            Frames(1);
            Assert.AreSame(component.gameObject, UICamera.selection);
        }

        static string Selected() { return UICamera.selection != null ? UICamera.selection.name : "null"; }

        static void Key(string key)
        {
            Step("key " + key + " down");
            Step("key " + key + " up");
        }

        [Test]
        public void AmongEqualDistancesTheLaterEnabledWins()
        {
            UIKeyNavigator from = Navigator("From", 0f, 0f);
            UIKeyNavigator first = Navigator("First", 100f, 0f);
            UIKeyNavigator second = Navigator("Second", 100f, 0f);
            Assert.AreSame(second.gameObject, from.FindRight());
            first.enabled = false;
            first.enabled = true;
            Assert.AreSame(first.gameObject, from.FindRight(), "enabled again, it is the later one");
        }

        [TestCase(50f, 60f, 0f, 0f, null)]
        [TestCase(100f, 30f, 110f, 0f, "Far")]
        [TestCase(100f, 30f, 150f, 0f, "Near")]
        public void TheRightArrowSearchesWithinFortyFiveDegreesAndAcrossCountsDouble(float nx, float ny, float fx, float fy, string expected)
        {
            UIKeyNavigator from = Navigator("From", 0f, 0f);
            Navigator("Near", nx, ny);
            if (fx != 0f || fy != 0f)
                Navigator("Far", fx, fy);
            GameObject found = from.FindRight();
            Assert.AreEqual(expected, found != null ? found.name : null);
        }

        [Test]
        public void ConstraintsAndExplicitTargets()
        {
            UIKeyNavigator from = Navigator("From", 0f, 0f);
            UIKeyNavigator right = Navigator("Right", 100f, 0f);
            UIKeyNavigator above = Navigator("Above", 0f, 100f);
            from.searchConstraint = UINavigationConstraint.ExplicitOnly;
            Assert.IsNull(from.FindRight(), "explicit only, no right target");
            from.rightTarget = above.gameObject;
            Assert.AreSame(above.gameObject, from.FindRight(), "the explicit target wherever it lies");

            from.searchConstraint = UINavigationConstraint.None;
            GameObject hidden = Make("Hidden");
            hidden.SetActive(false);
            from.upTarget = hidden;
            Assert.AreSame(above.gameObject, from.FindUp(), "an inactive target falls back to the search");
            from.searchConstraint = UINavigationConstraint.HorizontalOnly;
            Assert.IsNull(from.FindUp());
            from.searchConstraint = UINavigationConstraint.VerticalOnly;
            from.rightTarget = null;
            Assert.IsNull(from.FindRight());
            Assert.AreSame(right.gameObject, right.gameObject);
        }

        [Test]
        public void ArrowKeysMoveTheSelectionAndTabPrefersRightThenDownOrLeftWithShift()
        {
            UIKeyNavigator from = Navigator("From", 0f, 0f);
            UIKeyNavigator left = Navigator("Left", -100f, 0f);
            UIKeyNavigator right = Navigator("Right", 100f, 0f);
            Navigator("Down", 0f, -100f);
            Select(from);
            Step("key \"left shift\" down");
            Key("tab");
            Assert.AreEqual("Left", Selected(), "shift tab");
            Step("key \"left shift\" up");

            Select(from);
            Key("tab");
            Assert.AreEqual("Right", Selected(), "tab");
            right.gameObject.SetActive(false);
            Select(from);
            Key("tab");
            Assert.AreEqual("Down", Selected(), "tab without a neighbour on the right");

            Key("up");
            Assert.AreEqual("From", Selected(), "up arrow from below");
            Key("left");
            Assert.AreSame(left.gameObject, UICamera.selection);
            Key("left");
            Assert.AreEqual("Left", Selected(), "nothing further left: the selection stays");
        }

        [Test]
        public void SelectOnStartTakesAnEmptySelectionForTheGameController()
        {
            UIKeyNavigator held = Navigator("Held", 0f, 0f);
            Select(held);
            GameObject later = Make("Later");
            later.SetActive(false);
            later.AddComponent<UIKeyNavigator>().selectOnStart = true;
            later.SetActive(true);
            Frames(1);
            Assert.AreEqual("Held", Selected(), "an active selection is kept");

            UICamera.SetSelectedObject(null);
            Frames(1);
            UICamera.inputScheme = UIInputScheme.Touch;
            GameObject starter = Make("Starter");
            starter.SetActive(false);
            starter.AddComponent<UIKeyNavigator>().selectOnStart = true;
            starter.SetActive(true);
            Assert.AreEqual(UIInputScheme.Gamepad, UICamera.inputScheme);
            Frames(1);
            Assert.AreEqual("Starter", Selected());
        }

        [Test]
        public void AClickSelectsAnActiveClickTarget()
        {
            UIKeyNavigator from = Navigator("From", 0f, 0f);
            GameObject target = Make("Target");
            from.clickTarget = target;
            target.SetActive(false);
            UICamera.Notify(from.gameObject, UIMessages.Clicked, null);
            Frames(1);
            Assert.AreEqual("null", Selected(), "inactive");
            target.SetActive(true);
            UICamera.Notify(from.gameObject, UIMessages.Clicked, null);
            Frames(1);
            Assert.AreEqual("Target", Selected());
        }

        [Test]
        public void TheLegacyNavigatorConvertsItsLinksWhenEnabled()
        {
            GameObject gameObject = Make("Legacy");
            gameObject.SetActive(false);
            var legacy = gameObject.AddComponent<UILegacyKeyNavigator>();
            Transform up = Make("Up").transform, click = Make("Click").transform;
            GameObject explicitDown = Make("Explicit down");
            legacy.legacyUpTarget = up;
            legacy.legacyClickTarget = click;
            legacy.legacyDownTarget = Make("Ignored").transform;
            legacy.downTarget = explicitDown;
            gameObject.SetActive(true);
            Assert.AreSame(up.gameObject, legacy.upTarget);
            Assert.AreSame(click.gameObject, legacy.clickTarget);
            Assert.AreSame(explicitDown, legacy.downTarget, "a set link is kept");
            Assert.IsNull(legacy.legacyUpTarget);
            Assert.IsNull(legacy.legacyClickTarget);
            Assert.IsNotNull(legacy.legacyDownTarget, "the unused legacy link stays");
            Assert.IsTrue(UIKeyNavigator.activeNavigators.Contains(legacy), "the base part ran");
        }

        // ---- key triggers

        UIKeyTrigger KeyTrigger(GameObject on, KeyCode key, UIKeyModifier modifier, UIKeyAction action)
        {
            var trigger = on.AddComponent<UIKeyTrigger>();
            trigger.boundKey = key;
            trigger.keyModifier = modifier;
            trigger.keyAction = action;
            Frames(1);
            return trigger;
        }

        [Test]
        public void AControlKeyTriggerPressesAndClicksOnlyWithControlHeld()
        {
            var button = a.gameObject.AddComponent<UIPushButton>();
            int clicks = 0;
            UIEventCallback.AddToList(button.clickCallbacks, () => ++clicks);
            KeyTrigger(a.gameObject, KeyCode.K, UIKeyModifier.Control, UIKeyAction.ActAsClick);
            Taken();
            Key("k");
            AssertLog();
            Step("key \"left ctrl\" down");
            bool throughKeyPointer = false;
            EventRecorder.reaction = (recorder, message) =>
                throughKeyPointer = UICamera.activePointer == UICamera.keyPointer && UICamera.keyPointer.target == a.gameObject &&
                                    UICamera.inputScheme == UIInputScheme.Mouse;
            Step("key k down");
            AssertLog("A PressChanged(True)");
            Assert.IsTrue(throughKeyPointer, "delivered as the key pointer, over the object, as the mouse");
            Assert.IsNull(UICamera.keyPointer.target, "the pointer's target is put back");
            Taken();
            Step("key k up");
            AssertLog("A PressChanged(False)", "A Clicked()");
            Assert.AreEqual(1, clicks);
            Step("key \"left ctrl\" up");
        }

        [Test]
        public void ActAsClickDoesNothingWhileATextInputHasFocus()
        {
            KeyTrigger(a.gameObject, KeyCode.K, UIKeyModifier.None, UIKeyAction.ActAsClick);
            b.gameObject.AddComponent<UITextInput>();
            Select(b);
            Assert.IsTrue(UICamera.textInputFocused);
            Taken();
            Key("k");
            AssertLog();
        }

        [Test]
        public void AKeyTriggerLeavesTouchesTheirOwnScheme()
        {
            var button = a.gameObject.AddComponent<UIPushButton>();
            KeyTrigger(b.gameObject, KeyCode.K, UIKeyModifier.None, UIKeyAction.ActAsClick);
            Tap(1, kCentreA);
            Assert.AreEqual(UITintState.Resting, button.state, "a touch release over a button rests it");
            Idle(1);
            Assert.AreEqual(UIInputScheme.Touch, UICamera.inputScheme);
            Assert.IsNull(UICamera.activePointer);
        }

        [Test]
        public void SelectObjectSkipsTheReleaseOfTheKeyItsTextInputSubmittedWith()
        {
            UIKeyTrigger plain = KeyTrigger(b.gameObject, KeyCode.K, UIKeyModifier.None, UIKeyAction.SelectObject);
            Key("k");
            Assert.AreEqual("B", Selected(), "without a text input the release selects");
            UnityDestroy(plain);

            var input = a.gameObject.AddComponent<UITextInput>();
            UIKeyTrigger trigger = KeyTrigger(a.gameObject, KeyCode.K, UIKeyModifier.None, UIKeyAction.SelectObject);
            Assert.IsTrue(trigger.hasTextInput);
            Step("key k down");
            UICamera.activeKey = KeyCode.K;
            input.Submit();
            UICamera.activeKey = KeyCode.None;
            Assert.IsTrue(trigger.skipNextRelease);
            Step("key k up");
            Assert.AreEqual("B", Selected(), "the release after the submit does not select the input");
            Assert.IsFalse(trigger.skipNextRelease);
            Key("k");
            Assert.AreEqual("A", Selected(), "the next release does");
        }

        [TestCase(0)]
        [TestCase(99999)]
        public void KeyCodesOutsideTheEnumerationDoNothing(int code)
        {
            UIKeyTrigger trigger = KeyTrigger(a.gameObject, (KeyCode)code, (UIKeyModifier)7, UIKeyAction.ActAsClick);
            Assert.IsFalse(trigger.ModifierHeld());
            trigger.keyModifier = UIKeyModifier.None;
            Taken();
            Idle(2);
            AssertLog();
            UIKeyNavigator from = Navigator("From", 0f, 0f);
            Select(from);
            UICamera.Notify(from.gameObject, UIMessages.KeyPressed, (KeyCode)code);
            Assert.AreEqual("From", Selected());
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        static void UnityDestroy(Object target) { Object.DestroyImmediate(target); }
    }
}
