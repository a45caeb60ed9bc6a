using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client
{
    // One tile drawn as a free-standing mesh: up to four submeshes (solid, see-through, other,
    // damaged) with the first four tile materials. Built once at start; afterwards recoloured when the
    // light at the object's tile or the day level changes.
    public abstract class SingleTileMesh : MonoBehaviour
    {
        public const int SolidList = 0, SeeThroughList = 1, OtherList = 2, DamagedList = 3, ListCount = 4;

        [NonSerialized] public GameController controller;
        [NonSerialized] public WorldObject worldObject;
        [NonSerialized] public Mesh mesh;
        [NonSerialized] public MeshFilter meshFilter;
        [NonSerialized] public MeshRenderer meshRenderer;
        [NonSerialized] public bool built;
        [NonSerialized] public int ambientLight = 14;
        [NonSerialized] public int sourceLight = 14;
        [NonSerialized] public int dayLevel;

        // Scratch buffers of every build (main thread only).
        protected static readonly List<Vector3> vertices = new List<Vector3>();
        protected static readonly List<Vector3> normals = new List<Vector3>();
        protected static readonly List<Vector2> uvs = new List<Vector2>();
        protected static readonly List<Color> colors = new List<Color>();
        protected static readonly List<Vector2> uv2s = new List<Vector2>();
        protected static readonly List<int>[] lists = { new List<int>(), new List<int>(), new List<int>(), new List<int>() };
        static readonly Vector2[] corners = new Vector2[4];

        protected void Awake()
        {
            mesh = new Mesh();
            meshFilter = gameObject.AddComponent<MeshFilter>();
            meshRenderer = gameObject.AddComponent<MeshRenderer>();
            meshRenderer.castShadows = false;
            meshRenderer.receiveShadows = false;
            meshFilter.sharedMesh = mesh;
        }

        protected World World { get { return worldObject != null ? worldObject.world : null; } }

        // Reads the light of tile p and the day level into the stored values; false when p is not a
        // tile of the world.
        protected bool ReadLight(TilePosition p, out int ambient, out int source, out int day)
        {
            ambient = source = day = 0;
            World world = World;
            if (world == null || world.TileManager == null || !world.TileManager.IsAllocated || !world.TileManager.IsValidTile(p))
                return false;
            byte light = world.TileManager.GetTile(p.x, p.y, p.z).light;
            ambient = light & 0x0F;
            source = light >> 4;
            day = world.DayCycle != null ? world.DayCycle.AmbientLevel : 0;
            return true;
        }

        // Stores the light of p; true when one of the three values changed.
        protected bool TakeLight(TilePosition p)
        {
            int ambient, source, day;
            if (!ReadLight(p, out ambient, out source, out day))
                return false;
            bool changed = ambient != ambientLight || source != sourceLight || day != dayLevel;
            ambientLight = ambient;
            sourceLight = source;
            dayLevel = day;
            return changed;
        }

        public static float Light(int day, int ambient, int source)
        {
            float[] levels = MeshUtils.LightLevels;
            float c = levels[Clamp(day)] * levels[Clamp(ambient)] + levels[Clamp(source)];
            return c < 1f ? c : 1f;
        }

        static int Clamp(int level)
        {
            return level < 0 ? 0 : level >= MeshUtils.LightLevelCount ? MeshUtils.LightLevelCount - 1 : level;
        }

        protected static void ClearScratch()
        {
            vertices.Clear();
            normals.Clear();
            uvs.Clear();
            colors.Clear();
            uv2s.Clear();
            for (int i = 0; i < ListCount; ++i)
                lists[i].Clear();
        }

        // Appends face f's quad from the corner table with the colour and the uv of atlas cell t.
        protected static void EmitQuad(Vector3[] table, int f, Color color, int t, int list)
        {
            int n = vertices.Count;
            for (int k = 0; k < 4; ++k)
            {
                vertices.Add(table[4 * f + k]);
                normals.Add(MeshUtils.FaceNormals[f]);
                colors.Add(color);
            }
            SectorGeometry.CellCorners(corners, 0, t);
            uvs.AddRange(corners);
            List<int> indices = lists[list];
            indices.Add(n);
            indices.Add(n + 1);
            indices.Add(n + 2);
            indices.Add(n + 2);
            indices.Add(n + 3);
            indices.Add(n);
        }

        protected static void AddCellUv2(int t)
        {
            SectorGeometry.CellCorners(corners, 0, t);
            uv2s.AddRange(corners);
        }

        // Hands the scratch buffers to the mesh and the materials of the non-empty lists, in list order,
        // to the renderer.
        protected void Upload(bool withUv2)
        {
            mesh.Clear();
            mesh.vertices = vertices.ToArray();
            mesh.colors = colors.ToArray();
            mesh.normals = normals.ToArray();
            mesh.uv = uvs.ToArray();
            if (withUv2)
                mesh.uv2 = uv2s.ToArray();
            mesh.subMeshCount = ListCount;
            var materials = new List<Material>();
            Material[] tileMaterials = controller != null ? controller.tileMaterials : null;
            int submesh = 0;
            for (int i = 0; i < ListCount; ++i)
            {
                if (lists[i].Count == 0)
                    continue;
                materials.Add(tileMaterials != null && MaterialOf(i) < tileMaterials.Length ? tileMaterials[MaterialOf(i)] : null);
                mesh.SetTriangles(lists[i].ToArray(), submesh++);
            }
            meshRenderer.sharedMaterials = materials.ToArray();
            built = true;
        }

        // Solid draws with the first material, see-through with the third, other with the second,
        // damaged with the fourth.
        public static int MaterialOf(int list)
        {
            return list == SeeThroughList ? 2 : list == OtherList ? 1 : list == DamagedList ? 3 : 0;
        }

        protected static int ListOf(TileDrawMode mode)
        {
            return mode == TileDrawMode.Solid ? SolidList : mode == TileDrawMode.SeeThrough ? SeeThroughList : OtherList;
        }
    }

    // A tile carried by an item lying in the world: a quarter-size cube tilted 45 degrees about x,
    // turning half a turn a second about the vertical axis.
    public class TileMeshBehaviour : SingleTileMesh
    {
        public const float TurnSpeed = 180f;

        TileDefinition Definition
        {
            get
            {
                var item = worldObject as TileItemObject;
                return item != null && item.tileItemDefinition != null ? item.tileItemDefinition.tileDefinition : null;
            }
        }

        void Start()
        {
            ambientLight = sourceLight = 14;
            transform.position = SceneConvert.FromLibraryVector(worldObject.position);
            transform.localScale = new Vector3(0.25f, 0.25f, 0.25f);
            transform.localRotation = Quaternion.Euler(45, 0, 0);
            TakeLight(SceneConvert.VectorToTilePosition(transform.position));
            Build();
        }

        void Update()
        {
            transform.position = SceneConvert.FromLibraryVector(worldObject.position);
            transform.localRotation = Quaternion.Euler(0, TurnSpeed * Time.deltaTime, 0) * transform.localRotation;
            if (TakeLight(SceneConvert.VectorToTilePosition(transform.position)))
                Recolour();
        }

        public void Build()
        {
            ClearScratch();
            TileDefinition def = Definition;
            if (def != null && def.faceTextures != null)
            {
                int list = ListOf(def.drawMode);
                for (int f = 0; f < MeshUtils.FaceCount; ++f)
                {
                    int t = FaceTexture(def, f);
                    if (t < 0)
                        continue;
                    EmitQuad(MeshUtils.FaceVertices, f, FaceColor(f), t, list);
                }
            }
            Upload(false);
        }

        Color FaceColor(int f)
        {
            float c = Light(dayLevel, ambientLight, sourceLight) * MeshUtils.FaceShade[f];
            return new Color(c, c, c, 1f);
        }

        public void Recolour()
        {
            if (!built)
                return;
            TileDefinition def = Definition;
            Color[] array = mesh.colors;
            int at = 0;
            if (def != null && def.faceTextures != null)
                for (int f = 0; f < MeshUtils.FaceCount && at + 4 <= array.Length; ++f)
                {
                    if (FaceTexture(def, f) < 0)
                        continue;
                    Color color = FaceColor(f);
                    for (int k = 0; k < 4; ++k)
                        array[at++] = color;
                }
            mesh.colors = array;
        }

        internal static int FaceTexture(TileDefinition def, int f)
        {
            int library = MeshUtils.LibraryFace(f);
            return library < def.faceTextures.Length ? def.faceTextures[library] : -1;
        }
    }

    // A tile the library moves or times on its own, which the sector meshes skip. An attached one
    // lights each face from the tile in front of it and shows cracks as its energy falls.
    public class DynamicTileMeshBehaviour : SingleTileMesh
    {
        [NonSerialized] public bool perFaceLight;

        DynamicTile Tile { get { return worldObject as DynamicTile; } }

        void Start()
        {
            ambientLight = sourceLight = 14;
            DynamicTile tile = Tile;
            if (tile != null)
            {
                TilePosition p = tile.IsAttached() ? tile.tilePosition : SceneConvert.VectorToTilePosition(transform.position);
                int a, s, d;
                if (ReadLight(p, out a, out s, out d))
                {
                    perFaceLight = tile.IsAttached();
                    TakeLight(p);
                }
            }
            Build();
        }

        void Update()
        {
            DynamicTile tile = Tile;
            if (tile == null)
                return;
            if (tile.IsAttached())
                transform.position = SceneConvert.FromLibraryVector(tile.position);
            TilePosition p = SceneConvert.VectorToTilePosition(transform.position);
            int a, s, d;
            if (!ReadLight(p, out a, out s, out d))
                return;
            if (!tile.IsChanged())
            {
                if (TakeLight(p))
                    Recolour();
            }
            else
            {
                TakeLight(p);
                Build();
                tile.SetChanged(false);
            }
        }

        public void Build()
        {
            ClearScratch();
            DynamicTile tile = Tile;
            TileDefinition def = tile != null ? tile.tileDefinition : null;
            if (def != null && def.type != 0 && def.faceTextures != null)
            {
                int energy = tile.GetEnergy();
                bool damaged = def.drawMode == TileDrawMode.Solid && energy < def.energy;
                int list = def.drawMode == TileDrawMode.Solid ? (damaged ? DamagedList : SolidList) : ListOf(def.drawMode);
                int[] cracks = controller != null && controller.worldModeValue != null ? controller.worldModeValue.firstList : null;
                int[] overlays = controller != null && controller.worldModeValue != null ? controller.worldModeValue.secondList : null;
                bool overlay = tile.GetTileFlag0() && overlays != null && overlays.Length > 0;
                float c = Light(dayLevel, ambientLight, sourceLight);
                for (int f = 0; f < MeshUtils.FaceCount; ++f)
                {
                    int t = TileMeshBehaviour.FaceTexture(def, f);
                    if (t < 0)
                        continue;
                    c = FaceLight(tile, f, c);
                    float shaded = c * MeshUtils.FaceShade[f];
                    var color = new Color(shaded, shaded, shaded, 1f);
                    if (overlay && MeshUtils.OverlayFaces[f])
                    {
                        EmitQuad(MeshUtils.OverlayVertices, f, color, overlays[f % overlays.Length], SeeThroughList);
                        for (int k = 0; k < 4; ++k)
                            uv2s.Add(Vector2.zero);
                    }
                    EmitQuad(MeshUtils.FaceVertices, f, color, t, list);
                    if (damaged && cracks != null && cracks.Length > 0)
                    {
                        int stage = Math.Min(cracks.Length * (def.energy - energy) / def.energy, cracks.Length - 1);
                        AddCellUv2(cracks[stage]);
                    }
                    else
                    {
                        for (int k = 0; k < 4; ++k)
                            uv2s.Add(Vector2.zero);
                    }
                }
            }
            Upload(true);
        }

        // With per-face light, the light of the tile in front of face f; a face whose neighbour is
        // outside the world keeps the previous face's value.
        float FaceLight(DynamicTile tile, int f, float previous)
        {
            if (!perFaceLight)
                return previous;
            TilePosition o = MeshUtils.FaceOffsets[f];
            var q = new TilePosition(tile.tilePosition.x + o.x, tile.tilePosition.y + o.y, tile.tilePosition.z + o.z);
            int a, s, d;
            if (!ReadLight(q, out a, out s, out d))
                return previous;
            return Light(dayLevel, a, s);
        }

        public void Recolour()
        {
            if (!built)
                return;
            DynamicTile tile = Tile;
            TileDefinition def = tile != null ? tile.tileDefinition : null;
            Color[] array = mesh.colors;
            if (def == null || def.type == 0 || def.faceTextures == null)
                return;
            int[] overlays = controller != null && controller.worldModeValue != null ? controller.worldModeValue.secondList : null;
            bool overlay = tile.GetTileFlag0() && overlays != null && overlays.Length > 0;
            float c = Light(dayLevel, ambientLight, sourceLight);
            int at = 0;
            for (int f = 0; f < MeshUtils.FaceCount; ++f)
            {
                if (TileMeshBehaviour.FaceTexture(def, f) < 0)
                    continue;
                c = FaceLight(tile, f, c);
                float shaded = c * MeshUtils.FaceShade[f];
                var color = new Color(shaded, shaded, shaded, 1f);
                int quads = overlay && MeshUtils.OverlayFaces[f] ? 8 : 4;
                for (int k = 0; k < quads && at < array.Length; ++k)
                    array[at++] = color;
            }
            mesh.colors = array;
        }
    }
}
