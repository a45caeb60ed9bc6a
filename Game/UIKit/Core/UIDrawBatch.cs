using System;
using System.Collections.Generic;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit
{
    // One draw call of a panel: a hidden object with its own mesh, filter, renderer and a render
    // material made from the widgets' material. The panel fills the five vertex lists with the
    // panel-space quads of a run of widgets and asks for the mesh; before the batch is drawn it
    // picks the shader variant for the number of soft-clipping panels above it and hands their
    // clip regions to the material. Batches are pooled class-wide.
    public class UIDrawBatch : MonoBehaviour
    {
        public const string kObjectName = "UIDrawBatch";
        public const string kDefaultShader = "UIKit/Colored";
        const string kHiddenPrefix = "Hidden/";
        const string kSeparator = " ";
        const string kSoftClipSeparator = " SoftClip ";
        const string kLegacySuffix = " (AlphaClip)";
        const string kLegacyFolder = "UIKit/Legacy/";
        const string kFolder = "UIKit/";
        public const int kMaxVertices = 65000;
        // Material and mesh hide flags: not saved, not shown.
        const int kMaterialHideFlags = 12;
        const int kMeshHideFlags = 4;

        [NonSerialized] public UIPanel ownerPanel;
        [NonSerialized] public UIPanel clipPanel;
        [NonSerialized] public UIList<Vector3> vertices = new UIList<Vector3>();
        [NonSerialized] public UIList<Vector3> normals = new UIList<Vector3>();
        [NonSerialized] public UIList<Vector4> tangents = new UIList<Vector4>();
        [NonSerialized] public UIList<Vector2> uvs = new UIList<Vector2>();
        [NonSerialized] public UIList<Color32> colors = new UIList<Color32>();
        [NonSerialized] public Material baseMaterial;
        [NonSerialized] public Texture mainTexture;
        [NonSerialized] public Shader shader;
        [NonSerialized] public Transform cachedTransform;
        [NonSerialized] public Mesh mesh;
        [NonSerialized] public MeshFilter meshFilter;
        [NonSerialized] public MeshRenderer meshRenderer;
        [NonSerialized] public Material renderMaterial;
        [NonSerialized] public int[] indices;
        [NonSerialized] public int depthStart = int.MaxValue;
        [NonSerialized] public int depthEnd = int.MinValue;
        [NonSerialized] public bool keepBounds;
        [NonSerialized] public int clipCount;
        [NonSerialized] public bool materialDirty = true;
        [NonSerialized] public bool legacyClipShader;
        [NonSerialized] public int renderQueue = 3000;
        [NonSerialized] public int triangleCount;
        [NonSerialized] public bool isDirty;
        // The one-element array handed to the renderer, kept to avoid a new array per refresh.
        [NonSerialized] Material[] materialSlot = new Material[1];

        public static UIList<UIDrawBatch> activeBatches = new UIList<UIDrawBatch>();
        public static UIList<UIDrawBatch> inactiveBatches = new UIList<UIDrawBatch>();
        public static List<int[]> indexBufferCache = new List<int[]>(10);
        public static readonly string[] clipRangeNames = { "_ClipRange0", "_ClipRange1", "_ClipRange2", "_ClipRange3" };
        public static readonly string[] clipArgsNames = { "_ClipArgs0", "_ClipArgs1", "_ClipArgs2", "_ClipArgs3" };

        // ---- properties

        public int GetRenderQueue() { return renderQueue; }

        public void SetRenderQueue(int value)
        {
            if (renderQueue == value)
                return;
            renderQueue = value;
            if (renderMaterial != null)
                renderMaterial.renderQueue = value;
        }

        public int GetSortingOrder() { return meshRenderer != null ? meshRenderer.sortingOrder : 0; }

        public void SetSortingOrder(int value)
        {
            if (meshRenderer != null && meshRenderer.sortingOrder != value)
                meshRenderer.sortingOrder = value;
        }

        public int GetFinalRenderQueue() { return renderMaterial != null ? renderMaterial.renderQueue : renderQueue; }

        public Transform GetCachedTransform()
        {
            if (cachedTransform == null)
                cachedTransform = transform;
            return cachedTransform;
        }

        public Material GetBaseMaterial() { return baseMaterial; }

        public void SetBaseMaterial(Material value)
        {
            if (baseMaterial == value)
                return;
            baseMaterial = value;
            materialDirty = true;
        }

        public Material GetRenderMaterial() { return renderMaterial; }

        public Texture GetMainTexture() { return mainTexture; }

        public void SetMainTexture(Texture value)
        {
            mainTexture = value;
            if (renderMaterial != null)
                renderMaterial.SetTexture(UIShaderProperties.mainTexture, value);
        }

        public Shader GetShader() { return shader; }

        public void SetShader(Shader value)
        {
            if (shader == value)
                return;
            shader = value;
            materialDirty = true;
        }

        public int GetTriangleCount() { return mesh != null ? triangleCount : 0; }

        public bool IsClipped() { return clipCount != 0; }

        // ---- pool

        public static UIList<UIDrawBatch> GetList() { return activeBatches; }

        public static UIList<UIDrawBatch> GetActiveList() { return activeBatches; }

        public static UIList<UIDrawBatch> GetInactiveList() { return inactiveBatches; }

        public static UIDrawBatch Create(UIPanel panel, Material material, Texture texture, Shader shader)
        {
            return Create(null, panel, material, texture, shader);
        }

        public static UIDrawBatch Create(string name, UIPanel panel, Material material, Texture texture, Shader shader)
        {
            UIDrawBatch batch = Acquire(name);
            batch.gameObject.layer = panel.GetCachedGameObject().layer;
            batch.SetBaseMaterial(material);
            batch.SetMainTexture(texture);
            batch.SetShader(shader);
            batch.SetRenderQueue(panel.startQueue);
            batch.SetSortingOrder(panel.sortingOrder);
            batch.ownerPanel = panel;
            return batch;
        }

        // A pooled batch when there is one (renamed when a name is given), else a new hidden
        // object that survives scene loads.
        public static UIDrawBatch Acquire(string name)
        {
            while (inactiveBatches.count > 0)
            {
                UIDrawBatch pooled = inactiveBatches.TakeLast();
                if (pooled == null)
                    continue;
                activeBatches.Add(pooled);
                if (name != null)
                    pooled.gameObject.name = name;
                UITools.SetActive(pooled.gameObject, true);
                return pooled;
            }
            var holder = new GameObject(name ?? kObjectName);
            Object.DontDestroyOnLoad(holder);
            var batch = holder.AddComponent<UIDrawBatch>();
            activeBatches.Add(batch);
            return batch;
        }

        // While playing the batch is deactivated and kept; otherwise destroyed.
        public static void Release(UIDrawBatch batch)
        {
            if (batch == null)
                return;
            if (Application.isPlaying)
            {
                if (activeBatches.Remove(batch))
                {
                    UITools.SetActive(batch.gameObject, false);
                    inactiveBatches.Add(batch);
                }
            }
            else
            {
                activeBatches.Remove(batch);
                UITools.DestroyImmediateSafe(batch.gameObject);
            }
        }

        public static void DeactivateAll()
        {
            bool playing = Application.isPlaying;
            for (int i = activeBatches.count - 1; i >= 0; --i)
            {
                UIDrawBatch batch = activeBatches.items[i];
                if (batch == null)
                    continue;
                if (playing)
                    UITools.SetActive(batch.gameObject, false);
                else
                    UITools.DestroyImmediateSafe(batch.gameObject);
            }
            activeBatches.Clear();
        }

        public static void DestroyInactive()
        {
            for (int i = inactiveBatches.count - 1; i >= 0; --i)
            {
                UIDrawBatch batch = inactiveBatches.items[i];
                if (batch != null)
                    UITools.DestroyImmediateSafe(batch.gameObject);
            }
            inactiveBatches.Clear();
        }

        public static void ReleaseAll()
        {
            DeactivateAll();
            DestroyInactive();
        }

        public static int CountForPanel(UIPanel panel)
        {
            int count = 0;
            for (int i = 0; i < activeBatches.count; ++i)
                if (activeBatches.items[i].ownerPanel == panel)
                    ++count;
            return count;
        }

        // ---- material

        int ChainClipCount() { return clipPanel != null ? clipPanel.GetClipCount() : 0; }

        void CreateMaterial()
        {
            string name = shader != null ? shader.name
                        : baseMaterial != null ? baseMaterial.shader.name
                        : kDefaultShader;
            name = name.Replace(kLegacyFolder, kFolder);
            int length = name.Length;
            if (length > 2 && name[length - 2] == ' ' && name[length - 1] >= '1' && name[length - 1] <= '9')
                name = name.Substring(0, length - 2);
            if (name.StartsWith(kHiddenPrefix, StringComparison.Ordinal))
                name = name.Substring(kHiddenPrefix.Length);
            name = name.Replace(kLegacySuffix, "");
            legacyClipShader = false;
            clipCount = ChainClipCount();
            Shader found;
            if (clipCount == 0)
                found = Shader.Find(name);
            else
            {
                found = Shader.Find(kHiddenPrefix + name + kSeparator + clipCount);
                if (found == null)
                    found = Shader.Find(name + kSoftClipSeparator + clipCount);
                if (found == null && clipCount == 1)
                {
                    legacyClipShader = true;
                    found = Shader.Find(name + kLegacySuffix);
                }
            }
            if (baseMaterial != null)
            {
                renderMaterial = new Material(baseMaterial);
                renderMaterial.hideFlags = kMaterialHideFlags;
                renderMaterial.CopyPropertiesFromMaterial(baseMaterial);
            }
            else
            {
                renderMaterial = new Material(found != null ? found : Shader.Find(kDefaultShader));
                renderMaterial.hideFlags = kMaterialHideFlags;
            }
            if (found != null)
                renderMaterial.shader = found;
            else
                Debug.LogError("UIDrawBatch: no shader \"" + name + "\" for " + clipCount + " soft clip(s); the batch draws with " +
                               (renderMaterial.shader != null ? "\"" + renderMaterial.shader.name + "\"" : "no shader"), this);
        }

        public Material RebuildMaterial()
        {
            UITools.DestroyImmediateSafe(renderMaterial);
            CreateMaterial();
            renderMaterial.renderQueue = renderQueue;
            if (mainTexture != null)
                renderMaterial.SetTexture(UIShaderProperties.mainTexture, mainTexture);
            if (meshRenderer != null)
            {
                materialSlot[0] = renderMaterial;
                meshRenderer.sharedMaterials = materialSlot;
            }
            return renderMaterial;
        }

        public void UpdateMaterials()
        {
            if (materialDirty || renderMaterial == null || clipCount != ChainClipCount())
            {
                RebuildMaterial();
                materialDirty = false;
            }
            else if (meshRenderer != null && meshRenderer.sharedMaterial != renderMaterial)
            {
                materialSlot[0] = renderMaterial;
                meshRenderer.sharedMaterials = materialSlot;
            }
        }

        // ---- mesh

        // Uploads the lists as the batch's mesh, or clears the mesh and reports the fault when the
        // lists do not form whole quads or exceed the 16-bit index range; the lists are emptied.
        public void BuildMesh()
        {
            int n = vertices.count;
            if (n <= 0 || uvs.count != n || colors.count != n || (n & 3) != 0 ||
                (normals.count != 0 && normals.count != n) || (tangents.count != 0 && tangents.count != n))
            {
                if (meshFilter != null && meshFilter.mesh != null)
                    meshFilter.mesh.Clear();
                Debug.LogError("UIDrawBatch: " + n + " vertices with " + uvs.count + " texture coordinates and " + colors.count +
                               " colours do not form whole quads; nothing is drawn", this);
                EmptyLists();
                return;
            }
            if (meshFilter == null)
                meshFilter = GetComponent<MeshFilter>();
            if (meshFilter == null)
                meshFilter = gameObject.AddComponent<MeshFilter>();
            if (n >= kMaxVertices)
            {
                triangleCount = 0;
                if (meshFilter.mesh != null)
                    meshFilter.mesh.Clear();
                Debug.LogError("UIDrawBatch: " + n + " vertices are too many for one batch (fewer than " + kMaxVertices +
                               " are drawn); nothing is drawn", this);
            }
            else
                Upload(n);
            if (meshRenderer == null)
                meshRenderer = GetComponent<MeshRenderer>();
            if (meshRenderer == null)
                meshRenderer = gameObject.AddComponent<MeshRenderer>();
            UpdateMaterials();
            EmptyLists();
        }

        void Upload(int n)
        {
            int indexCount = (n >> 1) * 3;
            bool setIndices = indices == null || indices.Length != indexCount;
            if (mesh == null)
            {
                mesh = new Mesh();
                mesh.hideFlags = kMeshHideFlags;
                mesh.name = baseMaterial != null ? baseMaterial.name : kObjectName;
                mesh.MarkDynamic();
                setIndices = true;
            }
            bool withNormals = normals.count > 0;
            int capacity = vertices.items.Length;
            bool trim = uvs.items.Length != capacity || colors.items.Length != capacity ||
                        (withNormals && (normals.items.Length != capacity || tangents.items.Length != capacity));
            if (!trim && clipPanel != null && clipPanel.queueMode != UIQueueMode.Sequential)
                trim = mesh.vertexCount != capacity;
            if (!trim)
                trim = 2 * n < capacity;
            triangleCount = n >> 1;
            if (trim || capacity > kMaxVertices)
            {
                if (trim || mesh.vertexCount != n)
                {
                    mesh.Clear();
                    setIndices = true;
                }
                mesh.vertices = vertices.ToArray();
                mesh.uv = uvs.ToArray();
                mesh.colors32 = colors.ToArray();
                if (withNormals)
                {
                    mesh.normals = normals.ToArray();
                    mesh.tangents = tangents.ToArray();
                }
            }
            else
            {
                if (mesh.vertexCount != capacity)
                {
                    mesh.Clear();
                    setIndices = true;
                }
                mesh.vertices = vertices.items;
                mesh.uv = uvs.items;
                mesh.colors32 = colors.items;
                if (withNormals)
                {
                    mesh.normals = normals.items;
                    mesh.tangents = tangents.items;
                }
            }
            if (setIndices)
            {
                indices = GetIndexBuffer(n, indexCount);
                mesh.triangles = indices;
            }
            if (trim || !keepBounds)
                mesh.RecalculateBounds();
            meshFilter.mesh = mesh;
        }

        void EmptyLists()
        {
            vertices.Clear();
            uvs.Clear();
            colors.Clear();
            normals.Clear();
            tangents.Clear();
        }

        // The shared index array of quads for a vertex count.
        public static int[] GetIndexBuffer(int vertexCount, int indexCount)
        {
            for (int i = 0; i < indexBufferCache.Count; ++i)
                if (indexBufferCache[i].Length == indexCount)
                    return indexBufferCache[i];
            var built = new int[indexCount];
            int at = 0;
            for (int i = 0; i < vertexCount && at + 6 <= indexCount; i += 4)
            {
                built[at++] = i;
                built[at++] = i + 1;
                built[at++] = i + 2;
                built[at++] = i + 2;
                built[at++] = i + 3;
                built[at++] = i;
            }
            if (indexBufferCache.Count > 10)
                indexBufferCache.RemoveAt(0);
            indexBufferCache.Add(built);
            return built;
        }

        // ---- clipping

        void OnWillRenderObject()
        {
            UpdateMaterials();
            if (renderMaterial == null || clipCount == 0)
                return;
            if (legacyClipShader)
            {
                Vector4 r = clipPanel.batchClipRegion;
                Vector2 s = clipPanel.clipFeather;
                float rx = Mathf.Max(r.z, 1f), ry = Mathf.Max(r.w, 1f);
                renderMaterial.mainTextureOffset = new Vector2(-r.x / rx, -r.y / ry);
                renderMaterial.mainTextureScale = new Vector2(1f / rx, 1f / ry);
                var sharpness = new Vector2(1000f, 1000f);
                if (s.x > 0f)
                    sharpness.x = rx / s.x;
                if (s.y > 0f)
                    sharpness.y = ry / s.y;
                if (!(r.z >= 1f && r.w >= 1f))
                    sharpness = Vector2.zero;
                renderMaterial.SetVector(UIShaderProperties.legacyClipSharpness, new Vector4(sharpness.x, sharpness.y, 0f, 0f));
                return;
            }
            int index = 0;
            for (UIPanel p = clipPanel; p != null; p = p.parentPanel)
            {
                if (p.clipMode != UIClipMode.SoftEdges)
                    continue;
                Vector4 r = p.batchClipRegion;
                float angle = 0f;
                if (p != clipPanel)
                {
                    Vector3 q = p.GetCachedTransform().InverseTransformPoint(clipPanel.GetCachedTransform().position);
                    r.x -= q.x;
                    r.y -= q.y;
                    Vector3 a = p.GetCachedTransform().rotation.eulerAngles;
                    Vector3 b = clipPanel.GetCachedTransform().rotation.eulerAngles;
                    var d = new Vector3(UIMath.NormalizeAngle(a.x - b.x), UIMath.NormalizeAngle(a.y - b.y), UIMath.NormalizeAngle(a.z - b.z));
                    if (Mathf.Abs(d.x) > 0.001f || Mathf.Abs(d.y) > 0.001f)
                        Debug.LogWarning("UIDrawBatch: a clipping panel above \"" + clipPanel.name +
                                         "\" is turned about x or y against it; only its turn about z is clipped", clipPanel);
                    angle = d.z;
                }
                ApplyClipRegion(index, r, p.clipFeather, angle);
                ++index;
            }
        }

        // Region sizes below one are taken as one, so an empty region gives finite uniforms, and
        // its edge sharpness is zero, so it shows nothing instead of NaN or a sliver.
        public void ApplyClipRegion(int index, Vector4 r, Vector2 s, float angle)
        {
            float a = angle * -0.0174532924f;
            float rx = Mathf.Max(r.z, 1f), ry = Mathf.Max(r.w, 1f);
            var sharpness = new Vector2(1000f, 1000f);
            if (s.x > 0f)
                sharpness.x = rx / s.x;
            if (s.y > 0f)
                sharpness.y = ry / s.y;
            if (!(r.z >= 1f && r.w >= 1f))
                sharpness = Vector2.zero;
            if (index >= clipRangeNames.Length)
                return;
            renderMaterial.SetVector(UIShaderProperties.clipRanges[index], new Vector4(-r.x / rx, -r.y / ry, 1f / rx, 1f / ry));
            renderMaterial.SetVector(UIShaderProperties.clipArgs[index], new Vector4(sharpness.x, sharpness.y, Mathf.Sin(a), Mathf.Cos(a)));
        }

        // ---- lifecycle

        void OnEnable() { materialDirty = true; }

        void OnDisable()
        {
            depthStart = int.MaxValue;
            depthEnd = int.MinValue;
            clipPanel = null;
            ownerPanel = null;
            baseMaterial = null;
            mainTexture = null;
            UITools.DestroyImmediateSafe(renderMaterial);
            renderMaterial = null;
        }

        void OnDestroy()
        {
            UITools.DestroyImmediateSafe(mesh);
            activeBatches.Remove(this);
            inactiveBatches.Remove(this);
        }
    }
}
