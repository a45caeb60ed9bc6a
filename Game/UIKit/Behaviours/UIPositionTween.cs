using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens its transform's local (or world) position. An anchored widget or panel is moved by
    // whole pixels with its anchor offsets, so its anchored layout follows the move.
    public class UIPositionTween : UIPropertyTween
    {
        public Transform ownTransform;
        public UIAnchoredRect cachedRect;
        public Vector3 startValue = Vector3.zero;
        public Vector3 endValue = Vector3.zero;
        public bool useWorldSpace;

        protected void Awake() { cachedRect = GetComponent<UIAnchoredRect>(); }

        // A transform lives as long as its object, and so does this tween: a reference test is
        // enough (and spares the engine's equality call in every update).
        Transform Target()
        {
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            return ownTransform;
        }

        public Vector3 GetValue() { return useWorldSpace ? Target().position : Target().localPosition; }

        public void SetValue(Vector3 value)
        {
            Transform own = Target();
            if (useWorldSpace)
                own.position = value;
            else if (ReferenceEquals(cachedRect, null) || cachedRect == null || !cachedRect.HasAnyAnchor())
                own.localPosition = value;
            else
            {
                Vector3 shift = value - own.localPosition;
                UIMath.ShiftRect(cachedRect, shift.x, shift.y);
            }
        }

        public Vector3 position { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        // Per component, without the vector operators' calls (every running tween, every frame).
        public override void ApplyValue(float value, bool finished)
        {
            float rest = 1f - value;
            SetValue(new Vector3(startValue.x * rest + endValue.x * value,
                                 startValue.y * rest + endValue.y * value,
                                 startValue.z * rest + endValue.z * value));
        }

        public static UIPositionTween Begin(GameObject gameObject, float duration, Vector3 position)
        {
            var tween = Prepare<UIPositionTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = position;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
