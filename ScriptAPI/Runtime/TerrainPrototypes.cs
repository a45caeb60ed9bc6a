using System.Runtime.InteropServices;

namespace VorelEngine
{
    // A kind of tree a terrain plants: the prefab drawn and how much the wind bends it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TreePrototype
    {
        private GameObject m_Prefab;
        private float m_BendFactor;

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    // A detail layer's look: a grass texture or a prototype mesh, its colours between healthy and
    // dry, its size range, the noise that spreads the sizes and colours, and the wind bend.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class DetailPrototype
    {
        private GameObject m_Prototype = null;
        private Texture2D m_PrototypeTexture = null;
        private Color m_HealthyColor = new Color(0.2627451f, 0.9764706f, 0.1647059f, 1.0f);
        private Color m_DryColor = new Color(0.8039216f, 0.7372549f, 0.1019608f, 1.0f);
        private float m_MinWidth = 1.0f;
        private float m_MaxWidth = 2.0f;
        private float m_MinHeight = 1.0f;
        private float m_MaxHeight = 2.0f;
        private float m_NoiseSpread = 0.1f;
        private float m_BendFactor = 0.1f;
        private DetailRenderMode m_RenderMode = DetailRenderMode.Grass;
        private int m_UsePrototypeMesh = 0;

        public GameObject prototype { get { return m_Prototype; } set { m_Prototype = value; } }
        public Texture2D prototypeTexture { get { return m_PrototypeTexture; } set { m_PrototypeTexture = value; } }
        public Color healthyColor { get { return m_HealthyColor; } set { m_HealthyColor = value; } }
        public Color dryColor { get { return m_DryColor; } set { m_DryColor = value; } }
        public float minWidth { get { return m_MinWidth; } set { m_MinWidth = value; } }
        public float maxWidth { get { return m_MaxWidth; } set { m_MaxWidth = value; } }
        public float minHeight { get { return m_MinHeight; } set { m_MinHeight = value; } }
        public float maxHeight { get { return m_MaxHeight; } set { m_MaxHeight = value; } }
        public float noiseSpread { get { return m_NoiseSpread; } set { m_NoiseSpread = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
        public DetailRenderMode renderMode { get { return m_RenderMode; } set { m_RenderMode = value; } }
        public bool usePrototypeMesh { get { return m_UsePrototypeMesh != 0; } set { m_UsePrototypeMesh = value ? 1 : 0; } }
    }

    // A splat layer: the texture painted through the alpha maps, its normal map, and the world
    // size and offset of one tile.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class SplatPrototype
    {
        private Texture2D m_Texture;
        private Texture2D m_NormalMap;
        private Vector2 m_TileSize = new Vector2(15, 15);
        private Vector2 m_TileOffset = new Vector2(0, 0);

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Texture2D normalMap { get { return m_NormalMap; } set { m_NormalMap = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
    }
}
