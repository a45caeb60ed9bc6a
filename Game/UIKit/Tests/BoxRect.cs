using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // A small concrete rectangle: a box in its own space (transforms in the cases carry no
    // rotation), placed from its anchors when they are applied. Every application is recorded in
    // the shared list by object name.
    public class BoxRect : UIAnchoredRect
    {
        public static readonly List<string> applied = new List<string>();

        public float left = -50f, bottom = -20f, right = 50f, top = 20f;
        // Edge centres from the box instead of the base's.
        public bool boxEdges = true;
        public int applyCount, frameUpdates, firstStarts;
        public float alpha = 1f;

        readonly Vector3[] corners = new Vector3[4];
        readonly Vector3[] edges = new Vector3[4];

        protected override void FirstStart() { ++firstStarts; }

        protected override void FrameUpdate() { ++frameUpdates; }

        protected override void ApplyAnchors()
        {
            ++applyCount;
            applied.Add(name);
            Transform parent = GetCachedTransform().parent;
            Vector3 own = GetCachedTransform().localPosition;
            if (leftAnchor.target != null)
                left = AnchorEdge(leftAnchor, parent, true) - own.x;
            if (rightAnchor.target != null)
                right = AnchorEdge(rightAnchor, parent, true) - own.x;
            if (bottomAnchor.target != null)
                bottom = AnchorEdge(bottomAnchor, parent, false) - own.y;
            if (topAnchor.target != null)
                top = AnchorEdge(topAnchor, parent, false) - own.y;
        }

        public override Vector3[] GetEdgeCenters(Transform relativeTo)
        {
            if (!boxEdges)
                return base.GetEdgeCenters(relativeTo);
            float midX = (left + right) * 0.5f, midY = (bottom + top) * 0.5f;
            edges[0] = Out(new Vector3(left, midY, 0f), relativeTo);
            edges[1] = Out(new Vector3(midX, top, 0f), relativeTo);
            edges[2] = Out(new Vector3(right, midY, 0f), relativeTo);
            edges[3] = Out(new Vector3(midX, bottom, 0f), relativeTo);
            return edges;
        }

        Vector3 Out(Vector3 local, Transform relativeTo)
        {
            Vector3 world = GetCachedTransform().TransformPoint(local);
            return relativeTo != null ? relativeTo.InverseTransformPoint(world) : world;
        }

        public override Vector3[] GetLocalCorners()
        {
            corners[0] = new Vector3(left, bottom, 0f);
            corners[1] = new Vector3(left, top, 0f);
            corners[2] = new Vector3(right, top, 0f);
            corners[3] = new Vector3(right, bottom, 0f);
            return corners;
        }

        public override Vector3[] GetWorldCorners()
        {
            GetLocalCorners();
            for (int i = 0; i < 4; ++i)
                corners[i] = GetCachedTransform().TransformPoint(corners[i]);
            return corners;
        }

        public override float ResolveAlpha(int frame) { return finalAlpha = alpha; }

        public override void SetAlpha(float value) { alpha = value; }

        public override float GetAlpha() { return alpha; }

        // The edges as (left, bottom, right, top).
        public Vector4 Box() { return new Vector4(left, bottom, right, top); }
    }
}
