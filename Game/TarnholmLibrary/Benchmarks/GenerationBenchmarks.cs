using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Generators;
using Tarnholm.IO;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// The game's configuration at work: generating and lighting the default world of each size preset
    /// (its generator preset of the same name) with the longest single runner step, i.e. one frame's
    /// hitch, and rule ticks per second on a generated world with flowing water.
    /// </summary>
    public static class GenerationBenchmarks
    {
        sealed class NoViews : IObjectViewListener, ITileEffectListener
        {
            public void ObjectCreated(WorldObject o) { }
            public void ObjectUpdated(WorldObject o) { }
            public void ObjectRemoved(WorldObject o) { }
            public void PlayEffectAt(string name, Vector3 p) { }
            public void PlayEffectOn(string name, WorldObject o) { }
            public void PlayCueAt(string name, Vector3 p) { }
            public void PlayCueOn(string name, WorldObject o) { }
        }

        static void Report(string name, string value)
        {
            Console.WriteLine("  {0,-52} {1}", name, value);
        }

        static string Ms(double value)
        {
            return value.ToString("F1", CultureInfo.InvariantCulture) + " ms";
        }

        /// <summary>Game/Client/Config of the source tree, found upward from the program.</summary>
        public static string FindConfigFolder()
        {
            string dir = Path.GetFullPath(AppDomain.CurrentDomain.BaseDirectory);
            for (; !string.IsNullOrEmpty(dir); dir = Path.GetDirectoryName(dir))
            {
                string candidate = Path.Combine(dir, Path.Combine("Game", Path.Combine("Client", "Config")));
                if (File.Exists(Path.Combine(candidate, "Tiles.xml")))
                    return candidate;
            }
            throw new FileNotFoundException("Game/Client/Config not found above " + AppDomain.CurrentDomain.BaseDirectory);
        }

        static WorldConfig LoadConfig(string folder)
        {
            string[] t = Array.ConvertAll(WorldConfigLoader.DocumentNames, n => File.ReadAllText(Path.Combine(folder, n)));
            return new WorldConfigLoader().Load(t[0], t[1], t[2], t[3], t[4]);
        }

        static WorldCreationParameters Parameters(WorldConfig config, string size, string generator)
        {
            return new WorldCreationParameters {
                sizePreset = config.FindSizePreset(size),
                dayCycle = config.dayCycles[0],
                generatorPreset = config.FindGeneratorPreset(generator),
                tileDefinitions = config.tileDefinitions,
                itemDefinitions = config.itemDefinitions,
                objectDefinitions = config.objectDefinitions,
                playerDefinition = config.playerDefinition,
                gameMode = GameModeEntry.GetAll()[0],
            };
        }

        /// <summary>Generates a world of the size preset, timing every runner step; returns the world.</summary>
        static World Generate(string folder, string size, bool report)
        {
            return Generate(folder, size, size, report);
        }

        static World Generate(string folder, string size, string generator, bool report)
        {
            WorldConfig config = LoadConfig(folder);
            var views = new NoViews();
            var world = new World(views, views);
            var total = Stopwatch.StartNew();
            WorldGenerationRunner runner = world.Create(Parameters(config, size, generator));
            var phases = new Dictionary<string, double>(StringComparer.Ordinal);
            var phaseLongest = new Dictionary<string, double>(StringComparer.Ordinal);
            var phaseSteps = new Dictionary<string, int>(StringComparer.Ordinal);
            var order = new List<string>();
            double longest = 0;
            string longestName = null;
            int steps = 0;
            bool done = false;
            while (!done)
            {
                string name = runner.ToString();
                var step = Stopwatch.StartNew();
                done = runner.Step();
                double ms = step.Elapsed.TotalMilliseconds;
                steps++;
                if (!phases.ContainsKey(name))
                {
                    phases[name] = 0;
                    phaseLongest[name] = 0;
                    phaseSteps[name] = 0;
                    order.Add(name);
                }
                phases[name] += ms;
                phaseSteps[name]++;
                phaseLongest[name] = Math.Max(phaseLongest[name], ms);
                if (ms > longest)
                {
                    longest = ms;
                    longestName = name;
                }
            }
            double totalMs = total.Elapsed.TotalMilliseconds;
            if (report)
            {
                int sectors = (world.SizeX >> 4) * (world.SizeY >> 4) * (world.SizeZ >> 4);
                Console.WriteLine("World \"" + size + "\" generated by \"" + generator + "\" (" + world.SizeX + " x " + world.SizeY + " x " +
                    world.SizeZ + "), " + steps + " runner steps:");
                Report("create, generate and light", Ms(totalMs) + "  (" + (totalMs * 1000 / sectors).ToString("F0", CultureInfo.InvariantCulture) +
                    " us per 16^3 sector)");
                foreach (string name in order)
                    Report("  " + name, Ms(phases[name]) + " in " + phaseSteps[name] + " steps, longest " + Ms(phaseLongest[name]));
                Report("longest single step (" + longestName + ")", Ms(longest));
            }
            return world;
        }

        // Springs on dry land flood downhill, then are taken away and their water dries up again: every
        // measured tick has water spreading or receding.
        static void RuleTicks(World world)
        {
            TileManager tiles = world.TileManager;
            byte water = tiles.GetDefinitionByName("Water").type;
            var random = new RandomSource(5);
            var springs = new List<TilePosition>();
            for (int tries = 0; springs.Count < 400 && tries < 100000; tries++)
            {
                int x = random.NextInt(1, world.SizeX - 1), z = random.NextInt(1, world.SizeZ - 1);
                int top = tiles.GetColumnTop(x, z);
                if (top + 1 < world.SizeY && !tiles.IsTileLiquid(x, top, z) && tiles.GetTileType(x, top + 1, z) == 0)
                    springs.Add(new TilePosition(x, top + 1, z));
            }
            const int Rounds = 5, TicksPerPhase = 30;
            int processed = world.Stats.updatesProcessed;
            double slowest = 0;
            var clock = Stopwatch.StartNew();
            for (int round = 0; round < Rounds; round++)
                for (int phase = 0; phase < 2; phase++)
                {
                    foreach (TilePosition p in springs)
                        tiles.SetTileType(p.x, p.y, p.z, phase == 0 ? water : (byte)0);
                    for (int i = 0; i < TicksPerPhase; i++)
                    {
                        var tick = Stopwatch.StartNew();
                        tiles.Tick();
                        slowest = Math.Max(slowest, tick.Elapsed.TotalMilliseconds);
                    }
                }
            double seconds = clock.Elapsed.TotalSeconds;
            int ticks = Rounds * 2 * TicksPerPhase;
            int updates = world.Stats.updatesProcessed - processed;
            Console.WriteLine("Rule ticks, " + world.SizeX + " x " + world.SizeY + " x " + world.SizeZ + ", " + springs.Count + " springs flooding and drying:");
            Report("ticks per second", (ticks / seconds).ToString("F0", CultureInfo.InvariantCulture));
            Report("tile updates per tick (mean)", (updates / (double)ticks).ToString("F0", CultureInfo.InvariantCulture));
            Report("tile updates per second", (updates / seconds).ToString("F0", CultureInfo.InvariantCulture));
            Report("slowest tick", Ms(slowest));
        }

        internal static void SeedAll(WorldGenerator generator, int seed)
        {
            var composite = generator as CompositeWorldGenerator;
            if (composite != null)
            {
                foreach (WorldGenerator child in composite.Children)
                    SeedAll(child, seed++ * 31 + 1);
                return;
            }
            ((OneStepGenerator)generator).UseRandom(new RandomSource(seed));
        }

        // Milliseconds of one whole runner, start to finish, for the generator preset on the size
        // preset, every generator drawing from a fixed seed.
        static double TimeSeeded(string folder, string size, string generator, int seed, out int blocks)
        {
            WorldConfig config = LoadConfig(folder);
            WorldCreationParameters parameters = Parameters(config, size, generator);
            SeedAll(parameters.generatorPreset.generator, seed);
            var views = new NoViews();
            var world = new World(views, views);
            GC.Collect();
            var clock = Stopwatch.StartNew();
            WorldGenerationRunner runner = world.Create(parameters);
            while (!runner.Step())
            {
            }
            double ms = clock.Elapsed.TotalMilliseconds;
            blocks = world.SizeX * world.SizeY * world.SizeZ;
            world.Clear();
            return ms;
        }

        static string Sha1(byte[] bytes)
        {
            using (var sha = System.Security.Cryptography.SHA1.Create())
                return BitConverter.ToString(sha.ComputeHash(bytes)).Replace("-", "");
        }

        /// <summary>
        /// Generates each (size, generator, seed) world and prints SHA-1s of its records, its dynamic
        /// tiles (ids, cells, timeouts in the store's order), its column tops and its inflated save:
        /// a change to the settling must leave all four as they were.
        /// </summary>
        public static void HashWorlds()
        {
            string folder = FindConfigFolder();
            var cases = new[] {
                Tuple.Create("large", "islands", 1), Tuple.Create("large", "islands", 2),
                Tuple.Create("medium", "islands", 3), Tuple.Create("medium", "medium", 4),
                Tuple.Create("large", "large", 5), Tuple.Create("medium", "flat", 6),
            };
            foreach (var c in cases)
            {
                WorldConfig config = LoadConfig(folder);
                WorldCreationParameters parameters = Parameters(config, c.Item1, c.Item2);
                SeedAll(parameters.generatorPreset.generator, c.Item3);
                var views = new NoViews();
                var world = new World(views, views);
                WorldGenerationRunner runner = world.Create(parameters);
                while (!runner.Step())
                {
                }
                TileManager tiles = world.TileManager;
                var records = new MemoryStream();
                var w = new BinaryWriter(records);
                for (int z = 0; z < world.SizeZ; z++)
                    for (int y = 0; y < world.SizeY; y++)
                        for (int x = 0; x < world.SizeX; x++)
                            w.Write(tiles.GetTile(x, y, z).ToUInt32());
                w.Flush();
                var dynamics = new MemoryStream();
                var d = new BinaryWriter(dynamics);
                int count = 0;
                foreach (IDynamicTile tile in tiles.GetDynamicTileList())
                {
                    d.Write(tile.Id);
                    d.Write(tile.TilePosition.x);
                    d.Write(tile.TilePosition.y);
                    d.Write(tile.TilePosition.z);
                    d.Write(tile.Timeout);
                    count++;
                }
                d.Flush();
                var tops = new MemoryStream();
                var t = new BinaryWriter(tops);
                for (int z = 0; z < world.SizeZ; z++)
                    for (int x = 0; x < world.SizeX; x++)
                        t.Write(tiles.GetColumnTop(x, z));
                t.Flush();
                byte[] image = world.Save();
                var reader = new BinaryReader(new MemoryStream(image));
                reader.ReadString();
                int length = reader.ReadInt32();
                byte[] payload = GzipStream.DecompressExactly(reader.BaseStream, length);
                Console.WriteLine(c.Item1 + " " + c.Item2 + " " + c.Item3 + ": records " + Sha1(records.ToArray()) +
                    " dynamic(" + count + ") " + Sha1(dynamics.ToArray()) + " tops " + Sha1(tops.ToArray()) +
                    " save " + Sha1(payload));
                world.Clear();
            }
        }

        /// <summary>
        /// The 'islands' preset per block beside the 'large' preset per block at the large size, one
        /// thread, taken in turn over a few seeds: the ratio of the medians.
        /// </summary>
        public static void IslandsBesideLarge(int runs)
        {
            string folder = FindConfigFolder();
            int blocks;
            TimeSeeded(folder, "medium", "islands", 1, out blocks);
            var islands = new double[runs];
            var large = new double[runs];
            int islandBlocks = 0, largeBlocks = 0;
            for (int run = 0; run < runs; run++)
            {
                large[run] = TimeSeeded(folder, "large", "large", run + 1, out largeBlocks);
                islands[run] = TimeSeeded(folder, "large", "islands", run + 1, out islandBlocks);
            }
            Array.Sort(islands);
            Array.Sort(large);
            double i = islands[runs / 2] / islandBlocks, l = large[runs / 2] / largeBlocks;
            Console.WriteLine("'islands' beside 'large' at the large size, seeds 1-" + runs + " (medians):");
            Report("islands", Ms(islands[runs / 2]) + " (min " + Ms(islands[0]) + ")");
            Report("large", Ms(large[runs / 2]) + " (min " + Ms(large[0]) + ")");
            Report("islands per block / large per block", (i / l).ToString("0.00", CultureInfo.InvariantCulture) + "x  (min " +
                (islands[0] / islandBlocks / (large[0] / largeBlocks)).ToString("0.00", CultureInfo.InvariantCulture) + "x)");
        }

        public static void Run()
        {
            string folder = FindConfigFolder();
            Generate(folder, "small", false);
            World medium = null;
            foreach (string size in new[] { "small", "medium", "large" })
            {
                World world = Generate(folder, size, true);
                if (size == "medium")
                    medium = world;
                else
                    world.Clear();
            }
            // The presets that suit any size, at the medium size, and the islands at the large one too:
            // their sand sinks through the sea for the whole settling budget there.
            foreach (string generator in new[] { "islands", "flat" })
                Generate(folder, "medium", generator, true).Clear();
            Generate(folder, "large", "islands", true).Clear();
            RuleTicks(medium);
        }
    }
}
