using VorelEngine;

namespace DataBuilderTests
{
    // Builds a whole terrain at run time through the terrain data calls: a 129 x 129 heightmap of
    // 128 x 30 x 128 m with a round bump, two generated splat layers painted as a ramp from west to
    // east, a waving-grass layer on the bump's south side, 200 trees of one generated prefab, then
    // the terrain game object. The camera and the light are made here too, so the scene holds only
    // this script. Every step logs what it read back; a failed step logs an error line.
    public class TerrainBuilderScript : MonoBehaviour
    {
        private const int Resolution = 129;
        private const int AlphamapResolution = 64;
        private const int DetailResolution = 128;
        private const int TreeCount = 200;

        private uint m_Seed = 12345;

        private float NextUnit()
        {
            m_Seed = m_Seed * 1664525u + 1013904223u;
            return (m_Seed >> 8) / 16777216.0f;
        }

        private void Start()
        {
            MakeCameraAndLight();
            TerrainData data = new TerrainData();
            data.heightmapResolution = Resolution;
            data.size = new Vector3(128, 30, 128);
            Raise(data);
            Paint(data);
            Grass(data);
            Plant(data);
            GameObject terrain = Terrain.CreateTerrainGameObject(data);
            Debug.Log("terrain script built " + terrain.name + ": " + data.heightmapWidth + " samples, " + data.alphamapLayers +
                      " splat layers, " + data.GetSupportedLayers(0, 0, data.detailWidth, data.detailHeight).Length +
                      " detail layer, " + data.treeInstances.Length + " trees");
        }

        private void MakeCameraAndLight()
        {
            RenderSettings.ambientLight = new Color(0.2f, 0.2f, 0.25f, 1);
            GameObject cameraObject = new GameObject("Camera", typeof(Camera));
            cameraObject.transform.position = new Vector3(64, 30, -30);
            cameraObject.transform.rotation = Quaternion.Euler(20, 0, 0);
            Camera camera = (Camera)cameraObject.GetComponent(typeof(Camera));
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0.1f, 0.15f, 0.3f, 1);
            camera.farClipPlane = 400;

            GameObject lightObject = new GameObject("Directional Light", typeof(Light));
            lightObject.transform.rotation = Quaternion.Euler(50, 30, 0);
            Light light = (Light)lightObject.GetComponent(typeof(Light));
            light.type = LightType.Directional;
            light.intensity = 0.5f;
            light.color = Color.white;
        }

        // A round bump in the middle, 0.6 of the height at its top, over a floor at 0.05.
        private void Raise(TerrainData data)
        {
            float[,] heights = new float[Resolution, Resolution];
            for (int y = 0; y < Resolution; ++y)
                for (int x = 0; x < Resolution; ++x)
                {
                    float dx = (x - 64) / 24.0f, dy = (y - 64) / 24.0f;
                    heights[y, x] = 0.05f + 0.55f * Mathf.Exp(-(dx * dx + dy * dy));
                }
            data.SetHeights(0, 0, heights);
            float top = data.GetHeights(64, 64, 1, 1)[0, 0];
            if (Mathf.Abs(top - 0.6f) > 0.001f)
                Debug.LogError("terrain script error: the bump's top reads " + top);
        }

