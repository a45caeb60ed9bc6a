using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The directions a scroll area's content may move in; CustomAxes scales each axis by
    // customAxes (an axis with factor 0 does not move).
    public enum UIScrollAxes
    {
        HorizontalOnly = 0,
        VerticalOnly = 1,
        BothAxes = 2,
        CustomAxes = 3,
    }

    // What the content does after the finger lets go.
    public enum UIReleaseEffect
    {
        NoEffect = 0,
        Inertia = 1,
        InertiaAndSpring = 2,
    }

    public enum UIScrollBarVisibility
    {
        AlwaysShown = 0,
        ShownWhenOverflowing = 1,
        ShownWhileMoving = 2,
    }

    // Scrolls the content of the clipping panel on its own object: the panel's transform moves and
    // its clip offset moves the other way, so the content slides under a window that stays put.
    // The content follows a dragging pointer (items forward their events through
    // UIScrollAreaRelay), coasts after the release, is held back at half speed past an edge and
    // springs back inside, answers the scroll wheel, and keeps a horizontal and a vertical bar in
    // step both ways.
    public class UIScrollArea : MonoBehaviour
    {
        // dragPointerId while no pointer drags.
        public const int kNoPointer = -10;

        public UIProgressControl horizontalBar;
        public UIProgressControl verticalBar;
        // Called when a press ends and again when the coasting has died out.
        [NonSerialized] public Action dragFinished;
        [NonSerialized] public Transform ownTransform;
        [NonSerialized] public UIPanel panel;
        public UIScrollAxes axes = UIScrollAxes.HorizontalOnly;
        public UIReleaseEffect releaseEffect = UIReleaseEffect.InertiaAndSpring;
        public bool keepInsideClip = true;
        public bool dragOnlyWhenOverflowing;
        public bool dragStartsSoftly = true;
        public bool resistOutOfBounds = true;
        public float wheelSensitivity = 0.25f;
        public float inertiaGain = 35f;
        public UIScrollBarVisibility barVisibility = UIScrollBarVisibility.ShownWhenOverflowing;
        public Vector2 customAxes = new Vector2(1f, 0f);
        // A UIPivot: the corner ReturnToRest aligns with the window.
        public int restCorner;
        // The older stored form: a movement vector and a content alignment, converted at "Awake".
        public Vector3 legacyScale = new Vector3(1f, 0f, 0f);
        public Vector2 legacyRelativePosition;
        [NonSerialized] public Plane dragPlane;
        [NonSerialized] public Vector3 lastDragPoint;
        [NonSerialized] public bool held;
        // World units per step.
        [NonSerialized] public Vector3 inertia;
        [NonSerialized] public float scrollSpeed;
        [NonSerialized] public Bounds cachedBounds;
        [NonSerialized] public bool boundsValid;
        [NonSerialized] public bool canScroll;
        // Set while the area writes its bars, so their change callbacks do not write it back.
        [NonSerialized] public bool ignoreBarChanges;
        [NonSerialized] public int dragPointerId = kNoPointer;
        [NonSerialized] public Vector2 dragLead;
        [NonSerialized] public bool dragBegun;

        // Every enabled area.
        public static UIList<UIScrollArea> activeAreas = new UIList<UIScrollArea>();

        UIEventCallback.Handler barChangedHandler;

        public UIPanel GetPanel() { return panel; }

        public bool IsBeingDragged() { return held && dragBegun; }

        public Vector3 GetInertia() { return inertia; }

        public void SetInertia(Vector3 value)
        {
            inertia = value;
            canScroll = true;
        }

        public bool AllowsHorizontal()
        {
            return axes == UIScrollAxes.HorizontalOnly || axes == UIScrollAxes.BothAxes ||
                   (axes == UIScrollAxes.CustomAxes && customAxes.x != 0f);
        }

        public bool AllowsVertical()
        {
            return axes == UIScrollAxes.VerticalOnly || axes == UIScrollAxes.BothAxes ||
                   (axes == UIScrollAxes.CustomAxes && customAxes.y != 0f);
        }

        // ---- lifecycle

        protected void Awake() { HandleAwake(); }

        protected void Start() { HandleStart(); }

        protected void OnEnable() { activeAreas.Add(this); }

        protected void OnDisable() { activeAreas.Remove(this); }

        protected void LateUpdate() { HandleLateUpdate(); }

        public void HandleAwake()
        {
            ownTransform = transform;
            panel = GetComponent<UIPanel>();
            if (panel != null && panel.clipMode == UIClipMode.NoClip)
                panel.SetClipping((int)UIClipMode.BoundsOnly);
            if (axes != UIScrollAxes.CustomAxes && legacyScale.sqrMagnitude > 0.001f)
            {
                float x = legacyScale.x, y = legacyScale.y;
                if (x == 1f && y == 0f)
                    axes = UIScrollAxes.HorizontalOnly;
                else if (x == 0f && y == 1f)
                    axes = UIScrollAxes.VerticalOnly;
                else if (x == 1f && y == 1f)
                    axes = UIScrollAxes.BothAxes;
                else
                {
                    axes = UIScrollAxes.CustomAxes;
                    customAxes = new Vector2(x, y);
                }
                legacyScale = Vector3.zero;
            }
            if (restCorner == 0 && legacyRelativePosition != Vector2.zero)
            {
                restCorner = (int)UIMath.PivotFromOffset(new Vector2(legacyRelativePosition.x, 1f - legacyRelativePosition.y));
                legacyRelativePosition = Vector2.zero;
            }
        }

        public virtual void HandleStart()
        {
            if (!Application.isPlaying)
                return;
            if (barChangedHandler == null)
                barChangedHandler = OnBarChanged;
            if (horizontalBar != null)
            {
                UIEventCallback.AddToList(horizontalBar.changeCallbacks, barChangedHandler);
                horizontalBar.SetAlpha(barVisibility == UIScrollBarVisibility.AlwaysShown || ShouldMoveHorizontally() ? 1f : 0f);
            }
            if (verticalBar != null)
            {
                UIEventCallback.AddToList(verticalBar.changeCallbacks, barChangedHandler);
                verticalBar.SetAlpha(barVisibility == UIScrollBarVisibility.AlwaysShown || ShouldMoveVertically() ? 1f : 0f);
            }
        }

        bool ShouldMoveHorizontally() { return AllowsHorizontal() && OverflowsHorizontally(); }

        bool ShouldMoveVertically() { return AllowsVertical() && OverflowsVertically(); }

        bool LookUpPanel()
        {
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            if (panel == null)
                panel = GetComponent<UIPanel>();
            return panel != null;
        }

        bool PanelClips() { return panel != null && panel.clipMode != UIClipMode.NoClip; }

        bool IsActive() { return enabled && gameObject.activeInHierarchy; }

        void StopSpringMover()
        {
            UISpringMover mover = GetComponent<UISpringMover>();
            if (mover != null)
                mover.enabled = false;
        }

        // ---- content size

        public virtual Bounds GetContentBounds()
        {
            if (!boundsValid)
            {
                boundsValid = true;
                ownTransform = transform;
                cachedBounds = UIMath.CalculateRelativeBounds(ownTransform, ownTransform);
            }
            return cachedBounds;
        }

        public virtual bool OverflowsHorizontally()
        {
            return LookUpPanel() && Overflows(GetContentBounds().size.x, panel.GetClipSoftness().x, panel.GetWidth());
        }

        public virtual bool OverflowsVertically()
        {
            return LookUpPanel() && Overflows(GetContentBounds().size.y, panel.GetClipSoftness().y, panel.GetHeight());
        }

        // Content wider than the view by a whole unit; a soft edge hides its softness on both sides.
        bool Overflows(float size, float softness, float view)
        {
            if (panel.clipMode == UIClipMode.SoftEdges)
                size += softness * 2f;
            return Mathf.RoundToInt(size - view) > 0;
        }

        public virtual bool CanScroll()
        {
            if (!dragOnlyWhenOverflowing)
                return true;
            if (!LookUpPanel())
                return false;
            Vector4 r = panel.GetEffectiveClipRect();
            Bounds b = GetContentBounds();
            Vector3 min = b.min, max = b.max;
            float hx = r.z == 0f ? Screen.width : r.z * 0.5f;
            float hy = r.w == 0f ? Screen.height : r.w * 0.5f;
            if (AllowsHorizontal() && (min.x < r.x - hx || max.x > r.x + hx))
                return true;
            if (AllowsVertical() && (min.y < r.y - hy || max.y > r.y + hy))
                return true;
            return false;
        }

        // ---- moving the content

        public virtual void ShiftLocal(Vector3 delta)
        {
            if (!LookUpPanel())
                return;
            ownTransform.localPosition += delta;
            Vector2 offset = panel.GetClipOffset();
            offset.x -= delta.x;
            offset.y -= delta.y;
            panel.SetClipOffset(offset);
            RefreshBars(false);
        }

        public void ShiftWorld(Vector3 worldDelta)
        {
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            ShiftLocal(ownTransform.InverseTransformPoint(worldDelta) - ownTransform.InverseTransformPoint(Vector3.zero));
        }

        public bool PullBackInside(bool instant) { return PullBackInside(instant, true, true); }

        // Brings the content back inside the clip area: at once, or on a spring when the release
        // effect springs. False when it was inside (within one unit).
        public bool PullBackInside(bool instant, bool horizontal, bool vertical)
        {
            if (!LookUpPanel())
                return false;
            Vector3 c = ConstraintShift();
            if (!horizontal)
                c.x = 0f;
            if (!vertical)
                c.y = 0f;
            if (!(c.sqrMagnitude > 1f))
                return false;
            if (!instant && releaseEffect == UIReleaseEffect.InertiaAndSpring)
            {
                Vector3 target = ownTransform.localPosition + c;
                target.x = Mathf.Round(target.x);
                target.y = Mathf.Round(target.y);
                UISpringMover.Begin(panel.gameObject, target, 13f);
            }
            else
            {
                ShiftLocal(c);
                inertia = Vector3.zero;
                scrollSpeed = 0f;
            }
            return true;
        }

        Vector3 ConstraintShift()
        {
            Bounds b = GetContentBounds();
            Vector3 min = b.min, max = b.max;
            return panel.ComputeConstraintShift(new Vector2(min.x, min.y), new Vector2(max.x, max.y));
        }

        // x 0 shows the content's left edge, 1 its right edge; y 0 its top, 1 its bottom. With
        // updateBars the transform stays and the bars are refreshed from the new clip offset.
        public virtual void ScrollToFraction(float x, float y, bool updateBars)
        {
            if (!LookUpPanel())
                return;
            StopSpringMover();
            Bounds b = GetContentBounds();
            Vector3 min = b.min, max = b.max;
            if (min.x == max.x || min.y == max.y)
                return;
            Vector4 r = panel.GetEffectiveClipRect();
            float hx = r.z * 0.5f, hy = r.w * 0.5f;
            float left = min.x + hx, right = max.x - hx, bottom = min.y + hy, top = max.y - hy;
            if (panel.clipMode == UIClipMode.SoftEdges)
            {
                Vector2 soft = panel.GetClipSoftness();
                left -= soft.x;
                right += soft.x;
                bottom -= soft.y;
                top += soft.y;
            }
            float ox = Mathf.Lerp(left, right, x), oy = Mathf.Lerp(top, bottom, y);
            bool horizontal = AllowsHorizontal(), vertical = AllowsVertical();
            if (!updateBars)
            {
                Vector3 p = ownTransform.localPosition;
                if (horizontal)
                    p.x += r.x - ox;
                if (vertical)
                    p.y += r.y - oy;
                ownTransform.localPosition = p;
            }
            Vector4 region = panel.GetClipRange();
            panel.SetClipOffset(new Vector2((horizontal ? ox : r.x) - region.x, (vertical ? oy : r.y) - region.y));
            if (updateBars)
                RefreshBars(dragPointerId == kNoPointer);
        }

        // ---- the bars

        public void RefreshBars() { RefreshBars(true); }

        // The bars' values and sizes from the content's place under the window; with recalculate
        // the content bounds are measured again.
        public virtual void RefreshBars(bool recalculate)
        {
            if (!LookUpPanel())
                return;
            bool hasHorizontal = horizontalBar != null, hasVertical = verticalBar != null;
            if (!hasHorizontal && !hasVertical)
            {
                if (recalculate)
                    boundsValid = false;
                return;
            }
            if (recalculate)
            {
                boundsValid = false;
                canScroll = CanScroll();
            }
            Bounds b = GetContentBounds();
            Vector3 min = b.min, max = b.max;
            Vector4 r = panel.GetEffectiveClipRect();
            bool soft = panel.clipMode == UIClipMode.SoftEdges;
            Vector2 softness = soft ? panel.GetClipSoftness() : Vector2.zero;
            // A nested call (from a reset that already holds the flag) must not clear it early,
            // and a throwing bar callback must not leave it set.
            bool wasIgnoring = ignoreBarChanges;
            ignoreBarChanges = true;
            try
            {
                if (hasHorizontal && min.x < max.x)
                {
                    float half = HalfView(r.z) - softness.x;
                    UpdateBar(horizontalBar, (r.x - half) - min.x, max.x - (r.x + half), max.x - min.x, 2f * half, false);
                }
                if (hasVertical && min.y < max.y)
                {
                    float half = HalfView(r.w) - softness.y;
                    UpdateBar(verticalBar, (r.y - half) - min.y, max.y - (r.y + half), max.y - min.y, 2f * half, true);
                }
            }
            finally
            {
                ignoreBarChanges = wasIgnoring;
            }
        }

        // Half the view on whole pixels, an odd pixel left out.
        static float HalfView(float size)
        {
            int w = Mathf.RoundToInt(size);
            return Mathf.Round((w - (w & 1)) * 0.5f);
        }

        static void UpdateBar(UIProgressControl bar, float before, float after, float contentSize, float viewSize, bool inverted)
        {
            if (bar == null)
                return;
            bool fits = !(viewSize < contentSize);
            if (!fits)
            {
                before = Mathf.Clamp01(before / contentSize);
                after = Mathf.Clamp01(after / contentSize);
            }
            else
            {
                before = Mathf.Clamp01(-before / contentSize);
                after = Mathf.Clamp01(-after / contentSize);
            }
            float sum = before + after;
            bar.SetValue(inverted ? (sum > 0.001f ? 1f - before / sum : 0f) : (sum > 0.001f ? before / sum : 1f));
            if (fits && contentSize > 0f)
            {
                before = Mathf.Clamp01(before / contentSize);
                after = Mathf.Clamp01(after / contentSize);
                sum = before + after;
            }
            var scrollBar = bar as UIScrollBarControl;
            if (scrollBar != null)
                scrollBar.SetBarSize(1f - sum);
        }

        // A bar moved by the user scrolls the content to the bars' values.
        public void OnBarChanged()
        {
            if (ignoreBarChanges)
                return;
            ignoreBarChanges = true;
            try
            {
                ScrollToFraction(horizontalBar != null ? horizontalBar.GetValue() : 0f,
                                 verticalBar != null ? verticalBar.GetValue() : 0f, false);
            }
            finally
            {
                ignoreBarChanges = false;
            }
        }

        // The content placed from the bars' values (the rest corner for a missing bar); the panel
        // calls it when its base clip region changes.
        public void ResetToScrollBarValues()
        {
            if (ignoreBarChanges || (horizontalBar == null && verticalBar == null))
                return;
            ignoreBarChanges = true;
            try
            {
                boundsValid = false;
                Vector2 p = UIMath.GetPivotOffset((UIPivot)restCorner);
                ScrollToFraction(horizontalBar != null ? horizontalBar.GetValue() : p.x,
                                 verticalBar != null ? verticalBar.GetValue() : 1f - p.y, false);
                RefreshBars(true);
            }
            finally
            {
                ignoreBarChanges = false;
            }
        }

        // The rest corner of the content aligned with the window's.
        public void ReturnToRest()
        {
            if (!gameObject.activeInHierarchy)
                return;
            boundsValid = false;
            Vector2 p = UIMath.GetPivotOffset((UIPivot)restCorner);
            ScrollToFraction(p.x, 1f - p.y, false);
            ScrollToFraction(p.x, 1f - p.y, true);
        }

        // ---- pointer input (relayed from the content's items)

        public void HandlePress(bool pressed)
        {
            if (dragStartsSoftly && pressed)
            {
                dragBegun = false;
                dragLead = Vector2.zero;
            }
            if (!IsActive())
                return;
            if (!pressed && dragPointerId == UICamera.activePointerId)
                dragPointerId = kNoPointer;
            boundsValid = false;
            canScroll = CanScroll();
            if (!canScroll || !LookUpPanel())
                return;
            held = pressed;
            if (pressed)
            {
                inertia = Vector3.zero;
                scrollSpeed = 0f;
                StopSpringMover();
                lastDragPoint = UICamera.lastRayHit.point;
                dragPlane = new Plane(ownTransform.rotation * Vector3.back, lastDragPoint);
                // Starting from whole units keeps the content on the pixel grid.
                Vector2 offset = panel.GetClipOffset();
                offset.x = Mathf.Round(offset.x);
                offset.y = Mathf.Round(offset.y);
                panel.SetClipOffset(offset);
                Vector3 p = ownTransform.localPosition;
                p.x = Mathf.Round(p.x);
                p.y = Mathf.Round(p.y);
                ownTransform.localPosition = p;
            }
            else
            {
                if (keepInsideClip && PanelClips() && releaseEffect == UIReleaseEffect.InertiaAndSpring)
                    PullBackInside(false, AllowsHorizontal(), AllowsVertical());
                if (dragFinished != null)
                    dragFinished();
            }
        }

        public void HandleDrag()
        {
            if (!IsActive() || !canScroll || !LookUpPanel())
                return;
            UIPointerState pointer = UICamera.activePointer;
            Camera eye = UICamera.activeCamera;
            if (pointer == null || eye == null)
                return;
            if (dragPointerId == kNoPointer)
                dragPointerId = UICamera.activePointerId;
            // A long drag over an item must not click it.
            pointer.clickPolicy = UIClickPolicy.ClickIfStill;
            if (dragStartsSoftly && !dragBegun)
            {
                dragBegun = true;
                dragLead = pointer.pressTravel;
            }
            Vector2 at = pointer.position;
            if (dragStartsSoftly)
                at -= dragLead;
            Ray ray = eye.ScreenPointToRay(at);
            float distance;
            if (!dragPlane.Raycast(ray, out distance))
                return;
            Vector3 point = ray.GetPoint(distance);
            Vector3 offset = point - lastDragPoint;
            lastDragPoint = point;
            if (offset.x != 0f || offset.y != 0f || offset.z != 0f)
            {
                offset = ownTransform.InverseTransformDirection(offset);
                offset = RestrictToAxes(offset);
                offset = ownTransform.TransformDirection(offset);
            }
            inertia = Vector3.Lerp(inertia, inertia + offset * (0.01f * inertiaGain), 0.67f);
            if (resistOutOfBounds && releaseEffect == UIReleaseEffect.InertiaAndSpring)
            {
                // Past an edge the content follows at half speed and gathers half the inertia.
                if (ConstraintShift().magnitude > 1f)
                {
                    ShiftWorld(offset * 0.5f);
                    inertia *= 0.5f;
                }
                else
                    ShiftWorld(offset);
            }
            else
                ShiftWorld(offset);
            if (keepInsideClip && PanelClips() && releaseEffect != UIReleaseEffect.InertiaAndSpring)
                PullBackInside(true, AllowsHorizontal(), AllowsVertical());
        }

        Vector3 RestrictToAxes(Vector3 local)
        {
            switch (axes)
            {
                case UIScrollAxes.HorizontalOnly: return new Vector3(local.x, 0f, 0f);
                case UIScrollAxes.VerticalOnly: return new Vector3(0f, local.y, 0f);
                case UIScrollAxes.BothAxes: return new Vector3(local.x, local.y, 0f);
                default: return new Vector3(local.x * customAxes.x, local.y * customAxes.y, 0f);
            }
        }

        public void HandleWheel(float delta)
        {
            if (!IsActive() || wheelSensitivity == 0f)
                return;
            StopSpringMover();
            canScroll = CanScroll();
            // Turning the wheel the other way first cancels the speed gathered.
            if (Mathf.Sign(scrollSpeed) != Mathf.Sign(delta))
                scrollSpeed = 0f;
            scrollSpeed += delta * wheelSensitivity;
        }

        // ---- per frame: bar fading, wheel and coasting

        public void HandleLateUpdate()
        {
            if (!Application.isPlaying)
                return;
            float dt = UIRealTime.GetDeltaTime();
            FadeBars(dt);
            if (!canScroll || held)
            {
                scrollSpeed = 0f;
                UIMath.SpringDampen(ref inertia, 9f, dt);
                return;
            }
            if (scrollSpeed != 0f)
            {
                if (ReferenceEquals(ownTransform, null))
                    ownTransform = transform;
                float s = scrollSpeed * 0.05f;
                inertia -= ownTransform.TransformDirection(RestrictToAxes(new Vector3(s, s, 0f)));
            }
            if (inertia.magnitude > 0.0001f)
            {
                scrollSpeed = UIMath.SpringLerpFloat(scrollSpeed, 0f, 20f, dt);
                ShiftWorld(UIMath.SpringDampen(ref inertia, 9f, dt));
                if (keepInsideClip && PanelClips())
                    PullBackInside(false, AllowsHorizontal(), AllowsVertical());
                if (inertia.magnitude < 0.0001f && dragFinished != null)
                    dragFinished();
            }
            else
            {
                scrollSpeed = 0f;
                inertia = Vector3.zero;
            }
        }

        // Bars fade in within 1/6 s and out within 1/3 s.
        void FadeBars(float dt)
        {
            if (barVisibility == UIScrollBarVisibility.AlwaysShown)
                return;
            bool hasHorizontal = horizontalBar != null, hasVertical = verticalBar != null;
            if (!hasHorizontal && !hasVertical)
                return;
            bool showHorizontal = false, showVertical = false;
            if (barVisibility == UIScrollBarVisibility.ShownWhenOverflowing || dragPointerId != kNoPointer || inertia.magnitude > 0.01f)
            {
                showVertical = OverflowsVertically();
                showHorizontal = OverflowsHorizontally();
            }
            if (hasVertical)
                FadeBar(verticalBar, showVertical, dt);
            if (hasHorizontal)
                FadeBar(horizontalBar, showHorizontal, dt);
        }

        static void FadeBar(UIProgressControl bar, bool shown, float dt)
        {
            float before = bar.GetAlpha();
            float alpha = Mathf.Clamp01(before + dt * (shown ? 6f : -3f));
            if (alpha != before)
                bar.SetAlpha(alpha);
        }
    }
}
