using VorelEngine;

namespace Tarnholm.UIKit
{
    // Trigger box colliders fitted to widgets, through which the event camera's ray casts find
    // them, and the event depth of a hit object.
    public static partial class UITools
    {
        public static BoxCollider AddWidgetCollider(GameObject gameObject) { return AddWidgetCollider(gameObject, false); }

        // The object's box collider fitted to its widget (or to the widgets below it); another
        // kind of collider is replaced by a trigger box.
        public static BoxCollider AddWidgetCollider(GameObject gameObject, bool includeInactive)
        {
            if (gameObject == null)
                return null;
            var box = gameObject.GetComponent<BoxCollider>();
            if (box == null)
            {
                // Asked for the box itself: a replaced collider is still there until the frame's
                // end while playing.
                var other = gameObject.GetComponent<Collider>();
                if (other != null)
                    DestroyImmediateSafe(other);
                box = gameObject.AddComponent<BoxCollider>();
                box.isTrigger = true;
                var widget = gameObject.GetComponent<UIWidget>();
                if (widget != null)
                    widget.autoFitCollider = true;
            }
            FitWidgetCollider(box, includeInactive);
            return box;
        }

        public static void FitWidgetCollider(GameObject gameObject) { FitWidgetCollider(gameObject, false); }

        public static void FitWidgetCollider(GameObject gameObject, bool includeInactive)
        {
            if (gameObject == null)
                return;
            FitWidgetCollider(gameObject.GetComponent<BoxCollider>(), includeInactive);
        }

        public static void FitWidgetCollider(BoxCollider box) { FitWidgetCollider(box, false); }

        // The box covers the widget's drawn rectangle, or the bounds of the widgets below; its
        // depth is 0.
        public static void FitWidgetCollider(BoxCollider box, bool includeInactive)
        {
            if (box == null)
                return;
            var widget = box.GetComponent<UIWidget>();
            if (widget != null)
            {
                Vector4 r = widget.GetDrawRect();
                box.center = new Vector3((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, 0f);
                box.size = new Vector3(r.z - r.x, r.w - r.y, 0f);
                return;
            }
            Transform t = box.transform;
            Bounds b = UIMath.CalculateRelativeBounds(t, t, includeInactive);
            box.center = b.center;
            box.size = new Vector3(b.size.x, b.size.y, 0f);
        }

        // The object's own widget's hit depth; otherwise the smallest one of the enabled widgets
        // below it: 0 when there is no widget below, int.MaxValue when none of them is enabled.
        public static int GetHitDepthOf(GameObject gameObject)
        {
            var own = gameObject.GetComponent<UIWidget>();
            if (own != null)
                return own.GetHitDepth();
            UIWidget[] below = gameObject.GetComponentsInChildren<UIWidget>(true);
            if (below.Length == 0)
                return 0;
            int depth = int.MaxValue;
            for (int i = 0; i < below.Length; ++i)
                if (below[i].enabled)
                    depth = Mathf.Min(depth, below[i].GetHitDepth());
            return depth;
        }
    }
}
