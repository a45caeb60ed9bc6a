using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the alpha of the widget or panel on its object (or, without one, below it).
    public class UIAlphaTween : UIPropertyTween
    {
        public UIAnchoredRect cachedRect;
        public float startValue = 1f;
        public float endValue = 1f;

        UIAnchoredRect Target()
        {
            if (cachedRect == null)
            {
                cachedRect = GetComponent<UIAnchoredRect>();
                if (cachedRect == null)
                    cachedRect = GetComponentInChildren<UIAnchoredRect>();
            }
            return cachedRect;
        }

        // Without a rectangle the alpha reads 0 and writes nothing.
        public float GetValue()
        {
            UIAnchoredRect rect = Target();
            return rect != null ? rect.GetAlpha() : 0f;
        }

        public void SetValue(float value)
        {
            UIAnchoredRect rect = Target();
            if (rect != null)
                rect.SetAlpha(value);
        }

        public float alpha { get { return GetValue(); } set { SetValue(value); } }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(startValue + (endValue - startValue) * Mathf.Clamp01(value));
        }

        public static UIAlphaTween Begin(GameObject gameObject, float duration, float alpha)
        {
            var tween = Prepare<UIAlphaTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = alpha;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
