using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sits on a handle (a window's corner grip) and resizes a widget while the handle is dragged:
    // the pointer is followed on the widget's plane as it was when the drag began, the side
    // opposite the dragged pivot stays in place and the size stays within the limits. Every event
    // resizes from the state at the drag's start by the whole drag so far, so rounding never
    // accumulates over many small moves.
    public class UIDragResizer : MonoBehaviour
    {
        public UIWidget sizedWidget;
        // The point of the widget that follows the pointer.
        public UIPivot dragPivot = UIPivot.BottomRight;
        public int smallestWidth = 100;
        public int smallestHeight = 100;
        public int largestWidth = 100000;
        public int largestHeight = 100000;
        [NonSerialized] public Plane resizePlane;
        [NonSerialized] public Vector3 startHitPoint;
        [NonSerialized] public Vector3 startLocalPosition;
        [NonSerialized] public int startWidth;
        [NonSerialized] public int startHeight;
        [NonSerialized] public bool isResizing;

        // A drag whose pointer ray runs along the widget's plane does not start a resize.
        void DragBegan()
        {
            if (sizedWidget == null)
                return;
            Vector3[] corners = sizedWidget.GetWorldCorners();
            resizePlane = new Plane(corners[0], corners[1], corners[3]);
            Vector3 hit;
            if (!PointerOnPlane(out hit))
                return;
            startHitPoint = hit;
            startLocalPosition = sizedWidget.GetCachedTransform().localPosition;
            startWidth = sizedWidget.width;
            startHeight = sizedWidget.height;
            isResizing = true;
        }

        // The delta is not used: the pointer's place on the plane says how far the drag went.
        void Dragged(Vector2 delta)
        {
            if (!isResizing || sizedWidget == null)
                return;
            Vector3 hit;
            if (!PointerOnPlane(out hit))
                return;
            Transform t = sizedWidget.GetCachedTransform();
            t.localPosition = startLocalPosition;
            sizedWidget.SetWidth(startWidth);
            sizedWidget.SetHeight(startHeight);
            // The world drag turned into the parent's space through the transform itself.
            t.position += hit - startHitPoint;
            Vector3 moved = t.localPosition - startLocalPosition;
            t.localPosition = startLocalPosition;
            // The resize takes the drag into the widget's own axes (its local rotation) itself.
            UIMath.DragPivot(sizedWidget, dragPivot, moved.x, moved.y, smallestWidth, smallestHeight, largestWidth, largestHeight);
        }

        void DragEnded() { isResizing = false; }

        bool PointerOnPlane(out Vector3 hit)
        {
            Ray ray = UICamera.GetPointerRay();
            float distance;
            if (ray.direction.sqrMagnitude == 0f || !resizePlane.Raycast(ray, out distance))
            {
                hit = Vector3.zero;
                return false;
            }
            hit = ray.GetPoint(distance);
            return true;
        }
    }
}
