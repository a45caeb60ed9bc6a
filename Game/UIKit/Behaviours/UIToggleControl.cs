using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // An on/off control: a check box, or a radio button when it shares a non-zero exclusive group
    // with others. A click flips it, its indicator fades in or out, its animation plays forward or
    // backward on the kit's animation player, and its change callbacks run (or, in the older form,
    // a message is sent to a target), never nested.
    public class UIToggleControl : UIBehaviourBase
    {
        public const string kDefaultMessageName = "OnActivate";
        const float kIndicatorFade = 0.15f;

        public UIWidget onIndicator;
        // Played forward when switched on, backward when off.
        public Animation onAnimation;
        public List<UIEventCallback> changeCallbacks = new List<UIEventCallback>();
        // The older stored form, moved into the fields above when edited.
        public UIWidget legacyIndicator;
        public Animation legacyAnimation;
        public GameObject messageTarget;
        public string messageName = kDefaultMessageName;
        // Toggles sharing a non-zero group are mutually exclusive.
        public int exclusiveGroup;
        public bool initiallyOn;
        // Switch the indicator and the animation at once instead of fading and playing them.
        public bool noTransition;
        // A group member may be switched off directly.
        public bool mayAllBeOff;
        public bool legacyInitiallyOn;
        [NonSerialized] public bool isOn = true;
        [NonSerialized] public bool started;

        // Every enabled toggle.
        public static UIList<UIToggleControl> allToggles = new UIList<UIToggleControl>();
        // The toggle whose change callbacks run; while set, a switched toggle does not notify.
        public static UIToggleControl notifyingToggle;

        public bool IsOn() { return isOn; }

        // The older interface's name of the state.
        public bool isChecked
        {
            get { return isOn; }
            set { SetOn(value); }
        }

        // A started radio button is not switched off directly (unless the group allows all off).
        public void SetOn(bool on)
        {
            if (exclusiveGroup != 0 && !on && !mayAllBeOff && started)
                return;
            ApplyState(on);
        }

        public static UIToggleControl GetActiveToggle(int group)
        {
            for (int i = 0; i < allToggles.count; ++i)
            {
                UIToggleControl toggle = allToggles.items[i];
                if (toggle != null && toggle.exclusiveGroup == group && toggle.isOn)
                    return toggle;
            }
            return null;
        }

        public void Clicked()
        {
            if (enabled)
                SetOn(!isOn);
        }

        public void ApplyState(bool on)
        {
            if (!started)
            {
                isOn = on;
                initiallyOn = on;
                if (onIndicator != null)
                    onIndicator.SetAlpha(on ? 1f : 0f);
                return;
            }
            if (isOn == on)
                return;
            if (on && exclusiveGroup != 0)
                SwitchOffGroup();
            isOn = on;
            if (onIndicator != null)
            {
                if (noTransition)
                    onIndicator.SetAlpha(on ? 1f : 0f);
                else
                    UIAlphaTween.Begin(onIndicator.gameObject, kIndicatorFade, on ? 1f : 0f);
            }
            if (ReferenceEquals(notifyingToggle, null))
                Notify(on);
            // A toggle switched by another's callbacks is not notified, but still shows its state.
            if (onAnimation != null)
            {
                UIAnimationPlayer player = UIAnimationPlayer.Play(onAnimation, on ? 1 : -1);
                if (player != null && noTransition)
                    player.JumpToEnd();
            }
        }

        void Notify(bool on)
        {
            notifyingToggle = this;
            try
            {
                if (UIEventCallback.IsListValid(changeCallbacks))
                    UIEventCallback.ExecuteList(changeCallbacks);
                else if (messageTarget != null && !string.IsNullOrEmpty(messageName))
                    messageTarget.SendMessage(messageName, on, SendMessageOptions.DontRequireReceiver);
            }
            finally
            {
                notifyingToggle = null;
            }
        }

        // The other members of the group go off; callbacks that enable or disable toggles change
        // the list, and the scan then starts again from the first toggle.
        void SwitchOffGroup()
        {
            int i = 0;
            while (i < allToggles.count)
            {
                UIToggleControl other = allToggles.items[i];
                int before = allToggles.count;
                if (other != this && other != null && other.exclusiveGroup == exclusiveGroup)
                    other.ApplyState(false);
                i = allToggles.count == before ? i + 1 : 0;
            }
        }

        protected void OnEnable() { allToggles.Add(this); }

        protected void OnDisable() { allToggles.Remove(this); }

        protected void Start() { HandleStart(); }

        // The initial state is shown at once (the animation moved to its end, so the first drawn
        // frame has the end pose) and notified once.
        public void HandleStart()
        {
            if (legacyInitiallyOn)
            {
                legacyInitiallyOn = false;
                initiallyOn = true;
            }
            if (Application.isPlaying)
            {
                isOn = !initiallyOn;
                started = true;
                bool ownNoTransition = noTransition;
                noTransition = true;
                try
                {
                    ApplyState(initiallyOn);
                }
                finally
                {
                    noTransition = ownNoTransition;
                }
                return;
            }
            if (onIndicator == null)
            {
                onIndicator = legacyIndicator;
                legacyIndicator = null;
            }
            if (onAnimation == null)
            {
                onAnimation = legacyAnimation;
                legacyAnimation = null;
            }
            if (UIEventCallback.IsListValid(changeCallbacks))
            {
                messageTarget = null;
                messageName = null;
            }
        }
    }
}
