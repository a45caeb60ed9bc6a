using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the width of the widget on its object, in whole pixels.
    // The table layout's refresh after each write joins with the kit's layouts.
    public class UIWidthTween : UIPropertyTween
    {
        public UIWidget cachedWidget;
        public int startValue = 100;
        public int endValue = 100;

        UIWidget Target()
        {
            if (cachedWidget == null)
                cachedWidget = GetComponent<UIWidget>();
            return cachedWidget;
        }

        // Without a widget it reads 0 and writes nothing.
        public int GetValue()
        {
            UIWidget widget = Target();
            return widget != null ? widget.width : 0;
        }

        public void SetValue(int value)
        {
            UIWidget widget = Target();
            if (widget != null)
                widget.SetWidth(value);
        }

        public int widthValue { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(Mathf.RoundToInt(startValue * (1f - value) + endValue * value));
        }

        public static UIWidthTween Begin(UIWidget widget, float duration, int width)
        {
            var tween = Prepare<UIWidthTween>(widget.gameObject, duration);
            tween.startValue = widget.width;
            tween.endValue = width;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