        private static Texture2D Checker(Color a, Color b, int cell)
        {
            Texture2D texture = new Texture2D(32, 32);
            Color[] pixels = new Color[32 * 32];
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    pixels[y * 32 + x] = ((x / cell + y / cell) % 2 == 0) ? a : b;
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        // Meadow in the west, sand in the east, blended across the map.
        private void Paint(TerrainData data)
        {
            SplatPrototype meadow = new SplatPrototype();
            meadow.texture = Checker(new Color(0.25f, 0.55f, 0.2f, 1), new Color(0.2f, 0.45f, 0.15f, 1), 4);
            meadow.tileSize = new Vector2(8, 8);
            SplatPrototype sand = new SplatPrototype();
            sand.texture = Checker(new Color(0.8f, 0.7f, 0.45f, 1), new Color(0.7f, 0.6f, 0.4f, 1), 8);
            sand.tileSize = new Vector2(16, 16);
            data.splatPrototypes = new SplatPrototype[] { meadow, sand };
            data.alphamapResolution = AlphamapResolution;

            float[,,] weights = new float[AlphamapResolution, AlphamapResolution, 2];
            for (int y = 0; y < AlphamapResolution; ++y)
                for (int x = 0; x < AlphamapResolution; ++x)
                {
                    float east = x / (float)(AlphamapResolution - 1);
                    weights[y, x, 0] = 1 - east;
                    weights[y, x, 1] = east;
                }
            data.SetAlphamaps(0, 0, weights);
            float[,,] back = data.GetAlphamaps(AlphamapResolution - 1, 0, 1, 1);
            if (back[0, 0, 1] < 0.99f)
                Debug.LogError("terrain script error: the east edge reads sand " + back[0, 0, 1]);
        }

        // Blades of grass three texels of four wide on a transparent ground.
        private static Texture2D GrassTexture()
        {
            Texture2D texture = new Texture2D(32, 32);
            Color[] pixels = new Color[32 * 32];
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                {
                    int top = 20 + ((x / 4) * 5) % 12;
                    float light = 0.55f + 0.45f * y / 32.0f;
                    pixels[y * 32 + x] = (x % 4 == 3 || y >= top) ? new Color(0.15f, 0.35f, 0.1f, 0)
                                                                  : new Color(0.3f * light, 0.8f * light, 0.2f * light, 1);
                }
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        // Two objects per detail cell on the bump's south half.
        private void Grass(TerrainData data)
        {
            DetailPrototype grass = new DetailPrototype();
            grass.prototypeTexture = GrassTexture();
            grass.minWidth = 1; grass.maxWidth = 1.5f;
            grass.minHeight = 1; grass.maxHeight = 1.6f;
            grass.healthyColor = new Color(0.3f, 0.9f, 0.2f, 1);
            grass.dryColor = new Color(0.8f, 0.75f, 0.3f, 1);
            grass.renderMode = DetailRenderMode.GrassBillboard;
            data.detailPrototypes = new DetailPrototype[] { grass };
            data.SetDetailResolution(DetailResolution, 16);

            int[,] counts = new int[DetailResolution, DetailResolution];
            for (int y = 16; y < 64; ++y)
                for (int x = 32; x < 96; ++x)
                    counts[y, x] = 2;
            data.SetDetailLayer(0, 0, 0, counts);
            int[,] back = data.GetDetailLayer(32, 16, 1, 1, 0);
            if (back[0, 0] != 2)
                Debug.LogError("terrain script error: a grass cell reads " + back[0, 0]);
        }

        // A trunk and a four-sided crown as one mesh, on a soft-occlusion material.
        private static GameObject TreePrefab()
        {
            Vector3[] vertices =
            {
                // trunk: a square prism 0.3 m wide, 1.5 m high
                new Vector3(-0.15f, 0, -0.15f), new Vector3(0.15f, 0, -0.15f), new Vector3(0.15f, 0, 0.15f), new Vector3(-0.15f, 0, 0.15f),
                new Vector3(-0.15f, 1.5f, -0.15f), new Vector3(0.15f, 1.5f, -0.15f), new Vector3(0.15f, 1.5f, 0.15f), new Vector3(-0.15f, 1.5f, 0.15f),
                // crown: a pyramid 2.4 m wide from 1.2 m to 6 m
                new Vector3(-1.2f, 1.2f, -1.2f), new Vector3(1.2f, 1.2f, -1.2f), new Vector3(1.2f, 1.2f, 1.2f), new Vector3(-1.2f, 1.2f, 1.2f),
                new Vector3(0, 6, 0),
            };
            int[] triangles =
            {
                0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0,
                8, 12, 9, 9, 12, 10, 10, 12, 11, 11, 12, 8, 8, 9, 10, 8, 10, 11,
            };
            Color[] colors = new Color[vertices.Length];
            Vector2[] uv = new Vector2[vertices.Length];
            for (int i = 0; i < vertices.Length; ++i)
            {
                colors[i] = i < 8 ? new Color(0.45f, 0.3f, 0.15f, 1) : new Color(0.15f, 0.45f, 0.15f, 1);
                uv[i] = new Vector2(i < 8 ? 0.25f : 0.75f, 0.5f);
            }
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.uv = uv;
            mesh.colors = colors;
            mesh.triangles = triangles;
            mesh.RecalculateNormals();
            mesh.RecalculateBounds();

            Texture2D bark = new Texture2D(2, 1);
            bark.SetPixel(0, 0, new Color(0.45f, 0.3f, 0.15f, 1));
            bark.SetPixel(1, 0, new Color(0.2f, 0.5f, 0.18f, 1));
            bark.filterMode = FilterMode.Point;
            bark.Apply();
            Shader shader = Shader.Find("Nature/Soft Occlusion");
            if (shader == null)
                Debug.LogError("terrain script error: no tree shader");
            Material material = new Material(shader);
            material.mainTexture = bark;

            GameObject prefab = new GameObject("Tree Prefab", typeof(MeshFilter), typeof(MeshRenderer));
            ((MeshFilter)prefab.GetComponent(typeof(MeshFilter))).sharedMesh = mesh;
            ((MeshRenderer)prefab.GetComponent(typeof(MeshRenderer))).sharedMaterial = material;
            prefab.SetActive(false);
            return prefab;
        }

        // 200 trees on the map's north half and round the bump, seated on the heights by AddTree.
        private void Plant(TerrainData data)
        {
            TreePrototype prototype = new TreePrototype();
            prototype.prefab = TreePrefab();
            data.treePrototypes = new TreePrototype[] { prototype };
            int planted = 0;
            while (planted < TreeCount)
            {
                TreeInstance tree = new TreeInstance();
                tree.position = new Vector3(0.05f + 0.9f * NextUnit(), 0, 0.35f + 0.6f * NextUnit());
                tree.widthScale = 0.8f + 0.4f * NextUnit();
                tree.heightScale = 0.8f + 0.5f * NextUnit();
                tree.color = Color.white;
                tree.lightmapColor = Color.white;
                tree.prototypeIndex = 0;
                if (!data.AddTree(ref tree))
                {
                    Debug.LogError("terrain script error: AddTree refused a tree");
                    return;
                }
                ++planted;
            }
            TreeInstance first = data.treeInstances[0];
            float ground = data.GetInterpolatedHeight(first.position.x, first.position.z) / data.size.y;
            if (Mathf.Abs(first.position.y - ground) > 0.001f)
                Debug.LogError("terrain script error: the first tree stands at " + first.position.y + ", the ground at " + ground);
        }
    }
}
