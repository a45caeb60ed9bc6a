using System;
using System.Collections.Generic;
using Tarnholm.Operations;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // Draws one sector of the world as one mesh of up to five submeshes (solid, see-through, other,
    // damaged, animated). The sector manager calls Rebuild and Relight during the world's update;
    // while the renderer is not visible both are only noted, and becoming visible queues the one
    // owed. A sector of more than 65,000 vertices continues on further meshes, each on a child
    // object with its own filter and renderer.
    public class SectorVorel : MonoBehaviour, ISectorListener
    {
        public const int MaxMeshVertices = 65000;
        public const string OverflowName = "More";
        static readonly Vector3 kBoundsCentre = new Vector3(8, 8, 8);
        static readonly Vector3 kBoundsSize = new Vector3(17, 17, 17);

        [NonSerialized] public GameController controller;
        [NonSerialized] public Sector sector;
        [NonSerialized] public Mesh mesh;
        [NonSerialized] public MeshFilter meshFilter;
        [NonSerialized] public MeshRenderer meshRenderer;
        [NonSerialized] public bool rebuildPending;
        [NonSerialized] public bool relightPending;
        [NonSerialized] public bool visible;
        [NonSerialized] public int ambientSum = -1;
        // The meshes past the first, on child objects, and how many meshes the last rebuild filled.
        [NonSerialized] public readonly List<Mesh> overflowMeshes = new List<Mesh>();
        readonly List<MeshRenderer> overflowRenderers = new List<MeshRenderer>();
        [NonSerialized] public int meshesUsed;
        // The sector whose origin and name the view object was last given (by the view manager).
        [NonSerialized] internal bool placed;
        [NonSerialized] internal TilePosition placedAt;

        // Shared by every view: one rebuild runs at a time, on the main thread.
        static readonly SectorGeometry geometry = new SectorGeometry();
        static readonly Material[] kNoMaterials = new Material[0];

        void Awake()
        {
            mesh = new Mesh();
            mesh.bounds = new Bounds(kBoundsCentre, kBoundsSize);
            meshFilter = gameObject.AddComponent<MeshFilter>();
            meshRenderer = gameObject.AddComponent<MeshRenderer>();
            meshRenderer.castShadows = false;
            meshRenderer.receiveShadows = false;
            meshFilter.mesh = mesh;
        }

        void OnDestroy()
        {
            if (mesh != null)
                Object.DestroyImmediate(mesh);
            foreach (Mesh extra in overflowMeshes)
                if (extra != null)
                    Object.DestroyImmediate(extra);
        }

        public bool HasSector()
        {
            return sector != null;
        }

        public Sector GetSector()
        {
            return sector;
        }

        public void SetSector(Sector value)
        {
            sector = value;
            rebuildPending = true;
            relightPending = false;
            ambientSum = -1;
            if (value == null)
            {
                // Meshes that no rebuild filled are empty already.
                if (meshesUsed > 0)
                    ClearMeshes(0);
                meshesUsed = 0;
            }
            else if (visible)
            {
                QueueRebuild();
            }
        }

        void OnBecameVisible()
        {
            visible = true;
            if (sector == null)
                return;
            if (rebuildPending)
                QueueRebuild();
            else if (relightPending)
                sector.World.SectorManager.QueueRelight(sector.Position.x, sector.Position.y, sector.Position.z);
        }

        void OnBecameInvisible()
        {
            visible = false;
        }

        void QueueRebuild()
        {
            sector.World.SectorManager.QueueRebuild(sector.Position.x, sector.Position.y, sector.Position.z);
        }

        public void Rebuild()
        {
            if (!visible || sector == null || sector.World == null)
            {
                rebuildPending = true;
                return;
            }
            BuildGeometry(false);
            ambientSum = geometry.ambientSum;
            int total = geometry.vertexCount;
            int parts = Math.Max(1, (total + MaxMeshVertices - 1) / MaxMeshVertices);
            var cursors = new int[SectorGeometry.ListCount];
            for (int part = 0; part < parts; ++part)
            {
                int first = part * MaxMeshVertices;
                Upload(MeshOf(part), RendererOf(part), first, Math.Min(total - first, MaxMeshVertices), cursors);
            }
            ClearMeshes(parts);
            meshesUsed = total == 0 ? 0 : parts;
            rebuildPending = false;
            relightPending = false;
        }

        // Recolours the faces of the last rebuild from the current light, in its vertex order. A
        // sector whose faces no longer match the meshes' vertices is left as it is (a rebuild follows
        // every change of its faces).
        public void Relight()
        {
            if (!visible)
            {
                relightPending = true;
                return;
            }
            if (rebuildPending || sector == null || sector.World == null)
                return;
            BuildGeometry(true);
            int held = 0;
            for (int part = 0; part < meshesUsed; ++part)
                held += MeshOf(part).vertexCount;
            if (geometry.vertexCount == held)
            {
                for (int part = 0; part < meshesUsed; ++part)
                {
                    Mesh target = MeshOf(part);
                    target.colors = Slice(geometry.colors, part * MaxMeshVertices, target.vertexCount);
                }
            }
            relightPending = false;
        }

        void BuildGeometry(bool colorsOnly)
        {
            PlayerDefinition lists = controller != null ? controller.worldModeValue : null;
            int day = controller != null && controller.world != null ? controller.world.DayCycle.AmbientLevel : DayLevelWithoutWorld;
            geometry.Build(sector.World.TileManager, sector.Origin, day, lists != null ? lists.firstList : null,
                           lists != null ? lists.secondList : null, colorsOnly);
        }

        const int DayLevelWithoutWorld = 15;

        // Mesh part of the geometry: count vertices from first, with the part of each triangle list
        // that indexes them (each list rises, so cursors[l] is where list l's next part starts).
        void Upload(Mesh target, Renderer renderer, int first, int count, int[] cursors)
        {
            target.Clear();
            var materials = new List<Material>(SectorGeometry.ListCount);
            var parts = new List<int[]>(SectorGeometry.ListCount);
            int end = first + count;
            for (int l = 0; l < SectorGeometry.ListCount; ++l)
            {
                int[] list = geometry.triangles[l];
                int from = cursors[l], to = from, listCount = geometry.triangleCounts[l];
                while (to < listCount && list[to] < end)
                    to += 6;
                cursors[l] = to;
                if (to == from)
                    continue;
                var indices = new int[to - from];
                for (int i = 0; i < indices.Length; ++i)
                    indices[i] = list[from + i] - first;
                parts.Add(indices);
                materials.Add(MaterialOf(l));
            }
            if (count > 0)
            {
                target.vertices = Slice(geometry.vertices, first, count);
                target.colors = Slice(geometry.colors, first, count);
                target.normals = Slice(geometry.normals, first, count);
                target.uv = Slice(geometry.uvs, first, count);
                target.uv2 = Slice(geometry.uv2s, first, count);
            }
            target.subMeshCount = parts.Count;
            target.bounds = new Bounds(kBoundsCentre, kBoundsSize);
            renderer.sharedMaterials = materials.ToArray();
            for (int s = 0; s < parts.Count; ++s)
                target.SetTriangles(parts[s], s);
        }

        static T[] Slice<T>(T[] source, int first, int count)
        {
            var copy = new T[count];
            Array.Copy(source, first, copy, 0, count);
            return copy;
        }

        // Solid, see-through, other and damaged draw with the controller's first, third, second and
        // fourth tile materials; animated tiles with its animated material.
        Material MaterialOf(int list)
        {
            if (controller == null)
                return null;
            if (list == SectorGeometry.AnimatedList)
                return controller.animatedMaterial;
            int index = list == SectorGeometry.SolidList ? 0 : list == SectorGeometry.SeeThroughList ? 2
                      : list == SectorGeometry.OtherList ? 1 : 3;
            Material[] tiles = controller.tileMaterials;
            return tiles != null && index < tiles.Length ? tiles[index] : null;
        }

        Mesh MeshOf(int part)
        {
            if (part == 0)
                return mesh;
            while (overflowMeshes.Count < part)
            {
                var child = new GameObject(OverflowName);
                child.transform.parent = transform;
                child.transform.localPosition = Vector3.zero;
                child.transform.localRotation = Quaternion.identity;
                child.transform.localScale = Vector3.one;
                var extra = new Mesh();
                extra.bounds = new Bounds(kBoundsCentre, kBoundsSize);
                var filter = child.AddComponent<MeshFilter>();
                var renderer = child.AddComponent<MeshRenderer>();
                renderer.castShadows = false;
                renderer.receiveShadows = false;
                filter.mesh = extra;
                overflowMeshes.Add(extra);
                overflowRenderers.Add(renderer);
            }
            return overflowMeshes[part - 1];
        }

        Renderer RendererOf(int part)
        {
            return part == 0 ? meshRenderer : (Renderer)overflowRenderers[part - 1];
        }

        // Empties the meshes from part on (their bounds stay set, so culling still reports them).
        void ClearMeshes(int from)
        {
            for (int part = from; part <= overflowMeshes.Count; ++part)
            {
                Mesh target = part == 0 ? mesh : overflowMeshes[part - 1];
                if (target == null)
                    continue;
                target.Clear();
                target.bounds = new Bounds(kBoundsCentre, kBoundsSize);
                Renderer renderer = RendererOf(part);
                if (renderer != null)
                    renderer.sharedMaterials = kNoMaterials;
            }
        }
    }
}
