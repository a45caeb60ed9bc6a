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
