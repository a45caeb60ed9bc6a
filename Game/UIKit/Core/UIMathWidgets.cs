using VorelEngine;

namespace Tarnholm.UIKit
{
    // Widget placement and the bounds of widget hierarchies.
    public static partial class UIMath
    {
        const int kMaxWidgetSize = 100000;

        public static void ShiftWidget(UIAnchoredRect rect, float x, float y) { ShiftRect(rect, x, y); }

        // Moves the rectangle by whole pixels and shifts its anchors' offsets with it.
        public static void ShiftRect(UIAnchoredRect rect, float x, float y)
        {
            int ix = Mathf.FloorToInt(x + 0.5f), iy = Mathf.FloorToInt(y + 0.5f);
            Transform t = rect.GetCachedTransform();
            t.localPosition += new Vector3(ix, iy, 0f);
            bool shifted = false;
            if (rect.leftAnchor.target != null) { rect.leftAnchor.absolute += ix; shifted = true; }
            if (rect.rightAnchor.target != null) { rect.rightAnchor.absolute += ix; shifted = true; }
            if (rect.bottomAnchor.target != null) { rect.bottomAnchor.absolute += iy; shifted = true; }
            if (rect.topAnchor.target != null) { rect.topAnchor.absolute += iy; shifted = true; }
            if (shifted)
                rect.ApplyAnchorsIfAny();
        }

        public static void DragPivot(UIWidget widget, UIPivot pivot, float x, float y)
        {
            DragPivot(widget, pivot, x, y, 2, 2, kMaxWidgetSize, kMaxWidgetSize);
        }

        // A drag of one pivot point by (x, y) moves the edges that point lies on; for the centre,
        // (x, y) is the wanted size, reached by growing both sides evenly.
        public static void DragPivot(UIWidget widget, UIPivot pivot, float x, float y,
                                     int minWidth, int minHeight, int maxWidth, int maxHeight)
        {
            if (pivot == UIPivot.Center)
            {
                int dx = Mathf.RoundToInt(x - widget.width), dy = Mathf.RoundToInt(y - widget.height);
                dx -= dx & 1;
                dy -= dy & 1;
                if ((dx | dy) != 0)
                {
                    dx >>= 1;
                    dy >>= 1;
                    MoveEdges(widget, -dx, -dy, dx, dy, minWidth, minHeight, maxWidth, maxHeight);
                }
                return;
            }
            Vector3 v = Quaternion.Inverse(widget.GetCachedTransform().localRotation) * new Vector3(x, y, 0f);
            float left = 0f, bottom = 0f, right = 0f, top = 0f;
            switch (pivot)
            {
                case UIPivot.TopLeft: left = v.x; top = v.y; break;
                case UIPivot.Top: top = v.y; break;
                case UIPivot.TopRight: right = v.x; top = v.y; break;
                case UIPivot.Left: left = v.x; break;
                case UIPivot.Right: right = v.x; break;
                case UIPivot.BottomLeft: left = v.x; bottom = v.y; break;
                case UIPivot.Bottom: bottom = v.y; break;
                case UIPivot.BottomRight: right = v.x; bottom = v.y; break;
            }
            MoveEdges(widget, left, bottom, right, top, minWidth, minHeight, maxWidth, maxHeight);
        }

        public static void MoveEdges(UIWidget widget, float left, float bottom, float right, float top)
        {
            MoveEdges(widget, left, bottom, right, top, 2, 2, kMaxWidgetSize, kMaxWidgetSize);
        }

        public static void MoveEdges(UIWidget widget, float left, float bottom, float right, float top, int minWidth, int minHeight)
        {
            MoveEdges(widget, left, bottom, right, top, minWidth, minHeight, kMaxWidgetSize, kMaxWidgetSize);
        }

