using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using Tarnholm.Tiles;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // Draws an item as a little voxel model extruded from its layer textures: every opaque pixel is a
    // cube of edge 1 / size, and only faces not hidden by a fully opaque neighbour are emitted. The
    // model is built once per visual and shared; each light value (in tenths) has its own lit copy, and
    // the object swaps copies only when the light at its tile or the daylight changes.
    public class ItemMeshBehaviour : MonoBehaviour
    {
        [NonSerialized] public VisualDefinition itemDefinition;
        [NonSerialized] public Material material;
        [NonSerialized] public World itemWorld;
        [NonSerialized] public MeshFilter meshFilter;
        [NonSerialized] public MeshRenderer meshRenderer;
        [NonSerialized] public int ambientLight = 14;
        [NonSerialized] public int sourceLight = 14;
        [NonSerialized] public int dayLight;
        [NonSerialized] public bool lit;

        // Layer textures are never larger than this along either side (a bad texture cannot make a
        // model of millions of cubes); more layers than this are not read.
        public const int MaxLayerSide = 256;
        public const int MaxLayers = 64;

        static readonly Dictionary<VisualDefinition, Mesh> builtMeshes = new Dictionary<VisualDefinition, Mesh>();
        static readonly Dictionary<LitKey, Mesh> litMeshes = new Dictionary<LitKey, Mesh>();
        // The emission buffers every build reuses (main thread only); they grow by doubling.
        static Vector3[] vertices = new Vector3[4096];
        static Color[] colors = new Color[4096];
        static Vector3[] normals = new Vector3[4096];
        static int[] triangles = new int[4096 / 4 * 6];
        static readonly int[] steps = new int[MeshUtils.FaceCount * 3];
        static readonly Vector3[] scaledCorners = new Vector3[MeshUtils.FaceCount * 4];
        static readonly Dictionary<string, int> orientations = new Dictionary<string, int>
        {
            { GameLiterals.ItemOrientationSide, 0 },
            { GameLiterals.ItemOrientationFlat, 1 },
            { GameLiterals.ItemOrientationFront, 2 },
        };

        struct LitKey : IEquatable<LitKey>
        {
            public VisualDefinition definition;
            public int tenths;

            public bool Equals(LitKey other) { return definition == other.definition && tenths == other.tenths; }
            public override bool Equals(object o) { return o is LitKey && Equals((LitKey)o); }
            public override int GetHashCode() { return (definition == null ? 0 : definition.GetHashCode()) * 31 + tenths; }
        }

        void Start()
        {
            meshFilter = gameObject.AddComponent<MeshFilter>();
            meshRenderer = gameObject.AddComponent<MeshRenderer>();
            meshRenderer.castShadows = false;
            meshRenderer.receiveShadows = false;
            ambientLight = sourceLight = 14;
            ReadLight();
            Relight();
        }

        void Update()
        {
            if (!lit)
                return;
            int ambient = ambientLight, source = sourceLight, day = dayLight;
            if (!ReadLight())
                return;
            if (ambient != ambientLight || source != sourceLight || day != dayLight)
                Relight();
        }

        // Reads the light of the object's tile and the day level; false when there is no world or the
        // tile is outside it (the stored values stay).
        bool ReadLight()
        {
            if (itemWorld == null || itemWorld.TileManager == null || !itemWorld.TileManager.IsAllocated)
                return false;
            TilePosition p = SceneConvert.VectorToTilePosition(transform.position);
            if (!itemWorld.TileManager.IsValidTile(p))
                return false;
            byte light = itemWorld.TileManager.GetTile(p.x, p.y, p.z).light;
            ambientLight = light & 0x0F;
            sourceLight = light >> 4;
            dayLight = itemWorld.DayCycle != null ? itemWorld.DayCycle.AmbientLevel : 0;
            return true;
        }

        void Relight()
        {
            lit = true;
            if (itemDefinition == null || meshFilter == null)
                return;
            meshFilter.sharedMesh = GetLitMesh(itemDefinition, LightFactor());
            meshRenderer.sharedMaterial = material;
        }

        public float LightFactor()
        {
            float[] levels = MeshUtils.LightLevels;
            float c = levels[Clamp(dayLight)] * levels[Clamp(ambientLight)] + levels[Clamp(sourceLight)];
            return c < 1f ? c : 1f;
        }

        static int Clamp(int level)
        {
            return level < 0 ? 0 : level >= MeshUtils.LightLevelCount ? MeshUtils.LightLevelCount - 1 : level;
        }

        // The model scaled by the light rounded down to tenths; a copy that was destroyed is made again.
        public static Mesh GetLitMesh(VisualDefinition definition, float light)
        {
            // A hair over the product so that a light of 0.9 in float is nine tenths.
            int tenths = Math.Max(0, (int)(light * 10f + 1e-4f));
            var key = new LitKey { definition = definition, tenths = tenths };
            Mesh mesh;
            if (litMeshes.TryGetValue(key, out mesh) && mesh != null)
                return mesh;
            Mesh source = BuildItemMesh(definition);
            float factor = tenths / 10f;
            Color[] scaled = source.colors;
            for (int i = 0; i < scaled.Length; ++i)
            {
                Color c = scaled[i];
                scaled[i] = new Color(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
            }
            mesh = new Mesh();
            mesh.vertices = source.vertices;
            mesh.colors = scaled;
            mesh.normals = source.normals;
            mesh.triangles = source.triangles;
            litMeshes[key] = mesh;
            return mesh;
        }

        // The layer textures; a missing one is logged with its resource name and left null.
        public static Texture2D[] LoadLayers(VisualDefinition definition)
        {
            int count = Math.Min(Math.Max(definition.count, 0), MaxLayers);
            var layers = new Texture2D[count];
            for (int i = 0; i < count; ++i)
            {
                string name = GameLiterals.ItemLayerPrefix + definition.resource;
                if (count != 1)
                    name += i.ToString(System.Globalization.CultureInfo.InvariantCulture);
                layers[i] = Resources.Load(name, typeof(Texture2D)) as Texture2D;
                if (layers[i] == null)
                    Debug.LogError(GameLiterals.ItemLayerMissingPrefix + name);
            }
            return layers;
        }

        public static Mesh BuildItemMesh(VisualDefinition definition)
        {
            Mesh cached;
            if (builtMeshes.TryGetValue(definition, out cached) && cached != null)
                return cached;
            Texture2D[] layers = LoadLayers(definition);
            // Pixels are read once into arrays; a layer that failed to load has none and is never a
            // neighbour.
            var pixels = new Color[layers.Length][];
            var widths = new int[layers.Length];
            var heights = new int[layers.Length];
            for (int l = 0; l < layers.Length; ++l)
            {
                if (layers[l] == null)
                    continue;
                widths[l] = Math.Min(layers[l].width, MaxLayerSide);
                heights[l] = Math.Min(layers[l].height, MaxLayerSide);
                pixels[l] = new Color[widths[l] * heights[l]];
                for (int y = 0; y < heights[l]; ++y)
                    for (int x = 0; x < widths[l]; ++x)
                        pixels[l][y * widths[l] + x] = layers[l].GetPixel(x, y);
            }
            Mesh mesh = BuildFromPixels(definition, pixels, widths, heights);
            builtMeshes[definition] = mesh;
            return mesh;
        }

        // The model of the given layers (row-major pixels, bottom row first; a null layer is empty).
        public static Mesh BuildFromPixels(VisualDefinition definition, Color[][] pixels, int[] widths, int[] heights)
        {
            int quads = EmitFaces(definition, pixels, widths, heights);
            var mesh = new Mesh();
            mesh.vertices = Copy(vertices, quads * 4);
            mesh.colors = Copy(colors, quads * 4);
            mesh.normals = Copy(normals, quads * 4);
            mesh.triangles = Copy(triangles, quads * 6);
            return mesh;
        }

        static T[] Copy<T>(T[] from, int count)
        {
            var to = new T[count];
            Array.Copy(from, to, count);
            return to;
        }

        // Writes the model's visible faces into the static emission buffers; answers the face count.
        public static int EmitFaces(VisualDefinition definition, Color[][] pixels, int[] widths, int[] heights)
        {
            float scale = 1f / Math.Max(definition.size, 1);
            int orientation;
            if (definition.material == null || !orientations.TryGetValue(definition.material, out orientation))
                orientation = 2;
            Vector3 layerAxis, columnAxis, rowAxis;
            Axes(orientation, out layerAxis, out columnAxis, out rowAxis);
            int layerCount = pixels.Length;
            int first = 0;
            while (first < layerCount && pixels[first] == null)
                ++first;
            float l2 = layerCount / 2f;
            float w2 = first < layerCount ? widths[first] / 2f : 0f;
            float h2 = first < layerCount ? heights[first] / 2f : 0f;
            Vector3 pivot = SceneConvert.FromLibraryVector(definition.offset);
            // Face directions along column, row and layer, and the face corners at the cube's scale.
            for (int j = 0; j < MeshUtils.FaceCount; ++j)
            {
                Vector3 d = MeshUtils.FaceNormals[j];
                steps[3 * j] = (int)Vector3.Dot(d, columnAxis);
                steps[3 * j + 1] = (int)Vector3.Dot(d, rowAxis);
                steps[3 * j + 2] = (int)Vector3.Dot(d, layerAxis);
            }
            for (int i = 0; i < scaledCorners.Length; ++i)
                scaledCorners[i] = MeshUtils.FaceVertices[i] * scale;
            Vector3[] faceNormals = MeshUtils.FaceNormals;
            float[] shades = MeshUtils.FaceShade;
            int n = 0, t = 0;
            for (int l = 0; l < layerCount; ++l)
            {
                Color[] layer = pixels[l];
                if (layer == null)
                    continue;
                int w = widths[l], h = heights[l];
                Vector3 layerPart = (l - l2 - l2 * pivot.z) * layerAxis;
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y)
                    {
                        Color p = layer[y * w + x];
                        if (p.a == 0f)
                            continue;
                        Vector3 centre = ((x - w2 - w2 * pivot.x) * columnAxis + (y - h2 - h2 * pivot.y) * rowAxis + layerPart +
                                          new Vector3(0.5f, 0.5f, 0.5f)) * scale;
                        for (int j = 0; j < MeshUtils.FaceCount; ++j)
                        {
                            int nl = l + steps[3 * j + 2];
                            if (nl >= 0 && nl < layerCount && pixels[nl] != null)
                            {
                                int nx = x + steps[3 * j], ny = y + steps[3 * j + 1];
                                if (nx >= 0 && nx < widths[nl] && ny >= 0 && ny < heights[nl] && pixels[nl][ny * widths[nl] + nx].a == 1f)
                                    continue;
                            }
                            if (n + 4 > vertices.Length)
                                Grow();
                            float shade = shades[j];
                            var color = new Color(p.r * shade, p.g * shade, p.b * shade, p.a);
                            Vector3 normal = faceNormals[j];
                            for (int k = 0; k < 4; ++k)
                            {
                                Vector3 c = scaledCorners[4 * j + k];
                                vertices[n + k] = new Vector3(c.x + centre.x, c.y + centre.y, c.z + centre.z);
                                normals[n + k] = normal;
                                colors[n + k] = color;
                            }
                            triangles[t] = n;
                            triangles[t + 1] = n + 1;
                            triangles[t + 2] = n + 2;
                            triangles[t + 3] = n + 2;
                            triangles[t + 4] = n + 3;
                            triangles[t + 5] = n;
                            n += 4;
                            t += 6;
                        }
                    }
            }
            return n / 4;
        }

        static void Grow()
        {
            int size = vertices.Length * 2;
            Array.Resize(ref vertices, size);
            Array.Resize(ref colors, size);
            Array.Resize(ref normals, size);
            Array.Resize(ref triangles, size / 4 * 6);
        }

        // Layer, column and row axes of an orientation: 0 layers along x, 1 along y, 2 (and none) along z.
        public static void Axes(int orientation, out Vector3 layer, out Vector3 column, out Vector3 row)
        {
            switch (orientation)
            {
                case 0:
                    layer = new Vector3(1, 0, 0); column = new Vector3(0, 0, 1); row = new Vector3(0, 1, 0);
                    break;
                case 1:
                    layer = new Vector3(0, 1, 0); column = new Vector3(1, 0, 0); row = new Vector3(0, 0, 1);
                    break;
                default:
                    layer = new Vector3(0, 0, 1); column = new Vector3(1, 0, 0); row = new Vector3(0, 1, 0);
                    break;
            }
        }
    }
}
