using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // How a control's value maps onto its foreground: the axis, and whether the value grows from
    // the far end.
    public enum UIFillOrder
    {
        FromLeft = 0,
        FromRight = 1,
        FromBottom = 2,
        FromTop = 3,
    }

    // A value between 0 and 1 shown with widgets: the foreground is cut to the value (or filled to
    // it when it is a partial sprite), an optional marker is placed at the value along it. The
    // value may be quantised to steps; each change runs the change callbacks, never nested.
    public class UIProgressControl : UIBehaviourBase
    {
        public const string kNoForegroundWarning = "UIProgressControl has no foreground widget";

        public delegate void FinishedCallback();

        // Called when a press on the control ends (sliders).
        [NonSerialized] public FinishedCallback dragFinished;
        public Transform marker;
        public UIWidget background;
        public UIWidget foreground;
        [NonSerialized] public Transform ownTransform;
        public Camera eventCamera;
        public List<UIEventCallback> changeCallbacks = new List<UIEventCallback>();
        public float storedValue = 1f;
        public UIFillOrder fillOrder = UIFillOrder.FromLeft;
        [NonSerialized] public bool redrawPending;
        // Value difference between the marker and the pointer at a marker press.
        [NonSerialized] public float pressOffset;
        // 0 or 1: continuous; validation keeps it within 0..20.
        public int stepCount;

        // The control whose change callbacks run; while set, no control runs its callbacks.
        public static UIProgressControl notifyingControl;

        public float GetValue()
        {
            if (stepCount > 1)
            {
                float last = stepCount - 1;
                return Mathf.Round(storedValue * last) / last;
            }
            return storedValue;
        }

        // Values that are not finite are ignored: stored, they would poison every later value.
        public void SetValue(float value)
        {
            if (float.IsNaN(value) || float.IsInfinity(value))
                return;
            float clamped = Mathf.Clamp01(value);
            if (storedValue == clamped)
                return;
            float before = GetValue();
            storedValue = clamped;
            if (before == GetValue())
                return;
            UpdateVisuals();
            if (ReferenceEquals(notifyingControl, null) && UITools.IsBehaviourActive(this) && UIEventCallback.IsListValid(changeCallbacks))
                NotifyChange();
        }

        // The guard is cleared whatever a callback throws: left set, it would silence every
        // control for the rest of the session.
        protected void NotifyChange()
        {
            notifyingControl = this;
            try
            {
                UIEventCallback.ExecuteList(changeCallbacks);
            }
            finally
            {
                notifyingControl = null;
            }
        }

        public UIWidget GetForeground() { return foreground; }

        public void SetForeground(UIWidget value)
        {
            if (foreground != value)
            {
                foreground = value;
                redrawPending = true;
            }
        }

        public UIWidget GetBackground() { return background; }

        public void SetBackground(UIWidget value)
        {
            if (background != value)
            {
                background = value;
                redrawPending = true;
            }
        }

        public UIFillOrder GetFillOrder() { return fillOrder; }

        public void SetFillOrder(UIFillOrder value)
        {
            if (fillOrder == value)
                return;
            fillOrder = value;
            UpdateVisuals();
        }

        public Transform GetCachedTransform()
        {
            if (ownTransform == null)
                ownTransform = transform;
            return ownTransform;
        }

        public Camera GetEventCamera()
        {
            if (eventCamera == null)
                eventCamera = UITools.FindCameraForLayer(gameObject.layer);
            return eventCamera;
        }

        public float GetAlpha()
        {
            if (foreground != null)
                return foreground.GetAlpha();
            if (background != null)
                return background.GetAlpha();
            return 1f;
        }

        // Each widget's collider is on exactly while the widget can be seen.
        public void SetAlpha(float alpha)
        {
            SetWidgetAlpha(foreground, alpha);
            SetWidgetAlpha(background, alpha);
            if (marker != null)
                SetWidgetAlpha(marker.GetComponent<UIWidget>(), alpha);
        }

        static void SetWidgetAlpha(UIWidget widget, float alpha)
        {
            if (widget == null)
                return;
            widget.SetAlpha(alpha);
            Collider hit = widget.GetComponent<Collider>();
            if (hit != null)
                hit.enabled = widget.GetAlpha() > 0.001f;
        }

        public bool RunsHorizontally() { return fillOrder == UIFillOrder.FromLeft || fillOrder == UIFillOrder.FromRight; }

        public bool RunsBackwards() { return fillOrder == UIFillOrder.FromRight || fillOrder == UIFillOrder.FromTop; }

        // The point where the screen point's ray meets the control's plane, as a value (not clamped).
        public float ScreenPointToValue(Vector2 screenPoint)
        {
            Transform own = GetCachedTransform();
            var plane = new Plane(own.rotation * new Vector3(0f, 0f, -1f), own.position);
            Camera camera = GetEventCamera();
            if (camera == null)
                return GetValue();
            Ray ray = camera.ScreenPointToRay(new Vector3(screenPoint.x, screenPoint.y, 0f));
            float distance;
            if (!plane.Raycast(ray, out distance))
                return GetValue();
            Vector3 local = own.InverseTransformPoint(ray.GetPoint(distance));
            return PointToValue(new Vector2(local.x, local.y));
        }

        public void PlaceMarker(Vector3 worldPosition)
        {
            if (marker == null)
                return;
            Transform parent = marker.parent;
            if (parent != null)
            {
                Vector3 local = parent.InverseTransformPoint(worldPosition);
                local = new Vector3(Mathf.Round(local.x), Mathf.Round(local.y), 0f);
                if (Vector3.Distance(marker.localPosition, local) > 0.001f)
                    marker.localPosition = local;
            }
            else if (Vector3.Distance(marker.position, worldPosition) > 0.00001f)
                marker.position = worldPosition;
        }

        public virtual void UpdateVisuals()
        {
            redrawPending = false;
            float value = GetValue();
            if (foreground != null)
            {
                var sprite = foreground as UISpriteWidget;
                if (sprite != null && sprite.GetDrawKind() == UISpriteKind.Partial)
                {
                    sprite.SetFillMode(RunsHorizontally() ? UIFillMode.AlongX : UIFillMode.AlongY);
                    sprite.SetFillReversed(RunsBackwards());
                    sprite.SetFillFraction(value);
                }
                else
                    foreground.SetVisibleRegion(FillRegion(fillOrder, value));
            }
            if (marker == null)
                return;
            UIWidget along = foreground != null ? foreground : background;
            if (along == null)
                return;
            Vector3[] corners = along.GetLocalCorners();
            Vector4 border = along.GetBorder();
            var bottomLeft = new Vector3(corners[0].x + border.x, corners[0].y + border.y, corners[0].z);
            var topLeft = new Vector3(corners[1].x + border.x, corners[1].y - border.w, corners[1].z);
            var topRight = new Vector3(corners[2].x - border.z, corners[2].y - border.w, corners[2].z);
            var bottomRight = new Vector3(corners[3].x - border.z, corners[3].y + border.y, corners[3].z);
            Transform frame = along.GetCachedTransform();
            bottomLeft = frame.TransformPoint(bottomLeft);
            topLeft = frame.TransformPoint(topLeft);
            topRight = frame.TransformPoint(topRight);
            bottomRight = frame.TransformPoint(bottomRight);
            Vector3 start, end;
            if (RunsHorizontally())
            {
                start = Vector3.Lerp(bottomLeft, topLeft, 0.5f);
                end = Vector3.Lerp(topRight, bottomRight, 0.5f);
            }
            else
            {
                start = Vector3.Lerp(bottomLeft, bottomRight, 0.5f);
                end = Vector3.Lerp(topLeft, topRight, 0.5f);
            }
            PlaceMarker(Vector3.Lerp(start, end, RunsBackwards() ? 1f - value : value));
        }

        // The foreground's shown part (x0, y0, x1, y1) at a value.
        static Vector4 FillRegion(UIFillOrder order, float value)
        {
            switch (order)
            {
                case UIFillOrder.FromRight: return new Vector4(1f - value, 0f, 1f, 1f);
                case UIFillOrder.FromBottom: return new Vector4(0f, 0f, 1f, value);
                case UIFillOrder.FromTop: return new Vector4(0f, 1f - value, 1f, 1f);
                default: return new Vector4(0f, 0f, value, 1f);
            }
        }

        // A point of the control's local space as a value along the foreground. The point is taken
        // into the foreground's own space first, so a foreground offset from the control's origin
        // answers the value under the pointer; a foreground without extent keeps the value.
        public virtual float PointToValue(Vector2 point)
        {
            if (foreground == null)
                return GetValue();
            Vector3 local = ForegroundPoint(point);
            Vector3[] corners = foreground.GetLocalCorners();
            Vector3 size = corners[2] - corners[0];
            float extent = RunsHorizontally() ? size.x : size.y;
            if (extent == 0f)
                return GetValue();
            float t = RunsHorizontally() ? (local.x - corners[0].x) / size.x : (local.y - corners[0].y) / size.y;
            return RunsBackwards() ? 1f - t : t;
        }

        // A point of the control's local space in the foreground's local space.
        protected Vector3 ForegroundPoint(Vector2 point)
        {
            Transform own = GetCachedTransform();
            Transform frame = foreground.GetCachedTransform();
            if (frame == own)
                return new Vector3(point.x, point.y, 0f);
            return frame.InverseTransformPoint(own.TransformPoint(new Vector3(point.x, point.y, 0f)));
        }

        public virtual void HookInput() { }

        public virtual void UpgradeLegacyFields() { }

        protected void Start() { HandleStart(); }

        protected void Update() { HandleUpdate(); }

        protected void OnValidate() { Revalidate(); }

        public void HandleStart()
        {
            UpgradeLegacyFields();
            if (Application.isPlaying)
            {
                if (foreground == null)
                {
                    Debug.LogWarning(kNoForegroundWarning, this);
                    enabled = false;
                    return;
                }
                if (background != null)
                    background.autoFitCollider = true;
                HookInput();
                if (ReferenceEquals(notifyingControl, null) && changeCallbacks != null)
                    NotifyChange();
            }
            UpdateVisuals();
        }

        public void HandleUpdate()
        {
            if (redrawPending)
                UpdateVisuals();
        }

        public void Revalidate()
        {
            bool active = UITools.IsBehaviourActive(this);
            if (active)
            {
                UpgradeLegacyFields();
                redrawPending = true;
            }
            float clamped = Mathf.Clamp01(storedValue);
            if (storedValue != clamped)
                storedValue = clamped;
            stepCount = Mathf.Clamp(stepCount, 0, 20);
            if (active)
                UpdateVisuals();
        }
    }
}
