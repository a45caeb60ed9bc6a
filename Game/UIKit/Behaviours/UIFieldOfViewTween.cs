using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the field of view (degrees) of the camera on its object.
    public class UIFieldOfViewTween : UICameraValueTween
    {
        public UIFieldOfViewTween() { startValue = endValue = 45f; }

        protected override float ReadCamera(Camera eye) { return eye.fieldOfView; }

        protected override void WriteCamera(Camera eye, float value) { eye.fieldOfView = value; }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public static UIFieldOfViewTween Begin(GameObject gameObject, float duration, float fieldOfView)
        {
            return BeginValue<UIFieldOfViewTween>(gameObject, duration, fieldOfView);
        }
    }
}
