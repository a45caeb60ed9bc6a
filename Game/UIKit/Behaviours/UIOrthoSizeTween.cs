using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the orthographic size of the camera on its object.
    public class UIOrthoSizeTween : UIPropertyTween
    {
        public Camera cachedCamera;
        public float startValue = 1f;
        public float endValue = 1f;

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
            return eye != null ? eye.orthographicSize : 0f;
        }

        public void SetValue(float value)
        {
            Camera eye = Target();
            if (eye != null)
                eye.orthographicSize = value;
        }

        public float orthographicSize { get { return GetValue(); } set { SetValue(value); } }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(startValue * (1f - value) + endValue * value);
        }

        public static UIOrthoSizeTween Begin(GameObject gameObject, float duration, float orthographicSize)
        {
            var tween = Prepare<UIOrthoSizeTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = orthographicSize;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
