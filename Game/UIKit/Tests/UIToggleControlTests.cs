using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Receives the older form's change message.
    public class ToggleMessageReceiver : MonoBehaviour
    {
        public static readonly List<string> received = new List<string>();

        public void Switched(bool on) { received.Add("Switched " + on); }
    }

    [TestFixture]
    public class UIToggleControlTests : ValueControlFixture
    {
        // A toggle on a 20 x 20 box with an indicator child; started unless asked not to.
        UIToggleControl Toggle(string name, int group = 0, bool initiallyOn = false, bool start = true)
        {
            UISpriteWidget box = Sprite(name, panel.gameObject, 20, 20);
            UITools.AddWidgetCollider(box.gameObject);
            UISpriteWidget tick = Sprite(name + " tick", box.gameObject, 16, 16);
            var toggle = box.gameObject.AddComponent<UIToggleControl>();
            toggle.onIndicator = tick;
            toggle.exclusiveGroup = group;
            toggle.initiallyOn = initiallyOn;
            if (start)
                Frames(1);
            return toggle;
        }

        static void Click(Component toggle) { UICamera.Notify(toggle.gameObject, UIMessages.Clicked, null); }

        static bool Fading(UIWidget indicator)
        {
            var tween = indicator.GetComponent<UIAlphaTween>();
            return tween != null && tween.enabled;
        }

        [Test]
        public void ARadioGroupKeepsOneMemberOnUnlessAllMayBeOff()
        {
            UIToggleControl first = Toggle("First", 2), second = Toggle("Second", 2, true), third = Toggle("Third", 2);
            Click(first);
            Assert.IsTrue(first.isOn);
            Assert.IsFalse(second.isOn);
            Assert.IsFalse(third.isOn);
            Click(first);
            Assert.IsTrue(first.isOn, "a radio button is not switched off directly");
            first.mayAllBeOff = true;
            Click(first);
            Assert.IsFalse(first.isOn);
            Assert.IsNull(UIToggleControl.GetActiveToggle(2));
            Click(third);
            Assert.AreSame(third, UIToggleControl.GetActiveToggle(2));
            Assert.IsNull(UIToggleControl.GetActiveToggle(3));
        }

        [TestCase(true, 1f)]
        [TestCase(false, 0f)]
        public void SwitchingBeforeStartOnlyRecordsTheState(bool on, float alpha)
        {
            UIToggleControl toggle = Toggle("Toggle", 0, !on, false);
            UIEventCallback.AddToList(toggle.changeCallbacks, Recorder("change"));
            toggle.SetOn(on);
            Assert.AreEqual(on, toggle.isOn);
            Assert.AreEqual(on, toggle.initiallyOn);
            Assert.AreEqual(alpha, toggle.onIndicator.GetAlpha());
            Assert.IsEmpty(changes);
        }

        [TestCase(false, 0f)]
        [TestCase(true, 1f)]
        public void StartShowsTheInitialStateAtOnceAndNotifiesOnce(bool on, float alpha)
        {
            UIToggleControl toggle = Toggle("Toggle", 0, on, false);
            toggle.onIndicator.SetAlpha(1f - alpha);
            UIEventCallback.AddToList(toggle.changeCallbacks, Recorder("change"));
            Frames(2);
            Assert.AreEqual(on, toggle.isOn);
            Assert.AreEqual(alpha, toggle.onIndicator.GetAlpha());
            Assert.IsFalse(Fading(toggle.onIndicator), "no tween");
            Assert.IsFalse(toggle.noTransition, "restored");
            CollectionAssert.AreEqual(new[] { "change " + on }, changes);
        }

        [Test]
        public void AClickFadesTheIndicatorInAndNoTransitionSwitchesItAtOnce()
        {
            UIToggleControl toggle = Toggle("Toggle");
            Click(toggle);
            Assert.IsTrue(Fading(toggle.onIndicator));
            var tween = toggle.onIndicator.GetComponent<UIAlphaTween>();
            Assert.AreEqual(0.15f, tween.durationSeconds, 1e-6f);
            Frames(10);
            Assert.AreEqual(1f, toggle.onIndicator.GetAlpha(), 1e-4f);
            toggle.noTransition = true;
            Click(toggle);
            Assert.AreEqual(0f, toggle.onIndicator.GetAlpha());
        }

        [Test]
        public void AToggleSwitchedByAnothersCallbackDoesNotNotify()
        {
            UIToggleControl first = Toggle("First"), second = Toggle("Second");
            UIEventCallback.AddToList(second.changeCallbacks, Recorder("second"));
            UIEventCallback.AddToList(first.changeCallbacks, () => second.SetOn(!second.isOn));
            Click(first);
            Assert.IsTrue(second.isOn);
            Assert.IsEmpty(changes);
        }

        [Test]
        public void AThrowingCallbackLeavesOtherTogglesNotifying()
        {
            UIToggleControl first = Toggle("First"), second = Toggle("Second");
            UIEventCallback.AddToList(first.changeCallbacks, () => { throw new InvalidOperationException("callback fault"); });
            UIEventCallback.AddToList(second.changeCallbacks, Recorder("second"));
            Assert.Throws<InvalidOperationException>(() => first.SetOn(true));
            Assert.IsNull(UIToggleControl.notifyingToggle);
            second.SetOn(true);
            CollectionAssert.AreEqual(new[] { "second True" }, changes);
        }

        [Test]
        public void WithoutValidCallbacksTheOlderFormsMessageIsSent()
        {
            ToggleMessageReceiver.received.Clear();
            UIToggleControl toggle = Toggle("Toggle");
            GameObject target = Make("Target");
            target.AddComponent<ToggleMessageReceiver>();
            toggle.messageTarget = target;
            toggle.messageName = "Switched";
            toggle.SetOn(true);
            toggle.SetOn(false);
            CollectionAssert.AreEqual(new[] { "Switched True", "Switched False" }, ToggleMessageReceiver.received);
            toggle.messageName = "NobodyListens";
            toggle.SetOn(true);
            Assert.AreEqual(0, Errors(""), "no receiver required");
        }

        [Test]
        public void CallbacksThatDisableAndEnableGroupMembersDuringTheScanLeaveOneOn()
        {
            UIToggleControl first = Toggle("First", 2), second = Toggle("Second", 2, true), third = Toggle("Third", 2), fourth = Toggle("Fourth", 2);
            UIEventCallback.AddToList(second.changeCallbacks, () =>
            {
                third.enabled = false;
                third.enabled = true;
                fourth.enabled = false;
            });
            UIToggleControl.notifyingToggle = null;
            Click(first);
            Assert.IsTrue(first.isOn);
            Assert.IsFalse(second.isOn);
            int on = 0;
            foreach (UIToggleControl toggle in new[] { first, second, third, fourth })
                on += toggle.isOn ? 1 : 0;
            Assert.AreEqual(1, on);
        }

        [Test]
        public void TheEnablerAndActivatorFollowTheToggle()
        {
            UIToggleControl toggle = Toggle("Toggle", 0, false, false);
            var shownOn = Add<EventRecorder>("On");
            var shownOff = Add<EventRecorder>("Off");
            GameObject activeOn = Make("Active on"), activeOff = Make("Active off");
            var enabler = toggle.gameObject.AddComponent<UIToggleEnabler>();
            enabler.enableWhenOn.Add(shownOn);
            enabler.disableWhenOn.Add(shownOff);
            enabler.enableWhenOn.Add(null);
            var activator = toggle.gameObject.AddComponent<UIToggleActivator>();
            activator.activateWhenOn.Add(activeOn);
            activator.deactivateWhenOn.Add(activeOff);
            Frames(2);
            foreach (bool on in new[] { true, false, true })
            {
                toggle.SetOn(on);
                Assert.AreEqual(on, shownOn.enabled, "enabled when on");
                Assert.AreEqual(!on, shownOff.enabled, "disabled when on");
                Assert.AreEqual(on, activeOn.activeSelf, "activated when on");
                Assert.AreEqual(!on, activeOff.activeSelf, "deactivated when on");
            }
            enabler.enabled = false;
            toggle.SetOn(false);
            Assert.IsTrue(shownOn.enabled, "a disabled enabler does nothing");
        }

        // (inverse, lists empty before: the target lands in the second list, in the first, nowhere)
        [TestCase(false, true, 1, 0)]
        [TestCase(true, true, 0, 1)]
        [TestCase(true, false, 1, 0)]
        public void TheOlderTargetIsTakenOnlyIntoEmptyLists(bool inverse, bool empty, int first, int second)
        {
            UIToggleControl toggle = Toggle("Toggle", 0, false, false);
            var enabler = toggle.gameObject.AddComponent<UIToggleEnabler>();
            var activator = toggle.gameObject.AddComponent<UIToggleActivator>();
            enabler.legacyTarget = Add<EventRecorder>("Target");
            enabler.legacyInverse = activator.legacyInverse = inverse;
            activator.legacyTarget = Make("Object");
            if (!empty)
            {
                enabler.enableWhenOn.Add(Add<EventRecorder>("Kept"));
                activator.activateWhenOn.Add(Make("Kept"));
            }
            Frames(1);
            Assert.AreEqual(first, enabler.enableWhenOn.Count);
            Assert.AreEqual(second, enabler.disableWhenOn.Count);
            Assert.AreEqual(first, activator.activateWhenOn.Count);
            Assert.AreEqual(second, activator.deactivateWhenOn.Count);
            Assert.IsNull(enabler.legacyTarget);
            Assert.IsNull(activator.legacyTarget);
        }

        [Test]
        public void TheVolumeBindingStartsAtTheStoredVolumeAndStoresChanges()
        {
            PlayerPrefs.DeleteKey("Sound");
            var slider = Control<UISliderControl>(UIFillOrder.FromLeft);
            slider.storedValue = 0.2f;
            slider.gameObject.AddComponent<UISoundVolumeBinding>();
            Frames(1);
            Assert.AreEqual(1f, slider.GetValue());
            slider.SetValue(0.4f);
            Assert.AreEqual(0.4f, UITools.GetSoundVolume());
            Assert.AreEqual(0.4f, PlayerPrefs.GetFloat("Sound", 1f));
            PlayerPrefs.DeleteKey("Sound");
        }

        [Test]
        public void EditingMovesTheOlderFieldsAndDropsTheMessageWhenCallbacksAreValid()
        {
            UIToggleControl toggle = Toggle("Toggle", 0, false, false);
            UIWidget tick = toggle.onIndicator;
            toggle.onIndicator = null;
            toggle.legacyIndicator = tick;
            toggle.legacyInitiallyOn = true;
            toggle.messageTarget = Make("Target");
            UIEventCallback.AddToList(toggle.changeCallbacks, Recorder("change"));
            ObjectCalls.SetWorldPlaying(false);
            toggle.HandleStart();
            Assert.AreSame(tick, toggle.onIndicator);
            Assert.IsNull(toggle.legacyIndicator);
            Assert.IsTrue(toggle.initiallyOn);
            Assert.IsFalse(toggle.legacyInitiallyOn);
            Assert.IsNull(toggle.messageTarget);
            Assert.IsNull(toggle.messageName);
            Assert.IsFalse(toggle.started);
        }
    }
}
