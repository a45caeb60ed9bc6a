using VorelEngine;

namespace Tarnholm.UIKit
{
    // Which rule measured a container rectangle.
    public enum UIContainerSource
    {
        // Nothing to measure: no object and no camera.
        None = 0,
        // The object's own widget, in the space the caller gave.
        Widget = 1,
        // The effective clip rectangle of the object's clipping panel, in the panel's space.
        ClippedPanel = 2,
        // The whole screen in UI units, centred, for a panel that does not clip (the panel's space).
        ScreenPanel = 3,
        // The widgets at and below the object, in the caller's space (the object's own without one).
        Content = 4,
        // The camera's pixel rectangle.
        CameraPixels = 5,
    }

    public static partial class UITools
    {
        // The rectangle (min corner and size) of the container the screen anchor and the size fitter
        // place or stretch their object to. The first rule that applies wins: the object's widget,
        // its panel (clipped or the screen), the widgets under it, then the camera's pixels. Widget
        // and content bounds are taken relative to relativeTo (the content rule uses the object's
        // own space when relativeTo is null). The panel the rectangle belongs to comes back for the
        // two panel rules.
        public static UIContainerSource MeasureContainer(GameObject container, Transform relativeTo, Camera camera,
                                                         UIScreenScaler scaler, out Rect rect, out UIPanel panel)
        {
            panel = null;
            if (container != null)
            {
                var widget = container.GetComponent<UIWidget>();
                if (widget != null)
                {
                    rect = BoundsRect(widget.GetBounds(relativeTo));
                    return UIContainerSource.Widget;
                }
                panel = container.GetComponent<UIPanel>();
                if (panel != null)
                {
                    if (panel.clipMode != UIClipMode.NoClip)
                    {
                        Vector4 c = panel.GetEffectiveClipRect();
                        rect = new Rect(c.x - c.z * 0.5f, c.y - c.w * 0.5f, c.z, c.w);
                        return UIContainerSource.ClippedPanel;
                    }
                    float width = Screen.width, height = Screen.height;
                    float half = scaler != null ? scaler.GetActiveHeight() / height * 0.5f : 0.5f;
                    rect = new Rect(-width * half, -height * half, 2f * width * half, 2f * height * half);
                    return UIContainerSource.ScreenPanel;
                }
                Transform t = container.transform;
                rect = BoundsRect(relativeTo != null ? UIMath.CalculateRelativeBounds(relativeTo, t) : UIMath.CalculateOwnBounds(t));
                return UIContainerSource.Content;
            }
            if (camera != null)
            {
                rect = camera.pixelRect;
                return UIContainerSource.CameraPixels;
            }
            rect = new Rect(0f, 0f, 0f, 0f);
            return UIContainerSource.None;
        }

        // False for a rectangle with an infinite or undefined value (a screen of height 0 under a
        // scaler, widgets of undefined size): placing or sizing by it would spread the poison.
        public static bool IsFinite(Rect rect)
        {
            return IsFinite(rect.x) && IsFinite(rect.y) && IsFinite(rect.width) && IsFinite(rect.height);
        }

        public static bool IsFinite(float value) { return !float.IsNaN(value) && !float.IsInfinity(value); }

        static Rect BoundsRect(Bounds bounds)
        {
            Vector3 min = bounds.min, size = bounds.size;
            return new Rect(min.x, min.y, size.x, size.y);
        }
    }
}
