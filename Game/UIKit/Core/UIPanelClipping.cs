using VorelEngine;

namespace Tarnholm.UIKit
{
    // The panel's clipping: the clip settings and their change thresholds, the view size, the
    // per-frame clip bounds and visibility tests, the corners and sides it reports to the anchoring
    // system, the anchored clip region, the half-pixel draw offset and the constraint that brings
    // content back inside the clip area.
    public partial class UIPanel
    {
        static readonly Vector3[] cornerBuffer = new Vector3[4];
        static readonly float[] quadScratch = new float[4];

        bool Clips() { return clipMode != UIClipMode.NoClip; }

        bool CullsByRegion() { return clipMode != UIClipMode.NoClip && clipMode != UIClipMode.BoundsOnly; }

        public int GetClipping() { return (int)clipMode; }

        public void SetClipping(int mode)
        {
            if ((int)clipMode == mode)
                return;
            refreshAllWidgets = true;
            clipMode = (UIClipMode)mode;
            matrixFrame = -1;
        }

        public Vector2 GetClipOffset() { return clipOffset; }

        public void SetClipOffset(Vector2 value)
        {
            if (Mathf.Abs(value.x - clipOffset.x) <= kChangeThreshold && Mathf.Abs(value.y - clipOffset.y) <= kChangeThreshold)
                return;
            refreshAllWidgets = true;
            ArmMotionWindow();
            clipOffset = value;
            matrixFrame = -1;
            if (clipMovedCallback != null)
                clipMovedCallback(this);
        }

        public Vector4 GetBaseClipRegion() { return clipRegion; }

        public void SetBaseClipRegion(Vector4 value)
        {
            if (Mathf.Abs(value.x - clipRegion.x) <= kChangeThreshold && Mathf.Abs(value.y - clipRegion.y) <= kChangeThreshold &&
                Mathf.Abs(value.z - clipRegion.z) <= kChangeThreshold && Mathf.Abs(value.w - clipRegion.w) <= kChangeThreshold)
                return;
            refreshAllWidgets = true;
            ArmMotionWindow();
            clipRegion = value;
            matrixFrame = -1;
            UIScrollArea area = GetComponent<UIScrollArea>();
            if (area != null)
                area.ResetToScrollBarValues();
            if (clipMovedCallback != null)
                clipMovedCallback(this);
        }

        public Vector4 GetClipRange() { return clipRegion; }

        public void SetClipRange(Vector4 value) { SetBaseClipRegion(value); }

        public Vector2 GetClipSoftness() { return clipFeather; }

        public void SetClipSoftness(Vector2 value)
        {
            if (clipFeather != value)
                clipFeather = value;
        }

        // The first change only arms the timer; later ones open a short window in which a moving
        // clip area culls nothing.
        void ArmMotionWindow()
        {
            motionCullEndTime = motionCullEndTime == 0f ? 0.001f : UIRealTime.GetTime() + kMotionWindow;
        }

        // ---- sizes

        public Vector2 GetViewSize()
        {
            if (Clips())
                return new Vector2(clipRegion.z, clipRegion.w);
            return GetWindowSize();
        }

        public Vector2 GetWindowSize()
        {
            var size = new Vector2(Screen.width, Screen.height);
            UIScreenScaler root = GetScreenRoot();
            if (root != null)
                size *= root.GetUnitsPerPixelForHeight(Screen.height);
            return size;
        }

        public Vector4 GetEffectiveClipRect()
        {
            Vector2 view = GetViewSize();
            if (Clips())
                return new Vector4(clipRegion.x + clipOffset.x, clipRegion.y + clipOffset.y, view.x, view.y);
            return new Vector4(0f, 0f, view.x, view.y);
        }

        public int GetClipCount()
        {
            int count = 0;
            for (UIPanel p = this; p != null; p = p.parentPanel)
                if (p.clipMode == UIClipMode.SoftEdges)
                    ++count;
            return count;
        }

        public bool HasSoftEdges() { return clipMode == UIClipMode.SoftEdges; }

        public bool HasClippedChain() { return GetClipCount() != 0; }

        public bool ClipsWidgets() { return GetClipCount() != 0; }

        public override bool AllowsAnchoring() { return Clips(); }

        public void RefreshWorldToLocal()
        {
            int frame = Time.frameCount;
            if (matrixFrame == frame)
                return;
            matrixFrame = frame;
            worldToLocal = GetCachedTransform().worldToLocalMatrix;
            Vector2 half = GetViewSize() * 0.5f;
            Vector2 centre = clipOffset + new Vector2(clipRegion.x, clipRegion.y);
            clipMin = centre - half;
            clipMax = centre + half;
        }

