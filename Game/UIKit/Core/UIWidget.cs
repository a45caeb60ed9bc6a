using System;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Which dimension of a widget follows the other.
    public enum UIAspectLock
    {
        // The ratio follows the size.
        Free = 0,
        // height = width / ratio.
        ByWidth = 1,
        // width = height × ratio.
        ByHeight = 2,
    }

    // The base of every drawable element: an anchored rectangle of whole pixels around a pivot,
    // with colour, depth and a geometry buffer the derived widget fills in widget space. The panel
    // above it asks it every frame whether it moved or changed and copies its panel-space quads
    // into the draw batches.
    public class UIWidget : UIAnchoredRect
    {
        // Widgets at or below this inherited alpha are not drawn.
        public const float kAlphaThreshold = 0.001f;

        [NonSerialized] public Action movedCallback;
        // Decides whether a world point hits the widget (set by the event system's users).
        [NonSerialized] public Func<Vector3, bool> hitFilter;
        [NonSerialized] public UIPanel panel;
        [NonSerialized] public UIGeometryBuffer geometry = new UIGeometryBuffer();
        [NonSerialized] public UIDrawBatch drawBatch;
        // Reused by the corner and edge queries; callers get this array itself.
        [NonSerialized] public Vector3[] corners = new Vector3[4];

        public Color color = Color.white;
        public UIPivot pivot = UIPivot.Center;
        public int width = 100;
        public int height = 100;
        public int depth;
        public bool autoFitCollider;
        public bool hideBehindCamera;
        public UIAspectLock aspectLock = UIAspectLock.Free;
        public float aspectRatio = 1f;
        [NonSerialized] public bool fillsGeometry = true;
        [NonSerialized] public bool playMode = true;
        public Vector4 visibleRegion = new Vector4(0f, 0f, 1f, 1f);

        [NonSerialized] public Matrix4x4 localToPanel;
        [NonSerialized] public bool visibleByAlpha = true;
        [NonSerialized] public bool visibleByPanel = true;
        [NonSerialized] public bool inFront = true;
        [NonSerialized] public float lastAlpha;
        [NonSerialized] public bool moved;
        [NonSerialized] public int alphaFrame = -1;
        [NonSerialized] public int matrixFrame = -1;
        [NonSerialized] public Vector3 lastCornerMin;
        [NonSerialized] public Vector3 lastCornerMax;

        // ---- properties

        public int GetWidth() { return width; }
        public int GetHeight() { return height; }
        public Color GetColor() { return color; }
        public int GetDepth() { return depth; }
        public UIPivot GetRawPivot() { return pivot; }
        public UIPivot GetPivot() { return pivot; }
        public Vector4 GetVisibleRegion() { return visibleRegion; }
        public Vector2 GetPivotOffset() { return UIMath.GetPivotOffset(pivot); }

        public void SetColor(Color value)
        {
            if (color == value)
                return;
            bool alphaChanged = color.a != value.a;
            color = value;
            Refresh(alphaChanged);
        }

        public override float GetAlpha() { return color.a; }

        public override void SetAlpha(float value)
        {
            if (color.a == value)
                return;
            color.a = value;
            Refresh(true);
        }

        public void SetVisibleRegion(Vector4 value)
        {
            if (visibleRegion == value)
                return;
            visibleRegion = value;
            if (autoFitCollider)
                FitCollider();
            NotifyChanged();
        }

        public void SetRawPivot(UIPivot value)
        {
            if (pivot == value)
                return;
            pivot = value;
            if (autoFitCollider)
                FitCollider();
            NotifyChanged();
        }

        // Changes the pivot keeping the rectangle where it is on screen.
        public void SetPivot(UIPivot value)
        {
            if (pivot == value)
                return;
            Vector3 before = GetWorldCorners()[0];
            pivot = value;
            changed = true;
            Vector3 after = GetWorldCorners()[0];
            Transform t = GetCachedTransform();
            Vector3 position = t.position;
            float z = t.localPosition.z;
            position.x += before.x - after.x;
            position.y += before.y - after.y;
            t.position = position;
            Vector3 local = t.localPosition;
            local.x = Mathf.Round(local.x);
            local.y = Mathf.Round(local.y);
            local.z = z;
            t.localPosition = local;
        }

        public void SetWidth(int value)
        {
            value = Mathf.Max(value, GetMinWidth());
            if (value == width || aspectLock == UIAspectLock.ByHeight)
                return;
            if (!HasHorizontalAnchor())
            {
                SetSize(value, height);
                return;
            }
            int d = value - width;
            if (leftAnchor.target != null && rightAnchor.target != null)
            {
                int column = (int)pivot % 3;
                if (column == 0)
                    UIMath.MoveEdges(this, 0f, 0f, d, 0f);
                else if (column == 2)
                    UIMath.MoveEdges(this, -d, 0f, 0f, 0f);
                else
                {
                    int even = d - (d & 1);
                    if (even != 0)
                        UIMath.MoveEdges(this, -even * 0.5f, 0f, even * 0.5f, 0f);
                }
            }
            else if (leftAnchor.target != null)
                UIMath.MoveEdges(this, 0f, 0f, d, 0f);
            else
                UIMath.MoveEdges(this, -d, 0f, 0f, 0f);
        }

        public void SetHeight(int value)
        {
            value = Mathf.Max(value, GetMinHeight());
            if (value == height || aspectLock == UIAspectLock.ByWidth)
                return;
            if (!HasVerticalAnchor())
            {
                SetSize(width, value);
                return;
            }
            int d = value - height;
            if (bottomAnchor.target != null && topAnchor.target != null)
            {
                int row = (int)pivot / 3;
                if (row == 2)
                    UIMath.MoveEdges(this, 0f, 0f, 0f, d);
                else if (row == 0)
                    UIMath.MoveEdges(this, 0f, -d, 0f, 0f);
                else
                {
                    int even = d - (d & 1);
                    if (even != 0)
                        UIMath.MoveEdges(this, 0f, -even * 0.5f, 0f, even * 0.5f);
                }
            }
            else if (bottomAnchor.target != null)
                UIMath.MoveEdges(this, 0f, 0f, 0f, d);
            else
                UIMath.MoveEdges(this, 0f, -d, 0f, 0f);
        }

        // Both sizes are raised to the minimum first, so the free ratio stays finite.
        public void SetSize(int w, int h)
        {
            w = Mathf.Max(w, GetMinWidth());
            h = Mathf.Max(h, GetMinHeight());
            if (w == width && h == height)
                return;
            width = w;
            height = h;
            if (aspectLock == UIAspectLock.ByWidth)
                height = Mathf.RoundToInt(width / aspectRatio);
            else if (aspectLock == UIAspectLock.ByHeight)
                width = Mathf.RoundToInt(height * aspectRatio);
            else
                aspectRatio = (float)width / height;
            moved = true;
            if (autoFitCollider)
                FitCollider();
            NotifyChanged();
        }

        public void SetDepth(int value)
        {
            if (depth == value)
                return;
            if (panel != null)
                panel.RemoveWidget(this);
            depth = value;
            if (panel != null)
            {
                panel.AddWidget(this);
                if (!playMode)
                {
                    panel.SortWidgets();
                    panel.RequestRebuild();
                }
            }
        }

        // Places the rectangle (x, y, w, h in the parent's space) and re-bases the anchors on it.
        public void SetRect(float x, float y, float w, float h)
        {
            Vector2 offset = GetPivotOffset();
            float fx = Mathf.Lerp(x, x + w, offset.x);
            float fy = Mathf.Lerp(y, y + h, offset.y);
            int fw = Mathf.FloorToInt(w + 0.5f);
            int fh = Mathf.FloorToInt(h + 0.5f);
            if (offset.x == 0.5f)
                fw &= ~1;
            if (offset.y == 0.5f)
                fh &= ~1;
            Transform t = GetCachedTransform();
            Vector3 position = t.localPosition;
            position.x = Mathf.Floor(fx + 0.5f);
            position.y = Mathf.Floor(fy + 0.5f);
            fw = Mathf.Max(fw, GetMinWidth());
            fh = Mathf.Max(fh, GetMinHeight());
            t.localPosition = position;
            SetWidth(fw);
            SetHeight(fh);
            if (HasAnyAnchor())
            {
                Transform parent = t.parent;
                if (leftAnchor.target != null)
                    leftAnchor.SetHorizontal(parent, x);
                if (rightAnchor.target != null)
                    rightAnchor.SetHorizontal(parent, x + w);
                if (bottomAnchor.target != null)
                    bottomAnchor.SetVertical(parent, y);
                if (topAnchor.target != null)
                    topAnchor.SetVertical(parent, y + h);
            }
        }

        public int GetHitDepth()
        {
            if (panel == null)
                AttachToPanel();
            return panel != null ? depth + panel.depth * 1000 : depth;
        }

        public bool IsVisible()
        {
            return visibleByPanel && visibleByAlpha && inFront && finalAlpha > kAlphaThreshold && UITools.IsBehaviourActive(this);
        }

        // IsVisible for the panel's own loops: a widget attached to a panel is enabled and active
        // (it detaches when either changes), which spares the engine's three queries. Inlined
        // into those loops, as HasGeometry is: the JIT leaves them as calls otherwise.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsVisibleInPanel()
        {
            return visibleByPanel && visibleByAlpha && inFront && finalAlpha > kAlphaThreshold && (object)panel != null;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool HasGeometry() { return geometry != null && geometry.vertices.count > 0; }

        public Vector2 GetUnitScale() { return Vector2.one; }

        // Whether the game object carries a collider component of any kind, enabled or not.
        public bool HasCollider() { return GetComponent<Collider>() != null; }

        public Bounds GetBounds()
        {
            Vector3[] local = GetLocalCorners();
            var bounds = new Bounds(local[0], Vector3.zero);
            for (int i = 1; i < 4; ++i)
                bounds.Encapsulate(local[i]);
            return bounds;
        }

        public Bounds GetBounds(Transform relativeTo)
        {
            if (relativeTo == null)
                return GetBounds();
            Matrix4x4 toLocal = relativeTo.worldToLocalMatrix;
            Vector3[] world = GetWorldCorners();
            var bounds = new Bounds(toLocal.MultiplyPoint3x4(world[0]), Vector3.zero);
            for (int i = 1; i < 4; ++i)
                bounds.Encapsulate(toLocal.MultiplyPoint3x4(world[i]));
            return bounds;
        }

        // ---- panel bookkeeping

        public void RequestRebuild()
        {
            if (drawBatch != null)
                drawBatch.isDirty = true;
            else if (IsVisible() && HasGeometry())
                AttachToPanel();
        }

        public virtual void NotifyChanged()
        {
            if (!UITools.IsBehaviourActive(this))
                return;
            changed = true;
            if (panel != null && enabled && GetCachedGameObject().activeInHierarchy && !playMode)
            {
                RequestRebuild();
                MatchPanelLayer();
            }
        }

        public UIPanel AttachToPanel()
        {
            if (started && panel == null && enabled && GetCachedGameObject().activeInHierarchy)
            {
                panel = UIPanel.FindOrCreateOnLayer(GetCachedTransform(), true, GetCachedGameObject().layer);
                if (panel != null)
                {
                    parentResolved = false;
                    panel.AddWidget(this);
                    MatchPanelLayer();
                    Refresh(true);
                }
            }
            return panel;
        }

        public void DetachFromPanel()
        {
            if (panel != null)
                panel.RemoveWidget(this);
            panel = null;
        }

        public void MatchPanelLayer()
        {
            if (panel == null)
                return;
            int layer = panel.GetCachedGameObject().layer;
            GameObject own = GetCachedGameObject();
            if (own.layer == layer)
                return;
            Debug.LogWarning("UIWidget \"" + own.name + "\" is on layer " + own.layer + " but its panel draws layer " + layer +
                             "; it is moved to the panel's layer", this);
            own.layer = layer;
        }

        // Refits the object's box collider to the widget.
        public void FitCollider() { UITools.FitWidgetCollider(gameObject); }

        // The order across panels: the panels' order, then the order within one panel.
        public static int CompareAcrossPanels(UIWidget a, UIWidget b)
        {
            int order = UIPanel.ComparePanels(a.panel, b.panel);
            return order != 0 ? order : CompareWithinPanel(a, b);
        }

        // Depth first, then material: a widget with a material before one without, different
        // materials by instance ID.
        public static int CompareWithinPanel(UIWidget a, UIWidget b)
        {
            if (a.depth < b.depth)
                return -1;
            if (a.depth > b.depth)
                return 1;
            Material ma = a.GetMaterial(), mb = b.GetMaterial();
            if (ma == mb)
                return 0;
            if (ma == null)
                return 1;
            if (mb == null)
                return -1;
            return ma.GetInstanceID() < mb.GetInstanceID() ? -1 : 1;
        }

        // Whether the widget moved relative to its panel (or changed); run by the panel every frame.
        public bool CheckMoved(int frame)
        {
            Transform t = GetCachedTransform();
            if (!moved && !panel.freezeWidgetTransforms && t.hasChanged)
            {
                t.hasChanged = false;
                localToPanel = panel.worldToLocal * t.localToWorldMatrix;
                matrixFrame = frame;
                Vector2 offset = GetPivotOffset();
                float x0 = -offset.x * width, y0 = -offset.y * height;
                Vector3 a = localToPanel.MultiplyPoint3x4(new Vector3(x0, y0, 0f));
                Vector3 b = localToPanel.MultiplyPoint3x4(new Vector3(x0 + width, y0 + height, 0f));
                if ((lastCornerMin - a).sqrMagnitude > 1e-6f || (lastCornerMax - b).sqrMagnitude > 1e-6f)
                {
                    moved = true;
                    lastCornerMin = a;
                    lastCornerMax = b;
                }
            }
            if (moved && movedCallback != null)
                movedCallback();
            return moved || changed;
        }

        public bool SetVisibilityFlags(bool byAlpha, bool byPanel)
        {
            if (visibleByAlpha == byAlpha && visibleByPanel == byPanel)
                return false;
            changed = true;
            visibleByAlpha = byAlpha;
            visibleByPanel = byPanel;
            return true;
        }

        public float GetInheritedAlpha(int frame)
        {
            UIAnchoredRect parent = GetParentRect();
            return parent != null ? color.a * parent.ResolveAlpha(frame) : color.a;
        }

        void RefreshLocalToPanel(int frame)
        {
            if (matrixFrame == frame)
                return;
            matrixFrame = frame;
            localToPanel = panel.worldToLocal * GetCachedTransform().localToWorldMatrix;
        }

        // Refills or re-transforms the geometry as needed; true when the panel must rewrite the
        // widget's batch.
        public bool RebuildGeometry(int frame) { return RebuildGeometry(frame, ResolveAlpha(frame)); }

        // The same with the alpha this frame resolved.
        public bool RebuildGeometry(int frame, float alpha)
        {
            if (visibleByAlpha && lastAlpha != alpha)
                changed = true;
            lastAlpha = alpha;
            if (changed)
            {
                changed = false;
                if (visibleByAlpha && alpha > kAlphaThreshold && GetShader() != null)
                {
                    bool hadVertices = geometry.vertices.count > 0;
                    if (fillsGeometry)
                    {
                        geometry.Clear();
                        FillGeometry(geometry.vertices, geometry.uvs, geometry.colors);
                    }
                    if (geometry.vertices.count > 0)
                    {
                        RefreshLocalToPanel(frame);
                        geometry.TransformToPanel(localToPanel);
                        moved = false;
                        return true;
                    }
                    return hadVertices;
                }
                if (geometry.vertices.count > 0)
                {
                    if (fillsGeometry)
                        geometry.Clear();
                    moved = false;
                    return true;
                }
                moved = false;
                return false;
            }
            if (moved && geometry.vertices.count > 0)
            {
                RefreshLocalToPanel(frame);
                geometry.TransformToPanel(localToPanel);
                moved = false;
                return true;
            }
            moved = false;
            return false;
        }

        public void CopyToBatch(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors,
                                UIList<Vector3> normals, UIList<Vector4> tangents)
        {
            geometry.AppendTo(vertices, uvs, colors, normals, tangents);
        }

        // ---- rectangle operations

        protected override void FrameUpdate()
        {
            if (panel == null)
                AttachToPanel();
        }

        protected override void FirstStart() { AttachToPanel(); }

        public override void RefreshParent()
        {
            base.RefreshParent();
            if (panel != null)
            {
                UIPanel found = UIPanel.FindOrCreateOnLayer(GetCachedTransform(), true, GetCachedGameObject().layer);
                if (found != panel)
                {
                    DetachFromPanel();
                    AttachToPanel();
                }
            }
        }

        protected override void ApplyAnchors()
        {
            Transform t = GetCachedTransform();
            Transform parent = t.parent;
            Vector3 pos = t.localPosition;
            Vector2 offset = GetPivotOffset();
            float left, right, bottom, top;
            if (AnchorsShareOneTarget())
            {
                float depthAt;
                bool fromSides = EdgesFromSharedTarget(parent, out left, out right, out bottom, out top, out depthAt);
                inFront = fromSides || !hideBehindCamera || depthAt >= 0f;
            }
            else
            {
                inFront = true;
                left = leftAnchor.target != null ? AnchorEdge(leftAnchor, parent, true) : pos.x - offset.x * width;
                right = rightAnchor.target != null ? AnchorEdge(rightAnchor, parent, true) : left + width;
                bottom = bottomAnchor.target != null ? AnchorEdge(bottomAnchor, parent, false) : pos.y - offset.y * height;
                top = topAnchor.target != null ? AnchorEdge(topAnchor, parent, false) : bottom + height;
            }
            var newPos = new Vector3(Mathf.Lerp(left, right, offset.x), Mathf.Lerp(bottom, top, offset.y), pos.z);
            int w = Mathf.FloorToInt(right - left + 0.5f);
            int h = Mathf.FloorToInt(top - bottom + 0.5f);
            if (aspectLock != UIAspectLock.Free && aspectRatio != 0f)
            {
                if (aspectLock == UIAspectLock.ByHeight)
                    w = Mathf.RoundToInt(h * aspectRatio);
                else
                    h = Mathf.RoundToInt(w / aspectRatio);
            }
            w = Mathf.Max(w, GetMinWidth());
            h = Mathf.Max(h, GetMinHeight());
            if ((pos - newPos).sqrMagnitude > 0.001f)
            {
                t.localPosition = newPos;
                if (inFront)
                    changed = true;
            }
            if (w != width || h != height)
            {
                width = w;
                height = h;
                if (inFront)
                    changed = true;
                if (autoFitCollider)
                    FitCollider();
            }
        }

        protected override void OnDisable()
        {
            DetachFromPanel();
            base.OnDisable();
        }

        protected virtual void OnDestroy() { DetachFromPanel(); }

        protected override void Initialize()
        {
            base.Initialize();
            DetachFromPanel();
            moved = true;
            Transform t = GetCachedTransform();
            if (width == 100 && height == 100 && t.localScale.magnitude > 8f)
            {
                UpgradeFromScale();
                t.localScale = Vector3.one;
            }
            Update();
        }

        protected virtual void Awake()
        {
            cachedGameObject = gameObject;
            playMode = Application.isPlaying;
        }

        protected virtual void OnApplicationPause(bool paused)
        {
            if (!paused)
                NotifyChanged();
        }

        public override Vector3[] GetEdgeCenters(Transform relativeTo)
        {
            Vector2 offset = GetPivotOffset();
            float x0 = -offset.x * width, y0 = -offset.y * height;
            float x1 = x0 + width, y1 = y0 + height;
            float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
            Transform t = GetCachedTransform();
            corners[0] = t.TransformPoint(new Vector3(x0, my, 0f));
            corners[1] = t.TransformPoint(new Vector3(mx, y1, 0f));
            corners[2] = t.TransformPoint(new Vector3(x1, my, 0f));
            corners[3] = t.TransformPoint(new Vector3(mx, y0, 0f));
            if (relativeTo != null)
                for (int i = 0; i < 4; ++i)
                    corners[i] = relativeTo.InverseTransformPoint(corners[i]);
            return corners;
        }

        public override void Refresh(bool withChildren)
        {
            changed = true;
            alphaFrame = -1;
            if (panel == null)
                return;
            bool byPanel = true;
            if (hideBehindCamera || panel.HasClippedChain())
                byPanel = panel.IsWidgetVisible(this);
            int frame = Time.frameCount;
            SetVisibilityFlags(GetInheritedAlpha(frame) > kAlphaThreshold, byPanel);
            RecomputeAlpha(Time.frameCount);
            if (withChildren)
                base.Refresh(true);
        }

        public override Vector3[] GetLocalCorners()
        {
            Vector2 offset = GetPivotOffset();
            float x0 = -offset.x * width, y0 = -offset.y * height;
            float x1 = x0 + width, y1 = y0 + height;
            corners[0] = new Vector3(x0, y0, 0f);
            corners[1] = new Vector3(x0, y1, 0f);
            corners[2] = new Vector3(x1, y1, 0f);
            corners[3] = new Vector3(x1, y0, 0f);
            return corners;
        }

        public override Vector3[] GetWorldCorners()
        {
            GetLocalCorners();
            Transform t = GetCachedTransform();
            for (int i = 0; i < 4; ++i)
                corners[i] = t.TransformPoint(corners[i]);
            return corners;
        }

        public override float ResolveAlpha(int frame)
        {
            if (alphaFrame != frame)
            {
                alphaFrame = frame;
                RecomputeAlpha(frame);
            }
            return finalAlpha;
        }

        public void RecomputeAlpha(int frame)
        {
            if (!visibleByAlpha || !inFront)
            {
                finalAlpha = 0f;
                return;
            }
            finalAlpha = GetInheritedAlpha(frame);
        }

        // ---- what derived widgets supply

        public virtual void FillGeometry(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors) {}

        public virtual Vector4 GetBorder() { return Vector4.zero; }

        public virtual int GetMinHeight() { return 2; }

        public virtual int GetMinWidth() { return 2; }

        // Whole-unit position and a unit scale keeping the scale's signs.
        public virtual void SnapToPixels()
        {
            Transform t = GetCachedTransform();
            Vector3 p = t.localPosition;
            t.localPosition = new Vector3(Mathf.Round(p.x), Mathf.Round(p.y), Mathf.Round(p.z));
            Vector3 s = t.localScale;
            t.localScale = new Vector3(Mathf.Sign(s.x), Mathf.Sign(s.y), 1f);
        }

        public virtual void UpgradeFromScale()
        {
            Vector3 scale = GetCachedTransform().localScale;
            width = Mathf.Abs(Mathf.RoundToInt(scale.x));
            height = Mathf.Abs(Mathf.RoundToInt(scale.y));
        }

        public virtual void SetShader(Shader value) { throw new NotImplementedException(GetType().Name + " does not take a shader"); }

        public virtual Shader GetShader()
        {
            Material material = GetMaterial();
            return material != null ? material.shader : null;
        }

        // Whether the widget's texture and shader are those of its material (its class keeps this
        // class's GetMainTexture and GetShader): widgets of one material then share one query of
        // them in a rebuild. Found once per class.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool TakesKeyFromMaterial() { return keyFromMaterial != 0 ? keyFromMaterial == 1 : FindKeyFromMaterial(); }

        bool FindKeyFromMaterial()
        {
            Type type = GetType();
            bool own;
            lock (keyedTypes)
            {
                if (!keyedTypes.TryGetValue(type, out own))
                {
                    own = type.GetMethod("GetShader", Type.EmptyTypes).DeclaringType == typeof(UIWidget) &&
                          type.GetMethod("GetMainTexture", Type.EmptyTypes).DeclaringType == typeof(UIWidget);
                    keyedTypes[type] = own;
                }
            }
            keyFromMaterial = own ? 1 : 2;
            return own;
        }

        static readonly System.Collections.Generic.Dictionary<Type, bool> keyedTypes =
            new System.Collections.Generic.Dictionary<Type, bool>();
        // 0 until found, then 1 (from the material) or 2.
        [NonSerialized] int keyFromMaterial;

        public virtual void SetMainTexture(Texture value) { throw new NotImplementedException(GetType().Name + " does not take a texture"); }

        public virtual Texture GetMainTexture()
        {
            Material material = GetMaterial();
            return UIShaderProperties.MainTextureOf(material);
        }

        public virtual void SetMaterial(Material value) { throw new NotImplementedException(GetType().Name + " does not take a material"); }

        public virtual Material GetMaterial() { return null; }

        // The drawn part of the local rectangle (left, bottom, right, top) after the visible region.
        public virtual Vector4 GetDrawRect()
        {
            Vector2 offset = GetPivotOffset();
            float x0 = -offset.x * width, y0 = -offset.y * height;
            return CutToVisibleRegion(x0, y0, x0 + width, y0 + height);
        }

        // The local rectangle of a picture texelsWide x texelsHigh texels stretched over the
        // widget, less one texel at the right (top) edge when that count is odd, so that texels
        // land on whole pixels; then cut to the visible region.
        protected Vector4 OddTexelRect(int texelsWide, int texelsHigh)
        {
            Vector2 offset = GetPivotOffset();
            float x0 = -offset.x * width, y0 = -offset.y * height;
            float x1 = x0 + width, y1 = y0 + height;
            if ((texelsWide & 1) != 0)
                x1 -= (float)width / texelsWide;
            if ((texelsHigh & 1) != 0)
                y1 -= (float)height / texelsHigh;
            return CutToVisibleRegion(x0, y0, x1, y1);
        }

        // (x0, y0, x1, y1) cut to the visible region; an edge the region leaves whole is kept
        // exactly.
        protected Vector4 CutToVisibleRegion(float x0, float y0, float x1, float y1)
        {
            Vector4 r = visibleRegion;
            return new Vector4(r.x == 0f ? x0 : Mathf.Lerp(x0, x1, r.x), r.y == 0f ? y0 : Mathf.Lerp(y0, y1, r.y),
                               r.z == 1f ? x1 : Mathf.Lerp(x0, x1, r.z), r.w == 1f ? y1 : Mathf.Lerp(y0, y1, r.w));
        }

        public virtual Vector2 GetLocalSize()
        {
            Vector3[] local = GetLocalCorners();
            return new Vector2(local[2].x - local[0].x, local[2].y - local[0].y);
        }
    }
}
