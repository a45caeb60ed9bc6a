using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Moves the target by an offset from its resting local position while hovered or pressed.
    public class UIStateOffset : UIStateResponse
    {
        [NonSerialized] public Vector3 restValue;

        public UIStateOffset()
        {
            hoverValue = Vector3.zero;
            pressedValue = new Vector3(2f, -2f, 0f);
        }

        protected override void CaptureRest()
        {
            restValue = responseTarget.localPosition;
        }

        protected override UIPropertyTween BeginTween(bool withValue, Vector3 value)
        {
            return UIPositionTween.Begin(responseTarget.gameObject, responseDuration, withValue ? restValue + value : restValue);
        }

        protected override void ResetTween()
        {
            var tween = responseTarget.GetComponent<UIPositionTween>();
            if (tween == null)
                return;
            tween.SetValue(restValue);
            tween.enabled = false;
        }
    }
}
