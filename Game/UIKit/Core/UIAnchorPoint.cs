using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // One anchor of a rectangle: ties an edge to a place between two edges of a target (another
    // rectangle, a camera's view or a plain transform): relative 0 is the target's left or bottom
    // edge, 1 its right or top edge, and absolute a pixel offset added to that place.
    [Serializable]
    public class UIAnchorPoint
    {
        // What the edge is tied to; none means the edge is not anchored.
        public Transform target;
        // The target's rectangle and, for a target without one, the camera of its layer; both
        // found by the owner's ResolveAnchors.
        [NonSerialized] public UIAnchoredRect rect;
        [NonSerialized] public Camera targetCamera;
        public float relative;
        public int absolute;

        public UIAnchorPoint() {}

        public UIAnchorPoint(float relative) { this.relative = relative; }

        public void Set(float relative, float absolute)
        {
            this.relative = relative;
            this.absolute = Mathf.FloorToInt(absolute + 0.5f);
        }

        public void SetToNearest(float absolute1, float absolute2, float absolute3)
        {
            SetToNearest(0f, 0.5f, 1f, absolute1, absolute2, absolute3);
        }

        // Takes the candidate with the smallest offset; a tie goes to the later candidate.
        public void SetToNearest(float relative1, float relative2, float relative3, float absolute1, float absolute2, float absolute3)
        {
            float d1 = Mathf.Abs(absolute1), d2 = Mathf.Abs(absolute2), d3 = Mathf.Abs(absolute3);
            if (d1 < d2 && d1 < d3)
                Set(relative1, absolute1);
            else if (d2 < d1 && d2 < d3)
                Set(relative2, absolute2);
            else
                Set(relative3, absolute3);
        }

        // Keeps relative and sets absolute so that the edge lands at localX in parent's space.
        public void SetHorizontal(Transform parent, float localX) { Rebase(parent, localX, 0, 2, 0); }

        public void SetVertical(Transform parent, float localY) { Rebase(parent, localY, 3, 1, 1); }

        // The origin is the place between the rectangle's two edge centres (indices low and high
        // of its edge-centre array), or a plain target's position, on one axis of parent's space.
        void Rebase(Transform parent, float local, int low, int high, int axis)
        {
            float origin;
            if (rect != null)
            {
                Vector3[] sides = rect.GetEdgeCenters(parent);
                origin = Mathf.Lerp(sides[low][axis], sides[high][axis], relative);
            }
            else
            {
                Vector3 position = target.position;
                origin = (parent != null ? parent.InverseTransformPoint(position) : position)[axis];
            }
            absolute = Mathf.FloorToInt(local - origin + 0.5f);
        }

        // The target's edge centres (left, top, right, bottom) in relativeTo's space: a rectangle's
        // own, or a camera's view at the middle of its clip range; null for no target or a plain
        // transform. The array is shared by its owner; copy what you keep.
        public Vector3[] GetEdgeCenters(Transform relativeTo)
        {
            if (target == null)
                return null;
            if (rect != null)
                return rect.GetEdgeCenters(relativeTo);
            Camera camera = target.GetComponent<Camera>();
            return camera != null ? UITools.GetCameraSides(camera, relativeTo) : null;
        }
    }
}
