using System;
using System.Collections.Generic;
using System.IO;
using Tarnholm;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Generators;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using Tarnholm.Utils;
using VorelEngine;
using Color = VorelEngine.Color;
using Color32 = VorelEngine.Color32;
using Debug = VorelEngine.Debug;
using Vector3 = VorelEngine.Vector3;

// The preview scene's behaviour: generates a small world from a fixed seed with the game's
// configuration, builds one mesh per sector of its visible opaque faces coloured by tile type and
// light, places a camera and a directional light, captures the third frame and quits after the
// fifth.
public class VoxelPreview : MonoBehaviour
{
    const int Seed = 76;
    const int SectorSize = 16;
    const int MaxVertices = 65000;

    int frame;
    readonly System.Diagnostics.Stopwatch clock = new System.Diagnostics.Stopwatch();

    static readonly int[,] FaceOffsets = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };

    // The four corners of each face, counter-clockwise seen from outside (unit cube at the origin).
    static readonly float[][] FaceCorners =
    {
        new float[] { 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1 },
        new float[] { 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0 },
        new float[] { 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0 },
        new float[] { 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1 },
        new float[] { 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1 },
        new float[] { 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0 },
    };

    static WorldConfig LoadConfig(string folder)
    {
        string[] texts = Array.ConvertAll(WorldConfigLoader.DocumentNames, n => File.ReadAllText(Path.Combine(folder, n)));
        return new WorldConfigLoader().Load(texts[0], texts[1], texts[2], texts[3], texts[4]);
    }

    // Every random draw of the generators from the fixed seed, one stream per generator.
    static void SeedAll(WorldGenerator generator, ref int index)
    {
        var one = generator as OneStepGenerator;
        if (one != null)
            one.UseRandom(new RandomSource(Seed + index++));
        var composite = generator as CompositeWorldGenerator;
        if (composite != null)
            foreach (WorldGenerator child in composite.Children)
                SeedAll(child, ref index);
    }

    static World Generate(WorldConfig config)
    {
        GeneratorPreset preset = config.FindGeneratorPreset("small");
        int index = 0;
        SeedAll(preset.generator, ref index);
        var world = new World(null, null);
        WorldGenerationRunner runner = world.Create(new WorldCreationParameters
        {
            sizePreset = config.FindSizePreset("small"),
            dayCycle = config.dayCycles[0],
            generatorPreset = preset,
            tileDefinitions = config.tileDefinitions,
            itemDefinitions = config.itemDefinitions,
            objectDefinitions = config.objectDefinitions,
            playerDefinition = config.playerDefinition,
            gameMode = GameModeEntry.GetAll()[0],
        });
        while (!runner.Step())
        {
        }
        return world;
    }

    // A fixed colour per tile type.
    static Color32 TypeColour(byte type)
    {
        uint h = (uint)type * 2654435761u;
        return new Color32((byte)(96 + (h >> 8) % 160), (byte)(96 + (h >> 16) % 160), (byte)(96 + (h >> 24) % 160), 255);
    }

    sealed class MeshBuilder
    {
        public readonly List<Vector3> vertices = new List<Vector3>();
        public readonly List<Vector3> normals = new List<Vector3>();
        public readonly List<Color32> colours = new List<Color32>();
        public readonly List<int> triangles = new List<int>();
    }

    void BuildSector(TileManager tiles, int sx, int sy, int sz, Material material, ref int meshes, ref int faces)
    {
        var parts = new List<MeshBuilder> { new MeshBuilder() };
        for (int x = sx; x < sx + SectorSize; x++)
            for (int y = sy; y < sy + SectorSize; y++)
                for (int z = sz; z < sz + SectorSize; z++)
                {
                    byte type = tiles.GetTileType(x, y, z);
                    if (type == 0 || !tiles.GetDefinition(type).opaque)
                        continue;
                    Color32 colour = TypeColour(type);
                    for (int f = 0; f < 6; f++)
                    {
                        int nx = x + FaceOffsets[f, 0], ny = y + FaceOffsets[f, 1], nz = z + FaceOffsets[f, 2];
                        bool inside = nx >= 0 && ny >= 0 && nz >= 0 && nx < tiles.SizeX && ny < tiles.SizeY && nz < tiles.SizeZ;
                        if (inside && tiles.GetDefinition(tiles.GetTileType(nx, ny, nz)).opaque)
                            continue;
                        if (!inside && ny >= 0)
                            continue; // the world's sides and top are not drawn; its floor faces down
                        int level = inside ? Math.Max(tiles.GetTileAmbientLight(nx, ny, nz), tiles.GetTileSourceLight(nx, ny, nz)) : 0;
                        float scale = 0.25f + 0.75f * Math.Min(level, 15) / 15f;
                        var lit = new Color32((byte)(colour.r * scale), (byte)(colour.g * scale), (byte)(colour.b * scale), 255);
                        MeshBuilder part = parts[parts.Count - 1];
                        if (part.vertices.Count + 4 > MaxVertices)
                        {
                            part = new MeshBuilder();
                            parts.Add(part);
                        }
                        int first = part.vertices.Count;
                        float[] c = FaceCorners[f];
                        var normal = new Vector3(FaceOffsets[f, 0], FaceOffsets[f, 1], FaceOffsets[f, 2]);
                        for (int k = 0; k < 4; k++)
                        {
                            part.vertices.Add(new Vector3(x + c[k * 3], y + c[k * 3 + 1], z + c[k * 3 + 2]));
                            part.normals.Add(normal);
                            part.colours.Add(lit);
                        }
                        part.triangles.AddRange(new[] { first, first + 1, first + 2, first, first + 2, first + 3 });
                        faces++;
                    }
                }
        foreach (MeshBuilder part in parts)
        {
            if (part.vertices.Count == 0)
                continue;
            var mesh = new Mesh();
            mesh.name = "Sector " + sx + " " + sy + " " + sz;
            mesh.vertices = part.vertices.ToArray();
            mesh.normals = part.normals.ToArray();
            mesh.colors32 = part.colours.ToArray();
            mesh.triangles = part.triangles.ToArray();
            var sector = new GameObject(mesh.name, typeof(MeshFilter), typeof(MeshRenderer));
            sector.GetComponent<MeshFilter>().sharedMesh = mesh;
            sector.GetComponent<MeshRenderer>().sharedMaterial = material;
            meshes++;
        }
    }

    void Start()
    {
        WorldConfig config = LoadConfig(Path.Combine(Application.streamingAssetsPath, "Config"));
        World world = Generate(config);
        TileManager tiles = world.TileManager;
        Debug.Log("VoxelPreview: world " + tiles.SizeX + " x " + tiles.SizeY + " x " + tiles.SizeZ + " from seed " + Seed);

        Shader shader = Shader.Find("Preview/VertexLit");
        if (shader == null)
        {
            Debug.LogError("VoxelPreview: the shader \"Preview/VertexLit\" is missing");
            Application.Quit();
            return;
        }
        var material = new Material(shader);
        int meshes = 0, faces = 0;
        for (int sx = 0; sx < tiles.SizeX; sx += SectorSize)
            for (int sy = 0; sy < tiles.SizeY; sy += SectorSize)
                for (int sz = 0; sz < tiles.SizeZ; sz += SectorSize)
                    BuildSector(tiles, sx, sy, sz, material, ref meshes, ref faces);
        Debug.Log("VoxelPreview: " + meshes + " meshes, " + faces + " faces");

        var centre = new Vector3(tiles.SizeX * 0.5f, tiles.SizeY * 0.35f, tiles.SizeZ * 0.5f);
        var eye = new GameObject("Preview Camera", typeof(Camera));
        eye.transform.position = new Vector3(-tiles.SizeX * 0.45f, tiles.SizeY * 1.1f, -tiles.SizeZ * 0.55f);
        eye.transform.LookAt(centre);
        Camera camera = eye.GetComponent<Camera>();
        camera.fieldOfView = 60;
        camera.nearClipPlane = 0.5f;
        camera.farClipPlane = 400;
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = new Color(0.45f, 0.62f, 0.85f, 1);

        var sun = new GameObject("Preview Sun", typeof(Light));
        sun.transform.rotation = Quaternion.Euler(50, 30, 0);
        Light light = sun.GetComponent<Light>();
        light.type = LightType.Directional;
        light.color = Color.white;
        light.intensity = 0.8f;
    }

    void Update()
    {
        frame++;
        if (frame == 1)
            clock.Start();
        if (frame == 3)
        {
            Application.CaptureScreenshot("preview.png");
            Debug.Log("VoxelPreview: screenshot requested in frame 3");
        }
        if (frame == 5)
        {
            Debug.Log("VoxelPreview: mean frame time " + (clock.Elapsed.TotalMilliseconds / 4).ToString("F2") + " ms over frames 2 to 5");
            Debug.Log("VoxelPreview: quitting in frame 5");
            Application.Quit();
        }
    }
}
