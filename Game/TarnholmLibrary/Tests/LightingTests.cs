using System;
using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Light;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class LightingTests
    {
        const byte Air = TestDefinitions.Air, Stone = TestDefinitions.Stone, Glass = TestDefinitions.Glass,
            Lamp = TestDefinitions.Lamp, Torch = TestDefinitions.Torch, Glowstone = TestDefinitions.Glowstone,
            Wood = TestDefinitions.Wood;

        // A store filled with lighting off, then lit from scratch: the state the finishing step leaves.
        static TileTestWorld Generated(int bits, Action<TileManager> fill)
        {
            var world = new TileTestWorld();
            world.tiles.Allocate(TestDefinitions.Make(), bits, bits, bits);
            fill(world.tiles);
            AmbientLighting.InitializeAmbientLight(world.tiles);
            SourceLighting.InitializeSourceLight(world.tiles);
            world.tiles.LightingEnabled = true;
            world.tiles.NotificationsEnabled = true;
            return world;
        }

        [Test]
        public void KeysPackXYAndZ()
        {
            Assert.AreEqual(30065098755L, AmbientLighting.MakeKey(3, 5, 7));
            Assert.AreEqual(new TilePosition(3, 5, 7), AmbientLighting.DecodeKey(30065098755L));
            Assert.AreEqual(new TilePosition(65535, 2, 40000), SourceLighting.DecodeKey(SourceLighting.MakeKey(65535, 2, 40000)));
        }

        [Test]
        public void AnEmptyWorldIsFullySkyLit()
        {
            TileTestWorld world = Generated(4, t => { });
            for (int x = 0; x < 16; x++)
                for (int y = 0; y < 16; y++)
                    for (int z = 0; z < 16; z++)
                        Assert.AreEqual(15, world.tiles.GetTileAmbientLight(x, y, z));
        }

        [Test]
        public void ASlabShadesTheGroundByDistanceFromItsEdge()
        {
            // Slab over x 0..19 (the world is 32 wide), all z, at height 10.
            TileTestWorld world = Generated(5, t =>
            {
                for (int x = 0; x < 20; x++)
                    for (int z = 0; z < 32; z++)
                        t.SetTileType(x, 10, z, Stone);
            });
            TileManager tiles = world.tiles;
            for (int x = 0; x < 32; x++)
            {
                Assert.AreEqual(15, tiles.GetTileAmbientLight(x, 10, 5), "the slab itself");
                Assert.AreEqual(15, tiles.GetTileAmbientLight(x, 20, 5), "above the slab");
                int inward = 20 - x; // steps from the open column x = 20
                int expected = x >= 20 ? 15 : Math.Max(0, 15 - inward);
                for (int y = 0; y < 10; y++)
                    Assert.AreEqual(expected, tiles.GetTileAmbientLight(x, y, 5), "x " + x + " y " + y);
            }
        }

        [Test]
        public void AOneCellRoofDarkensItsColumnToFourteenAndRemovingItRestoresFifteen()
        {
            TileTestWorld world = Generated(5, t => { });
            TileManager tiles = world.tiles;
            tiles.SetTileType(10, 20, 10, Stone);
            Assert.AreEqual(15, tiles.GetTileAmbientLight(10, 20, 10), "the roof keeps the sky above it");
            for (int y = 0; y < 20; y++)
                Assert.AreEqual(14, tiles.GetTileAmbientLight(10, y, 10));
            Assert.AreEqual(15, tiles.GetTileAmbientLight(11, 5, 10));
            tiles.SetTileType(10, 20, 10, Air);
            for (int y = 0; y < 32; y++)
                Assert.AreEqual(15, tiles.GetTileAmbientLight(10, y, 10));
        }

        [Test]
        public void ASourceFadesByOnePerStepAndLeavesNothingWhenRemoved()
        {
            TileTestWorld world = Generated(5, t => { });
            TileManager tiles = world.tiles;
            tiles.SetTileType(16, 16, 16, Lamp);
            for (int d = 0; d <= 15; d++)
            {
                int expected = Math.Max(0, 14 - d);
                Assert.AreEqual(expected, tiles.GetTileSourceLight(16 + Math.Min(d, 15), 16, 16), "x + " + d);
                if (d <= 13)
                    Assert.AreEqual(expected, tiles.GetTileSourceLight(16, 16 - d, 16), "y - " + d);
            }
            Assert.AreEqual(14 - 6, tiles.GetTileSourceLight(18, 14, 18));
            tiles.SetTileType(16, 16, 16, Air);
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 32; y++)
                    for (int z = 0; z < 32; z++)
                        Assert.AreEqual(0, tiles.GetTileSourceLight(x, y, z));
        }

        [Test]
        public void RemovingOneOfTwoSourcesLeavesTheOthersLight()
        {
            TileTestWorld world = Generated(5, t => { });
            TileManager tiles = world.tiles;
            tiles.SetTileType(10, 10, 10, Torch);
            tiles.SetTileType(15, 10, 10, Torch);
            Assert.AreEqual(8, tiles.GetTileSourceLight(12, 10, 10));
            Assert.AreEqual(8, tiles.GetTileSourceLight(13, 10, 10));
            tiles.SetTileType(10, 10, 10, Air);
            for (int x = 5; x <= 15; x++)
                Assert.AreEqual(Math.Max(0, 10 - (15 - x)), tiles.GetTileSourceLight(x, 10, 10), "x " + x);
        }

        [Test]
        public void AnOpaqueSourceKeepsItsLevelAndLightsNothing()
        {
            TileTestWorld world = Generated(5, t => { });
            TileManager tiles = world.tiles;
            tiles.SetTileType(10, 10, 10, Glowstone);
            Assert.AreEqual(12, tiles.GetTileSourceLight(10, 10, 10));
            Assert.AreEqual(0, tiles.GetTileSourceLight(11, 10, 10));
            Assert.AreEqual(0, tiles.GetTileSourceLight(10, 9, 10));
        }

        [Test]
        public void ATopLayerRoofStillSeesTheSky()
        {
            TileTestWorld world = Generated(4, t => { });
            world.tiles.SetTileType(5, 15, 5, Stone);
            Assert.AreEqual(15, world.tiles.GetTileAmbientLight(5, 15, 5));
            Assert.AreEqual(14, world.tiles.GetTileAmbientLight(5, 14, 5));
            AssertMatchesFreshLight(world.tiles);
        }

        [Test]
        public void AnEditInOpenLandTouchesOnlyCellsNearIt()
        {
            TileTestWorld world = Generated(6, t =>
            {
                for (int x = 0; x < 64; x++)
                    for (int z = 0; z < 64; z++)
                        for (int y = 0; y < 20; y++)
                            t.SetTileType(x, y, z, Stone);
            });
            world.lightOnlyReports = 0;
            world.tiles.SetTileType(30, 20, 30, Stone);
            Assert.Less(world.lightOnlyReports, 200, "a full recompute would relight 262144 cells");
            Assert.Greater(world.lightOnlyReports, 0);
            AssertMatchesFreshLight(world.tiles);
        }

        // Closing the sky hole of a large room with a wide window darkens thousands of cells in one
        // removal, and thousands of cells by the window keep their light and seed the refill: both far
        // more than the work lists start with, so they grow in the middle of a removal.
        [Test]
        public void ClosingTheSkyHoleOfALargeRoomDarkensItAsAFreshLightingWould()
        {
            TileTestWorld world = Generated(6, t =>
            {
                for (int x = 9; x <= 40; x++)
                    for (int z = 9; z <= 40; z++)
                        for (int y = 9; y <= 30; y++)
                        {
                            bool wall = x == 9 || x == 40 || z == 9 || z == 40 || y == 9 || y == 30;
                            bool hole = y == 30 && x >= 24 && x <= 25 && z >= 24 && z <= 25;
                            bool window = x == 9 && z >= 12 && z <= 37 && y >= 12 && y <= 27;
                            if (wall && !hole && !window)
                                t.SetTileType(x, y, z, Stone);
                        }
            });
            TileManager tiles = world.tiles;
            Assert.AreEqual(15, tiles.GetTileAmbientLight(24, 10, 24), "the sky reaches the floor under the hole");
            byte deepBefore = tiles.GetTileAmbientLight(30, 20, 30);
            for (int x = 24; x <= 25; x++)
                for (int z = 24; z <= 25; z++)
                {
                    tiles.SetTileType(x, 30, z, Stone);
                    AssertMatchesFreshLight(tiles, "hole closed at (" + x + ", " + z + ")");
                }
            Assert.Less(tiles.GetTileAmbientLight(24, 10, 24), 15, "only the window lights the room now");
            Assert.Less(tiles.GetTileAmbientLight(30, 20, 30), deepBefore, "a cell far from the window lost the hole's light");
            for (int x = 24; x <= 25; x++)
                for (int z = 24; z <= 25; z++)
                    tiles.SetTileType(x, 30, z, Air);
            AssertMatchesFreshLight(tiles, "hole open again");
            Assert.AreEqual(15, tiles.GetTileAmbientLight(24, 10, 24));
        }

        // The differential test: after every random edit, the incrementally kept ambient and source
        // levels must equal a fresh lighting of a copy of the world.
        [TestCase(1, 400)]
        [TestCase(2, 400)]
        [TestCase(3, 400)]
        public void IncrementalLightEqualsAFreshLightingAfterEveryEdit(int seed, int edits)
        {
            var random = new RandomSource(seed);
            TileTestWorld world = Generated(5, t =>
            {
                // Rolling ground with a few overhangs, so that edits happen in sky, shade and caves.
                for (int x = 0; x < 32; x++)
                    for (int z = 0; z < 32; z++)
                    {
                        int height = 8 + (x * 7 + z * 3) % 6;
                        for (int y = 0; y < height; y++)
                            t.SetTileType(x, y, z, Stone);
                    }
                for (int x = 4; x < 20; x++)
                    for (int z = 6; z < 18; z++)
                        t.SetTileType(x, 22, z, Stone);
            });
            AssertMatchesFreshLight(world.tiles);
            byte[] kinds = { Air, Air, Stone, Stone, Glass, Lamp, Torch, Glowstone, Wood };
            world.lightCells = new HashSet<int>();
            var before = new byte[1 << 15];
            for (int e = 0; e < edits; e++)
            {
                for (int i = 0; i < before.Length; i++)
                    before[i] = world.tiles.GetTile(i & 31, (i >> 5) & 31, i >> 10).light;
                world.lightCells.Clear();
                world.changes.Clear();
                int x = random.NextInt(32), y = random.NextInt(32), z = random.NextInt(32);
                // Most edits near the ground and under the roof, where light is shaded.
                if (random.NextInt(3) > 0)
                    y = random.NextInt(6, 24);
                TileManager t = world.tiles;
                int op = random.NextInt(10);
                if (op == 0 && t.GetTileType(x, y, z) == Wood)
                    t.SetTileBurning(x, y, z, !t.IsTileBurning(x, y, z));
                else if (op == 1 && y > 0 && t.GetTileType(x, y, z) != Air && t.GetTileType(x, y - 1, z) == Air)
                    t.MoveTile(x, y, z, x, y - 1, z);
                else
                    t.SetTileType(x, y, z, kinds[random.NextInt(kinds.Length)]);
                if (op == 2)
                {
                    // Put fire into the world now and then.
                    t.SetTileType(x, y, z, Wood);
                    t.SetTileBurning(x, y, z, true);
                }
                AssertMatchesFreshLight(t, "edit " + e);
                // Every cell whose light changed was reported: as a light-only change, or as an edited cell.
                for (int i = 0; i < before.Length; i++)
                {
                    int cx = i & 31, cy = (i >> 5) & 31, cz = i >> 10;
                    if (t.GetTile(cx, cy, cz).light != before[i] && !world.lightCells.Contains(i) &&
                        !world.changes.Contains(new TilePosition(cx, cy, cz)))
                        Assert.Fail("edit {0}: the light of ({1}, {2}, {3}) changed unreported", e, cx, cy, cz);
                }
            }
        }

        // Relights a copy of the store's cells from scratch and compares both levels cell by cell.
        static void AssertMatchesFreshLight(TileManager tiles, string context = "")
        {
            var copy = new TileTestWorld();
            copy.tiles.Allocate(TestDefinitions.Make(), tiles.BitsX, tiles.BitsY, tiles.BitsZ);
            for (int x = 0; x < tiles.SizeX; x++)
                for (int y = 0; y < tiles.SizeY; y++)
                    for (int z = 0; z < tiles.SizeZ; z++)
                    {
                        Tile tile = tiles.GetTile(x, y, z);
                        if (tile.type == 0)
                            continue;
                        copy.tiles.SetTileType(x, y, z, tile.type);
                        if (tile.IsBurning())
                            copy.tiles.SetTileBurning(x, y, z, true);
                    }
            AmbientLighting.InitializeAmbientLight(copy.tiles);
            SourceLighting.InitializeSourceLight(copy.tiles);
            for (int x = 0; x < tiles.SizeX; x++)
                for (int y = 0; y < tiles.SizeY; y++)
                    for (int z = 0; z < tiles.SizeZ; z++)
                    {
                        Tile a = tiles.GetTile(x, y, z);
                        Tile b = copy.tiles.GetTile(x, y, z);
                        if (a.light != b.light)
                            Assert.Fail("{0}: cell ({1}, {2}, {3}) type {4} has ambient {5} source {6}, fresh lighting gives {7} and {8}",
                                context, x, y, z, a.type, a.GetAmbientLight(), a.GetSourceLight(), b.GetAmbientLight(),
                                b.GetSourceLight());
                    }
        }
    }
}
