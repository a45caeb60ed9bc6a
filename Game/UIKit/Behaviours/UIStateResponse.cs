using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // What the transform responses share: a target transform tweened to its rest value combined
    // with the value of the state (hover, press), captured once on the first event. Each event
    // replaces the running tween of the target, so the states blend from wherever the target is.
    // Subclasses name the property: they capture the rest value, begin their tween towards rest
    // combined with a value, and write the rest value back at once.
    public abstract class UIStateResponse : MonoBehaviour
    {
        // This object's transform when none is set.
        public Transform responseTarget;
        public Vector3 hoverValue;
        public Vector3 pressedValue;
        public float responseDuration = 0.2f;
        // The rest value is captured (subclasses hold it: its type is the property's).
        [NonSerialized] public bool started;

        // Captures the target's rest value.
        protected abstract void CaptureRest();

        // Begins the tween towards rest combined with the value (rest alone without one).
        protected abstract UIPropertyTween BeginTween(bool withValue, Vector3 value);

        // Writes the rest value through the target's tween, when it has one, and stops it.
        protected abstract void ResetTween();

        void Initialize()
        {
            if (started)
                return;
            started = true;
            if (responseTarget == null)
                responseTarget = transform;
            CaptureRest();
        }

        void MoveTo(bool withValue, Vector3 value)
        {
            Initialize();
            if (responseTarget == null)
                return;
            UIPropertyTween tween = BeginTween(withValue, value);
            tween.easing = UITweenEasing.SineInOut;
        }

        void PressChanged(bool pressed)
        {
            if (!enabled)
                return;
            if (pressed)
                MoveTo(true, pressedValue);
            else
                MoveTo(UICamera.IsHighlighted(gameObject), hoverValue);
        }

        void HoverChanged(bool isOver)
        {
            if (enabled)
                MoveTo(isOver, hoverValue);
        }

        // A mouse or touch selection shows no hover value; a key or gamepad one does.
        void SelectionChanged(bool selected)
        {
            if (!enabled || (selected && UICamera.inputScheme != UIInputScheme.Gamepad))
                return;
            HoverChanged(selected);
        }

        void OnEnable()
        {
            if (started)
                HoverChanged(UICamera.IsHighlighted(gameObject));
        }

        // The target snaps back to rest.
        void OnDisable()
        {
            if (started && responseTarget != null)
                ResetTween();
        }
    }
}
