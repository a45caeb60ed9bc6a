using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the height of the widget on its object, in whole pixels.
    // The table layout's refresh after each write joins with the kit's layouts.
    public class UIHeightTween : UIPropertyTween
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
            return widget != null ? widget.height : 0;
        }

        public void SetValue(int value)
        {
            UIWidget widget = Target();
            if (widget != null)
                widget.SetHeight(value);
        }

        public int heightValue { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(Mathf.RoundToInt(startValue * (1f - value) + endValue * value));
        }

        public static UIHeightTween Begin(UIWidget widget, float duration, int height)
        {
            var tween = Prepare<UIHeightTween>(widget.gameObject, duration);
            tween.startValue = widget.height;
            tween.endValue = height;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
