using System;
using System.Collections.Generic;
using System.Diagnostics;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Benchmarks
{
    // The sector mesh and view rows of the test host's --bench mode (VOREL_BENCH_ONLY=client, with
    // VOREL_SCRIPTING_TEST_DATA at the game scripts' test Data folder), each beside a reference
    // written here and measured in the same run, as a ratio.
    public static class ClientBenchmarks
    {
        internal const int Repeats = 30;

        internal static double Measure(int repeats, Action body)
        {
            return VorelTests.Bench.BenchmarkTiming.BestNanoseconds(repeats, body);
        }

        internal static void Row(string name, double ns, string reference, double referenceNs, string limit)
        {
            Console.WriteLine("{0,-44} {1,12:F0} ns   {2,-36} {3,12:F0} ns   ratio {4,5:F2} ({5})",
                              name, ns, reference, referenceNs, ns / referenceNs, limit);
        }

        public static void Run()
        {
            MeshUtils.InitTables();
            Meshing();
            Pool();
            ObjectViewBenchmarks.Run();
            PlayerBenchmarks.Run();
        }

        // ---- meshing ----

        const byte Stone = 1, Grass = 2, Water = 3;

        static TileDefinition Def(byte type, TileDrawMode mode, int texture, bool solid, bool animated)
        {
            return new TileDefinition {
                type = type, name = "t" + type, drawMode = mode, energy = 5, solid = solid, alternateMaterial = animated,
                faceTextures = new int[] { texture, texture, texture, texture, texture, texture },
            };
        }

        static World TerrainWorld()
        {
            var world = new World(null, null);
            TileManager tiles = world.TileManager;
            tiles.Allocate(new[] {
                Def(0, TileDrawMode.None, 0, false, false), Def(Stone, TileDrawMode.Solid, 1, true, false),
                Def(Grass, TileDrawMode.Solid, 3, true, false), Def(Water, TileDrawMode.Liquid, 36, false, true),
            }, 6, 6, 6);
            tiles.UpdatesEnabled = tiles.NotificationsEnabled = tiles.LightingEnabled = false;
            world.SectorManager.CreateSectors();
            // Sector (1, 1, 1): a rolling surface round y = 24 (half of the block solid), water up
            // to y = 23 in the hollows, dimmer light with depth, a little source light.
            for (int z = 0; z < 64; ++z)
                for (int x = 0; x < 64; ++x)
                {
                    int h = 24 + (int)Math.Round(3 * Math.Sin(x * 0.4) * Math.Cos(z * 0.3));
                    for (int y = 0; y < 64; ++y)
                    {
                        byte type = y < h ? Stone : y == h ? Grass : y <= 23 ? Water : (byte)0;
                        if (type != 0)
                            tiles.SetTileType(x, y, z, type);
                        tiles.SetTileAmbientLight(x, y, z, (byte)Math.Max(0, 15 - Math.Max(0, h - y)));
                        if ((x * 7 + z * 3 + y) % 97 == 0)
                            tiles.SetTileSourceLight(x, y, z, 9);
                    }
                }
            return world;
        }

        static void Meshing()
        {
            World world = TerrainWorld();
            TileManager tiles = world.TileManager;
            var origin = new TilePosition(16, 16, 16);
            int[] cracks = { 240, 241, 242, 243 }, overlays = { 224, 225 };
            var geometry = new SectorGeometry();
            var plain = new PlainMesher(tiles, origin, cracks);
            var packed = new PackedMesher(plain);
            geometry.Build(tiles, origin, 15, cracks, overlays, false);
            int quads = plain.Build(15);
            if (quads * 4 != geometry.vertexCount || packed.Build() != quads)
                throw new InvalidOperationException("the meshers disagree: " + geometry.vertexCount / 4 + ", " + quads + ", " + packed.Build());
            for (int i = 0; i < geometry.vertexCount; ++i)
                if (plain.colors[i] != geometry.colors[i] || plain.uvs[i] != geometry.uvs[i] || plain.vertices[i] != geometry.vertices[i])
                    throw new InvalidOperationException("the meshers differ at vertex " + i);
            Console.WriteLine("sector meshing: a 16^3 block of terrain, {0} quads", quads);
            double game = Measure(Repeats, () => geometry.Build(tiles, origin, 15, cracks, overlays, false));
            double reference = Measure(Repeats, () => plain.Build(15));
            Row("SectorGeometry.Build (the rebuild's lists)", game, "plain mesher over an 18^3 copy", reference, "at most 2.0");
            double bound = Measure(Repeats, () => packed.Build());
            Row("SectorGeometry.Build (the rebuild's lists)", game, "packed per-face mesher", bound, "reported");
            double recolour = Measure(Repeats, () => geometry.Build(tiles, origin, 7, cracks, overlays, true));
            double plainColours = Measure(Repeats, () => plain.Colours(7));
            Row("SectorGeometry.Build (colours only)", recolour, "plain colour loop", plainColours, "at most 1.5");

            // The whole rebuild and relight of a visible view, and the share of the mesh's calls.
            var controllerObject = new GameObject("Bench controller");
            var controller = controllerObject.AddComponent<GameController>();
            controller.world = world;
            controller.worldModeValue = new PlayerDefinition { firstList = cracks, secondList = overlays };
            var manager = new SectorViewManager(controller);
            SectorVorel view = manager.AcquireView(world.SectorManager.GetSector(1, 1, 1));
            view.visible = true;
            double rebuild = Measure(Repeats, () => view.Rebuild());
            Row("SectorVorel.Rebuild (with the mesh upload)", rebuild, "SectorGeometry.Build", game,
                string.Format("upload share {0:P0}", (rebuild - game) / rebuild));
            double relight = Measure(Repeats, () => view.Relight());
            Row("SectorVorel.Relight (with Mesh.colors)", relight, "plain colour loop", plainColours,
                string.Format("colour upload share {0:P0}", (relight - recolour) / relight));
            manager.Clear();
            Object.DestroyImmediate(controllerObject);
            world.Clear();
        }

        // The reference mesher: the sector's types and light bytes (and the dynamic and validity
        // flags) copied once into padded 18^3 arrays, then the same faces, colours, uv, uv2 and five
        // index lists written into preallocated arrays, with no calls per tile.
        sealed class PlainMesher
        {
            const int N = 18, Plane = N * N;
            public readonly byte[] type = new byte[N * N * N], light = new byte[N * N * N], energy = new byte[N * N * N];
            public readonly byte[] extra = new byte[N * N * N];
            // Bit 0 valid, bit 1 dynamic.
            public readonly byte[] flags = new byte[N * N * N];
            public readonly byte[] modeOf = new byte[256];
            readonly bool[] animated = new bool[256], solid = new bool[256];
            readonly byte[] maxEnergy = new byte[256];
            readonly int[][] faceTexture = new int[256][];
            readonly int[] cracks;
            public readonly Vector3[] vertices = new Vector3[98304], normals = new Vector3[98304];
            public readonly Color[] colors = new Color[98304];
            public readonly Vector2[] uvs = new Vector2[98304], uv2s = new Vector2[98304];
            public readonly int[][] lists = new int[5][];
            public readonly int[] counts = new int[5];
            readonly int[] faceStep = new int[6];
            readonly float[] corners = new float[4];

            public PlainMesher(TileManager tiles, TilePosition origin, int[] cracks)
            {
                this.cracks = cracks;
                for (int l = 0; l < 5; ++l)
                    lists[l] = new int[98304 / 4 * 6];
                for (int z = 0; z < N; ++z)
                    for (int y = 0; y < N; ++y)
                        for (int x = 0; x < N; ++x)
                        {
                            int wx = origin.x + x - 1, wy = origin.y + y - 1, wz = origin.z + z - 1, i = x + y * N + z * Plane;
                            if (!tiles.IsValidTile(wx, wy, wz))
                                continue;
                            Tile t = tiles.GetTile(wx, wy, wz);
                            type[i] = t.type;
                            light[i] = t.light;
                            energy[i] = t.GetEnergy();
                            extra[i] = t.GetExtra();
                            flags[i] = (byte)(1 | (t.IsDynamic() ? 2 : 0));
                        }
                TileDefinition[] definitions = tiles.Definitions;
                for (int d = 0; d < definitions.Length; ++d)
                {
                    modeOf[d] = (byte)definitions[d].drawMode;
                    animated[d] = definitions[d].alternateMaterial;
                    solid[d] = definitions[d].solid;
                    maxEnergy[d] = (byte)definitions[d].energy;
                    faceTexture[d] = definitions[d].faceTextures;
                }
                for (int f = 0; f < 6; ++f)
                {
                    TilePosition o = MeshUtils.FaceOffsets[f];
                    faceStep[f] = o.x + o.y * N + o.z * Plane;
                }
            }

            float Colour(int q, float day)
            {
                float c = day * MeshUtils.LightLevels[light[q] & 15] + MeshUtils.LightLevels[light[q] >> 4];
                return c > 1f ? 1f : c;
            }

            bool Drawn(int i, int f, byte mode, bool surface, out int q, out bool side)
            {
                q = i + faceStep[f];
                side = false;
                if ((flags[q] & 1) == 0)
                    return false;
                byte qmode = modeOf[type[q]];
                side = mode == 4 && qmode == 4 && !surface && f != 2 && f != 3 && (flags[q + N] & 1) != 0 && type[q + N] != type[i];
                return mode != qmode || mode == 2 || (flags[q] & 2) != 0 || side;
            }

            public int Build(int dayLevel)
            {
                float day = MeshUtils.LightLevels[dayLevel];
                int n = 0;
                Array.Clear(counts, 0, 5);
                for (int z = 1; z <= 16; ++z)
                    for (int y = 1; y <= 16; ++y)
                        for (int x = 1; x <= 16; ++x)
                        {
                            int i = x + y * N + z * Plane;
                            byte t = type[i];
                            if (t == 0 || (flags[i] & 2) != 0)
                                continue;
                            byte mode = modeOf[t];
                            int list = mode == 1 || (mode == 4 && solid[t]) ? (energy[i] == maxEnergy[t] ? 0 : 3) : mode == 2 ? 1 : 2;
                            if (animated[t])
                                list = 4;
                            bool surface = mode == 4 && (flags[i + N] & 1) != 0 && type[i + N] != t;
                            bool made = false;
                            var local = new Vector3(x - 1, y - 1, z - 1);
                            for (int f = 0; f < 6; ++f)
                            {
                                int tex = faceTexture[t][MeshUtils.LibraryFace(f)];
                                int q;
                                bool side;
                                if (tex < 0 || !Drawn(i, f, mode, surface, out q, out side))
                                    continue;
                                float c = Colour(q, day) * MeshUtils.FaceShade[f];
                                var colour = new Color(c, c, c, 1f);
                                if ((surface || side) && !made)
                                {
                                    Corners(i, t);
                                    made = true;
                                }
                                float shaped = surface ? 0.5f : side ? -0.5f : 0f;
                                Vector3 normal = MeshUtils.FaceNormals[f];
                                for (int k = 0; k < 4; ++k)
                                {
                                    Vector3 v = MeshUtils.FaceVertices[4 * f + k];
                                    if (v.y == shaped)
                                        v.y = corners[v.x == 0.5f ? (v.z == 0.5f ? 0 : 1) : (v.z == 0.5f ? 3 : 2)];
                                    vertices[n + k] = new Vector3(v.x + local.x, v.y + local.y, v.z + local.z);
                                    normals[n + k] = normal;
                                    colors[n + k] = colour;
                                }
                                float left = tex % 16 * 0.0625f, top = 1f - tex / 16 * 0.0625f;
                                uvs[n] = new Vector2(left, top - 0.0625f);
                                uvs[n + 1] = new Vector2(left, top);
                                uvs[n + 2] = new Vector2(left + 0.0625f, top);
                                uvs[n + 3] = new Vector2(left + 0.0625f, top - 0.0625f);
                                int e = energy[i], m = maxEnergy[t];
                                if (mode == 1 && e < m)
                                {
                                    int s = Math.Min(cracks.Length * (m - e) / m, cracks.Length - 1);
                                    float cl = cracks[s] % 16 * 0.0625f, ct = 1f - cracks[s] / 16 * 0.0625f;
                                    uv2s[n] = new Vector2(cl, ct - 0.0625f);
                                    uv2s[n + 1] = new Vector2(cl, ct);
                                    uv2s[n + 2] = new Vector2(cl + 0.0625f, ct);
                                    uv2s[n + 3] = new Vector2(cl + 0.0625f, ct - 0.0625f);
                                }
                                else
                                {
                                    uv2s[n] = uv2s[n + 1] = uv2s[n + 2] = uv2s[n + 3] = new Vector2(0, 0);
                                }
                                int[] indices = lists[list];
                                int at = counts[list];
                                indices[at] = n;
                                indices[at + 1] = n + 1;
                                indices[at + 2] = n + 2;
                                indices[at + 3] = n + 2;
                                indices[at + 4] = n + 3;
                                indices[at + 5] = n;
                                counts[list] = at + 6;
                                n += 4;
                            }
                        }
                return n / 4;
            }

            void Corners(int i, byte t)
            {
                float own = MeshUtils.LiquidHeight(extra[i]);
                for (int k = 0; k < 4; ++k)
                    corners[k] = own;
                Add(i, t, 0, -1, 1, 2);
                Add(i, t, 0, 1, 0, 3);
                Add(i, t, -1, 0, 2, 3);
                Add(i, t, 1, 0, 0, 1);
                Add(i, t, -1, -1, 2, -1);
                Add(i, t, 1, -1, 1, -1);
                Add(i, t, -1, 1, 3, -1);
                Add(i, t, 1, 1, 0, -1);
                for (int k = 0; k < 4; ++k)
                    corners[k] = corners[k] * 0.25f - 0.5f;
            }

            void Add(int i, byte t, int dx, int dz, int a, int b)
            {
                int q = i + dx + dz * Plane;
                if ((flags[q] & 1) == 0)
                    return;
                if (b < 0 && type[i + dx] != t && type[i + dz * Plane] != t)
                {
                    corners[a] += MeshUtils.LiquidHeight(extra[i] + 1);
                    return;
                }
                float add = type[q] == t ? MeshUtils.LiquidHeight(extra[q]) : 0.5f;
                corners[a] += add;
                if (b >= 0)
                    corners[b] += add;
            }

            // The relight's work: the colours of the same faces, in the same order.
            public int Colours(int dayLevel)
            {
                float day = MeshUtils.LightLevels[dayLevel];
                int n = 0;
                for (int z = 1; z <= 16; ++z)
                    for (int y = 1; y <= 16; ++y)
                        for (int x = 1; x <= 16; ++x)
                        {
                            int i = x + y * N + z * Plane;
                            byte t = type[i];
                            if (t == 0 || (flags[i] & 2) != 0)
                                continue;
                            byte mode = modeOf[t];
                            bool surface = mode == 4 && (flags[i + N] & 1) != 0 && type[i + N] != t;
                            for (int f = 0; f < 6; ++f)
                            {
                                int q;
                                bool side;
                                if (faceTexture[t][MeshUtils.LibraryFace(f)] < 0 || !Drawn(i, f, mode, surface, out q, out side))
                                    continue;
                                float c = Colour(q, day) * MeshUtils.FaceShade[f];
                                var colour = new Color(c, c, c, 1f);
                                colors[n] = colour;
                                colors[n + 1] = colour;
                                colors[n + 2] = colour;
                                colors[n + 3] = colour;
                                n += 4;
                            }
                        }
                return n;
            }
        }

        // The least a mesher of this block does: one quad per visible face (the plain mesher's face
        // rule), four packed 32-bit words per quad (position 5 + 5 + 5 bits, corner, face, texture),
        // no colours, no lists.
        sealed class PackedMesher
        {
            readonly PlainMesher data;
            readonly uint[] words = new uint[98304];

            public PackedMesher(PlainMesher data)
            {
                this.data = data;
            }

            public int Build()
            {
                const int N = 18, Plane = N * N;
                byte[] type = data.type, flags = data.flags, modeOf = data.modeOf;
                int n = 0;
                for (int z = 1; z <= 16; ++z)
                    for (int y = 1; y <= 16; ++y)
                        for (int x = 1; x <= 16; ++x)
                        {
                            int i = x + y * N + z * Plane;
                            byte t = type[i];
                            if (t == 0 || (flags[i] & 2) != 0)
                                continue;
                            byte mode = modeOf[t];
                            bool surface = mode == 4 && (flags[i + N] & 1) != 0 && type[i + N] != t;
                            uint at = (uint)((x - 1) | (y - 1) << 5 | (z - 1) << 10 | t << 20);
                            for (int f = 0; f < 6; ++f)
                            {
                                int q = i + (f == 0 ? -Plane : f == 1 ? Plane : f == 2 ? -N : f == 3 ? N : f == 4 ? 1 : -1);
                                if ((flags[q] & 1) == 0)
                                    continue;
                                byte qmode = modeOf[type[q]];
                                bool side = mode == 4 && qmode == 4 && !surface && f != 2 && f != 3 && type[q + N] != t;
                                if (mode == qmode && mode != 2 && (flags[q] & 2) == 0 && !side)
                                    continue;
                                uint word = at | (uint)f << 17;
                                words[n] = word;
                                words[n + 1] = word | 1u << 15;
                                words[n + 2] = word | 2u << 15;
                                words[n + 3] = word | 3u << 15;
                                n += 4;
                            }
                        }
                return n / 4;
            }
        }

        // ---- the view pool ----

        static void Pool()
        {
            var world = new World(null, null);
            world.TileManager.Allocate(new[] { Def(0, TileDrawMode.None, 0, false, false) }, 8, 7, 8);
            world.SectorManager.CreateSectors();
            world.PlayerManager.SetDefinitions(new[] {
                new ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = new TilePosition(1, 2, 1) },
            });
            Actor player = world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitions()[0], 1, 136, 72, 136, false);
            var controllerObject = new GameObject("Bench controller");
            var controller = controllerObject.AddComponent<GameController>();
            controller.world = world;
            var eye = new GameObject("Bench eye").AddComponent<Camera>();
            eye.farClipPlane = 256;
            controller.playerView = eye.gameObject.AddComponent<LocalPlayerView>();
            controller.playerView.camera = eye;
            GameSettings.sectorViewMode = SectorViewMode.Pooled;
            var manager = new SectorViewManager(controller);
            manager.Update();
            var pool = (SectorViewPool)manager.strategy;
            int held = pool.heldSectors.Count;
            // Back and forth across the border between sectors (8, 4, 8) and (9, 4, 8).
            bool across = false;
            double crossing = Measure(Repeats, () => {
                across = !across;
                player.position = new Tarnholm.Utils.Vector3(across ? 152 : 136, 72, 136);
                manager.Update();
            });
            SectorManager sectors = world.SectorManager;
            int rings = SectorViewPool.RingCount(256);
            var box = new List<Sector>(4096);
            double reference = Measure(Repeats, () => {
                across = !across;
                int cx = across ? 9 : 8, cy = 4, cz = 8;
                box.Clear();
                for (int sz = 0; sz < sectors.CountZ; ++sz)
                    for (int sy = 0; sy < sectors.CountY; ++sy)
                        for (int sx = 0; sx < sectors.CountX; ++sx)
                            if (Math.Abs(sx - cx) + Math.Abs(sy - cy) + Math.Abs(sz - cz) <= rings)
                                box.Add(sectors.GetSector(sx, sy, sz));
            });
            double wantedOnly = Measure(Repeats, () => pool.WantedSectors());
            Console.WriteLine("view pool: far 256 on 256 x 128 x 256, {0} sectors held, {1} in the box's set", held, box.Count);
            Row("SectorViewPool.WantedSectors", wantedOnly, "the wanted set from the box", reference, "reported");
            Row("SectorViewPool.Update at a border", crossing, "the wanted set from the box", reference, "at most 2.0");
            manager.Clear();
            Object.DestroyImmediate(eye.gameObject);
            Object.DestroyImmediate(controllerObject);
            world.Clear();
        }
    }
}
