using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Pans its camera over a large UI (a map) against the drags that relays on the touched
    // objects forward to it: the camera travels against the finger, coasts after the release,
    // takes the scroll wheel, and is held (at once or by a spring) so that its view stays over the
    // bounds of the widgets under the bounds root.
    public class UIPannedCamera : MonoBehaviour
    {
        public const float kSpringStrength = 13f;

        // Required: the camera disables itself at "Start" without it.
        public Transform boundsRoot;
        [NonSerialized] public Camera pannedCamera;
        [NonSerialized] public Transform cameraTransform;
        [NonSerialized] public UIScreenScaler screenScaler;
        public Vector2 dragScale = Vector2.one;
        // Scroll-wheel strength; 0: the wheel does nothing.
        public float scrollFactor;
        public UIDragInertia dragInertia = UIDragInertia.InertiaWithSpringBack;
        // Hides the jump of the drag threshold: the first drag event of a press moves nothing.
        public bool skipFirstDrag = true;
        public float inertiaGain = 35f;
        [NonSerialized] public bool isPressed;
        [NonSerialized] public Vector2 momentum;
        // World bounds of the root's widgets, taken at the press and in each coasting frame.
        [NonSerialized] public Bounds rootBounds;
        [NonSerialized] public float scrollAmount;
        [NonSerialized] public bool firstDragSeen;

        public Vector2 GetMomentum() { return momentum; }

        public void SetMomentum(Vector2 value) { momentum = value; }

        protected void Awake() { screenScaler = UITools.FindInParents<UIScreenScaler>(gameObject); }

        protected void Start()
        {
            pannedCamera = GetComponent<Camera>();
            cameraTransform = transform;
            if (boundsRoot == null)
            {
                Debug.LogError(UITools.GetHierarchyPath(gameObject) + " has no bounds root; UIPannedCamera disabled", this);
                enabled = false;
            }
        }

        // How far the view must move to lie over the root's bounds. Zero for a root without
        // children or without an enabled widget (whose bounds mean nothing).
        public Vector3 ComputeViewCorrection()
        {
            if (boundsRoot == null || boundsRoot.childCount == 0 || pannedCamera == null || !HasEnabledWidget(boundsRoot))
                return Vector3.zero;
            Rect view = pannedCamera.rect;
            float w = Screen.width, h = Screen.height;
            Vector3 bottomLeft = pannedCamera.ScreenToWorldPoint(new Vector3(view.xMin * w, view.yMin * h, 0f));
            Vector3 topRight = pannedCamera.ScreenToWorldPoint(new Vector3(view.xMax * w, view.yMax * h, 0f));
            Vector3 min = rootBounds.min, max = rootBounds.max;
            Vector2 offset = UIMath.OffsetIntoArea(new Vector2(min.x, min.y), new Vector2(max.x, max.y),
                                                   new Vector2(bottomLeft.x, bottomLeft.y), new Vector2(topRight.x, topRight.y));
            if (!IsFinite(offset.x) || !IsFinite(offset.y))
                return Vector3.zero;
            return new Vector3(offset.x, offset.y, 0f);
        }

        static bool HasEnabledWidget(Transform root)
        {
            UIWidget[] widgets = root.GetComponentsInChildren<UIWidget>();
            for (int i = 0; i < widgets.Length; ++i)
                if (widgets[i].enabled)
                    return true;
            return false;
        }

        // Moves the camera over the bounds, at once or with the spring; true when it had to move.
        public bool KeepViewInBounds(bool immediate)
        {
            if (cameraTransform == null || boundsRoot == null)
                return false;
            Vector3 offset = ComputeViewCorrection();
            if (offset.sqrMagnitude == 0f)
                return false;
            if (immediate)
                cameraTransform.position -= offset;
            else
            {
                UIPanelSpring spring = UIPanelSpring.Begin(gameObject, cameraTransform.position - offset, kSpringStrength);
                if (spring != null)
                {
                    spring.useWorldSpace = true;
                    spring.useRealTime = true;
                }
            }
            return true;
        }

        public void PressCamera(bool pressed)
        {
            if (pressed)
                firstDragSeen = false;
            if (boundsRoot == null)
                return;
            isPressed = pressed;
            if (pressed)
            {
                rootBounds = UIMath.CalculateAbsoluteBounds(boundsRoot);
                momentum = Vector2.zero;
                scrollAmount = 0f;
                StopSpring();
            }
            else if (dragInertia == UIDragInertia.InertiaWithSpringBack)
                KeepViewInBounds(false);
        }

        public void DragCamera(Vector2 delta)
        {
            if (skipFirstDrag && !firstDragSeen)
            {
                firstDragSeen = true;
                return;
            }
            if (cameraTransform == null)
                return;
            // A click still counts while the pointer stayed within the click distance.
            if (UICamera.activePointer != null)
                UICamera.activePointer.clickPolicy = UIClickPolicy.ClickIfStill;
            if (screenScaler != null)
                delta *= screenScaler.GetUnitsPerPixel();
            // Against the finger. A scale or gain that is not a finite number counts as 0: it
            // would put the camera at NaN for good.
            var offset = new Vector2(-delta.x * Finite(dragScale.x), -delta.y * Finite(dragScale.y));
            if (!IsFinite(offset.x) || !IsFinite(offset.y))
                return;
            cameraTransform.localPosition += new Vector3(offset.x, offset.y, 0f);
            momentum = Vector2.Lerp(momentum, momentum + offset * (0.01f * Finite(inertiaGain)), 0.67f);
            if (dragInertia != UIDragInertia.InertiaWithSpringBack && KeepViewInBounds(true))
            {
                momentum = Vector2.zero;
                scrollAmount = 0f;
            }
        }

        // A scroll against the accumulated direction cancels it first.
        public void ScrollCamera(float amount)
        {
            if (!UITools.IsBehaviourActive(this))
                return;
            if (Mathf.Sign(scrollAmount) != Mathf.Sign(amount))
                scrollAmount = 0f;
            float added = amount * Finite(scrollFactor);
            if (IsFinite(added))
                scrollAmount += added;
        }

        // At execution order 0: after the event camera (-100) has delivered the frame's events,
        // before the panels (1000) draw.
        protected void LateUpdate() { Coast(); }

        // Coasting on the momentum and the scroll wheel, keeping the view over the bounds.
        public void Coast()
        {
            if (cameraTransform == null)
                return;
            float dt = UIRealTime.GetDeltaTime();
            if (isPressed)
                StopSpring();
            else
            {
                Vector2 scale = new Vector2(Finite(dragScale.x), Finite(dragScale.y));
                momentum += scale * (scrollAmount * 20f);
                scrollAmount = UIMath.SpringLerpFloat(scrollAmount, 0f, 20f, dt);
                if (momentum.magnitude > 0.01f)
                {
                    Vector2 step = UIMath.SpringDampenVector2(ref momentum, 9f, dt);
                    cameraTransform.localPosition += new Vector3(step.x, step.y, 0f);
                    rootBounds = UIMath.CalculateAbsoluteBounds(boundsRoot);
                    if (!KeepViewInBounds(dragInertia == UIDragInertia.NoInertia))
                        StopSpring();
                    return;
                }
            }
            scrollAmount = 0f;
            UIMath.SpringDampenVector2(ref momentum, 9f, dt);
        }

        void StopSpring()
        {
            UIPanelSpring spring = GetComponent<UIPanelSpring>();
            if (spring != null)
                spring.enabled = false;
        }

        static bool IsFinite(float value) { return !float.IsNaN(value) && !float.IsInfinity(value); }

        static float Finite(float value) { return IsFinite(value) ? value : 0f; }
    }
}
