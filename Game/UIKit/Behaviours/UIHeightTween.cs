namespace Tarnholm.UIKit
{
    // Tweens the height of the widget on its object.
    public class UIHeightTween : UIWidgetSizeTween
    {
        protected override int ReadSize(UIWidget widget) { return widget.height; }

        protected override void WriteSize(UIWidget widget, int size) { widget.SetHeight(size); }

        public static UIHeightTween Begin(UIWidget widget, float duration, int height)
        {
            return BeginSize<UIHeightTween>(widget, duration, height);
        }
    }
}
