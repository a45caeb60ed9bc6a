using System;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using Tarnholm.Generation;
using Tarnholm.IO;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Rules;
using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// Save and load of a 256 x 64 x 256 world (16 MiB of cells), the level-1 gzip stream on that payload,
    /// and the tagged serializer on a configuration snapshot of 255 tile types with rules.
    /// </summary>
    static class WorldBenchmarks
    {
        const int Repeats = 9;

        static void Report(string name, string value)
        {
            Console.WriteLine("  {0,-52} {1}", name, value);
        }

        static string Format(double value, string unit)
        {
            return value.ToString("F1", CultureInfo.InvariantCulture) + " " + unit;
        }

        /// <summary>Median wall time of a few runs after one warm-up, in milliseconds; each run starts after a full collection.</summary>
        static double Median(Action action)
        {
            action();
            var times = new double[Repeats];
            for (int i = 0; i < Repeats; i++)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                var clock = Stopwatch.StartNew();
                action();
                times[i] = clock.Elapsed.TotalMilliseconds;
            }
            Array.Sort(times);
            return times[Repeats / 2];
        }

        /// <summary>Hills of stone with a few lamps: one step, enough variety for realistic compression.</summary>
        sealed class HillsGenerator : WorldGenerator
        {
            public override bool Step(World world)
            {
                TileManager tiles = world.TileManager;
                for (int x = 0; x < world.SizeX; x++)
                    for (int z = 0; z < world.SizeZ; z++)
                    {
                        int height = 20 + (int)(10 * Math.Sin(x * 0.09) * Math.Cos(z * 0.05));
                        for (int y = 0; y < height; y++)
                            tiles.SetTileType(x, y, z, (x * 31 + y * 7 + z * 17) % 211 == 0 ? (byte)2 : (byte)1);
                    }
                return true;
            }
        }

        static WorldCreationParameters Parameters(WorldGenerator generator)
        {
            var tiles = new[]
            {
                new TileDefinition { type = 0, name = "Empty" },
                new TileDefinition { type = 1, name = "Stone", solid = true, opaque = true, energy = 5 },
                new TileDefinition { type = 2, name = "Lamp", solid = true, opaque = true, energy = 3, lightLevel = 12 },
            };
            return new WorldCreationParameters
            {
                sizePreset = new WorldSizePreset("bench", 8, 6, 8),
                dayCycle = new DayCycleDefinition { name = "day", length = 100, keyframes = new[] { new DayCycleKeyframe(0f, 50), new DayCycleKeyframe(1f, 100) } },
                generatorPreset = new GeneratorPreset("hills", generator),
                tileDefinitions = tiles,
                itemDefinitions = new[] { new ItemDefinition { name = "Pickaxe", damage = 2 } },
                objectDefinitions = new[] { new ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = new TilePosition(1, 2, 1) } },
                playerDefinition = new PlayerDefinition { firstList = new int[0], secondList = new int[0] },
                gameMode = GameModeEntry.GetAll()[0],
            };
        }

        public static void Run()
        {
            Console.WriteLine("world save file");
            var world = new World(null, null);
            WorldCreationParameters parameters = Parameters(new HillsGenerator());
            var clock = Stopwatch.StartNew();
            WorldGenerationRunner runner = world.Create(parameters);
            while (!runner.Step())
            {
            }
            Report("create and generate 256x64x256 (with finishing)", Format(clock.Elapsed.TotalMilliseconds, "ms"));

            byte[] image = null;
            double save = Median(() => image = world.Save());
            Report("World.Save 256x64x256", Format(save, "ms") + "  (" + (image.Length / 1024) + " KiB image)");
            var loaded = new World(null, null);
            double load = Median(() => loaded.Load(parameters, image));
            Report("World.Load 256x64x256", Format(load, "ms"));

            var raw = new MemoryStream();
            using (var writer = new BinaryWriter(raw))
                world.TileManager.Save(writer);
            byte[] payload = raw.ToArray();
            double mib = payload.Length / (1024.0 * 1024.0);
            byte[] packed = null;
            double deflate = Median(() =>
            {
                var output = new MemoryStream();
                GzipStream.Compress(payload, 0, payload.Length, output, 1);
                packed = output.ToArray();
            });
            Report("gzip level 1, tile section", Format(mib / (deflate / 1000), "MiB/s") + "  (" + Format(deflate, "ms") + ")");
            double inflate = Median(() => GzipStream.DecompressExactly(new MemoryStream(packed), payload.Length));
            Report("gunzip, tile section", Format(mib / (inflate / 1000), "MiB/s") + "  (" + Format(inflate, "ms") + ")");

            Console.WriteLine("tagged serializer");
            SerializableTypeRegistry.RegisterAll();
            WorldConfigSnapshot snapshot = Snapshot();
            var writerSerializer = new Serializer(true);
            byte[] tagged = null;
            double write = Median(() => tagged = writerSerializer.WriteRoot(snapshot));
            int objects = 0;
            double read = Median(() => { new Serializer(false).ReadRoot<WorldConfigSnapshot>(tagged); objects = 255 * 7 + 3; });
            double kib = tagged.Length / 1024.0;
            Report("write snapshot of 255 tile types with rules", Format(write, "ms") + "  " + Format(kib / 1024 / (write / 1000), "MiB/s") +
                "  (" + (int)kib + " KiB)");
            Report("read the same snapshot", Format(read, "ms") + "  " + Format(kib / 1024 / (read / 1000), "MiB/s") + "  " +
                Format(objects / read, "k objects/s"));
        }

        static WorldConfigSnapshot Snapshot()
        {
            var tiles = new TileDefinition[255];
            var items = new ItemDefinition[255];
            for (int t = 0; t < tiles.Length; t++)
            {
                var definition = new TileDefinition
                {
                    type = (byte)t, name = "tile" + t, description = "a tile of kind " + t, energy = t % 16,
                    faceTextures = new[] { t, t + 1, t + 2, t + 3, t + 4, t + 5 }, solid = true, opaque = t % 3 == 0,
                };
                var rule = new TileRule(RuleTrigger.Destroyed);
                var condition = new NotCondition(new RuleCondition());
                var action = new DestroyTileAction(new TilePosition(0, 1, 0));
                action.SetCondition(condition);
                rule.AddAction(action);
                definition.triggerRules = new TileRuleSet();
                definition.triggerRules.Add(rule);
                tiles[t] = definition;
                items[t] = new TileItemDefinition { name = "tile" + t, description = "Tile item", tileDefinition = definition };
            }
            return new WorldConfigSnapshot
            {
                tileDefinitions = tiles,
                itemDefinitions = items,
                objectDefinitions = new[] { new ObjectDefinition { name = "Player", size = new TilePosition(1, 2, 1) } },
                playerDefinition = new PlayerDefinition { firstList = new[] { 1 }, secondList = new[] { 2 } },
            };
        }
    }
}
