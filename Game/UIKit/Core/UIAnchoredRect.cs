using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // When a rectangle applies its anchors.
    public enum UIAnchorUpdate
    {
        // Once after each enable (and after each ResolveAnchors).
        WhenEnabled = 0,
        // Once per frame.
        EveryFrame = 1,
    }

    // The base of the kit's rectangles (widgets and panels). It knows its parent rectangle (the
    // nearest above it) and the rectangles below that registered with it, the screen root above
    // it, the camera that draws its layer, and four anchors that tie its edges to other
    // rectangles, cameras or plain transforms. Once per frame, or once after each enable, it
    // resolves the anchors' targets and lets the derived class lay itself out from them, always
    // after the rectangles it is anchored to.
    public abstract class UIAnchoredRect : MonoBehaviour
    {
        public UIAnchorPoint leftAnchor = new UIAnchorPoint(0f);
        public UIAnchorPoint rightAnchor = new UIAnchorPoint(1f);
        public UIAnchorPoint bottomAnchor = new UIAnchorPoint(0f);
        public UIAnchorPoint topAnchor = new UIAnchorPoint(1f);

        // Run-time state below: looked up or recomputed after loading or copying, never stored.
        [NonSerialized] public GameObject cachedGameObject;
        [NonSerialized] public Transform cachedTransform;
        // The rectangles that registered with this one as their parent.
        [NonSerialized] public UIList<UIAnchoredRect> childRects = new UIList<UIAnchoredRect>();
        [NonSerialized] public UIScreenScaler screenRoot;
        [NonSerialized] public UIAnchoredRect parentRect;
        // The camera whose culling mask holds the rectangle's layer.
        [NonSerialized] public Camera layerCamera;

        public UIAnchorUpdate anchorUpdate = UIAnchorUpdate.EveryFrame;

        // The derived class must rebuild its output.
        [NonSerialized] public bool changed = true;
        [NonSerialized] public bool started;
        [NonSerialized] public bool parentResolved;
        // Apply the anchors at the next update even when they are applied only on enable.
        [NonSerialized] public bool anchorsPending;
        // Alpha after the parents' alpha, kept by the derived classes.
        [NonSerialized] public float finalAlpha = 1f;
        // Frame of the last anchor pass.
        [NonSerialized] public int anchorFrame = -1;
        [NonSerialized] public bool anchorsResolved;
        [NonSerialized] public bool rootResolved;

        // The edge centres of a rectangle without layer camera; every call overwrites it.
        public static Vector3[] sharedEdgeBuffer = new Vector3[4];

        public GameObject GetCachedGameObject()
        {
            // A reference test: the engine's equality is an internal call, and these run per widget
            // per frame.
            if ((object)cachedGameObject == null)
                cachedGameObject = gameObject;
            return cachedGameObject;
        }

        public Transform GetCachedTransform()
        {
            if ((object)cachedTransform == null)
                cachedTransform = transform;
            return cachedTransform;
        }

        public Camera GetLayerCamera()
        {
            if (!anchorsResolved)
                ResolveAnchors();
            return layerCamera;
        }

        public bool HasAllAnchors()
        {
            return leftAnchor.target != null && rightAnchor.target != null && bottomAnchor.target != null && topAnchor.target != null;
        }

        public bool HasAnyAnchor()
        {
            return (leftAnchor.target != null || bottomAnchor.target != null || rightAnchor.target != null || topAnchor.target != null) &&
                   AllowsAnchoring();
        }

        public UIAnchoredRect GetParentRect()
        {
            if (!parentResolved)
            {
                parentResolved = true;
                parentRect = UITools.FindInParents<UIAnchoredRect>(GetCachedTransform().parent);
            }
            return parentRect;
        }

        // The root of the hierarchy: the parent rectangle's when there is one, else the nearest
        // scaler on this object or above it.
        public UIScreenScaler GetScreenRoot()
        {
            if (GetParentRect() != null)
                return parentRect.GetScreenRoot();
            if (!rootResolved)
            {
                rootResolved = true;
                screenRoot = UITools.FindInParents<UIScreenScaler>(GetCachedTransform());
            }
            return screenRoot;
        }

        public void ApplyAnchorsIfAny()
        {
            if (HasAnyAnchor())
                ApplyAnchors();
        }

        public void AnchorTo(Transform target)
        {
            leftAnchor.target = target;
            rightAnchor.target = target;
            bottomAnchor.target = target;
            topAnchor.target = target;
            ResolveAnchors();
            ApplyAnchorsIfAny();
        }

        public void AnchorTo(GameObject target) { AnchorTo(target != null ? target.transform : null); }

        // Ties the edges to the target's edges with pixel offsets.
        public void AnchorTo(GameObject target, int left, int bottom, int right, int top)
        {
            leftAnchor.relative = 0f;
            rightAnchor.relative = 1f;
            bottomAnchor.relative = 0f;
            topAnchor.relative = 1f;
            leftAnchor.absolute = left;
            rightAnchor.absolute = right;
            bottomAnchor.absolute = bottom;
            topAnchor.absolute = top;
            AnchorTo(target);
        }

        // Finds the anchors' rectangles and cameras and the layer camera; the anchors are applied
        // at the next update.
        public void ResolveAnchors()
        {
            anchorsResolved = true;
            ResolveAnchorRect(leftAnchor);
            ResolveAnchorRect(bottomAnchor);
            ResolveAnchorRect(rightAnchor);
            ResolveAnchorRect(topAnchor);
            layerCamera = UITools.FindCameraForLayer(GetCachedGameObject().layer);
            ResolveAnchorCamera(leftAnchor);
            ResolveAnchorCamera(bottomAnchor);
            ResolveAnchorCamera(rightAnchor);
            ResolveAnchorCamera(topAnchor);
            anchorsPending = true;
        }

        static void ResolveAnchorRect(UIAnchorPoint anchor)
        {
            anchor.rect = anchor.target != null ? anchor.target.GetComponent<UIAnchoredRect>() : null;
        }

        static void ResolveAnchorCamera(UIAnchorPoint anchor)
        {
            anchor.targetCamera = anchor.target != null && anchor.rect == null
                                      ? UITools.FindCameraForLayer(anchor.target.gameObject.layer)
                                      : null;
        }

        // A plain-transform target's place on screen, carried from its own camera into this
        // rectangle's camera (and into relativeTo's space when given), x and y on whole pixels.
        // Without both cameras: the rectangle's own local position.
        public Vector3 GetAnchorLocalPosition(UIAnchorPoint anchor, Transform relativeTo)
        {
            Camera camera = GetLayerCamera();
            if (camera == null || anchor.targetCamera == null)
                return GetCachedTransform().localPosition;
            Vector3 point = camera.ViewportToWorldPoint(anchor.targetCamera.WorldToViewportPoint(anchor.target.position));
            if (relativeTo != null)
                point = relativeTo.InverseTransformPoint(point);
            point.x = Mathf.Floor(point.x + 0.5f);
            point.y = Mathf.Floor(point.y + 0.5f);
            return point;
        }

        // The engine's "Update": resolves the anchors when needed and, once per frame (or once
        // when pending), lays out the rectangles this one is anchored to first, then this one.
        public void Update()
        {
            if (!anchorsResolved)
                ResolveAnchors();
            int frame = Time.frameCount;
            if (anchorFrame == frame)
                return;
            if (anchorUpdate == UIAnchorUpdate.EveryFrame || anchorsPending)
            {
                anchorFrame = frame;
                anchorsPending = false;
                bool anchored = UpdateTarget(leftAnchor, frame);
                anchored |= UpdateTarget(bottomAnchor, frame);
                anchored |= UpdateTarget(rightAnchor, frame);
                anchored |= UpdateTarget(topAnchor, frame);
                if (anchored)
                    ApplyAnchors();
            }
            FrameUpdate();
        }

        static bool UpdateTarget(UIAnchorPoint anchor, int frame)
        {
            if (anchor.target == null)
                return false;
            if (anchor.rect != null && anchor.rect.anchorFrame != frame)
                anchor.rect.Update();
            return true;
        }

        protected void Start()
        {
            started = true;
            Initialize();
            FirstStart();
        }

        // Per-frame work of the derived class, after the anchor pass.
        protected virtual void FrameUpdate() {}

        // Runs once, at "Start", after the rectangle registered with its parent.
        protected abstract void FirstStart();

        // After a hierarchy change: moves the registration to the rectangle now above.
        public virtual void RefreshParent()
        {
            UIAnchoredRect found = UITools.FindInParents<UIAnchoredRect>(GetCachedTransform().parent);
            parentResolved = true;
            if (found == parentRect)
                return;
            if (parentRect != null)
                parentRect.childRects.Remove(this);
            parentRect = found;
            if (parentRect != null)
                parentRect.childRects.Add(this);
            rootResolved = false;
        }

        // Lays the rectangle out from its anchors.
        protected abstract void ApplyAnchors();

        // The four edges when all anchors share one target: from the target's edge centres when
        // it has them (true), else from its anchor position (false; its z is in depth, which is
        // below 0 behind the camera).
        protected bool EdgesFromSharedTarget(Transform parent, out float left, out float right, out float bottom, out float top,
                                             out float depth)
        {
            Vector3[] sides = leftAnchor.GetEdgeCenters(parent);
            if (sides != null)
            {
                left = UIMath.Mix(sides[0].x, sides[2].x, leftAnchor.relative) + leftAnchor.absolute;
                right = UIMath.Mix(sides[0].x, sides[2].x, rightAnchor.relative) + rightAnchor.absolute;
                bottom = UIMath.Mix(sides[3].y, sides[1].y, bottomAnchor.relative) + bottomAnchor.absolute;
                top = UIMath.Mix(sides[3].y, sides[1].y, topAnchor.relative) + topAnchor.absolute;
                depth = 0f;
                return true;
            }
            Vector3 q = GetAnchorLocalPosition(leftAnchor, parent);
            left = q.x + leftAnchor.absolute;
            right = q.x + rightAnchor.absolute;
            bottom = q.y + bottomAnchor.absolute;
            top = q.y + topAnchor.absolute;
            depth = q.z;
            return false;
        }

        protected bool AnchorsShareOneTarget()
        {
            return leftAnchor.target == bottomAnchor.target && leftAnchor.target == rightAnchor.target && leftAnchor.target == topAnchor.target;
        }

        // One edge from its own anchor: the target's edge centres, else its anchor position, plus
        // the offset.
        protected float AnchorEdge(UIAnchorPoint anchor, Transform parent, bool horizontal)
        {
            Vector3[] sides = anchor.GetEdgeCenters(parent);
            float edge;
            if (sides != null)
                edge = horizontal ? UIMath.Mix(sides[0].x, sides[2].x, anchor.relative) : UIMath.Mix(sides[3].y, sides[1].y, anchor.relative);
            else
            {
                Vector3 q = GetAnchorLocalPosition(anchor, parent);
                edge = horizontal ? q.x : q.y;
            }
            return edge + anchor.absolute;
        }

        protected virtual void OnDisable()
        {
            if (parentRect != null)
                parentRect.childRects.Remove(this);
            parentRect = null;
            screenRoot = null;
            rootResolved = false;
            parentResolved = false;
        }

        protected virtual void Initialize()
        {
            changed = true;
            rootResolved = false;
            parentResolved = false;
            if (GetParentRect() != null)
                parentRect.childRects.Add(this);
        }

        protected virtual void OnEnable()
        {
            anchorsResolved = false;
            if (anchorUpdate == UIAnchorUpdate.WhenEnabled)
                anchorsPending = true;
            if (started)
                Initialize();
        }

        // Edge centres (left, top, right, bottom) in relativeTo's space: the layer camera's view
        // at the middle of its clip range, or, without a camera, the rectangle's position four
        // times. The array is shared; copy what you keep.
        public virtual Vector3[] GetEdgeCenters(Transform relativeTo)
        {
            Camera camera = GetLayerCamera();
            if (camera != null)
                return UITools.GetCameraSides(camera, relativeTo);
            Vector3 position = GetCachedTransform().position;
            if (relativeTo != null)
                position = relativeTo.InverseTransformPoint(position);
            for (int i = 0; i < 4; ++i)
                sharedEdgeBuffer[i] = position;
            return sharedEdgeBuffer;
        }

        // Marks the rectangle (and, when asked, its whole registered subtree) for a rebuild.
        public virtual void Refresh(bool withChildren)
        {
            changed = true;
            if (withChildren)
                for (int i = 0; i < childRects.count; ++i)
                    childRects.items[i].Refresh(true);
        }

        public abstract Vector3[] GetWorldCorners();

        public abstract Vector3[] GetLocalCorners();

        // The final alpha for a frame number.
        public abstract float ResolveAlpha(int frame);

        public abstract void SetAlpha(float alpha);

        public abstract float GetAlpha();

        public virtual bool AllowsAnchoring() { return true; }

        public virtual bool HasVerticalAnchor() { return bottomAnchor.target != null || topAnchor.target != null; }

        public virtual bool HasHorizontalAnchor() { return leftAnchor.target != null || rightAnchor.target != null; }
    }
}
