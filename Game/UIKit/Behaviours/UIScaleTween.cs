using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens its transform's local scale. With refreshLayout, the table layout above the object
    // repositions after each write (and without one the refresh is switched off for good).
    public class UIScaleTween : UIPropertyTween
    {
        public Transform ownTransform;
        public UITableLayout cachedLayout;
        public Vector3 startValue = Vector3.one;
        public Vector3 endValue = Vector3.one;
        public bool refreshLayout;

        // A transform lives as long as its object, and so does this tween: a reference test is
        // enough (and spares the engine's equality call in every update).
        Transform Target()
        {
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            return ownTransform;
        }

        public Vector3 GetValue() { return Target().localScale; }

        public void SetValue(Vector3 value) { Target().localScale = value; }

        public Vector3 scale { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(startValue * (1f - value) + endValue * value);
            if (refreshLayout && !UITableLayout.RequestArrangeAbove(gameObject, ref cachedLayout))
                refreshLayout = false;
        }

        public static UIScaleTween Begin(GameObject gameObject, float duration, Vector3 scale)
        {
            var tween = Prepare<UIScaleTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = scale;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
