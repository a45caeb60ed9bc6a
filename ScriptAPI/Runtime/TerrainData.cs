using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The terrain asset: heightmap, detail layers, alpha maps, trees. A terrain game object is a
    // user of its data while enabled and is told of every change.
    public sealed class TerrainData : Object
    {
        public TerrainData()
        {
            Internal_Create(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(TerrainData terrainData);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasUser(GameObject user);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddUser(GameObject user);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveUser(GameObject user);

        // The collider's material where the terrain collider sets none; null for none.
        public extern PhysicMaterial physicMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int heightmapWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int heightmapHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Samples per side; a set value is adjusted to the next 2^n + 1 and every height reset.
        public extern int heightmapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // World units between two samples (x, z) and of the full height (y).
        public extern Vector3 heightmapScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The world size of the terrain.
        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector3 value);

        // The height of sample (x, y) in world units; coordinates are clamped to the map.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetHeight(int x, int y);

        // The bilinear height at normalized coordinates (0 to 1 across the map), in world units.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetInterpolatedHeight(float x, float y);

        // Normalized heights (0 to 1) of a block, indexed [y, x].
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,] GetHeights(int xBase, int yBase, int width, int height);

        // Writes heights[y, x] to sample (xBase + x, yBase + y) and re-seats the trees on the new
        // ground. The block must lie inside the map.
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            int columns = heights.GetLength(1);
            int rows = heights.GetLength(0);
            int width = heightmapWidth;
            int height = heightmapHeight;
            if (xBase + columns > width || xBase + columns < 0 || yBase + rows < 0 || xBase < 0 || yBase < 0 ||
                yBase + rows > height)
                throw new ArgumentException(String.Format(
                    "X or Y base out of bounds. Setting up to {0}x{1} while map size is {2}x{3}",
                    xBase + columns, yBase + rows, width, height));
            Internal_SetHeights(xBase, yBase, columns, rows, heights);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);

        // As SetHeights, with the level-of-detail errors left for the terrain's
        // ApplyDelayedHeightmapModification and the trees left where they stand.
        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            int columns = heights.GetLength(1);
            int rows = heights.GetLength(0);
            Internal_SetHeightsDelayLOD(xBase, yBase, columns, rows, heights);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeightsDelayLOD(int xBase, int yBase, int width, int height, float[,] heights);

        // Degrees between the surface normal at normalized (x, y) and up.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetSteepness(float x, float y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector3 GetInterpolatedNormal(float x, float y);

        // The heightmap resolution a requested one becomes (2^n + 1).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern int GetAdjustedSize(int size);

        public extern float wavingGrassStrength
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float wavingGrassAmount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float wavingGrassSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color wavingGrassTint
        {
            get { Color value; INTERNAL_get_wavingGrassTint(out value); return value; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_wavingGrassTint(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_wavingGrassTint(ref Color value);

        // Detail cells per side of the terrain (patches per side times cells per patch).
        public extern int detailWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int detailHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Cells per side and cells per patch side; every patch is made new and empty.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetDetailResolution(int detailResolution, int resolutionPerPatch);

        public extern int detailResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal extern int detailResolutionPerPatch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void ResetDirtyDetails();

        // Rebuilds the detail and tree prototypes after their textures or prefabs changed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RefreshPrototypes();

        // The detail layers present in the patches the region touches, ascending.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight);

        // The counts of one detail layer over a region inside the detail map, indexed [y, x].
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[,] GetDetailLayer(int xBase, int yBase, int width, int height, int layer);

        // Writes details[y, x] as the count of cell (xBase + x, yBase + y) of the layer; the block
        // must lie inside the detail map.
        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDetailLayer(int xBase, int yBase, int totalWidth, int totalHeight, int detailIndex,
                                                    int[,] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RemoveTreePrototype(int index);

        // Re-seats every tree on the ground.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RecalculateTreePositions();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RemoveDetailPrototype(int index);

        // One layer per splat prototype.
        public extern int alphamapLayers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The weights of a region inside the alpha map, indexed [y, x, layer].
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,,] GetAlphamaps(int x, int y, int width, int height);

        public extern int alphamapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int alphamapWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int alphamapHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int baseMapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Writes map[y, x, layer] as the weights of alpha-map pixel (x + column, y + row); the third
        // dimension must hold one entry per layer.
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map.GetLength(2) != alphamapLayers)
                throw new Exception(String.Format("Float array size wrong (layers should be {0})", alphamapLayers));
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetAlphamaps(int x, int y, int width, int height, float[,,] map);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RecalculateBasemapIfDirty();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetBasemapDirty(bool dirty);

        // Null for an index outside 0 .. alphamapTextureCount - 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Texture2D GetAlphamapTexture(int index);

        internal extern int alphamapTextureCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The alpha maps, four layers each.
        public Texture2D[] alphamapTextures
        {
            get
            {
                Texture2D[] maps = new Texture2D[alphamapTextureCount];
                for (int i = 0; i < maps.Length; ++i)
                    maps[i] = GetAlphamapTexture(i);
                return maps;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool HasTreeInstances();

        // The detail layers' prototypes, copied in both directions; an element may not be null.
        public extern DetailPrototype[] detailPrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The kinds of trees, copied in both directions; an element may not be null. Setting them
        // removes the trees of prototypes that no longer exist.
        public extern TreePrototype[] treePrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The splat layers, copied in both directions; an element may not be null. Setting them
        // adds or removes alpha maps (four layers each) and rebuilds the base map.
        public extern SplatPrototype[] splatPrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The trees, copied in both directions; a set array is validated (positions clamped to the
        // terrain, instances of missing prototypes removed).
        public extern TreeInstance[] treeInstances
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Plants one tree on the ground; false for a prototype index that does not exist.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool AddTree(ref TreeInstance tree);

        // Removes the trees of the prototype (-1: any) within radius of position (x and z relative to
        // the terrain size); the number removed.
        public int RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_RemoveTrees(TerrainData self, ref Vector2 position, float radius,
                                                            int prototypeIndex);
    }

    // What changed in a terrain data, as the terrains are told.
    public enum TerrainChangedFlags
    {
        Heightmap = 1,
        TreeInstances = 2,
        DelayedHeightmapUpdate = 4,
        FlushEverythingImmediately = 8,
        RemoveDirtyDetailsImmediately = 16,
        WillBeDestroyed = 256,
    }

    // How a detail layer is drawn.
    public enum DetailRenderMode
    {
        GrassBillboard = 0,
        VertexLit = 1,
        Grass = 2,
    }

    public enum WindZoneMode
    {
        Directional = 0,
        Spherical = 1,
    }

    // Where one tree stands (36 bytes, as the engine keeps it): position relative to the terrain
    // size, scales, colours, prototype index and the renderer's squared camera distance.
    public struct TreeInstance
    {
        private Vector3 m_Position;
        private float m_WidthScale;
        private float m_HeightScale;
        private Color32 m_Color;
        private Color32 m_LightmapColor;
        private int m_Index;
        private float m_TemporaryDistance;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public float widthScale { get { return m_WidthScale; } set { m_WidthScale = value; } }
        public float heightScale { get { return m_HeightScale; } set { m_HeightScale = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
        public Color lightmapColor { get { return m_LightmapColor; } set { m_LightmapColor = value; } }
        public int prototypeIndex { get { return m_Index; } set { m_Index = value; } }
        public float temporaryDistance { get { return m_TemporaryDistance; } set { m_TemporaryDistance = value; } }
    }
}
