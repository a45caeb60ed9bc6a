using VorelEngine;

namespace Tarnholm.UIKit
{
    // The common part of the height and width tweens: one size of the widget on the object, in
    // whole pixels, interpolated without clamping. With refreshLayout, the table layout above the
    // object repositions after each write (and without one the refresh is switched off for good).
    public abstract class UIWidgetSizeTween : UIPropertyTween
    {
        public UIWidget cachedWidget;
        public UITableLayout cachedLayout;
        public int startValue = 100;
        public int endValue = 100;
        public bool refreshLayout;

        protected abstract int ReadSize(UIWidget widget);

        protected abstract void WriteSize(UIWidget widget, int size);

        UIWidget Target()
        {
            if (cachedWidget == null)
                cachedWidget = GetComponent<UIWidget>();
            return cachedWidget;
        }

        // Without a widget the size reads 0 and writes nothing.
        public int GetValue()
        {
            UIWidget widget = Target();
            return widget != null ? ReadSize(widget) : 0;
        }

        public void SetValue(int value)
        {
            UIWidget widget = Target();
            if (widget != null)
                WriteSize(widget, value);
        }

        public int size { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(Mathf.RoundToInt(startValue * (1f - value) + endValue * value));
            if (refreshLayout && !UITableLayout.RequestArrangeAbove(gameObject, ref cachedLayout))
                refreshLayout = false;
        }

        protected static T BeginSize<T>(UIWidget widget, float duration, int size) where T : UIWidgetSizeTween
        {
            var tween = Prepare<T>(widget.gameObject, duration);
            tween.startValue = tween.ReadSize(widget);
            tween.endValue = size;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
