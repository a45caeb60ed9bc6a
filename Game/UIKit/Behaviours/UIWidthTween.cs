namespace Tarnholm.UIKit
{
    // Tweens the width of the widget on its object.
    public class UIWidthTween : UIWidgetSizeTween
    {
        protected override int ReadSize(UIWidget widget) { return widget.width; }

        protected override void WriteSize(UIWidget widget, int size) { widget.SetWidth(size); }

        public static UIWidthTween Begin(UIWidget widget, float duration, int width)
        {
            return BeginSize<UIWidthTween>(widget, duration, width);
        }
    }
}