        public Vector3 GetDrawOffset()
        {
            if (halfPixelOffset && drawingCamera != null && drawingCamera.orthographic)
            {
                float s = 1f / Screen.height / drawingCamera.orthographicSize;
                return new Vector3(-s, s, 0f);
            }
            return Vector3.zero;
        }

        // ---- visibility

        public bool IsPointVisible(Vector3 world)
        {
            if (alpha < kVisibleAlpha)
                return false;
            if (!CullsByRegion())
                return true;
            RefreshWorldToLocal();
            Vector3 l = worldToLocal.MultiplyPoint3x4(world);
            return l.x >= clipMin.x && l.x <= clipMax.x && l.y >= clipMin.y && l.y <= clipMax.y;
        }

        // Whether the box around four world points touches the clip area.
        public bool IsQuadVisible(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
        {
            RefreshWorldToLocal();
            a = worldToLocal.MultiplyPoint3x4(a);
            b = worldToLocal.MultiplyPoint3x4(b);
            c = worldToLocal.MultiplyPoint3x4(c);
            d = worldToLocal.MultiplyPoint3x4(d);
            quadScratch[0] = a.x;
            quadScratch[1] = b.x;
            quadScratch[2] = c.x;
            quadScratch[3] = d.x;
            float minX = Mathf.Min(quadScratch), maxX = Mathf.Max(quadScratch);
            quadScratch[0] = a.y;
            quadScratch[1] = b.y;
            quadScratch[2] = c.y;
            quadScratch[3] = d.y;
            float minY = Mathf.Min(quadScratch), maxY = Mathf.Max(quadScratch);
            return !(maxX < clipMin.x || maxY < clipMin.y || minX > clipMax.x || minY > clipMax.y);
        }

        public bool IsWidgetVisible(UIWidget w)
        {
            if (!CullsByRegion() && !w.hideBehindCamera && (parentPanel == null || GetClipCount() == 0))
                return true;
            Vector3[] c = w.GetWorldCorners();
            for (UIPanel p = this; p != null; p = p.parentPanel)
                if (!p.IsQuadVisible(c[0], c[1], c[2], c[3]))
                    return false;
            return true;
        }

        public bool AffectsWidget(UIWidget w)
        {
            if (w == null || w.panel == null)
                return false;
            for (UIPanel p = this; p != null; p = p.parentPanel)
            {
                if (p == w.panel)
                    return true;
                if (!p.HasClippedChain())
                    return false;
            }
            return false;
        }

        // ---- corners and sides

        public override Vector3[] GetLocalCorners()
        {
            if (Clips())
            {
                float x0 = clipOffset.x + clipRegion.x - 0.5f * clipRegion.z;
                float y0 = clipOffset.y + clipRegion.y - 0.5f * clipRegion.w;
                FillCorners(x0, y0, x0 + clipRegion.z, y0 + clipRegion.w);
                return cornerBuffer;
            }
            Vector2 view = GetViewSize();
            FillCorners(-0.5f * view.x, -0.5f * view.y, 0.5f * view.x, 0.5f * view.y);
            if (drawingCamera != null)
            {
                Transform eye = drawingCamera.transform;
                Transform own = GetCachedTransform();
                for (int i = 0; i < 4; ++i)
                    cornerBuffer[i] = own.InverseTransformPoint(eye.TransformPoint(cornerBuffer[i]));
            }
            return cornerBuffer;
        }

        // Without clipping or camera: the view corners through the panel's own transform.
        public override Vector3[] GetWorldCorners()
        {
            if (Clips())
            {
                GetLocalCorners();
                Transform own = GetCachedTransform();
                for (int i = 0; i < 4; ++i)
                    cornerBuffer[i] = own.TransformPoint(cornerBuffer[i]);
                return cornerBuffer;
            }
            Vector2 view = GetViewSize();
            FillCorners(-0.5f * view.x, -0.5f * view.y, 0.5f * view.x, 0.5f * view.y);
            Transform through = drawingCamera != null ? drawingCamera.transform : GetCachedTransform();
            for (int i = 0; i < 4; ++i)
                cornerBuffer[i] = through.TransformPoint(cornerBuffer[i]);
            return cornerBuffer;
        }

        static void FillCorners(float x0, float y0, float x1, float y1)
        {
            cornerBuffer[0] = new Vector3(x0, y0, 0f);
            cornerBuffer[1] = new Vector3(x0, y1, 0f);
            cornerBuffer[2] = new Vector3(x1, y1, 0f);
            cornerBuffer[3] = new Vector3(x1, y0, 0f);
        }

        public override Vector3[] GetEdgeCenters(Transform relativeTo)
        {
            if (clipMode == UIClipMode.NoClip && !sidesFromViewArea)
                return base.GetEdgeCenters(relativeTo);
            Vector2 view = GetViewSize();
            float cx = 0f, cy = 0f;
            if (Clips())
            {
                cx = clipRegion.x + clipOffset.x;
                cy = clipRegion.y + clipOffset.y;
            }
            float x0 = cx - 0.5f * view.x, y0 = cy - 0.5f * view.y;
            float x1 = x0 + view.x, y1 = y0 + view.y;
            float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
            Matrix4x4 toWorld = GetCachedTransform().localToWorldMatrix;
            cornerBuffer[0] = toWorld.MultiplyPoint3x4(new Vector3(x0, my, 0f));
            cornerBuffer[1] = toWorld.MultiplyPoint3x4(new Vector3(mx, y1, 0f));
            cornerBuffer[2] = toWorld.MultiplyPoint3x4(new Vector3(x1, my, 0f));
            cornerBuffer[3] = toWorld.MultiplyPoint3x4(new Vector3(mx, y0, 0f));
            if (relativeTo != null)
                for (int i = 0; i < 4; ++i)
                    cornerBuffer[i] = relativeTo.InverseTransformPoint(cornerBuffer[i]);
            return cornerBuffer;
        }

        // ---- anchoring the clip region

        protected override void ApplyAnchors()
        {
            if (!Clips())
                return;
            Transform t = GetCachedTransform();
            Transform parent = t.parent;
            Vector2 view = GetViewSize();
            Vector3 pos = t.localPosition;
            float left, right, bottom, top;
            if (AnchorsShareOneTarget())
            {
                float depthAt;
                EdgesFromSharedTarget(parent, out left, out right, out bottom, out top, out depthAt);
            }
            else
            {
                left = leftAnchor.target != null ? AnchorEdge(leftAnchor, parent, true) : clipRegion.x - 0.5f * view.x;
                right = rightAnchor.target != null ? AnchorEdge(rightAnchor, parent, true) : clipRegion.x + 0.5f * view.x;
                bottom = bottomAnchor.target != null ? AnchorEdge(bottomAnchor, parent, false) : clipRegion.y - 0.5f * view.y;
                top = topAnchor.target != null ? AnchorEdge(topAnchor, parent, false) : clipRegion.y + 0.5f * view.y;
            }
            left -= pos.x + clipOffset.x;
            right -= pos.x + clipOffset.x;
            bottom -= pos.y + clipOffset.y;
            top -= pos.y + clipOffset.y;
            float width = right - left, height = top - bottom;
            float minWidth = Mathf.Max(20f, clipFeather.x), minHeight = Mathf.Max(20f, clipFeather.y);
            if (width < minWidth)
                width = minWidth;
            if (height < minHeight)
                height = minHeight;
            SetBaseClipRegion(new Vector4(Mathf.Lerp(left, right, 0.5f), Mathf.Lerp(bottom, top, 0.5f), width, height));
        }

        // ---- constraint

        public virtual Vector3 ComputeConstraintShift(Vector2 min, Vector2 max)
        {
            Vector4 r = GetEffectiveClipRect();
            var areaMin = new Vector2(r.x - 0.5f * r.z, r.y - 0.5f * r.w);
            var areaMax = new Vector2(r.x + 0.5f * r.z, r.y + 0.5f * r.w);
            if (clipMode == UIClipMode.SoftEdges)
            {
                areaMin += clipFeather;
                areaMax -= clipFeather;
            }
            Vector2 offset = UIMath.OffsetIntoArea(min, max, areaMin, areaMax);
            return new Vector3(offset.x, offset.y, 0f);
        }

        // Moves the target so that its bounds lie inside the clip area; true when it had to move.
        // Immediate: the target jumps there (stopping a running panel spring); otherwise a panel
        // spring eases it there (strength 13, real time, local space).
        public bool ConstrainContentWithinClip(Transform target, ref Bounds bounds, bool immediate)
        {
            Vector3 min = bounds.min, max = bounds.max;
            Vector3 offset = ComputeConstraintShift(new Vector2(min.x, min.y), new Vector2(max.x, max.y));
            if (offset.sqrMagnitude <= 0f)
                return false;
            if (immediate)
            {
                target.localPosition += offset;
                bounds.center += offset;
                UIPanelSpring spring = target.GetComponent<UIPanelSpring>();
                if (spring != null)
                    spring.enabled = false;
                return true;
            }
            UIPanelSpring glide = UIPanelSpring.Begin(target.gameObject, target.localPosition + offset, 13f);
            if (glide == null)
                return false;
            glide.useRealTime = true;
            glide.useWorldSpace = false;
            return true;
        }

        public bool ConstrainTargetWithinClip(Transform target, bool immediate)
        {
            Bounds bounds = UIMath.CalculateRelativeBounds(GetCachedTransform(), target);
            return ConstrainContentWithinClip(target, ref bounds, immediate);
        }
    }
}
