using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The point of a container an anchored object is placed at.
    public enum UIAnchorSide
    {
        LowerLeft = 0,
        MiddleLeft = 1,
        UpperLeft = 2,
        UpperMiddle = 3,
        UpperRight = 4,
        MiddleRight = 5,
        LowerRight = 6,
        LowerMiddle = 7,
        Middle = 8,
    }

    // Places its object at a side, a corner or the centre of a container: the target object's
    // widget, its panel (the clip area, or the whole screen for a panel that does not clip), the
    // widgets under it, or else the camera's pixel rectangle. It runs every frame, or once and then
    // switches itself off; the screen-size callback it keeps from "Awake" to "OnDestroy" places a
    // one-shot anchor again whenever the screen changes, even while it is switched off.
    public class UIScreenAnchor : MonoBehaviour
    {
        public Camera viewCamera;
        public GameObject targetObject;
        // The older stored form of the container reference, moved into targetObject at "Start".
        public UIWidget legacyWidget;
        [NonSerialized] public Transform ownTransform;
        // The object's own legacy animation: while it is enabled and playing it owns the position.
        [NonSerialized] public Animation cachedAnimation;
        [NonSerialized] public UIScreenScaler screenScaler;
        public UIAnchorSide anchorSide = UIAnchorSide.Middle;
        public bool placeOnce = true;
        // Offset as a fraction of the container's width and height.
        public Vector2 fractionShift;
        // Offset in units of the container's space.
        public Vector2 pixelShift;
        [NonSerialized] public Rect containerRect;
        [NonSerialized] public bool hasStarted;

        void Awake()
        {
            ownTransform = transform;
            cachedAnimation = GetComponent<Animation>();
            UICamera.screenSizeChanged += HandleScreenResize;
        }

        void OnDestroy() { UICamera.screenSizeChanged -= HandleScreenResize; }

        public void Start()
        {
            if (targetObject == null && legacyWidget != null)
            {
                targetObject = legacyWidget.gameObject;
                legacyWidget = null;
            }
            screenScaler = UITools.FindInParents<UIScreenScaler>(gameObject);
            if (viewCamera == null)
                viewCamera = UITools.FindCameraForLayer(gameObject.layer);
            Update();
            hasStarted = true;
        }

        public void HandleScreenResize()
        {
            if (hasStarted && placeOnce)
                Update();
        }

        // Places the object; a frame in which the object's own enabled animation plays, or without
        // a container (or with one of undefined size), changes nothing.
        public void Update()
        {
            if (cachedAnimation != null && cachedAnimation.enabled && cachedAnimation.isPlaying)
                return;
            Transform target = targetObject != null ? targetObject.transform : null;
            UIPanel panel;
            Rect rect;
            UIContainerSource source = UITools.MeasureContainer(targetObject, target != null ? target.parent : null, viewCamera,
                                                                screenScaler, out rect, out panel);
            if (source == UIContainerSource.None || !UITools.IsFinite(rect))
                return;
            containerRect = rect;
            Vector2 point = AnchoredPoint(rect, anchorSide);
            float x = point.x + pixelShift.x + fractionShift.x * rect.width;
            float y = point.y + pixelShift.y + fractionShift.y * rect.height;

            Vector3 current = ownTransform.position;
            Vector3 result;
            if (source == UIContainerSource.CameraPixels)
            {
                if (viewCamera.orthographic)
                {
                    x = Mathf.Round(x);
                    y = Mathf.Round(y);
                }
                float depth = viewCamera.WorldToScreenPoint(current).z;
                result = viewCamera.ScreenToWorldPoint(new Vector3(x, y, depth));
            }
            else
            {
                var local = new Vector3(Mathf.Round(x), Mathf.Round(y), 0f);
                if (panel != null)
                    result = panel.transform.TransformPoint(local);
                else if (target.parent != null)
                    result = target.parent.TransformPoint(local);
                else
                    result = local;
                result.z = current.z;
            }
            if (current != result)
                ownTransform.position = result;
            if (placeOnce && Application.isPlaying)
                enabled = false;
        }

        // The side's point of the rectangle: x at the left edge, the centre or the right edge, y at
        // the bottom edge, the centre or the top edge.
        public static Vector2 AnchoredPoint(Rect rect, UIAnchorSide side)
        {
            float x = rect.x + rect.width * 0.5f, y = rect.y + rect.height * 0.5f;
            switch (side)
            {
                case UIAnchorSide.LowerLeft:
                case UIAnchorSide.MiddleLeft:
                case UIAnchorSide.UpperLeft:
                    x = rect.x;
                    break;
                case UIAnchorSide.UpperRight:
                case UIAnchorSide.MiddleRight:
                case UIAnchorSide.LowerRight:
                    x = rect.x + rect.width;
                    break;
            }
            switch (side)
            {
                case UIAnchorSide.UpperLeft:
                case UIAnchorSide.UpperMiddle:
                case UIAnchorSide.UpperRight:
                    y = rect.y + rect.height;
                    break;
                case UIAnchorSide.LowerLeft:
                case UIAnchorSide.LowerMiddle:
                case UIAnchorSide.LowerRight:
                    y = rect.y;
                    break;
            }
            return new Vector2(x, y);
        }
    }
}
