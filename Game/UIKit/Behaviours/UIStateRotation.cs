using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns the target from its resting local rotation by Euler angles (degrees, applied after the
    // rest rotation) while hovered or pressed.
    public class UIStateRotation : UIStateResponse
    {
        [NonSerialized] public Quaternion restValue = Quaternion.identity;

        protected override void CaptureRest()
        {
            restValue = responseTarget.localRotation;
        }

        protected override UIPropertyTween BeginTween(bool withValue, Vector3 value)
        {
            return UIRotationTween.Begin(responseTarget.gameObject, responseDuration, withValue ? restValue * Quaternion.Euler(value) : restValue);
        }

        protected override void ResetTween()
        {
            var tween = responseTarget.GetComponent<UIRotationTween>();
            if (tween == null)
                return;
            tween.SetValue(restValue);
            tween.enabled = false;
        }
    }
}
