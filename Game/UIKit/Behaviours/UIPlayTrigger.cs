using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The UI event that starts a trigger. Hover, Press and Select fire on both edges (forward on
    // the "on" edge, backward on the "off" one); the values ending in On or Off fire on one edge.
    public enum UIPlayTrigger
    {
        Click = 0,
        Hover = 1,
        Press = 2,
        HoverOn = 3,
        HoverOff = 4,
        PressOn = 5,
        PressOff = 6,
        Toggle = 7,
        ToggleOn = 8,
        ToggleOff = 9,
        DoubleClick = 10,
        Select = 11,
        SelectOn = 12,
        SelectOff = 13,
    }

    public enum UIPlayDirection
    {
        Reverse = -1,
        Toggle = 0,
        Forward = 1,
    }

    public static class UIPlayTriggers
    {
        // Whether an edge of a two-edged event (hover, press, selection) fires the trigger: the
        // two-way value on both edges, the On value on the "on" edge, the Off value on the other.
        public static bool Fires(UIPlayTrigger trigger, UIPlayTrigger both, UIPlayTrigger on, UIPlayTrigger off, bool state)
        {
            return trigger == both || (state ? trigger == on : trigger == off);
        }

        // Whether the toggle edge fires the trigger.
        public static bool FiresOnToggle(UIPlayTrigger trigger, bool isOn)
        {
            return Fires(trigger, UIPlayTrigger.Toggle, UIPlayTrigger.ToggleOn, UIPlayTrigger.ToggleOff, isOn);
        }

        // A trigger's two-way state as the active pointer leaves it now: whether it presses the
        // object (press triggers) or is over it (hover triggers); the state unchanged otherwise.
        public static bool ActivatedByPointer(UIPlayTrigger trigger, GameObject gameObject, bool activated)
        {
            UIPointerState pointer = UICamera.activePointer;
            if (pointer == null)
                return activated;
            if (trigger == UIPlayTrigger.Press || trigger == UIPlayTrigger.PressOn)
                activated = pointer.pressTarget == gameObject;
            if (trigger == UIPlayTrigger.Hover || trigger == UIPlayTrigger.HoverOn)
                activated = pointer.target == gameObject;
            return activated;
        }

        // A trigger's finish: its callbacks, or else the older message (no receiver required); the
        // message's receiver is cleared, so the message form is sent at most once.
        public static void NotifyFinished(List<UIEventCallback> callbacks, ref GameObject legacyReceiver, string legacyMessage)
        {
            UIEventCallback.ExecuteList(callbacks);
            if (legacyReceiver != null && !string.IsNullOrEmpty(legacyMessage))
                legacyReceiver.SendMessage(legacyMessage, SendMessageOptions.DontRequireReceiver);
            legacyReceiver = null;
        }

        // Hooks a trigger's handler onto the change callbacks of the toggle on its object (enabled),
        // or takes it off again (disabled).
        public static void FollowToggle(GameObject gameObject, UIEventCallback.Handler handler, bool follow)
        {
            var toggle = gameObject.GetComponent<UIToggleControl>();
            if (toggle == null)
                return;
            if (follow)
                UIEventCallback.AddToList(toggle.changeCallbacks, handler);
            else
                UIEventCallback.RemoveFromList(toggle.changeCallbacks, handler);
        }
    }
}
