using System;
using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Generators;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class GeneratorTests
    {
        WorldConfig config;
        byte stone, dirt, grass, water, wood, leaves, brick, lamp;

        [TestFixtureSetUp]
        public void LoadConfig()
        {
            config = GameConfig.Shared;
            stone = GameConfig.Type(config, "Stone");
            dirt = GameConfig.Type(config, "Dirt");
            grass = GameConfig.Type(config, "Grass");
            water = GameConfig.Type(config, "Water");
            wood = GameConfig.Type(config, "Wood");
            leaves = GameConfig.Type(config, "Leaves");
            brick = GameConfig.Type(config, "Brick");
            lamp = GameConfig.Type(config, "Lamp");
        }

        World NewWorld(int bitsX = 5, int bitsY = 5, int bitsZ = 5)
        {
            return GameConfig.CreateForGenerators(config, bitsX, bitsY, bitsZ);
        }

        static GeneratorValueSpec S(string text)
        {
            return new GeneratorValueSpec(text);
        }

        static T Seeded<T>(T generator, int seed) where T : OneStepGenerator
        {
            generator.UseRandom(new RandomSource(seed));
            return generator;
        }

        static void Run(World world, WorldGenerator generator)
        {
            // Each generator takes exactly the steps it announces (one for most).
            int steps = generator.GetStepCount();
            for (int i = 1; i < steps; i++)
            {
                Assert.IsFalse(generator.Step(world), "step " + i + " of " + steps);
                Assert.AreEqual(i, generator.GetCurrentStep(), "progress after step " + i);
            }
            Assert.IsTrue(generator.Step(world), "the generator finishes at its last announced step");
        }

        static void Fill(World world, int fromY, int toY, byte type)
        {
            Run(world, new LayerFillGenerator(S(fromY.ToString()), S(toY.ToString()), type));
        }

        static int Count(World world, byte type)
        {
            TileManager tiles = world.TileManager;
            int n = 0;
            for (int x = 0; x < world.SizeX; x++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int z = 0; z < world.SizeZ; z++)
                        if (tiles.GetTileType(x, y, z) == type)
                            n++;
            return n;
        }

        static byte[] Snapshot(World world)
        {
            TileManager tiles = world.TileManager;
            var types = new byte[world.SizeX * world.SizeY * world.SizeZ];
            int i = 0;
            for (int x = 0; x < world.SizeX; x++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int z = 0; z < world.SizeZ; z++)
                        types[i++] = tiles.GetTileType(x, y, z);
            return types;
        }

        // ---------------------------------------------------------------- height maps

        WorldGenerator Heightmap(string kind, int min, int max, int octaves, int seed)
        {
            switch (kind)
            {
                case "midpoint": return Seeded(new MidpointHeightmapGenerator(S(min.ToString()), S(max.ToString()), 1.5f, stone), seed);
                case "simplex": return Seeded(new SimplexHeightmapGenerator(S(min.ToString()), S(max.ToString()), octaves, 0.05f, stone), seed);
                default: return Seeded(new ValueNoiseHeightmapGenerator(S(min.ToString()), S(max.ToString()), octaves, 0.08f, stone), seed);
            }
        }

        [Test]
        public void HillsFilledInBandsEqualHillsFilledInOneStep()
        {
            World banded = NewWorld(6, 5, 6);
            Run(banded, Heightmap("simplex", 4, 28, 4, 3));
            // A Placed rule could see the order of the writes: the hills are then filled in one step, x outer.
            TileDefinition definition = banded.TileManager.GetDefinition(stone);
            Rules.TileRuleSet saved = definition.triggerRules;
            definition.triggerRules = new Rules.TileRuleSet();
            definition.triggerRules.Add(new Rules.TileRule(Rules.RuleTrigger.Placed));
            try
            {
                World whole = NewWorld(6, 5, 6);
                Assert.IsTrue(Heightmap("simplex", 4, 28, 4, 3).Step(whole));
                CollectionAssert.AreEqual(Snapshot(whole), Snapshot(banded));
                for (int x = 0; x < 64; x++)
                    for (int z = 0; z < 64; z++)
                        Assert.AreEqual(whole.TileManager.GetColumnTop(x, z), banded.TileManager.GetColumnTop(x, z));
            }
            finally
            {
                definition.triggerRules = saved;
            }
        }

        // Every column holds the tile from min up to its top and nothing else; tops stay under the cap.
        [TestCase("midpoint", 8, 24, 24)]
        [TestCase("simplex", 8, 24, 22)]
        [TestCase("value", 8, 24, 19)]
        public void HeightmapColumnsRunFromTheMinimumToATopUnderTheCap(string kind, int min, int max, int cap)
        {
            World world = NewWorld(6, 5, 5);
            Run(world, Heightmap(kind, min, max, 4, 7));
            TileManager tiles = world.TileManager;
            var tops = new HashSet<int>();
            int filled = 0;
            for (int x = 0; x < world.SizeX; x++)
                for (int z = 0; z < world.SizeZ; z++)
                {
                    int top = min - 1;
                    for (int y = 0; y < world.SizeY; y++)
                    {
                        byte t = tiles.GetTileType(x, y, z);
                        if (y >= min && t == stone && y == top + 1)
                            top = y;
                        else
                            Assert.AreEqual(0, t, "column " + x + "," + z + " holds a stray cell at " + y);
                    }
                    Assert.That(top, Is.LessThanOrEqualTo(cap));
                    tops.Add(top);
                    if (top >= min)
                        filled++;
                }
            Assert.That(tops.Count, Is.GreaterThan(3), "the terrain is not flat");
            Assert.That(filled, Is.GreaterThan(0));
        }

        [TestCase("midpoint", 1)]
        [TestCase("simplex", 1)]
        [TestCase("value", 0)]
        public void EqualMinimumAndMaximumGiveOneLayerOrNothing(string kind, int layers)
        {
            World world = NewWorld();
            Run(world, Heightmap(kind, 10, 10, 3, 3));
            Assert.AreEqual(layers * 32 * 32, Count(world, stone));
            if (layers > 0)
                Assert.AreEqual(stone, world.TileManager.GetTileType(5, 10, 7));
        }

        [TestCase(6, 4)]
        [TestCase(4, 6)]
        public void MidpointFillsEveryColumnOfANonSquareWorld(int bitsX, int bitsZ)
        {
            World world = NewWorld(bitsX, 5, bitsZ);
            Run(world, Heightmap("midpoint", 4, 20, 0, 11));
            for (int x = 0; x < world.SizeX; x++)
                for (int z = 0; z < world.SizeZ; z++)
                    Assert.AreEqual(stone, world.TileManager.GetTileType(x, 4, z), x + "," + z);
        }

        [TestCase("simplex", 16)]
        [TestCase("value", -1)]
        public void ZeroOctavesGiveFlatLandAtTheMiddleOrNothing(string kind, int top)
        {
            World world = NewWorld();
            Run(world, Heightmap(kind, 8, 24, 0, 5));
            int expected = top < 0 ? 0 : (top - 8 + 1) * 32 * 32;
            Assert.AreEqual(expected, Count(world, stone));
        }

        // ---------------------------------------------------------------- carving and levelling

        [Test]
        public void TunnelsCarveDownFromTheSurface()
        {
            World world = NewWorld(6, 5, 6);
            Fill(world, 0, 21, stone);
            Run(world, Seeded(new TunnelCaveGenerator(S("6"), S("1"), S("2"), S("20"), S("40")), 5));
            Assert.That(21 * 64 * 64 - Count(world, stone), Is.GreaterThan(50), "cells carved");
            // A tunnel's cube keeps one cell clear of every world edge, so the bottom layer stays whole.
            for (int x = 0; x < 64; x++)
                for (int z = 0; z < 64; z++)
                    Assert.AreEqual(stone, world.TileManager.GetTileType(x, 0, z));
        }

        [Test]
        public void BlobCavesInAOneLayerBandClearOnlyThatLayer()
        {
            World world = NewWorld();
            Fill(world, 0, 32, stone);
            Run(world, Seeded(new BlobCaveGenerator(S("3"), S("2"), S("4"), S("12"), S("12")), 9));
            TileManager tiles = world.TileManager;
            int cleared = 0;
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 32; y++)
                    for (int z = 0; z < 32; z++)
                        if (tiles.GetTileType(x, y, z) == 0)
                        {
                            Assert.AreEqual(12, y);
                            cleared++;
                        }
            Assert.That(cleared, Is.GreaterThan(4));
        }

        [TestCase(16, 3, 12)]
        [TestCase(4, 3, 4)]
        public void BasinsSinkAFlatFloorBelowTheAverage(int ground, int depth, int floor)
        {
            World world = NewWorld();
            Fill(world, 0, ground, stone);
            Run(world, Seeded(new BasinGenerator(S("1"), S("3"), S("5"), S(depth.ToString()), S((depth + 1).ToString())), 4));
            int sunk = 0;
            for (int x = 0; x < 32; x++)
                for (int z = 0; z < 32; z++)
                {
                    int top = world.TileManager.GetColumnTop(x, z);
                    Assert.That(top == ground - 1 || top == floor, "column top " + top);
                    if (top != ground - 1)
                        sunk++;
                }
            if (floor == ground)
                Assert.AreEqual(0, sunk, "avg - depth at 1 or below leaves the land alone");
            else
                Assert.AreEqual(0, sunk % 4, "the basin is a rectangle of even sides: " + sunk);
        }

        [Test]
        public void PlateausLeaveFlatGroundAloneAndCutASpike()
        {
            World world = NewWorld(4, 5, 4);
            Fill(world, 0, 11, dirt);
            byte[] flat = Snapshot(world);
            Run(world, Seeded(new PlateauGenerator(dirt, S("1"), S("6"), S("7")), 1));
            CollectionAssert.AreEqual(flat, Snapshot(world));
            for (int y = 11; y <= 13; y++)
                world.TileManager.SetTileType(8, y, 8, dirt);
            Run(world, Seeded(new PlateauGenerator(dirt, S("1"), S("6"), S("7")), 1));
            CollectionAssert.AreEqual(flat, Snapshot(world));
        }

        // ---------------------------------------------------------------- fills

        [Test]
        public void PlainRandomFillsEmptyCellsByWeight()
        {
            World world = NewWorld();
            world.TileManager.SetTileType(3, 2, 3, grass);
            var entries = new[] {
                new PlainRandomWorldGenerator.TileTypeProbability(1, dirt),
                new PlainRandomWorldGenerator.TileTypeProbability(3, stone),
                new PlainRandomWorldGenerator.TileTypeProbability(0, water),
            };
            Run(world, Seeded(new PlainRandomWorldGenerator(S("0"), S("8"), entries), 2));
            int stones = Count(world, stone), dirts = Count(world, dirt);
            Assert.AreEqual(8 * 32 * 32 - 1, stones + dirts, "every empty cell of the band, nothing else");
            Assert.AreEqual(0, Count(world, water), "weight 0 is never drawn");
            Assert.AreEqual(grass, world.TileManager.GetTileType(3, 2, 3));
            Assert.That(stones / (double)(stones + dirts), Is.InRange(0.72, 0.78));
        }

        [Test]
        public void PlainRandomWithoutWeightsChangesNothing()
        {
            World world = NewWorld();
            Run(world, new PlainRandomWorldGenerator(S("0"), S("8"), new PlainRandomWorldGenerator.TileTypeProbability[0]));
            Run(world, new PlainRandomWorldGenerator(S("0"), S("8"), new[] { new PlainRandomWorldGenerator.TileTypeProbability(0, stone) }));
            Assert.AreEqual(32 * 32 * 32, Count(world, 0));
        }

        [Test]
        public void LayerFillOnlyFillsEmptyCellsOfTheBand()
        {
            World world = NewWorld();
            world.TileManager.SetTileType(1, 3, 1, dirt);
            Run(world, new LayerFillGenerator(S("2"), S("sizey*0.25"), stone));
            Assert.AreEqual(6 * 32 * 32 - 1, Count(world, stone));
            Assert.AreEqual(dirt, world.TileManager.GetTileType(1, 3, 1));
            Assert.AreEqual(0, world.TileManager.GetTileType(1, 1, 1));
            Assert.AreEqual(0, world.TileManager.GetTileType(1, 8, 1));
        }

        [Test]
        public void ColumnFillMakesASeaUpToSeaLevel()
        {
            World world = NewWorld(6, 5, 6);
            Run(world, Heightmap("simplex", 4, 28, 3, 8));
            var surface = new int[64, 64];
            for (int x = 0; x < 64; x++)
                for (int z = 0; z < 64; z++)
                    surface[x, z] = world.TileManager.GetColumnTop(x, z) + (world.TileManager.GetTileType(x, world.TileManager.GetColumnTop(x, z), z) != 0 ? 1 : 0);
            const int seaLevel = 14;
            Run(world, new ColumnFillGenerator(S("0"), S(seaLevel.ToString()), water));
            int sea = 0;
            for (int x = 0; x < 64; x++)
                for (int z = 0; z < 64; z++)
                    for (int y = 0; y < 32; y++)
                    {
                        bool wet = world.TileManager.GetTileType(x, y, z) == water;
                        Assert.AreEqual(y >= surface[x, z] && y < seaLevel, wet, x + "," + y + "," + z);
                        if (wet)
                            sea++;
                    }
            Assert.That(sea, Is.GreaterThan(0));
        }

        [TestCase(1f, 1024)]
        [TestCase(0f, 0)]
        public void SurfaceReplaceChangesMatchingTopTiles(float probability, int expected)
        {
            World world = NewWorld();
            Fill(world, 0, 6, dirt);
            world.TileManager.SetTileType(0, 6, 0, stone);
            Run(world, Seeded(new SurfaceReplaceGenerator(dirt, grass, probability), 6));
            Assert.AreEqual(expected - (expected > 0 ? 1 : 0), Count(world, grass));
            Assert.AreEqual(stone, world.TileManager.GetTileType(0, 6, 0));
        }

        [TestCase(false)]
        [TestCase(true)]
        public void ClusterReplaceTouchesOnlyTheBaseTypeInsideTheBand(bool replaceExposed)
        {
            World world = NewWorld();
            Fill(world, 0, 10, stone);
            Fill(world, 10, 12, dirt);
            Run(world, Seeded(new ClusterReplaceGenerator(S("4"), S("11"), S("60"), S("2"), S("5"), stone, grass, replaceExposed), 3));
            TileManager tiles = world.TileManager;
            int replaced = 0;
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 32; y++)
                    for (int z = 0; z < 32; z++)
                    {
                        byte t = tiles.GetTileType(x, y, z);
                        byte before = y < 10 ? stone : y < 12 ? dirt : (byte)0;
                        if (t == before)
                            continue;
                        Assert.AreEqual(grass, t);
                        Assert.AreEqual(stone, before);
                        Assert.That(y >= 4 && y < 11, "inside [minY, maxY)");
                        replaced++;
                    }
            Assert.That(replaced, Is.GreaterThan(20));
        }

        [Test]
        public void ClusterReplaceWithoutExposedLeavesUncoveredCells()
        {
            World world = NewWorld();
            Fill(world, 0, 10, stone);
            Run(world, Seeded(new ClusterReplaceGenerator(S("0"), S("32"), S("80"), S("2"), S("5"), stone, grass), 3));
            for (int x = 0; x < 32; x++)
                for (int z = 0; z < 32; z++)
                    Assert.AreEqual(stone, world.TileManager.GetTileType(x, 9, z), "the exposed top layer stays");
            Assert.That(Count(world, grass), Is.GreaterThan(20));
        }

        [Test]
        public void WaterDropsSettleOnTheGround()
        {
            World world = NewWorld();
            Run(world, Heightmap("simplex", 4, 20, 3, 12));
            Run(world, Seeded(new WaterFlowGenerator(S("6"), S("7"), S("3"), S("4"), water), 21));
            TileManager tiles = world.TileManager;
            int drops = 0;
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 32; y++)
                    for (int z = 0; z < 32; z++)
                        if (tiles.GetTileType(x, y, z) == water)
                        {
                            drops++;
                            Assert.AreNotEqual(0, tiles.GetTileType(x, y - 1, z), "water rests on something");
                        }
            Assert.AreEqual(3 * 6, drops, "one tile per drop: three sources of six drops");
        }

        [Test]
        public void WaterOnFlatGroundStaysOnePuddleAroundTheSource()
        {
            World world = NewWorld();
            Fill(world, 0, 10, stone);
            Run(world, Seeded(new WaterFlowGenerator(S("9"), S("10"), S("1"), S("2"), water), 4));
            TileManager tiles = world.TileManager;
            int minX = 99, maxX = -1, count = 0;
            for (int x = 0; x < 32; x++)
                for (int z = 0; z < 32; z++)
                    for (int y = 10; y < 32; y++)
                        if (tiles.GetTileType(x, y, z) == water)
                        {
                            count++;
                            minX = Math.Min(minX, x);
                            maxX = Math.Max(maxX, x);
                        }
            Assert.AreEqual(9, count);
            Assert.That(maxX - minX, Is.LessThanOrEqualTo(4), "drops only move downhill");
        }

        // ---------------------------------------------------------------- trees and the preset world

        [Test]
        public void TreesGrowOnTheGroundTypeOnly()
        {
            World world = NewWorld(6, 6, 6);
            Fill(world, 0, 10, dirt);
            Run(world, new SurfaceReplaceGenerator(dirt, grass, 1f));
            for (int x = 0; x < 32; x++)
                world.TileManager.SetTileType(x, 10, 40, stone);
            Run(world, Seeded(new TreeGenerator(S("60"), S("61"), 3, 5, 2, 3, 1, 2, grass, wood, leaves), 17));
            TileManager tiles = world.TileManager;
            int trunks = 0;
            for (int x = 0; x < 64; x++)
                for (int z = 0; z < 64; z++)
                {
                    if (tiles.GetTileType(x, 10, z) != wood)
                        continue;
                    trunks++;
                    Assert.AreEqual(grass, tiles.GetTileType(x, 9, z), "a trunk stands on grass");
                    int height = 0;
                    while (tiles.GetTileType(x, 10 + height, z) == wood)
                        height++;
                    Assert.That(height, Is.InRange(3 + 1, 5 + 3 / 2), "trunk through the lower half of the crown");
                    Assert.AreEqual(leaves, tiles.GetTileType(x, 10 + height, z), "crown above the trunk");
                }
            Assert.That(trunks, Is.GreaterThan(5));
            for (int x = 0; x < 32; x++)
                Assert.AreNotEqual(wood, tiles.GetTileType(x, 11, 40), "no tree on stone");
        }

        [Test]
        public void TreeCrownsHaveTheirCornersCutAndNeverOverlap()
        {
            World world = NewWorld(6, 6, 6);
            Fill(world, 0, 10, grass);
            Run(world, Seeded(new TreeGenerator(S("400"), S("401"), 2, 2, 1, 1, 2, 2, grass, wood, leaves), 3));
            TileManager tiles = world.TileManager;
            int trees = 0;
            for (int x = 2; x < 62; x++)
                for (int z = 2; z < 62; z++)
                {
                    if (tiles.GetTileType(x, 10, z) != wood)
                        continue;
                    trees++;
                    // Trunk 2, crown 1 high at y = 12, radius 2: a 5 × 5 square without its corners.
                    for (int dx = -2; dx <= 2; dx++)
                        for (int dz = -2; dz <= 2; dz++)
                        {
                            bool corner = Math.Abs(dx) == 2 && Math.Abs(dz) == 2;
                            byte t = tiles.GetTileType(x + dx, 12, z + dz);
                            Assert.AreEqual(corner ? (byte)0 : leaves, t, corner ? "corner cut" : "crown");
                        }
                }
            Assert.That(trees, Is.GreaterThan(10));
            Assert.AreEqual(trees * 21, Count(world, leaves), "crowns never share a cell");
        }

        [Test]
        public void PresetWorldBuildsStoreysUnderALampCeiling()
        {
            World world = NewWorld(4, 6, 4);
            var preset = new PresetWorldGenerator(world);
            Assert.AreEqual(new TilePosition(4, 59, 4), preset.StartPosition);
            Run(world, preset);
            TileManager tiles = world.TileManager;
            for (int k = 0; k < 8; k++)
                Assert.AreEqual(brick, tiles.GetTileType(7, 8 * k, 7), "floor " + k);
            Assert.AreEqual(0, tiles.GetTileType(0, 7, 5), "storey 0 has no walls");
            Assert.AreEqual(brick, tiles.GetTileType(0, 17, 5));
            Assert.AreEqual(0, tiles.GetTileType(0, 18, 5), "storey 2 has two wall rows");
            Assert.AreEqual(brick, tiles.GetTileType(15, 62, 5));
            Assert.AreEqual(brick, tiles.GetTileType(5, 62, 0));
            Assert.AreEqual(0, tiles.GetTileType(5, 62, 5));
            Assert.AreEqual(lamp, tiles.GetTileType(3, 63, 6));
            Assert.AreEqual(brick, tiles.GetTileType(3, 63, 7));
        }

        [Test]
        public void PresetWorldNeedsItsTwoTileTypes()
        {
            var docs = new ConfigDocs();
            WorldConfig small = docs.Load();
            var world = new World(new RecordingListener(), new RecordingListener());
            world.Create(GameConfig.Parameters(small, 4, 4, 4, new CompositeWorldGenerator()));
            var e = Assert.Throws<InvalidOperationException>(() => new PresetWorldGenerator(world).Step(world));
            StringAssert.Contains(PresetWorldGenerator.WallTileName, e.Message);
        }

        // ---------------------------------------------------------------- the game's presets

        static void SeedAll(WorldGenerator generator, int seed)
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

        byte[] GeneratePreset(string name, int seed)
        {
            WorldConfig fresh = GameConfig.Load();
            WorldGenerator generator = fresh.FindGeneratorPreset(name).generator;
            SeedAll(generator, seed);
            World world = GameConfig.CreateForGenerators(fresh, 6, 6, 6);
            generator.Prepare();
            for (int i = 0; i < 100 && !generator.Step(world); i++)
            {
            }
            return Snapshot(world);
        }

        [Test]
        public void AFixedSeedGivesTheSameWorldTwice()
        {
            byte[] first = GeneratePreset("small", 42);
            CollectionAssert.AreEqual(first, GeneratePreset("small", 42));
            CollectionAssert.AreNotEqual(first, GeneratePreset("small", 43));
        }

        // Generates the preset with every generator seeded, to the end of its settling, into world;
        // parameters are the creation's, for a load of its save. A configuration of its own: other
        // tests change the shared definitions for a while.
        static World GenerateSeeded(World world, string name, int seed, int bitsX, int bitsY, int bitsZ,
                                    out WorldCreationParameters parameters)
        {
            WorldConfig fresh = GameConfig.Load();
            GeneratorPreset preset = fresh.FindGeneratorPreset(name);
            SeedAll(preset.generator, seed);
            parameters = GameConfig.Parameters(fresh, bitsX, bitsY, bitsZ, preset.generator);
            parameters.generatorPreset = preset;
            WorldGenerationRunner runner = world.Create(parameters);
            for (int steps = 0; !runner.Step(); steps++)
                Assert.That(steps, Is.LessThan(100000));
            return world;
        }

        // A finished world as a SHA-1 over every record (type, light, flags, state) in index order, the
        // dynamic tiles' cells and timeouts in the store's order and the column tops: the settling, the
        // rules, the movers and the lighting must go on producing these worlds byte for byte. The
        // dynamic tiles' object ids are left out, and presets with lava: its flow runs on every fourth
        // tick counted from a clock-seeded start.
        static string FinishedWorldHash(string name, int seed, int bitsX, int bitsY, int bitsZ)
        {
            var listener = new RecordingListener();
            WorldCreationParameters parameters;
            World world = GenerateSeeded(new World(listener, listener), name, seed, bitsX, bitsY, bitsZ, out parameters);
            TileManager tiles = world.TileManager;
            var bytes = new System.IO.MemoryStream();
            var writer = new System.IO.BinaryWriter(bytes);
            for (int z = 0; z < world.SizeZ; z++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int x = 0; x < world.SizeX; x++)
                        writer.Write(tiles.GetTile(x, y, z).ToUInt32());
            foreach (IDynamicTile tile in tiles.GetDynamicTileList())
            {
                writer.Write(tile.TilePosition.x);
                writer.Write(tile.TilePosition.y);
                writer.Write(tile.TilePosition.z);
                writer.Write(tile.Timeout);
            }
            for (int z = 0; z < world.SizeZ; z++)
                for (int x = 0; x < world.SizeX; x++)
                    writer.Write(tiles.GetColumnTop(x, z));
            writer.Flush();
            using (var sha = System.Security.Cryptography.SHA1.Create())
                return BitConverter.ToString(sha.ComputeHash(bytes.ToArray())).Replace("-", "");
        }

        [TestCase("islands", 7, 6, 6, 6, "0D7C04401D306B53ACA5F3F7DA8981599F69D0FC")]
        [TestCase("islands", 11, 6, 6, 6, "40F4442B4216AEA47D4D7A264CE9ABA3AAE19761")]
        [TestCase("islands", 3, 7, 6, 7, "7B929983EC107210D190D326A0CECBB06D1376C8")]
        public void FinishedWorldsKeepTheirBytes(string name, int seed, int bitsX, int bitsY, int bitsZ, string expected)
        {
            Assert.AreEqual(expected, FinishedWorldHash(name, seed, bitsX, bitsY, bitsZ));
        }

        // An island world of a million cells and more (its records are rewritten on two threads while
        // they load), saved once the settling ended: loaded again, after the load's first tick, it equals
        // the saved world after a first tick of its own, cell for cell (the queued flag left out), with
        // the same column tops and the same dynamic tiles.
        [TestCase(3, 7, 6, 7)]
        [TestCase(11, 7, 6, 7)]
        public void LargeWorldsLoadAsTheSavedWorldAfterItsFirstTick(int seed, int bitsX, int bitsY, int bitsZ)
        {
            WorldCreationParameters parameters;
            World world = GenerateSeeded(new World(null, null), "islands", seed, bitsX, bitsY, bitsZ, out parameters);
            TileManager tiles = world.TileManager;
            Assert.AreEqual(0, tiles.PendingUpdateCount, "the settling ended");
            byte[] image = world.Save();
            tiles.QueueAllUpdatingTiles();
            tiles.Tick();

            var loaded = new World(null, null);
            loaded.Load(parameters, image);
            TileManager again = loaded.TileManager;
            Assert.Greater(again.DynamicTileCount, 0, "sand still falls");
            int differing = 0;
            string first = null;
            uint mask = ~new Tile(0, 0, Tile.UpdateQueuedBit, 0).ToUInt32();
            for (int z = 0; z < world.SizeZ; z++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int x = 0; x < world.SizeX; x++)
                    {
                        uint saved = tiles.GetTile(x, y, z).ToUInt32() & mask, read = again.GetTile(x, y, z).ToUInt32() & mask;
                        if (saved != read)
                        {
                            differing++;
                            first = first ?? ("cell " + x + ", " + y + ", " + z + ": " + saved.ToString("X8") + " saved, " + read.ToString("X8") + " loaded");
                        }
                    }
            Assert.AreEqual(0, differing, first);
            for (int z = 0; z < world.SizeZ; z++)
                for (int x = 0; x < world.SizeX; x++)
                    Assert.AreEqual(tiles.GetColumnTop(x, z), again.GetColumnTop(x, z), "column " + x + ", " + z);
            var savedCells = new List<TilePosition>();
            foreach (IDynamicTile tile in tiles.GetDynamicTileList())
                savedCells.Add(tile.TilePosition);
            var loadedCells = new List<TilePosition>();
            foreach (IDynamicTile tile in again.GetDynamicTileList())
                loadedCells.Add(tile.TilePosition);
            CollectionAssert.AreEqual(savedCells, loadedCells);
            Assert.AreEqual(tiles.PendingUpdateCount, again.PendingUpdateCount);
        }

        [TestCase("small", 4)]
        [TestCase("medium", 4)]
        [TestCase("large", 4)]
        [TestCase("islands", 10)]
        [TestCase("flat", 2)]
        public void GamePresetsGenerateAndFinish(string name, int grassShare)
        {
            GeneratorPreset preset = GameConfig.Load().FindGeneratorPreset(name);
            SeedAll(preset.generator, 7);
            var listener = new RecordingListener();
            var world = new World(listener, listener);
            WorldCreationParameters parameters = GameConfig.Parameters(config, 6, 6, 6, preset.generator);
            parameters.generatorPreset = preset;
            WorldGenerationRunner runner = world.Create(parameters);
            int steps = 1;
            while (!runner.Step())
                Assert.That(++steps, Is.LessThan(400));
            Assert.AreEqual(100, runner.GetProgress());
            // The rules of a fresh world must come to rest before the finishing budget of 101 ticks runs out.
            var finishing = (FinishingGenerator)((CompositeWorldGenerator)runner.Generator).Children[1];
            Assert.That(finishing.UpdateBudget, Is.GreaterThanOrEqualTo(0), "tile updates settle");
            Assert.That(Count(world, grass), Is.GreaterThan(64 * 64 / grassShare), "green land");
            Assert.That(Count(world, wood), Is.GreaterThan(0), "trees");
            Assert.IsNotNull(world.PlayerManager.LocalPlayer);
        }
    }
}
