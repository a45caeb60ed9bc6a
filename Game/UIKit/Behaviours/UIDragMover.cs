using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // What a dragged target does after the release.
    public enum UIDragInertia
    {
        NoInertia = 0,
        Inertia = 1,
        InertiaWithSpringBack = 2,
    }

    // Drags a target transform (a window, a map, a list's content) with the pointer that pressed
    // this object. The pointer is projected onto a plane fixed at the press, so the target follows
    // the finger exactly, scaled per axis of the target; after the release it coasts on the
    // momentum gathered, and the scroll wheel adds momentum of its own. It can be kept inside the
    // clip area of the panel above the target, all along or by springing back after the release.
    public class UIDragMover : MonoBehaviour
    {
        public Transform moveTarget;
        // The widget whose corners bound the target; the target's own widget when left empty.
        public UIWidget contentWidget;
        public UIPanel clipPanel;
        // Movement per scroll-wheel unit; zero: the wheel does nothing.
        public Vector3 scrollMovement;
        public bool confineToPanel;
        public UIDragInertia dragInertia = UIDragInertia.InertiaWithSpringBack;
        public float inertiaGain = 35f;
        public Vector3 axisFactors = new Vector3(1f, 1f, 0f);
        // The older form of scrollMovement (a factor on axisFactors), converted at "OnEnable".
        public float legacyScrollFactor;
        [NonSerialized] public Plane dragPlane;
        // The target's world position as the moves inside a panel accumulate it.
        [NonSerialized] public Vector3 targetPosition;
        [NonSerialized] public Vector3 lastPlanePoint;
        [NonSerialized] public Vector3 momentum;
        [NonSerialized] public Vector3 wheelVelocity;
        // In the panel's local space.
        [NonSerialized] public Bounds targetBounds;
        [NonSerialized] public int pointerId;
        [NonSerialized] public bool firstDragSeen;
        [NonSerialized] public bool isPressed;

        public Vector3 GetAxisFactors() { return axisFactors; }

        public void SetAxisFactors(Vector3 value) { axisFactors = value; }

        bool IsActive() { return enabled && gameObject.activeInHierarchy; }

        protected void OnEnable()
        {
            if (legacyScrollFactor != 0f)
            {
                scrollMovement = axisFactors * legacyScrollFactor;
                legacyScrollFactor = 0f;
            }
            if (contentWidget == null && moveTarget != null && Application.isPlaying)
                contentWidget = moveTarget.GetComponent<UIWidget>();
        }

        protected void OnDisable() { firstDragSeen = false; }

        // Coasting runs after the event camera has delivered the frame's events.
        protected void LateUpdate() { Coast(); }

        public void StopCoasting()
        {
            targetPosition = moveTarget != null ? moveTarget.position : Vector3.zero;
            momentum = Vector3.zero;
            wheelVelocity = Vector3.zero;
        }

        public void StopSpring()
        {
            if (moveTarget == null)
                return;
            UIPanelSpring spring = moveTarget.GetComponent<UIPanelSpring>();
            if (spring != null)
                spring.enabled = false;
        }

        // A target without a panel above can never be confined: the switch goes off for good.
        public void LocateClipPanel()
        {
            clipPanel = moveTarget != null ? UIPanel.Find(moveTarget.parent) : null;
            if (clipPanel == null)
                confineToPanel = false;
        }

        public void RefreshTargetBounds()
        {
            if (clipPanel == null || moveTarget == null)
                return;
            if (contentWidget != null)
            {
                Vector3[] corners = contentWidget.GetWorldCorners();
                Matrix4x4 toPanel = clipPanel.transform.worldToLocalMatrix;
                var bounds = new Bounds(toPanel.MultiplyPoint3x4(corners[0]), Vector3.zero);
                for (int i = 1; i < 4; ++i)
                    bounds.Encapsulate(toPanel.MultiplyPoint3x4(corners[i]));
                targetBounds = bounds;
            }
            else
                targetBounds = UIMath.CalculateRelativeBounds(clipPanel.transform, moveTarget);
        }

        // Inside a panel the target lands on whole local units and the panel's scroll bars follow.
        public void MoveBy(Vector3 delta)
        {
            if (moveTarget == null)
                return;
            if (clipPanel != null)
            {
                targetPosition += delta;
                moveTarget.position = targetPosition;
                Vector3 p = moveTarget.localPosition;
                p.x = Mathf.Round(p.x);
                p.y = Mathf.Round(p.y);
                moveTarget.localPosition = p;
                UIScrollArea area = clipPanel.GetComponent<UIScrollArea>();
                if (area != null)
                    area.RefreshBars(true);
            }
            else
                moveTarget.position += delta;
        }

        // ---- event handlers

        void PressChanged(bool pressed)
        {
            if (!IsActive() || moveTarget == null)
                return;
            if (pressed)
            {
                if (isPressed)
                    return;
                pointerId = UICamera.activePointerId;
                isPressed = true;
                firstDragSeen = false;
                StopCoasting();
                if (confineToPanel)
                {
                    if (clipPanel == null)
                        LocateClipPanel();
                    if (confineToPanel)
                        RefreshTargetBounds();
                }
                StopSpring();
                Transform basis = clipPanel != null ? clipPanel.transform : UICamera.activeCamera != null ? UICamera.activeCamera.transform : null;
                Vector3 normal = basis != null ? basis.rotation * Vector3.back : Vector3.back;
                dragPlane = new Plane(normal, UICamera.lastRayHit.point);
            }
            else if (isPressed && pointerId == UICamera.activePointerId)
            {
                isPressed = false;
                if (confineToPanel && dragInertia == UIDragInertia.InertiaWithSpringBack && clipPanel != null &&
                    clipPanel.ConstrainContentWithinClip(moveTarget, ref targetBounds, false))
                    StopCoasting();
            }
        }

        // The movement comes from the pointer's position on the plane, not from the delta.
        void Dragged(Vector2 delta)
        {
            if (!isPressed || pointerId != UICamera.activePointerId || !IsActive() || moveTarget == null)
                return;
            UIPointerState pointer = UICamera.activePointer;
            Camera eye = UICamera.activeCamera;
            if (pointer == null || eye == null)
                return;
            // The release still clicks only while the pointer stayed within the click distance.
            pointer.clickPolicy = UIClickPolicy.ClickIfStill;
            Ray ray = eye.ScreenPointToRay(pointer.position);
            float distance;
            if (!dragPlane.Raycast(ray, out distance))
                return;
            Vector3 hit = ray.GetPoint(distance);
            Vector3 offset = hit - lastPlanePoint;
            lastPlanePoint = hit;
            // The first event only fixes the starting point: the target never jumps.
            if (!firstDragSeen)
            {
                firstDragSeen = true;
                offset = Vector3.zero;
            }
            if (offset.x != 0f || offset.y != 0f)
            {
                offset = moveTarget.InverseTransformDirection(offset);
                offset.Scale(axisFactors);
                offset = moveTarget.TransformDirection(offset);
            }
            if (dragInertia != UIDragInertia.NoInertia)
                momentum = Vector3.Lerp(momentum, momentum + offset * (0.01f * inertiaGain), 0.67f);
            Vector3 before = moveTarget.localPosition;
            MoveBy(offset);
            if (confineToPanel)
            {
                targetBounds.center += moveTarget.localPosition - before;
                // With spring-back the target may leave the clip area and comes back after release.
                if (dragInertia != UIDragInertia.InertiaWithSpringBack && clipPanel != null &&
                    clipPanel.ConstrainContentWithinClip(moveTarget, ref targetBounds, true))
                    StopCoasting();
            }
        }

        void Scrolled(float amount)
        {
            if (!IsActive())
                return;
            // A target at rest may have been moved by other code (a spring back) since the last
            // drag: coasting inside a panel starts from where it is, not from where it was.
            if (!isPressed && moveTarget != null && momentum.magnitude < 0.0001f)
                targetPosition = moveTarget.position;
            wheelVelocity -= scrollMovement * (amount * 0.05f);
        }

        // ---- per frame

        public void Coast()
        {
            if (moveTarget == null)
                return;
            float dt = UIRealTime.GetDeltaTime();
            momentum -= wheelVelocity;
            wheelVelocity = UIMath.SpringLerpVector3(wheelVelocity, Vector3.zero, 20f, dt);
            if (isPressed)
                targetPosition = moveTarget.position;
            else
            {
                if (momentum.magnitude < 0.0001f)
                    return;
                if (clipPanel == null)
                    LocateClipPanel();
                MoveBy(UIMath.SpringDampen(ref momentum, 9f, dt));
                if (confineToPanel && clipPanel != null)
                {
                    RefreshTargetBounds();
                    if (clipPanel.ConstrainContentWithinClip(moveTarget, ref targetBounds, dragInertia == UIDragInertia.NoInertia))
                        StopCoasting();
                    else
                        StopSpring();
                }
            }
            // Coasting momentum is damped twice a frame.
            UIMath.SpringDampen(ref momentum, 9f, dt);
        }
    }
}