        // Moves the widget's four edges by whole pixels (a centred axis by even amounts), keeping
        // the size within the limits, and re-bases the anchors on the result.
        public static void MoveEdges(UIWidget widget, float left, float bottom, float right, float top,
                                     int minWidth, int minHeight, int maxWidth, int maxHeight)
        {
            Vector2 piv = widget.GetPivotOffset();
            Transform t = widget.GetCachedTransform();
            Quaternion rot = t.localRotation;
            int l = Mathf.FloorToInt(left + 0.5f), b = Mathf.FloorToInt(bottom + 0.5f);
            int r = Mathf.FloorToInt(right + 0.5f), tp = Mathf.FloorToInt(top + 0.5f);
            if (piv.x == 0.5f && (l == 0 || r == 0))
            {
                l &= ~1;
                r &= ~1;
            }
            if (piv.y == 0.5f && (b == 0 || tp == 0))
            {
                b &= ~1;
                tp &= ~1;
            }
            Vector3 tl = rot * new Vector3(l, tp, 0f), tr = rot * new Vector3(r, tp, 0f);
            Vector3 bl = rot * new Vector3(l, b, 0f), br = rot * new Vector3(r, b, 0f);
            Vector3 el = rot * new Vector3(l, 0f, 0f), er = rot * new Vector3(r, 0f, 0f);
            Vector3 et = rot * new Vector3(0f, tp, 0f), eb = rot * new Vector3(0f, b, 0f);
            Vector3 offset = Vector3.zero;
            if (piv.x == 0f && piv.y == 1f) offset = tl;
            else if (piv.x == 1f && piv.y == 0f) offset = br;
            else if (piv.x == 0f && piv.y == 0f) offset = bl;
            else if (piv.x == 1f && piv.y == 1f) offset = tr;
            else if (piv.x == 0f && piv.y == 0.5f) offset = el + (et + eb) * 0.5f;
            else if (piv.x == 1f && piv.y == 0.5f) offset = er + (et + eb) * 0.5f;
            else if (piv.x == 0.5f && piv.y == 1f) offset = et + (el + er) * 0.5f;
            else if (piv.x == 0.5f && piv.y == 0f) offset = eb + (el + er) * 0.5f;
            else if (piv.x == 0.5f && piv.y == 0.5f) offset = (el + er + et + eb) * 0.5f;
            offset.z = 0f;
            minWidth = Mathf.Max(minWidth, widget.GetMinWidth());
            minHeight = Mathf.Max(minHeight, widget.GetMinHeight());
            int w = widget.width + r - l, h = widget.height + tp - b;
            Vector3 shift = Vector3.zero;
            int fw = w < minWidth ? minWidth : w > maxWidth ? maxWidth : w;
            if (fw != w)
            {
                if (l != 0)
                    shift.x -= Mathf.Lerp(fw - w, 0f, piv.x);
                else
                    shift.x += Mathf.Lerp(0f, fw - w, piv.x);
                w = fw;
            }
            int fh = h < minHeight ? minHeight : h > maxHeight ? maxHeight : h;
            if (fh != h)
            {
                if (b != 0)
                    shift.y -= Mathf.Lerp(fh - h, 0f, piv.y);
                else
                    shift.y += Mathf.Lerp(0f, fh - h, piv.y);
                h = fh;
            }
            if (piv.x == 0.5f)
                w &= ~1;
            if (piv.y == 0.5f)
                h &= ~1;
            Vector3 position = t.localPosition + offset + rot * shift;
            t.localPosition = position;
            widget.SetSize(w, h);
            if (widget.HasAnyAnchor())
            {
                Transform parent = t.parent;
                float x = position.x - piv.x * w, y = position.y - piv.y * h;
                if (widget.leftAnchor.target != null) widget.leftAnchor.SetHorizontal(parent, x);
                if (widget.rightAnchor.target != null) widget.rightAnchor.SetHorizontal(parent, x + w);
                if (widget.bottomAnchor.target != null) widget.bottomAnchor.SetVertical(parent, y);
                if (widget.topAnchor.target != null) widget.topAnchor.SetVertical(parent, y + h);
            }
        }

        // The world bounds of the enabled widgets on the active objects at and below t.
        public static Bounds CalculateAbsoluteBounds(Transform t)
        {
            if (t == null)
                return new Bounds(Vector3.zero, Vector3.zero);
            UIWidget[] widgets = t.GetComponentsInChildren<UIWidget>();
            if (widgets.Length == 0)
                return new Bounds(t.position, Vector3.zero);
            var min = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
            var max = new Vector3(float.MinValue, float.MinValue, float.MinValue);
            foreach (UIWidget widget in widgets)
            {
                if (!widget.enabled)
                    continue;
                Vector3[] corners = widget.GetWorldCorners();
                for (int i = 0; i < 4; ++i)
                {
                    min = Vector3.Min(min, corners[i]);
                    max = Vector3.Max(max, corners[i]);
                }
            }
            var bounds = new Bounds(min, Vector3.zero);
            bounds.Encapsulate(max);
            return bounds;
        }

        // The bounds of the widgets at and below t in t's own space.
        public static Bounds CalculateOwnBounds(Transform t) { return CalculateRelativeBounds(t, t, false); }

        public static Bounds CalculateOwnBounds(Transform t, bool considerInactive) { return CalculateRelativeBounds(t, t, considerInactive); }

        public static Bounds CalculateRelativeBounds(Transform relativeTo, Transform content)
        {
            return CalculateRelativeBounds(relativeTo, content, false);
        }

        // The bounds of content's widgets in relativeTo's space; disabled widgets and inactive
        // objects count only when considerInactive.
        public static Bounds CalculateRelativeBounds(Transform relativeTo, Transform content, bool considerInactive)
        {
            if (content == null || relativeTo == null)
                return new Bounds(Vector3.zero, Vector3.zero);
            UIWidget[] widgets = content.GetComponentsInChildren<UIWidget>(considerInactive);
            var min = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
            var max = new Vector3(float.MinValue, float.MinValue, float.MinValue);
            Matrix4x4 toLocal = relativeTo.worldToLocalMatrix;
            bool found = false;
            foreach (UIWidget widget in widgets)
            {
                if (!considerInactive && !widget.enabled)
                    continue;
                Vector3[] corners = widget.GetWorldCorners();
                for (int i = 0; i < 4; ++i)
                {
                    Vector3 p = toLocal.MultiplyPoint3x4(corners[i]);
                    min = Vector3.Min(min, p);
                    max = Vector3.Max(max, p);
                }
                found = true;
            }
            if (!found)
                return new Bounds(Vector3.zero, Vector3.zero);
            var bounds = new Bounds(min, Vector3.zero);
            bounds.Encapsulate(max);
            return bounds;
        }
    }
}
