using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the field of view of the camera on its object.
    public class UIFieldOfViewTween : UIPropertyTween
    {
        public Camera cachedCamera;
        public float startValue = 45f;
        public float endValue = 45f;

        Camera Target()
        {
            if (cachedCamera == null)
                cachedCamera = GetComponent<Camera>();
            return cachedCamera;
        }

        // Without a camera it reads 0 and writes nothing.
        public float GetValue()
        {
            Camera eye = Target();
            return eye != null ? eye.fieldOfView : 0f;
        }

        public void SetValue(float value)
        {
            Camera eye = Target();
            if (eye != null)
                eye.fieldOfView = value;
        }

        public float fieldOfView { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(startValue * (1f - value) + endValue * value);
        }

        public static UIFieldOfViewTween Begin(GameObject gameObject, float duration, float fieldOfView)
        {
            var tween = Prepare<UIFieldOfViewTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = fieldOfView;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
