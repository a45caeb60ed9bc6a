using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UISoundTriggerEvent
    {
        Click = 0,
        HoverOn = 1,
        HoverOff = 2,
        Press = 3,
        Release = 4,
        // Played only through Play, for example from a callback list.
        Custom = 5,
    }

    // Plays a clip once, at the kit's sound volume, when its UI event reaches the object. A hover or
    // press edge that repeats the last one seen is ignored, so a doubled event plays once.
    public class UISoundTrigger : MonoBehaviour
    {
        public AudioClip clip;
        public UISoundTriggerEvent trigger = UISoundTriggerEvent.Click;
        public bool lastState;
        public float volume = 1f;
        public float pitch = 1f;

        public void Play() { UITools.PlaySoundScaled(clip, volume, pitch); }

        public void HoverChanged(bool isOver)
        {
            if (trigger == UISoundTriggerEvent.HoverOn)
            {
                if (lastState == isOver)
                    return;
                lastState = isOver;
            }
            if (!enabled)
                return;
            if ((isOver && trigger == UISoundTriggerEvent.HoverOn) || (!isOver && trigger == UISoundTriggerEvent.HoverOff))
                Play();
        }

        public void PressChanged(bool pressed)
        {
            if (trigger == UISoundTriggerEvent.Press)
            {
                if (lastState == pressed)
                    return;
                lastState = pressed;
            }
            if (!enabled)
                return;
            if ((pressed && trigger == UISoundTriggerEvent.Press) || (!pressed && trigger == UISoundTriggerEvent.Release))
                Play();
        }

        public void Clicked()
        {
            if (enabled && trigger == UISoundTriggerEvent.Click)
                Play();
        }

        // A selection counts as hovering only for the game controller; the mouse and touches hover
        // by themselves.
        public void SelectionChanged(bool selected)
        {
            if (!enabled)
                return;
            if (selected && UICamera.inputScheme != UIInputScheme.Gamepad)
                return;
            HoverChanged(selected);
        }
    }
}
