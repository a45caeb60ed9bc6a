using System;
using System.Diagnostics;
using System.Globalization;
using Tarnholm.Light;
using Tarnholm.Rules;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// Throughput of the tile store, the lighting and the sector queues on game-sized worlds: cell
    /// reads and writes, the initial light of a 256 x 128 x 256 world, single opaque edits in open
    /// land and under a 30 x 30 roof, and the cost of one sector-queue pass.
    /// </summary>
    static class TileBenchmarks
    {
        internal const byte Air = 0, Stone = 1, Glass = 2, Lamp = 3, Lamp15 = 4, Still = 5;

        internal sealed class BenchWorld : ITileStoreHost, ISectorWorld, ISectorListener
        {
            public readonly WorldStats stats = new WorldStats();
            public readonly TileManager tiles;
            public SectorManager sectors;
            public Vector3 viewer;
            public int served;

            public BenchWorld(int bitsX, int bitsY, int bitsZ)
            {
                tiles = new TileManager(this);
                tiles.Allocate(Definitions(), bitsX, bitsY, bitsZ);
            }

            public WorldStats Stats { get { return stats; } }
            public SectorManager SectorManager { get { return sectors; } }
            public TileManager TileManager { get { return tiles; } }
            public bool RunsTileUpdates { get { return true; } }
            public void OnTileChanged(int x, int y, int z, bool lightOnly) { }
            public void OnLightChanged(int[] cells, int count) { }
            public bool ApplyTileDamage(int x, int y, int z, Tile tile, TileDefinition definition, int amount) { return false; }
            public int NextObjectId() { return 0; }
            public IDynamicTile CreateDynamicTile(int x, int y, int z, int id, bool withMover) { throw new NotSupportedException(); }
            public void ObjectCreated(IDynamicTile tile) { }
            public void ObjectRemoved(IDynamicTile tile) { }

            public bool TryGetViewerPosition(out Vector3 position)
            {
                position = viewer;
                return true;
            }

            public void SetSector(Sector sector) { }
            public void Rebuild() { served++; }
            public void Relight() { served++; }
        }

        static TileDefinition[] Definitions()
        {
            return new[]
            {
                new TileDefinition { type = Air, name = "air" },
                new TileDefinition { type = Stone, name = "stone", opaque = true, solid = true, energy = 9 },
                new TileDefinition { type = Glass, name = "glass", solid = true, energy = 3 },
                new TileDefinition { type = Lamp, name = "lamp", solid = true, lightLevel = 14, energy = 3 },
                new TileDefinition { type = Lamp15, name = "bright lamp", solid = true, lightLevel = 15, energy = 3 },
                // A type with an update action that changes nothing: the cells a tick visits.
                new TileDefinition { type = Still, name = "still water", liquid = true, updateActions = NoOpUpdate() },
            };
        }

        static TileActionList NoOpUpdate()
        {
            var actions = new TileActionList();
            actions.Add(new RuleAction());
            return actions;
        }

        // Rolling terrain around height 64 with a light source every 61 cells, generated with the
        // store's switches off (as generators write).
        internal static BenchWorld Terrain(bool lamps)
        {
            var world = new BenchWorld(8, 7, 8);
            TileManager t = world.tiles;
            for (int x = 0; x < 256; x++)
                for (int z = 0; z < 256; z++)
                {
                    int height = 64 + (int)(6 * Math.Sin(x * 0.07) + 6 * Math.Cos(z * 0.05));
                    for (int y = 0; y < height; y++)
                        t.SetTileType(x, y, z, Stone);
                    if (lamps && (x * 256 + z) % 61 == 0)
                        t.SetTileType(x, height, z, Lamp);
                }
            return world;
        }

        static void LightFromScratch(BenchWorld world)
        {
            AmbientLighting.InitializeAmbientLight(world.tiles);
            SourceLighting.InitializeSourceLight(world.tiles);
        }

        internal static void Running(BenchWorld world)
        {
            world.sectors = new SectorManager(world);
            world.sectors.CreateSectors();
            world.tiles.LightingEnabled = true;
            world.tiles.NotificationsEnabled = true;
            world.tiles.UpdatesEnabled = true;
        }

        public static void Run()
        {
            Report("tile store", "");
            var flat = new BenchWorld(8, 7, 8);
            TileManager store = flat.tiles;
            int cells = store.SizeX * store.SizeY * store.SizeZ;
            double ns = Measure(3, () => ReadAll(store)) / cells;
            Report("GetTile (checked), x innermost", Format(ns, "ns/cell") + "  " + Format(1000.0 / ns, "M cells/s"));
            ns = Measure(3, () => ReadLight(store)) / cells;
            Report("GetTileAmbientLight", Format(ns, "ns/cell"));
            ns = Measure(3, () => WriteHalf(store)) / (cells / 2);
            Report("SetTileType, switches off", Format(ns, "ns/cell") + "  " + Format(1000.0 / ns, "M cells/s"));

            Report("light (side by side with a plain reference: see below)", "");
            BenchWorld terrain = Terrain(false);
            LightFromScratch(terrain);
            Running(terrain);
            var random = new RandomSource(5);
            const int edits = 200;
            double place = 0, remove = 0;
            for (int i = 0; i < 20; i++)
            {
                // Warm-up: the first edits pay for compiling the light code.
                int x = random.NextInt(8, 248), z = random.NextInt(8, 248);
                int y = terrain.tiles.GetColumnTop(x, z) + 1;
                terrain.tiles.SetTileType(x, y, z, Stone);
                terrain.tiles.SetTileType(x, y, z, Air);
                terrain.tiles.SetTileType(x, y, z, Lamp);
                terrain.tiles.SetTileType(x, y, z, Air);
                terrain.sectors.QueueRelightAll();
                while (terrain.sectors.RebuildQueueCount + terrain.sectors.RelightQueueCount > 0)
                    terrain.sectors.Update(0f);
            }

            // A 30 x 30 roof ten cells above the ground, edits on the ground under it.
            const int rx = 100, rz = 100, roofY = 90;
            for (int x = rx; x < rx + 30; x++)
                for (int z = rz; z < rz + 30; z++)
                    terrain.tiles.SetTileType(x, roofY, z, Stone);
            for (int i = 0; i < edits; i++)
            {
                int x = rx + 5 + random.NextInt(20), z = rz + 5 + random.NextInt(20);
                int y = roofY - 5;
                place += Time(() => terrain.tiles.SetTileType(x, y, z, Stone));
                remove += Time(() => terrain.tiles.SetTileType(x, y, z, Air));
            }
            Report("opaque edit under a 30x30 roof, place", Format(place / edits / 1000, "us"));
            Report("opaque edit under a 30x30 roof, remove", Format(remove / edits / 1000, "us"));
            double roof = Time(() => terrain.tiles.SetTileType(rx + 15, roofY, rz + 15, Air));
            Report("opening one roof cell", Format(roof / 1000, "us"));
            double lamp = Time(() => terrain.tiles.SetTileType(rx + 10, roofY - 5, rz + 10, Lamp));
            double unlamp = Time(() => terrain.tiles.SetTileType(rx + 10, roofY - 5, rz + 10, Air));
            Report("light source under the roof, add / remove", Format(lamp / 1000, "us") + " / " + Format(unlamp / 1000, "us"));

            Report("sector queues", "");
            BenchWorld sectored = Terrain(false);
            Running(sectored);
            SectorManager sectors = sectored.sectors;
            for (int sx = 0; sx < sectors.CountX; sx++)
                for (int sy = 0; sy < sectors.CountY; sy++)
                    for (int sz = 0; sz < sectors.CountZ; sz++)
                        sectors.GetSector(sx, sy, sz).SetListener(sectored);
            sectored.viewer = new Vector3(128, 70, 128);
            sectors.Update(0f); // warm-up: compiles the queue code and serves the first 8 passes
            while (sectors.RebuildQueueCount > 0)
                sectors.Update(0f);
            for (int sx = 0; sx < sectors.CountX; sx++)
                for (int sy = 0; sy < sectors.CountY; sy++)
                    for (int sz = 0; sz < sectors.CountZ; sz++)
                        sectors.QueueRebuild(sx, sy, sz);
            int queued = sectors.RebuildQueueCount;
            sectored.served = 0;
            double first = Time(() => sectors.Update(0f));
            Report("update with " + queued + " sectors queued (sort + passes)",
                Format(first / 1e6, "ms") + ", " + sectored.served + " served, " +
                Format(first / Math.Max(1, sectored.served), "ns/pass"));
            double one = Measure(3, () =>
            {
                for (int k = 0; k < 1000; k++)
                {
                    sectors.QueueRebuild(k & 15, (k >> 4) & 7, (k >> 7) & 15);
                    sectors.Update(0f);
                }
            }) / 1000;
            Report("queue one sector and update", Format(one, "ns"));
            double changed = Measure(3, () =>
            {
                for (int k = 0; k < 100000; k++)
                    sectors.QueueTileChanged(k & 255, (k >> 8) & 127, (k * 7) & 255);
            }) / 100000;
            Report("QueueTileChanged", Format(changed, "ns/call"));
            while (sectors.RebuildQueueCount > 0)
                sectors.Update(0f);
            double relightAll = Time(() => sectors.QueueRelightAll());
            Report("QueueRelightAll of " + sectors.RelightQueueCount + " sectors", Format(relightAll / 1e3, "us"));
        }

        static long ReadAll(TileManager store)
        {
            long sum = 0;
            for (int z = 0; z < 256; z++)
                for (int y = 0; y < 128; y++)
                    for (int x = 0; x < 256; x++)
                        sum += store.GetTile(x, y, z).type;
            return sum;
        }

        static long ReadLight(TileManager store)
        {
            long sum = 0;
            for (int z = 0; z < 256; z++)
                for (int y = 0; y < 128; y++)
                    for (int x = 0; x < 256; x++)
                        sum += store.GetTileAmbientLight(x, y, z);
            return sum;
        }

        static void WriteHalf(TileManager store)
        {
            for (int z = 0; z < 256; z++)
                for (int y = 0; y < 64; y++)
                    for (int x = 0; x < 256; x++)
                        store.SetTileType(x, y, z, (byte)((x + y + z) & 1));
        }

        // Best of n runs, in nanoseconds.
        static double Measure(int runs, Action body)
        {
            body();
            double best = double.MaxValue;
            for (int r = 0; r < runs; r++)
                best = Math.Min(best, Time(body));
            return best;
        }

        static double Time(Action body)
        {
            long start = Stopwatch.GetTimestamp();
            body();
            return (Stopwatch.GetTimestamp() - start) * 1e9 / Stopwatch.Frequency;
        }

        static string Format(double value, string unit)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture) + " " + unit;
        }

        static void Report(string name, string value)
        {
            Console.WriteLine(value.Length == 0 ? "== " + name : "  " + name.PadRight(52) + value);
        }
    }
}
