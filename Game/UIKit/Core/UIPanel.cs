using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // How a panel's batches get render queues.
    public enum UIQueueMode
    {
        // The next free queues after the panels before it.
        Sequential = 0,
        // startQueue, startQueue + 1, ...; later sequential panels start after them.
        FromStart = 1,
        // Every batch at startQueue.
        Fixed = 2,
    }

    // How a panel clips its widgets. The field takes any value: 1, 2 and other values cull like
    // clipping without soft edges.
    public enum UIClipMode
    {
        NoClip = 0,
        // Edges fade out over the clip softness; the only mode that selects a clipping shader.
        SoftEdges = 3,
        // The region sizes the view, corners, sides and constraint area but culls nothing.
        BoundsOnly = 4,
    }

    // Turns the widgets below it into draw calls: keeps them in draw order, groups runs that share
    // material, texture and shader into pooled draw batches, refills only what changed, places the
    // batches on its transform and hands out render queues across all panels. It may clip its
    // widgets to a region of its local space (this file's second half).
    public partial class UIPanel : UIAnchoredRect
    {
        public const float kVisibleAlpha = 0.001f;
        const float kChangeThreshold = 0.001f;
        const float kMotionWindow = 0.15f;

        [NonSerialized] public Action onGeometryUpdated;
        [NonSerialized] public UIList<UIWidget> widgets = new UIList<UIWidget>();
        [NonSerialized] public UIList<UIDrawBatch> drawBatches = new UIList<UIDrawBatch>();
        [NonSerialized] public Action<UIPanel> clipMovedCallback;
        [NonSerialized] public Camera drawingCamera;
        [NonSerialized] public UIPanel parentPanel;
        public bool writeNormalsAndTangents;
        public bool freezeWidgetTransforms;
        public bool cullDuringMotion;
        public bool batchesKeepBounds;
        public bool sidesFromViewArea;
        public UIQueueMode queueMode = UIQueueMode.Sequential;
        public int startQueue = 3000;
        [NonSerialized] public Matrix4x4 worldToLocal = Matrix4x4.identity;
        [NonSerialized] public Vector4 batchClipRegion = new Vector4(0f, 0f, 1f, 1f);
        public float alpha = 1f;
        public UIClipMode clipMode = UIClipMode.NoClip;
        public Vector4 clipRegion = new Vector4(0f, 0f, 300f, 200f);
        public Vector2 clipFeather = new Vector2(4f, 4f);
        public int depth;
        public int sortingOrder;
        [NonSerialized] public bool rebuildPending;
        [NonSerialized] public bool refreshAllWidgets;
        public Vector2 clipOffset;
        [NonSerialized] public float motionCullEndTime;
        [NonSerialized] public float lastUpdateTime;
        [NonSerialized] public int matrixFrame = -1;
        [NonSerialized] public int alphaFrame;
        [NonSerialized] public int cachedLayer = -1;
        [NonSerialized] public Vector2 clipMin, clipMax;
        [NonSerialized] public bool halfPixelOffset;
        [NonSerialized] public bool sortPending;
        [NonSerialized] public bool inMotion;

        public static UIList<UIPanel> allPanels = new UIList<UIPanel>();
        public static int lastUpdateFrame = -1;
        static readonly Comparison<UIPanel> panelOrder = ComparePanels;
        static readonly Comparison<UIWidget> widgetOrder = UIWidget.CompareWithinPanel;

        // ---- properties

        public override float GetAlpha() { return alpha; }

        public override void SetAlpha(float value)
        {
            value = Mathf.Clamp01(value);
            if (alpha == value)
                return;
            alphaFrame = -1;
            refreshAllWidgets = true;
            alpha = value;
            MarkAllDirty();
        }

        public int GetDepth() { return depth; }

        public void SetDepth(int value)
        {
            if (depth == value)
                return;
            depth = value;
            allPanels.Sort(panelOrder);
        }

        public int GetSortingOrder() { return sortingOrder; }

        public void SetSortingOrder(int value)
        {
            if (sortingOrder == value)
                return;
            sortingOrder = value;
            UpdateDrawBatches();
        }

        public UIPanel GetParentPanel() { return parentPanel; }

        public bool UsesHalfPixelOffset() { return halfPixelOffset; }

        public bool UsesOrthographicCamera() { return drawingCamera != null && drawingCamera.orthographic; }

        public float GetWidth() { return GetViewSize().x; }

        public float GetHeight() { return GetViewSize().y; }

        // ---- order and lookup

        public static int GetNextFreeDepth()
        {
            int deepest = int.MinValue;
            for (int i = 0; i < allPanels.count; ++i)
                deepest = Mathf.Max(deepest, allPanels.items[i].depth);
            return deepest == int.MinValue ? 0 : deepest + 1;
        }

        // By depth, equal depths by instance ID, so the order is the same every frame.
        public static int ComparePanels(UIPanel a, UIPanel b)
        {
            if (a == b || a == null || b == null)
                return 0;
            if (a.depth < b.depth)
                return -1;
            if (a.depth > b.depth)
                return 1;
            return a.GetInstanceID() < b.GetInstanceID() ? -1 : 1;
        }

        public static UIPanel Find(Transform t) { return FindOrCreateOnLayer(t, false, -1); }

        public static UIPanel FindOrCreate(Transform t, bool create) { return FindOrCreateOnLayer(t, create, -1); }

        // The panel on t or its nearest ancestor; with create, when there is none, the panel of a
        // UI root (made when the scene has none) that t's topmost ancestor moves under.
        public static UIPanel FindOrCreateOnLayer(Transform t, bool create, int layer)
        {
            for (Transform at = t; at != null; at = at.parent)
            {
                var found = at.GetComponent<UIPanel>();
                if (found != null)
                    return found;
            }
            return create && t != null ? UITools.CreateUI(t, false, layer) : null;
        }

        // ---- widget registration

        public void AddWidget(UIWidget w)
        {
            if (widgets.count == 0)
                widgets.Add(w);
            else if (sortPending)
            {
                widgets.Add(w);
                SortWidgets();
            }
            else if (UIWidget.CompareWithinPanel(w, widgets.items[0]) == -1)
                widgets.Insert(0, w);
            else
            {
                int i = widgets.count - 1;
                while (i > 0 && UIWidget.CompareWithinPanel(w, widgets.items[i]) == -1)
                    --i;
                widgets.Insert(i + 1, w);
            }
            FindDrawBatch(w);
        }

        public void RemoveWidget(UIWidget w)
        {
            // By reference: the list's own search compares through the engine's equality, one
            // internal call per widget.
            int at = 0;
            while (at < widgets.count && !ReferenceEquals(widgets.items[at], w))
                ++at;
            if (at == widgets.count)
                return;
            widgets.RemoveAt(at);
            UIDrawBatch batch = w.drawBatch;
            if (batch == null)
                return;
            if (w.depth == batch.depthStart || w.depth == batch.depthEnd)
                rebuildPending = true;
            batch.isDirty = true;
            w.drawBatch = null;
        }

        public void SortWidgets()
        {
            sortPending = false;
            widgets.Sort(widgetOrder);
        }

        // Puts the widget into the batch whose depth slot holds it when material and texture fit;
        // otherwise the next update rebuilds every batch.
        public UIDrawBatch FindDrawBatch(UIWidget w)
        {
            Material m = w.GetMaterial();
            Texture t = w.GetMainTexture();
            int d = w.depth;
            int count = drawBatches.count;
            for (int i = 0; i < count; ++i)
            {
                UIDrawBatch batch = drawBatches.items[i];
                int low = i == 0 ? int.MinValue : drawBatches.items[i - 1].depthEnd + 1;
                int high = i == count - 1 ? int.MaxValue : drawBatches.items[i + 1].depthStart - 1;
                if (d < low || d > high)
                    continue;
                // The batch's own references: a destroyed asset only makes the rebuild find a
                // new batch, as any other mismatch would.
                if (ReferenceEquals(batch.baseMaterial, m) && ReferenceEquals(batch.mainTexture, t))
                {
                    if (!w.IsVisible())
                        return null;
                    w.drawBatch = batch;
                    if (w.HasGeometry())
                        batch.isDirty = true;
                    return batch;
                }
                rebuildPending = true;
                return null;
            }
            rebuildPending = true;
            return null;
        }

        public void MarkAllDirty()
        {
            for (int i = 0; i < drawBatches.count; ++i)
                drawBatches.items[i].isDirty = true;
            Refresh(true);
        }

        public void RequestRebuild() { rebuildPending = true; }

        // Rebuilds at once through the global update.
        public void Refresh()
        {
            rebuildPending = true;
            if (allPanels.count > 0)
                allPanels.items[0].UpdateAllPanels();
        }

        // ---- the frame

        protected virtual void Awake() { InitCache(); }

        public void InitCache()
        {
            cachedGameObject = gameObject;
            cachedTransform = transform;
            int platform = Application.platform;
            halfPixelOffset = (platform == 2 || platform == 10 || platform == 5 || platform == 7) &&
                              SystemInfo.graphicsShaderLevel < 40;
        }

        protected virtual void LateUpdate() { UpdateAllPanels(); }

        // Runs once per frame whichever panel calls it first: every panel's widgets and batches,
        // then the batches' places and render queues in panel order.
        public void UpdateAllPanels()
        {
            int frame = Time.frameCount;
            if (lastUpdateFrame == frame)
                return;
            lastUpdateFrame = frame;
            for (int i = 0; i < allPanels.count; ++i)
                allPanels.items[i].RefreshPanelState();
            int queue = 3000;
            for (int i = 0; i < allPanels.count; ++i)
            {
                UIPanel p = allPanels.items[i];
                if (p.queueMode == UIQueueMode.Sequential)
                {
                    p.startQueue = queue;
                    p.UpdateDrawBatches();
                    queue += p.drawBatches.count;
                }
                else if (p.queueMode == UIQueueMode.FromStart)
                {
                    p.UpdateDrawBatches();
                    if (p.drawBatches.count > 0)
                        queue = Mathf.Max(queue, p.startQueue + p.drawBatches.count);
                }
                else
                {
                    p.UpdateDrawBatches();
                    if (p.drawBatches.count > 0)
                        queue = Mathf.Max(queue, p.startQueue + 1);
                }
            }
        }

        void RefreshPanelState()
        {
            lastUpdateTime = UIRealTime.GetTime();
            RefreshWorldToLocal();
            UpdateLayer();
            RefreshWidgets();
            if (rebuildPending)
            {
                rebuildPending = false;
                FillAllDrawBatches();
                return;
            }
            for (int i = 0; i < drawBatches.count;)
            {
                UIDrawBatch batch = drawBatches.items[i];
                if (batch.isDirty && !FillDrawBatch(batch))
                {
                    UIDrawBatch.Release(batch);
                    drawBatches.RemoveAt(i);
                    continue;
                }
                ++i;
            }
        }

        void RefreshWidgets()
        {
            bool motion = !cullDuringMotion && lastUpdateTime < motionCullEndTime;
            if (motion != inMotion)
            {
                inMotion = motion;
                refreshAllWidgets = true;
            }
            bool clipped = HasClippedChain();
            bool geometryChanged = false;
            // The frame count is an internal call: read once for the pass.
            int frame = Time.frameCount;
            bool frozen = freezeWidgetTransforms;
            int n = widgets.count;
            for (int i = 0; i < n && i < widgets.count; ++i)
            {
                UIWidget w = widgets.items[i];
                // Disabled, deactivated and destroyed widgets have left the panel (panel is null),
                // so one reference test covers them without the engine's queries.
                if ((object)w == null || !ReferenceEquals(w.panel, this))
                    continue;
                float alpha;
                Transform t = w.cachedTransform;
                if (!refreshAllWidgets && !w.moved && !w.changed && (object)t != null && (frozen || !t.hasChanged))
                {
                    // A widget that neither moved nor changed: CheckMoved would find nothing, and
                    // RebuildGeometry nothing either unless its alpha changed.
                    alpha = w.ResolveAlpha(frame);
                    if (!w.visibleByAlpha || w.lastAlpha == alpha)
                    {
                        w.lastAlpha = alpha;
                        continue;
                    }
                }
                else
                {
                    if (w.CheckMoved(frame) || refreshAllWidgets)
                    {
                        bool byAlpha = motion || w.GetInheritedAlpha(frame) > kVisibleAlpha;
                        bool inside = motion || (!clipped && !w.hideBehindCamera) || IsWidgetVisible(w);
                        w.SetVisibilityFlags(byAlpha, inside);
                    }
                    alpha = w.ResolveAlpha(frame);
                }
                if (w.RebuildGeometry(frame, alpha))
                {
                    geometryChanged = true;
                    if (!rebuildPending)
                    {
                        if (w.drawBatch != null)
                            w.drawBatch.isDirty = true;
                        else
                            FindDrawBatch(w);
                    }
                }
            }
            if (geometryChanged && onGeometryUpdated != null)
                onGeometryUpdated();
            refreshAllWidgets = false;
        }

        UIList<Vector3> NormalsFor(UIDrawBatch batch) { return writeNormalsAndTangents ? batch.normals : null; }

        UIList<Vector4> TangentsFor(UIDrawBatch batch) { return writeNormalsAndTangents ? batch.tangents : null; }

        void FillAllDrawBatches()
        {
            for (int i = 0; i < drawBatches.count; ++i)
                UIDrawBatch.Release(drawBatches.items[i]);
            drawBatches.Clear();
            if (sortPending)
                SortWidgets();
            Material keyMaterial = null;
            Texture keyTexture = null;
            Shader keyShader = null;
            UIDrawBatch current = null;
            // The texture and shader last read from a material, for the widgets that take theirs
            // from it: nothing runs between the widgets that could change them.
            Material readMaterial = null;
            Texture readTexture = null;
            Shader readShader = null;
            bool read = false;
            bool normalsAndTangents = writeNormalsAndTangents;
            for (int i = 0; i < widgets.count; ++i)
            {
                UIWidget w = widgets.items[i];
                // A destroyed widget removed itself in "OnDestroy"; a plain null is dropped here.
                if ((object)w == null)
                {
                    widgets.RemoveAt(i--);
                    continue;
                }
                if (!w.IsVisibleInPanel() || !w.HasGeometry())
                {
                    w.drawBatch = null;
                    continue;
                }
                Material m = w.GetMaterial();
                Texture t;
                Shader s;
                if (!w.TakesKeyFromMaterial())
                {
                    t = w.GetMainTexture();
                    s = w.GetShader();
                }
                else if (read && ReferenceEquals(m, readMaterial))
                {
                    t = readTexture;
                    s = readShader;
                }
                else
                {
                    // One liveness test per material run, as the widget's own queries make it.
                    bool live = m != null;
                    t = live ? m.GetTexture(UIShaderProperties.mainTexture) : null;
                    s = live ? m.shader : null;
                    readMaterial = m;
                    readTexture = t;
                    readShader = s;
                    read = true;
                }
                // Reference tests: a destroyed asset only ends the run as any other key would.
                if (!ReferenceEquals(m, keyMaterial) || !ReferenceEquals(t, keyTexture) || !ReferenceEquals(s, keyShader))
                {
                    if ((object)current != null && current.vertices.count > 0)
                    {
                        Upload(current);
                        current = null;
                    }
                    keyMaterial = m;
                    keyTexture = t;
                    keyShader = s;
                }
                if ((object)m == null && (object)t == null && (object)s == null)
                {
                    // Drawn by no batch: it must not keep marking a batch it left.
                    w.drawBatch = null;
                    continue;
                }
                // current is the batch this pass made: a reference test, not the engine's.
                if ((object)current == null)
                {
                    current = UIDrawBatch.Create(this, m, t, s);
                    current.depthStart = current.depthEnd = w.depth;
                    current.clipPanel = this;
                }
                else
                {
                    int depth = w.depth;
                    if (depth < current.depthStart)
                        current.depthStart = depth;
                    if (depth > current.depthEnd)
                        current.depthEnd = depth;
                }
                // Mostly the batch the widget had: the pool hands back the same object.
                if (!ReferenceEquals(w.drawBatch, current))
                    w.drawBatch = current;
                if (normalsAndTangents)
                    w.CopyToBatch(current.vertices, current.uvs, current.colors, current.normals, current.tangents);
                else
                    w.geometry.AppendTo(current.vertices, current.uvs, current.colors, null, null);
            }
            if ((object)current != null)
            {
                if (current.vertices.count > 0)
                    Upload(current);
                else
                    UIDrawBatch.Release(current);
            }
        }

        void Upload(UIDrawBatch batch)
        {
            drawBatches.Add(batch);
            batch.isDirty = false;
            batch.BuildMesh();
        }

        bool FillDrawBatch(UIDrawBatch batch)
        {
            if (batch == null)
                return false;
            batch.isDirty = false;
            for (int i = 0; i < widgets.count;)
            {
                UIWidget w = widgets.items[i];
                if (w == null)
                {
                    widgets.RemoveAt(i);
                    continue;
                }
                if (ReferenceEquals(w.drawBatch, batch))
                {
                    if (w.IsVisibleInPanel() && w.HasGeometry())
                        w.CopyToBatch(batch.vertices, batch.uvs, batch.colors, NormalsFor(batch), TangentsFor(batch));
                    else
                        w.drawBatch = null;
                }
                ++i;
            }
            if (batch.vertices.count > 0)
            {
                batch.BuildMesh();
                return true;
            }
            return false;
        }

        public void UpdateDrawBatches()
        {
            bool ortho = UsesOrthographicCamera();
            if (clipMode != UIClipMode.NoClip)
            {
                Vector4 r = GetEffectiveClipRect();
                batchClipRegion = new Vector4(r.x, r.y, r.z * 0.5f, r.w * 0.5f);
            }
            else
                batchClipRegion = new Vector4(0f, 0f, Screen.width * 0.5f, Screen.height * 0.5f);
            if (halfPixelOffset)
            {
                batchClipRegion.x -= 0.5f;
                batchClipRegion.y += 0.5f;
            }
            Transform t = GetCachedTransform();
            Vector3 p;
            if (ortho)
            {
                p = t.localPosition;
                Transform parent = t.parent;
                if (parent != null)
                {
                    float rx = Mathf.Round(p.x), ry = Mathf.Round(p.y);
                    batchClipRegion.x += p.x - rx;
                    batchClipRegion.y += p.y - ry;
                    p.x = rx;
                    p.y = ry;
                    p = parent.TransformPoint(p);
                }
                p += GetDrawOffset();
            }
            else
                p = t.position;
            Quaternion rotation = t.rotation;
            Vector3 scale = t.lossyScale;
            bool keep = batchesKeepBounds && (clipMode == UIClipMode.NoClip || clipMode == UIClipMode.BoundsOnly);
            for (int i = 0; i < drawBatches.count; ++i)
            {
                UIDrawBatch batch = drawBatches.items[i];
                Transform bt = batch.GetCachedTransform();
                bt.position = p;
                bt.rotation = rotation;
                bt.localScale = scale;
                batch.SetRenderQueue(queueMode == UIQueueMode.Fixed ? startQueue : startQueue + i);
                batch.keepBounds = keep;
                batch.SetSortingOrder(sortingOrder);
            }
        }

        void UpdateLayer()
        {
            int layer = GetCachedGameObject().layer;
            if (layer == cachedLayer)
                return;
            cachedLayer = layer;
            drawingCamera = CameraForLayer(layer);
            UITools.SetChildLayer(GetCachedTransform(), layer);
            for (int i = 0; i < drawBatches.count; ++i)
                drawBatches.items[i].gameObject.layer = layer;
        }

        void InitLayerAndCamera()
        {
            cachedLayer = GetCachedGameObject().layer;
            drawingCamera = CameraForLayer(cachedLayer);
        }

        // The camera of the first event camera on the layer, else the camera that draws it.
        static Camera CameraForLayer(int layer)
        {
            UICamera events = UICamera.FindEventCameraForLayer(layer);
            return events != null ? events.GetOwnCamera() : UITools.FindCameraForLayer(layer);
        }

        // ---- the rectangle's hooks

        protected override void FirstStart() {}

        protected override void Initialize()
        {
            base.Initialize();
            InitLayerAndCamera();
            FindParentPanel();
        }

        public override void RefreshParent()
        {
            base.RefreshParent();
            FindParentPanel();
        }

        void FindParentPanel()
        {
            Transform parent = GetCachedTransform().parent;
            parentPanel = parent != null ? UITools.FindInParents<UIPanel>(parent) : null;
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            // The widgets' colliders below the panel move with it: a kinematic body keeps the physics
            // scene from treating them as static colliders to rebuild at every move.
            if (GetComponent<Rigidbody>() == null)
            {
                var body = gameObject.AddComponent<Rigidbody>();
                body.isKinematic = true;
                body.useGravity = false;
            }
            if (cachedGameObject == null)
                InitCache();
            FindParentPanel();
            rebuildPending = true;
            alphaFrame = -1;
            matrixFrame = -1;
            allPanels.Add(this);
            allPanels.Sort(panelOrder);
        }

        protected override void OnDisable()
        {
            for (int i = 0; i < drawBatches.count; ++i)
                if (drawBatches.items[i] != null)
                    UIDrawBatch.Release(drawBatches.items[i]);
            drawBatches.Clear();
            allPanels.Remove(this);
            alphaFrame = -1;
            matrixFrame = -1;
            if (allPanels.count == 0)
            {
                UIDrawBatch.ReleaseAll();
                lastUpdateFrame = -1;
            }
            base.OnDisable();
        }

        // Invalidates the cached alpha and marks the rectangle (and its subtree) changed.
        public override void Refresh(bool withChildren)
        {
            alphaFrame = -1;
            base.Refresh(withChildren);
        }

        public override float ResolveAlpha(int frame)
        {
            if (alphaFrame == frame)
                return finalAlpha;
            alphaFrame = frame;
            UIAnchoredRect parent = GetParentRect();
            finalAlpha = parent != null ? parent.ResolveAlpha(frame) * alpha : alpha;
            return finalAlpha;
        }
    }
}
