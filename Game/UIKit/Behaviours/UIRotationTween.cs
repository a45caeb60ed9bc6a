using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens its transform's local rotation through Euler angles, so a turn of 350 degrees goes
    // the long way round.
    public class UIRotationTween : UIPropertyTween
    {
        public Transform ownTransform;
        public Vector3 startValue = Vector3.zero;
        public Vector3 endValue = Vector3.zero;

        // A transform lives as long as its object, and so does this tween: a reference test is
        // enough (and spares the engine's equality call in every update).
        Transform Target()
        {
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            return ownTransform;
        }

        public Quaternion GetValue() { return Target().localRotation; }

        public void SetValue(Quaternion value) { Target().localRotation = value; }

        public Quaternion rotation { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(Quaternion.Euler(startValue)); }

        public void ApplyEndValue() { SetValue(Quaternion.Euler(endValue)); }

        public override void CaptureEndValue() { endValue = GetValue().eulerAngles; }

        public override void CaptureStartValue() { startValue = GetValue().eulerAngles; }

        public override void ApplyValue(float value, bool finished)
        {
            float v = Mathf.Clamp01(value);
            SetValue(Quaternion.Euler(startValue + (endValue - startValue) * v));
        }

        public static UIRotationTween Begin(GameObject gameObject, float duration, Quaternion rotation)
        {
            var tween = Prepare<UIRotationTween>(gameObject, duration);
            tween.startValue = tween.GetValue().eulerAngles;
            tween.endValue = rotation.eulerAngles;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
