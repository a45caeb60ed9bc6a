using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using VorelEngine;
using VorelTests;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Benchmarks
{
    // The item mesh and object view rows of the client's --bench mode, each beside a plain loop
    // measured in the same run.
    public static class ObjectViewBenchmarks
    {
        const int Repeats = ClientBenchmarks.Repeats;

        static double Measure(int repeats, Action body)
        {
            return ClientBenchmarks.Measure(repeats, body);
        }

        static void Row(string name, double ns, string reference, double referenceNs, string limit)
        {
            ClientBenchmarks.Row(name, ns, reference, referenceNs, limit);
        }

        public static void Run()
        {
            MeshUtils.InitTables();
            ItemMesh();
            Views();
        }

        // ---- item mesh ----

        // A 16 x 16 layer with a transparent border and a few holes: about 200 opaque pixels.
        static Color[] ItemLayer()
        {
            var pixels = new Color[256];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    bool opaque = x > 0 && y > 0 && x < 15 && y < 15 && (x * 7 + y * 3) % 11 != 0;
                    pixels[y * 16 + x] = opaque ? new Color(x / 16f, y / 16f, 0.5f, 1f) : new Color(0, 0, 0, 0);
                }
            return pixels;
        }

        static void ItemMesh()
        {
            var def = new VisualDefinition { size = 16, count = 1 };
            var layers = new[] { ItemLayer() };
            int[] widths = { 16 }, heights = { 16 };
            var plain = new PlainItemMesher(layers[0]);
            int faces = ItemMeshBehaviour.EmitFaces(def, layers, widths, heights);
            if (faces != plain.Emit())
                throw new InvalidOperationException("the item meshers disagree: " + faces + " and " + plain.Emit());
            Console.WriteLine("item mesh: a 16 x 16 layer, {0} faces", faces);
            double game = Measure(Repeats, () => ItemMeshBehaviour.EmitFaces(def, layers, widths, heights));
            double reference = Measure(Repeats, () => plain.Emit());
            Row("ItemMeshBehaviour face emission", game, "plain loop into preallocated arrays", reference, "at most 2.0");
            var made = new List<Mesh>();
            double build = Measure(Repeats, () => made.Add(ItemMeshBehaviour.BuildFromPixels(def, layers, widths, heights)));
            Row("BuildItemMesh (with the new mesh)", build, "plain loop into preallocated arrays", reference,
                string.Format("mesh share {0:P0}", (build - game) / build));
            foreach (Mesh mesh in made)
                Object.DestroyImmediate(mesh);
        }

        // The same faces with the axes of the default orientation and pivot 0 written out.
        sealed class PlainItemMesher
        {
            readonly Color[] pixels;
            readonly Vector3[] vertices = new Vector3[8192], normals = new Vector3[8192];
            readonly Color[] colors = new Color[8192];
            readonly int[] triangles = new int[12288];
            static readonly int[] dx = { 0, 0, 0, 0, 1, -1 }, dy = { 0, 0, -1, 1, 0, 0 }, dz = { -1, 1, 0, 0, 0, 0 };

            public PlainItemMesher(Color[] pixels)
            {
                this.pixels = pixels;
            }

            public int Emit()
            {
                const float scale = 1f / 16;
                int n = 0, t = 0;
                for (int x = 0; x < 16; ++x)
                    for (int y = 0; y < 16; ++y)
                    {
                        Color p = pixels[y * 16 + x];
                        if (p.a == 0f)
                            continue;
                        float cx = (x - 8 + 0.5f) * scale, cy = (y - 8 + 0.5f) * scale, cz = (-0.5f + 0.5f) * scale;
                        for (int j = 0; j < 6; ++j)
                        {
                            if (dz[j] == 0)
                            {
                                int nx = x + dx[j], ny = y + dy[j];
                                if (nx >= 0 && nx < 16 && ny >= 0 && ny < 16 && pixels[ny * 16 + nx].a == 1f)
                                    continue;
                            }
                            float shade = MeshUtils.FaceShade[j];
                            var color = new Color(p.r * shade, p.g * shade, p.b * shade, p.a);
                            for (int k = 0; k < 4; ++k)
                            {
                                Vector3 c = MeshUtils.FaceVertices[4 * j + k];
                                vertices[n + k] = new Vector3(c.x * scale + cx, c.y * scale + cy, c.z * scale + cz);
                                normals[n + k] = MeshUtils.FaceNormals[j];
                                colors[n + k] = color;
                            }
                            triangles[t] = n; triangles[t + 1] = n + 1; triangles[t + 2] = n + 2;
                            triangles[t + 3] = n + 2; triangles[t + 4] = n + 3; triangles[t + 5] = n;
                            n += 4;
                            t += 6;
                        }
                    }
                return n / 4;
            }
        }

        // ---- views ----

        static void Views()
        {
            var world = new World(null, null);
            TileManager tiles = world.TileManager;
            tiles.Allocate(new[] {
                new TileDefinition { type = 0, name = "Empty", faceTextures = new int[6] },
                new TileDefinition { type = 1, name = "Stone", solid = true, drawMode = TileDrawMode.Solid, faceTextures = new int[6] },
            }, 5, 5, 5);
            tiles.UpdatesEnabled = tiles.NotificationsEnabled = tiles.LightingEnabled = false;
            var controllerObject = new GameObject("Bench controller");
            var controller = controllerObject.AddComponent<GameController>();
            // Only its world and materials are read: it neither updates nor draws.
            controller.enabled = false;
            controller.world = world;
            var factory = new ObjectViewFactory(controller);
            var walker = new ObjectDefinition { name = "Walker", size = new TilePosition(1, 2, 1), parts = new[] {
                new ObjectPartDefinition { name = GameLiterals.PartGroup3Name, visual = new VisualDefinition { resource = "Bench/Limb" } },
                new ObjectPartDefinition { name = GameLiterals.PartGroup3Name, visual = new VisualDefinition { resource = "Bench/Limb" } },
            } };
            var item = new ItemDefinition { name = "Bench item", visual = new VisualDefinition { resource = "Bench/Item" } };
            var actors = new List<Actor>();
            var objects = new List<WorldObject>();
            for (int i = 0; i < 100; ++i)
            {
                var o = new ItemObject(world, item, i) { position = new LibraryVector(i % 30, 5, i / 30) };
                factory.ObjectCreated(o);
                objects.Add(o);
            }
            for (int i = 0; i < 20; ++i)
            {
                var a = new Actor(world, walker, 100 + i) { position = new LibraryVector(i, 5, 20) };
                a.motion.move = new LibraryVector(0, 0, 1);
                factory.ObjectCreated(a);
                actors.Add(a);
            }
            TestCalls.RunPlayerLoopFrames(2);
            var limbs = new List<Transform>();
            var itemTransforms = new List<Transform>();
            foreach (WorldObject o in objects)
                itemTransforms.Add(factory.GetView(o).transform);
            foreach (ObjectViewBase view in factory.playerViews)
                foreach (GameObject limb in view.partGroup3)
                    limbs.Add(limb.transform);
            double game = Measure(Repeats, () => TestCalls.RunPlayerLoopFrames(1));
            float walk = 0;
            double reference = Measure(Repeats, () => {
                int sum = 0;
                foreach (Transform t in itemTransforms)
                {
                    TilePosition p = SceneConvert.VectorToTilePosition(t.position);
                    if (tiles.IsValidTile(p))
                        sum += tiles.GetTile(p.x, p.y, p.z).light;
                }
                walk += 0.02f;
                float angle = Mathf.Cos(walk * 30) * 25;
                for (int i = 0; i < limbs.Count; ++i)
                    limbs[i].localRotation = Quaternion.Euler(i % 2 == 0 ? angle : -angle, 0, 0);
                if (sum < 0)
                    throw new InvalidOperationException();
            });
            factory.Clear();
            // The frame without the views: the player loop's own cost is taken off.
            double empty = MeasureEmptyFrame();
            Row("frame of 100 item and 20 character views", game - empty, "plain light lookups and limb turns", reference,
                string.Format("reported; the empty frame's {0:F0} ns taken off", empty));
            Object.DestroyImmediate(controllerObject);
            world.Clear();
        }

        static double MeasureEmptyFrame()
        {
            return Measure(Repeats, () => TestCalls.RunPlayerLoopFrames(1));
        }
    }
}
