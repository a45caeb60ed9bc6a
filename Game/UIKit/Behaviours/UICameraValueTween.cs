using VorelEngine;

namespace Tarnholm.UIKit
{
    // The common part of the field-of-view and orthographic-size tweens: one value of the camera
    // on the object, interpolated without clamping.
    public abstract class UICameraValueTween : UIPropertyTween
    {
        public Camera cachedCamera;
        public float startValue;
        public float endValue;

        protected abstract float ReadCamera(Camera eye);

        protected abstract void WriteCamera(Camera eye, float value);

        Camera Target()
        {
            if (cachedCamera == null)
                cachedCamera = GetComponent<Camera>();
            return cachedCamera;
        }

        // Without a camera the value reads 0 and writes nothing.
        public float GetValue()
        {
            Camera eye = Target();
            return eye != null ? ReadCamera(eye) : 0f;
        }

        public void SetValue(float value)
        {
            Camera eye = Target();
            if (eye != null)
                WriteCamera(eye, value);
        }

        public float value { get { return GetValue(); } set { SetValue(value); } }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(startValue * (1f - value) + endValue * value);
        }

        protected static T BeginValue<T>(GameObject gameObject, float duration, float value) where T : UICameraValueTween
        {
            var tween = Prepare<T>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = value;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
