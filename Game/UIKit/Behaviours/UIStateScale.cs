using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Scales the target's resting local scale, component by component, while hovered or pressed.
    public class UIStateScale : UIStateResponse
    {
        [NonSerialized] public Vector3 restValue;

        public UIStateScale()
        {
            hoverValue = new Vector3(1.1f, 1.1f, 1.1f);
            pressedValue = new Vector3(1.05f, 1.05f, 1.05f);
        }

        protected override void CaptureRest()
        {
            restValue = responseTarget.localScale;
        }

        protected override UIPropertyTween BeginTween(bool withValue, Vector3 value)
        {
            return UIScaleTween.Begin(responseTarget.gameObject, responseDuration, withValue ? Vector3.Scale(restValue, value) : restValue);
        }

        protected override void ResetTween()
        {
            var tween = responseTarget.GetComponent<UIScaleTween>();
            if (tween == null)
                return;
            tween.SetValue(restValue);
            tween.enabled = false;
        }
    }
}
