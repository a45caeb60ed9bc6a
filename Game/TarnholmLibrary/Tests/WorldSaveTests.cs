using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using NUnit.Framework;
using Tarnholm.Generation;
using Tarnholm.IO;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class WorldSaveTests
    {
        // A small world with something in every section: an item, a creature, a falling tile. (A timed
        // tile would differ after a load: loading runs one update tick, which counts timeouts down.)
        static World Populated(RecordingViews views = null)
        {
            World world = TestWorlds.Generated(4, 5, 4, 3, views);
            TileManager tiles = world.TileManager;
            tiles.SetTileType(3, 6, 3, TestWorlds.Sand);
            tiles.SetTileDynamic(3, 6, 3, true, true, 0);
            tiles.SetTileType(8, 3, 8, TestWorlds.Lamp);
            world.Operations.CreateObject(world.ObjectManager.GetDefinitionByName("Pickaxe"), 2f, 4f, 2f);
            world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitionByName("Sheep"), 41, 5f, 3f, 5f, true);
            world.Update(0.05f);
            return world;
        }

        static byte[] Payload(byte[] image, bool withIdentifier)
        {
            var stream = new MemoryStream(image);
            var reader = new BinaryReader(stream);
            if (withIdentifier)
                Assert.AreEqual(World.SaveIdentifier, reader.ReadString());
            int length = reader.ReadInt32();
            return GzipStream.DecompressExactly(stream, length);
        }

        static byte[] Repack(byte[] payload, bool withIdentifier, int declared)
        {
            var image = new MemoryStream();
            var writer = new BinaryWriter(image);
            if (withIdentifier)
                writer.Write(World.SaveIdentifier);
            writer.Write(declared);
            writer.Flush();
            GzipStream.Compress(payload, 0, payload.Length, image, 1);
            return image.ToArray();
        }

        [Test]
        public void CreateGivesTheSizesAndQueuesEverySector()
        {
            var world = new World(null, null);
            world.Create(TestWorlds.Parameters(6, 5, 6, new FlatFillGenerator(2, TestWorlds.Stone)));
            Assert.AreEqual(new[] { 64, 32, 64 }, new[] { world.SizeX, world.SizeY, world.SizeZ });
            Assert.AreEqual(new[] { 4, 2, 4 }, new[] { world.SectorManager.CountX, world.SectorManager.CountY, world.SectorManager.CountZ });
            Assert.AreEqual(32, world.SectorManager.RebuildQueueCount);
        }

        [Test]
        public void RunnerReportsTheProgressOfEachPhase()
        {
            var world = new World(null, null);
            var generator = new FlatFillGenerator(2, TestWorlds.Stone);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(4, 4, 4, generator));
            var progress = new List<int> { runner.GetProgress() };
            while (!runner.Step())
                progress.Add(runner.GetProgress());
            progress.Add(runner.GetProgress());
            // One step of the generator, then the finishing process: 16 preparing steps and four phases.
            CollectionAssert.AreEqual(new[] { 0, 4, 9, 14, 19, 23, 28, 33, 38, 42, 47, 52, 57, 61, 66, 71, 76, 80, 85, 90, 95, 100 },
                progress);
            Assert.IsTrue(runner.Step());
            Assert.AreEqual(1, generator.Steps, "a finished runner does not step its generator again");
            Assert.IsNotNull(world.PlayerManager.LocalPlayer);
            Assert.AreEqual(2f, world.PlayerManager.LocalPlayer.position.y, "the player stands on the two-tile floor");
        }

        // A save written by this version: a 16 x 16 x 16 world, floor of stone at y 0 and 1, a lamp at
        // (3, 2, 4), a timed falling sand tile at (7, 5, 7), a sheep, and the local player with 89 stone.
        const string GoldenSave =
            "FFRhcm5ob2xtV29ybGRTYXZlIHYxL0MAAB+LCAAAAAAABAPtnE9ugkAUxoc/I3YjZ+gNmvQAWpPuXNiwaLokMKnGqoSwqKv2SD2G" +
            "t2rfQ0hYVGgY9SX1e8lzhmEG8Jvfh6LJ+Eopv8phVMSbNM7TbwrnjlrVgF/04zordo6Oiu3GuP4sXmeefo4Lk/vB1KT5NllpP6Kh" +
            "jnpSVhnSeItUIV0tEhqAAREGrLzP9w4L7/NYeB/3PzAgxwD8L6c9uIf20gzA/2BQmkGcX47Bk/q/x/NAc+7dj3s8D+A5GAxckIGT" +
            "+r/HbwFN/6Mu9zkA7a9Te/j/Oucdfse8MwNn9f+o+/+BVg5HlnMkPF6Ht27r+7vg9zxchyVL/3Suzur/PzwPgEtwCQbkGID/5bQH" +
            "99BemgH4HwxKM4jzyzEI/8tpD+6hvTQD8D8YlGYQ55djEP6X0x7cQ3tpBuB/MCjNIM4vxyD8L6c9uIf20gw4NAWcAaWuSo/b7MPt" +
            "cQjdY8xZhpAEyqUczN/incl5k+KBclKVzTo11TGkCgvKJYsazJfJKn43VC3bufw9gtnydUErNPBePsLxOCzrwPtfjnei6SzXfeAe" +
            "SUs3Tx0WhujqF6p65YjunuXSEl3dXKWjhTHZTXlxXxMqKPeUzTq1NmI/pY1xI0v/KCa2jvRQ4U4Un+MflLCOOS9DAAA=";

        [Test]
        public void GoldenSaveLoadsWithItsContents()
        {
            var world = new World(null, null);
            world.Load(TestWorlds.Parameters(4, 4, 4, null), Convert.FromBase64String(GoldenSave));
            TileManager tiles = world.TileManager;
            Assert.AreEqual("Standard", world.Operations.GetName());
            Assert.AreEqual(new[] { 16, 16, 16 }, new[] { world.SizeX, world.SizeY, world.SizeZ });
            Assert.AreEqual(TestWorlds.Stone, tiles.GetTileType(0, 1, 15));
            Assert.AreEqual(TestWorlds.Lamp, tiles.GetTileType(3, 2, 4));
            Assert.AreEqual(7, tiles.GetTileSourceLight(3, 2, 4));
            Assert.AreEqual(15, tiles.GetTileAmbientLight(9, 9, 9));
            Assert.IsTrue(tiles.IsTileDynamic(7, 5, 7));
            Assert.AreEqual(2, ((DynamicTile)tiles.GetDynamicTile(7, 5, 7)).timeout, "timeout 3, less the tick that loading runs");
            Assert.AreEqual(2, tiles.GetColumnTop(3, 4));
            Player player = world.PlayerManager.LocalPlayer;
            Assert.AreEqual(new TilePosition(8, 1, 8), player.tilePosition);
            Assert.AreEqual(89, player.inventory.Find(tiles.Definitions[TestWorlds.Stone]).count);
            Actor sheep = world.PlayerManager.FindPlayerById(9);
            Assert.AreEqual("Sheep", sheep.definition.name);
            Assert.AreEqual(6.25f, sheep.position.z);
            Assert.AreEqual(3, world.DayCycle.Keyframes.Length);
        }

        [Test]
        public void SaveAndLoadAndSaveGiveTheSamePayload()
        {
            World world = Populated();
            byte[] first = world.Save();
            var views = new RecordingViews();
            var loaded = new World(views, null);
            loaded.Load(TestWorlds.Parameters(4, 5, 4, null), first);
            CollectionAssert.AreEqual(Payload(first, true), Payload(loaded.Save(), true));
            Assert.AreEqual(world.PlayerManager.Count + world.ObjectManager.Count + world.TileManager.DynamicTileCount, views.Created.Count);
            Assert.AreEqual(42, loaded.Operations.NextObjectId(), "ids continue after the largest saved one");
            Assert.AreEqual(1, loaded.TileManager.DynamicTileCount);
        }

        // A world of 2^20 cells, whose records are rewritten on a second thread while the next ones
        // inflate: it loads as saved (records, dynamic tile, recomputed column tops), and a payload cut
        // inside the records fails cleanly with the world unchanged.
        [Test]
        public void LargeWorldLoadsAsSavedAndACutOneFailsCleanly()
        {
            World world = TestWorlds.Generated(7, 6, 7, 3);
            TileManager tiles = world.TileManager;
            for (int x = 0; x < 128; x += 3)
                tiles.SetTileType(x, 10 + x % 50, (x * 7) % 128, TestWorlds.Stone);
            tiles.SetTileType(5, 20, 9, TestWorlds.Sand);
            tiles.SetTileDynamic(5, 20, 9, true, true, 0);
            tiles.SetTileType(60, 4, 61, TestWorlds.Lamp);
            byte[] image = world.Save();

            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(7, 6, 7, null), image);
            CollectionAssert.AreEqual(Payload(image, true), Payload(loaded.Save(), true));
            Assert.IsTrue(loaded.TileManager.IsTileDynamic(5, 20, 9));
            for (int x = 0; x < 128; x++)
                for (int z = 0; z < 128; z++)
                    Assert.AreEqual(tiles.GetColumnTop(x, z), loaded.TileManager.GetColumnTop(x, z), "top of " + x + ", " + z);

            byte[] payload = Payload(image, true);
            byte[] cut = Repack(payload.Take(payload.Length / 2).ToArray(), true, payload.Length);
            Assert.Throws<WorldFormatException>(() => loaded.Load(TestWorlds.Parameters(7, 6, 7, null), cut));
            Assert.AreEqual(TestWorlds.Lamp, loaded.TileManager.GetTileType(60, 4, 61));
            Assert.IsTrue(loaded.TileManager.IsTileDynamic(5, 20, 9));
        }

        // Sand that turns to stone when updated, scattered over a saved world (rows as narrow as a
        // world has them, edges included, and a world large enough to be read on two threads): the
        // load's first tick must update every such cell.
        [TestCase(4, 4, 4)]
        [TestCase(5, 6, 4)]
        [TestCase(7, 6, 7)]
        public void TheLoadsFirstTickUpdatesEveryUpdatingCell(int bitsX, int bitsY, int bitsZ)
        {
            TileDefinition[] definitions = TestWorlds.Tiles();
            definitions[TestWorlds.Sand].updateActions = new TileActionList();
            definitions[TestWorlds.Sand].updateActions.Add(new SetTileTypeAction(new TilePosition(0, 0, 0), TestWorlds.Stone));
            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(bitsX, bitsY, bitsZ, new FlatFillGenerator(1, TestWorlds.Stone), definitions));
            while (!runner.Step())
            {
            }
            TileManager tiles = world.TileManager;
            var random = new RandomSource(3);
            var sand = new List<TilePosition>();
            for (int k = 0; k < 600; k++)
            {
                int x = k % 3 == 0 ? (k % 2) * (world.SizeX - 1) : random.NextInt(0, world.SizeX);
                var p = new TilePosition(x, random.NextInt(1, world.SizeY), random.NextInt(0, world.SizeZ));
                tiles.SetTileType(p.x, p.y, p.z, TestWorlds.Sand);
                sand.Add(p);
            }
            byte[] image = world.Save();

            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(bitsX, bitsY, bitsZ, null, definitions), image);
            foreach (TilePosition p in sand)
                Assert.AreEqual(TestWorlds.Stone, loaded.TileManager.GetTileType(p.x, p.y, p.z), "cell " + p);
        }

        // Burning stone scattered over a saved world, rows' first and last cells among it, in a world
        // read on one thread and one read on two: every burning cell loads burning, lit and clear, and
        // the loaded world saves the same payload.
        [TestCase(4, 4, 4)]
        [TestCase(7, 6, 7)]
        public void BurningCellsLoadBurning(int bitsX, int bitsY, int bitsZ)
        {
            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(bitsX, bitsY, bitsZ, new FlatFillGenerator(8, TestWorlds.Stone)));
            while (!runner.Step())
            {
            }
            TileManager tiles = world.TileManager;
            var random = new RandomSource(5);
            var burning = new List<TilePosition>();
            for (int k = 0; k < 300; k++)
            {
                int x = k % 3 == 0 ? (k % 2) * (world.SizeX - 1) : random.NextInt(0, world.SizeX);
                var p = new TilePosition(x, random.NextInt(1, 8), random.NextInt(0, world.SizeZ));
                tiles.SetTileBurning(p.x, p.y, p.z, true);
                burning.Add(p);
            }
            byte[] image = world.Save();

            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(bitsX, bitsY, bitsZ, null), image);
            foreach (TilePosition p in burning)
            {
                Tile t = loaded.TileManager.GetTile(p.x, p.y, p.z);
                Assert.IsTrue(t.IsBurning() && t.IsLightSource() && !t.IsOpaque(), "cell " + p);
            }
            Assert.IsFalse(loaded.TileManager.IsTileBurning(1, 9, 1));
            CollectionAssert.AreEqual(Payload(image, true), Payload(loaded.Save(), true));
        }

        // A world whose water flows (a spread of 5, every tick), poured into a basin and ticked until
        // it settled, then saved: the loaded world, its first tick run, equals the saved one cell by
        // cell (type, light, flags without the queued one, state with the liquid's level), and a tick
        // more of the saved world changes nothing either.
        [Test]
        public void SettledLiquidWorldLoadsCellForCellAfterItsFirstTick()
        {
            TileDefinition[] definitions = TestWorlds.Tiles();
            definitions[TestWorlds.Water].updateActions = new TileActionList();
            definitions[TestWorlds.Water].updateActions.Add(new LiquidFlowAction(5, 1));
            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(5, 5, 5, new FlatFillGenerator(3, TestWorlds.Stone), definitions));
            while (!runner.Step())
            {
            }
            TileManager tiles = world.TileManager;
            for (int x = 4; x < 28; x++)
                for (int z = 4; z < 28; z++)
                {
                    bool wall = x == 4 || x == 27 || z == 4 || z == 27;
                    for (int y = 3; y < 7; y++)
                        tiles.SetTileType(x, y, z, wall ? TestWorlds.Stone : y < 5 ? TestWorlds.Water : (byte)0);
                }
            tiles.SetTileType(15, 9, 15, TestWorlds.Water);
            tiles.SetTileType(2, 8, 30, TestWorlds.Water);
            for (int ticks = 0; tiles.PendingUpdateCount > 0; ticks++)
            {
                Assert.Less(ticks, 2000, "the water did not settle");
                tiles.Tick();
            }
            byte[] image = world.Save();
            tiles.QueueAllUpdatingTiles();
            tiles.Tick();

            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(5, 5, 5, null, definitions), image);
            TileManager again = loaded.TileManager;
            int liquid = 0;
            for (int z = 0; z < world.SizeZ; z++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int x = 0; x < world.SizeX; x++)
                    {
                        Tile saved = tiles.GetTile(x, y, z), read = again.GetTile(x, y, z);
                        liquid += saved.type == TestWorlds.Water ? 1 : 0;
                        CollectionAssert.AreEqual(new[] { saved.type, saved.light, (byte)(saved.flags & ~Tile.UpdateQueuedBit), saved.state },
                            new[] { read.type, read.light, (byte)(read.flags & ~Tile.UpdateQueuedBit), read.state }, "cell " + x + ", " + y + ", " + z);
                    }
            Assert.Greater(liquid, 22 * 22 * 2, "the basin holds its water");
            Assert.AreEqual(0, again.PendingUpdateCount, "nothing moved in the first tick");
        }

        [Test]
        public void ReorderedDefinitionsKeepEveryCellsTypeByName()
        {
            World world = Populated();
            byte[] image = world.Save();
            TileDefinition[] reordered = TestWorlds.Tiles();
            var order = new[] { 0, 5, 3, 1, 4, 2 };
            TileDefinition[] table = order.Select(i => reordered[i]).ToArray();
            for (int i = 0; i < table.Length; i++)
                table[i].type = (byte)i;
            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(4, 5, 4, null, table), image);
            for (int x = 0; x < world.SizeX; x++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int z = 0; z < world.SizeZ; z++)
                        Assert.AreEqual(world.TileManager.Definitions[world.TileManager.GetTileType(x, y, z)].name,
                            table[loaded.TileManager.GetTileType(x, y, z)].name);
        }

        // A definition that changed since the save: cells follow the current definitions, and their
        // light equals a fresh computation rather than the saved, stale levels.
        [TestCase("Stone", "transparent")]
        [TestCase("Lamp", "dark")]
        public void CellsFollowDefinitionsThatChangedSinceTheSave(string name, string change)
        {
            byte[] image = Populated().Save();
            TileDefinition[] table = TestWorlds.Tiles();
            TileDefinition def = table.First(d => d.name == name);
            if (change == "transparent")
                def.opaque = false;
            else
                def.lightLevel = 0;
            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(4, 5, 4, null, table), image);
            TileManager tiles = loaded.TileManager;
            var light = new byte[loaded.SizeX, loaded.SizeY, loaded.SizeZ];
            for (int x = 0; x < loaded.SizeX; x++)
                for (int y = 0; y < loaded.SizeY; y++)
                    for (int z = 0; z < loaded.SizeZ; z++)
                    {
                        Tile t = tiles.GetTile(x, y, z);
                        light[x, y, z] = t.light;
                        if (t.IsDynamic() || t.IsBurning())
                            continue;
                        TileDefinition current = tiles.Definitions[t.type];
                        Assert.AreEqual(current.opaque, t.IsOpaque(), "opaque at {0}, {1}, {2}", x, y, z);
                        Assert.AreEqual(current.lightLevel > 0, t.IsLightSource(), "light source at {0}, {1}, {2}", x, y, z);
                    }
            Tarnholm.Light.AmbientLighting.InitializeAmbientLight(tiles);
            Tarnholm.Light.SourceLighting.InitializeSourceLight(tiles);
            for (int x = 0; x < loaded.SizeX; x++)
                for (int y = 0; y < loaded.SizeY; y++)
                    for (int z = 0; z < loaded.SizeZ; z++)
                        Assert.AreEqual(tiles.GetTile(x, y, z).light, light[x, y, z], "light at {0}, {1}, {2}", x, y, z);
        }

        [Test]
        public void OutsideToolsReadTheSaveFile()
        {
            World world = Populated();
            byte[] image = world.Save();
            Assert.AreEqual(20, World.SaveIdentifier.Length);
            Assert.AreEqual(20, image[0], "a 20-character identifier takes one length byte");
            int declared = BitConverter.ToInt32(image, 21);
            string dir = ExternalTools.NewScratchFolder();
            try
            {
                File.WriteAllBytes(Path.Combine(dir, "payload.gz"), image.Skip(25).ToArray());
                ExternalTools.Run("gzip", "-t payload.gz", dir);
                string listing = ExternalTools.Run("gzip", "-l payload.gz", dir);
                long[] numbers = listing.Split('\n')[1].Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries)
                    .Take(2).Select(long.Parse).ToArray();
                Assert.AreEqual(declared, numbers[1], "gzip -l reports the declared payload length");

                File.WriteAllBytes(Path.Combine(dir, "world.sav"), image);
                string summary = ExternalTools.RunPython(SaveReaderScript, "world.sav", dir).Trim();
                int stone = 0;
                TileManager tiles = world.TileManager;
                for (int x = 0; x < world.SizeX; x++)
                    for (int y = 0; y < world.SizeY; y++)
                        for (int z = 0; z < world.SizeZ; z++)
                            if (tiles.GetTileType(x, y, z) == TestWorlds.Stone)
                                stone++;
                Assert.AreEqual(string.Format("bits=4,5,4 mode=Standard definitions=6 stone={0} dynamic=1 objects=1 " +
                    "actors=Player,Sheep inventory=7 keyframes=3", stone), summary);
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }

        // Walks the save file with nothing but the byte layout: prefix, gzip payload, every section.
        const string SaveReaderScript = @"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos = 0
def take(n):
    global pos
    assert pos + n <= len(data), 'truncated'
    chunk = data[pos:pos + n]; pos += n; return chunk
def u8(): return take(1)[0]
def i32(): return struct.unpack('<i', take(4))[0]
def f32(): return struct.unpack('<f', take(4))[0]
def vec(): return struct.unpack('<fff', take(12))
def string():
    n = 0; shift = 0
    while True:
        b = u8(); n |= (b & 0x7f) << shift; shift += 7
        if b < 0x80: break
    return take(n).decode('utf-8')
ident = string(); assert ident == 'TarnholmWorldSave v1', ident
length = i32()
payload = zlib.decompress(data[pos:], 16 + 15)
assert len(payload) == length, (len(payload), length)
data = payload; pos = 0
bx, by, bz = i32(), i32(), i32()
mode = string()
i32(); string(); f32()
n = i32()
names = {}
for _ in range(n):
    t = u8(); names[t] = string()
cells = take(4 << (bx + by + bz))
stone = sum(1 for i in range(0, len(cells), 4) if names.get(cells[i]) == 'Stone')
m = i32(); take(20 * m)
take(1 << (bx + bz))
def base(): vec(); vec(); u8(); u8()
objects = i32()
for _ in range(objects):
    string(); i32(); vec(); base()
actors = []
inventory = 0
for _ in range(i32()):
    name = string(); i32(); vec(); base(); actors.append(name)
    if name in ('Player', 'RemotePlayer'):
        take(12)
        entries = i32(); inventory += entries
        for _ in range(entries):
            string(); i32(); i32(); base()
f32(); take(16); u8(); f32()
k = i32()
for _ in range(k): i32(); f32()
assert pos == len(data), 'bytes after the day cycle'
print('bits=%d,%d,%d mode=%s definitions=%d stone=%d dynamic=%d objects=%d actors=%s inventory=%d keyframes=%d' %
      (bx, by, bz, mode, n, stone, m, objects, ','.join(actors), inventory, k))
";

        // ---- bad input ----

        static byte[] goodImage;

        static byte[] GoodImage()
        {
            if (goodImage == null)
                goodImage = Populated().Save();
            return goodImage;
        }

        static byte[] WithHeaderInt(int offset, int value)
        {
            byte[] payload = Payload(GoodImage(), true);
            BitConverter.GetBytes(value).CopyTo(payload, offset);
            return Repack(payload, true, payload.Length);
        }

        static IEnumerable<TestCaseData> BadImages()
        {
            byte[] good = GoodImage();
            byte[] payload = Payload(good, true);
            var cuts = new SortedSet<int>(Enumerable.Range(0, 40));
            for (int i = 1; i < 40; i++)
                cuts.Add(good.Length * i / 40);
            cuts.Add(good.Length - 1);
            foreach (int cut in cuts)
                yield return new TestCaseData(good.Take(cut).ToArray()).SetName("Truncated(" + cut + ")");
            foreach (int cut in new[] { 0, 12, 100, payload.Length / 2, payload.Length - 1 })
                yield return new TestCaseData(Repack(payload.Take(cut).ToArray(), true, cut)).SetName("ShortPayload(" + cut + ")");
            yield return new TestCaseData(Repack(payload.Concat(new byte[] { 0 }).ToArray(), true, payload.Length + 1)).SetName("PayloadWithExtraByte");
            yield return new TestCaseData(Repack(payload, true, -1)).SetName("DeclaredLength(-1)");
            yield return new TestCaseData(Repack(payload, true, int.MaxValue)).SetName("DeclaredLength(2^31-1)");
            yield return new TestCaseData(Repack(payload, true, payload.Length - 1)).SetName("DeclaredLengthShort");
            yield return new TestCaseData(Repack(payload, true, payload.Length + 1)).SetName("DeclaredLengthLong");
            byte[] wrong = (byte[])good.Clone();
            wrong[5] ^= 0x20;
            yield return new TestCaseData(wrong).SetName("WrongIdentifier");
            foreach (int bits in new[] { 0, 31, -1 })
                for (int axis = 0; axis < 3; axis++)
                    yield return new TestCaseData(WithHeaderInt(axis * 4, bits)).SetName("SizeExponent(" + "xyz"[axis] + "=" + bits + ")");
            yield return new TestCaseData(WithHeaderInt(0, 10)).SetName("ExponentLargerThanPayload");
            yield return new TestCaseData(Repack(Encoding.ASCII.GetBytes("nonsense"), true, 8)).SetName("GarbagePayload");
            // The game mode's name follows the three size exponents; its length claims more than the payload holds.
            foreach (int length in new[] { payload.Length, int.MaxValue })
            {
                byte[] longName = WithStringLength(payload, 12, length);
                yield return new TestCaseData(Repack(longName, true, longName.Length)).SetName("StringLength(" + length + ")");
                foreach (byte b in new byte[] { 0x80, 0xFF })
                yield return new TestCaseData(Enumerable.Repeat(b, 5).Concat(good.Skip(5)).ToArray())
                    .SetName("IdentifierLengthOf5Bytes(0x" + b.ToString("X2") + ")");
        }
        }

        // The payload with the one-byte length of the string at offset replaced by the 7-bit encoded length.
        static byte[] WithStringLength(byte[] payload, int offset, int length)
        {
            Assert.Less(payload[offset], 0x80, "a one-byte string length at the offset");
            var bytes = new List<byte>(payload.Take(offset));
            bytes.AddRange(SevenBit(length));
            bytes.AddRange(payload.Skip(offset + 1));
            return bytes.ToArray();
        }

        // A string length as the binary writer puts it: seven bits a byte, low bits first.
        static IEnumerable<byte> SevenBit(int value)
        {
            for (uint v = (uint)value; ; v >>= 7)
            {
                yield return (byte)(v < 0x80 ? v : (v & 0x7F) | 0x80);
                if (v < 0x80)
                    yield break;
            }
        }

        // A string's declared length is checked against what remains before anything is read or allocated for it.
        [TestCase(0, 0, "")]
        [TestCase(3, 3, "abc")]
        [TestCase(4, 3, null)]
        [TestCase(1 << 20, 3, null)]
        [TestCase(int.MaxValue, 3, null)]
        public void BoundedReaderRefusesAStringLongerThanWhatRemains(int declared, int present, string expected)
        {
            var bytes = new List<byte>(SevenBit(declared));
            bytes.AddRange(Encoding.ASCII.GetBytes("abcdefgh".Substring(0, present)));
            using (var reader = new BoundedBinaryReader(new MemoryStream(bytes.ToArray())))
            {
                if (expected != null)
                {
                    Assert.AreEqual(expected, reader.ReadString());
                    return;
                }
                var e = Assert.Throws<InvalidDataException>(() => reader.ReadString());
                StringAssert.Contains("a string of " + declared + " bytes exceeds the " + present + " bytes left", e.Message);
            }
        }

        // A payload that starts as a real one and then declares and holds zeros up to length bytes.
        static byte[] HeaderThenZeros(byte[] image, bool transfer, int length)
        {
            byte[] payload = Payload(image, !transfer);
            int header = transfer ? 4 + BitConverter.ToInt32(payload, 0) + 12 : 12;
            var zeros = new byte[length];
            Array.Copy(payload, zeros, header);
            return Repack(zeros, !transfer, length);
        }

        [TestCase(false)]
        [TestCase(true)]
        public void AHeaderBoundsThePayloadBeforeItIsInflated(bool transfer)
        {
            World world = Populated();
            byte[] image = transfer ? world.SaveForTransfer(world.PlayerManager.LocalPlayer) : world.Save();
            // 16 x 32 x 16 cells allow about 16.1 MiB; 64 MiB of zeros compress to about 64 KiB.
            byte[] zeros = HeaderThenZeros(image, transfer, 64 << 20);
            Assert.Less(zeros.Length, 1 << 20);
            Func<World, Action> load = w => () =>
            {
                if (transfer)
                {
                    w.Operations = w.Operations ?? new StandardWorldOperations();
                    w.LoadFromTransfer(zeros);
                }
                else
                    w.Load(TestWorlds.Parameters(4, 5, 4, null), zeros);
            };
            AssertRefusedAndUnchanged(zeros, load);
            var e = Assert.Throws<WorldFormatException>(() => load(new World(null, null))());
            StringAssert.Contains("bytes its header allows", e.Message, "refused for its length, not for what it holds");
        }

        // Where a save's payload holds its first tile record: after the header and the definition table.
        static int RecordsOffset(World world)
        {
            using (var writer = new BinaryWriter(new MemoryStream()))
            {
                world.WriteHeader(writer, false);
                writer.Write(world.TileManager.Definitions.Length);
                foreach (TileDefinition d in world.TileManager.Definitions)
                {
                    writer.Write(d.type);
                    writer.Write(d.name);
                }
                return (int)writer.BaseStream.Length;
            }
        }

        [Test]
        public void SavedRecordsAreTheCellsWithoutTheirQueuedFlag()
        {
            World world = Populated();
            TileManager tiles = world.TileManager;
            tiles.UpdatesEnabled = false;
            for (int k = 0; k < 40; k++)
                tiles.QueueTileUpdate(k % world.SizeX, (k * 3) % world.SizeY, (k * 7) % world.SizeZ);
            Assert.Greater(tiles.PendingUpdateCount, 0);
            byte[] payload = Payload(world.Save(), true);
            int at = RecordsOffset(world);
            for (int z = 0; z < world.SizeZ; z++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int x = 0; x < world.SizeX; x++, at += 4)
                    {
                        Tile tile = tiles.GetTile(x, y, z);
                        var expected = new[] { tile.type, tile.light, (byte)(tile.flags & ~Tile.UpdateQueuedBit), tile.state };
                        CollectionAssert.AreEqual(expected, new[] { payload[at], payload[at + 1], payload[at + 2], payload[at + 3] },
                            "cell " + x + ", " + y + ", " + z);
                    }
        }

        [Test]
        public void TransientBitsAndColumnTopsAreNotTakenFromTheFile()
        {
            World world = Populated();
            byte[] image = world.Save();
            byte[] payload = Payload(image, true);
            int records = RecordsOffset(world);
            int cells = world.SizeX * world.SizeY * world.SizeZ;
            for (int i = 0; i < cells; i++)
                payload[records + 4 * i + 2] |= Tile.UpdateQueuedBit | Tile.DestroyingBit;
            int tops = records + 4 * cells + 4 + 20 * world.TileManager.DynamicTileCount;
            for (int c = 0; c < world.SizeX * world.SizeZ; c++)
                payload[tops + c] = 255;

            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(4, 5, 4, null), Repack(payload, true, payload.Length));
            TileManager tiles = loaded.TileManager;
            for (int x = 0; x < loaded.SizeX; x++)
                for (int z = 0; z < loaded.SizeZ; z++)
                {
                    Assert.AreEqual(world.TileManager.GetColumnTop(x, z), tiles.GetColumnTop(x, z), "column top of " + x + ", " + z);
                    for (int y = 0; y < loaded.SizeY; y++)
                        Assert.IsFalse(tiles.GetTile(x, y, z).IsDestroying());
                }
            Assert.AreEqual(0, tiles.PendingUpdateCount, "no cell carries a queued flag without being queued");
            tiles.QueueTileUpdate(1, 1, 1);
            Assert.AreEqual(1, tiles.PendingUpdateCount);
            tiles.DestroyTile(1, 1, 1);
            Assert.AreEqual(0, tiles.GetTileType(1, 1, 1), "a stone loaded without its destroying flag can be destroyed");
            CollectionAssert.AreEqual(Payload(image, true), Payload(world.Save(), true));
        }

        static void AssertRefusedAndUnchanged(byte[] image, Func<World, Action> load)
        {
            World world = Populated();
            byte[] before = world.Save();
            int players = world.PlayerManager.Count;
            Assert.Throws<WorldFormatException>(() => load(world)());
            CollectionAssert.AreEqual(before, world.Save(), "the world loaded before stays as it was");
            Assert.AreEqual(players, world.PlayerManager.Count);
            world.Update(0.1f);
        }

        [TestCaseSource("BadImages")]
        public void BadSaveImageIsAFormatErrorAndLeavesTheWorld(byte[] image)
        {
            AssertRefusedAndUnchanged(image, world => () => world.Load(TestWorlds.Parameters(4, 5, 4, null), image));
        }

        [Test]
        public void RandomByteFlipsLoadOrFailCleanly()
        {
            byte[] good = GoodImage();
            var random = new Random(99);
            World world = Populated();
            byte[] before = world.Save();
            for (int round = 0; round < 150; round++)
            {
                byte[] image = (byte[])good.Clone();
                image[random.Next(image.Length)] ^= (byte)(1 << random.Next(8));
                try
                {
                    world.Load(TestWorlds.Parameters(4, 5, 4, null), image);
                    before = world.Save();
                }
                catch (WorldFormatException)
                {
                    CollectionAssert.AreEqual(before, world.Save());
                }
            }
        }

        [Test]
        public void FailedLoadGivesTheSharedGameModeBackToItsWorld()
        {
            byte[] payload = Payload(GoodImage(), true);
            byte[] cut = Repack(payload.Take(payload.Length - 10).ToArray(), true, payload.Length - 10);
            World running = Populated();
            WorldOperations standard = running.Operations;
            var other = new World(null, null);
            Assert.Throws<WorldFormatException>(() => other.Load(TestWorlds.Parameters(4, 5, 4, null), cut));
            Assert.AreSame(running, standard.World);
            Assert.IsNull(other.Operations);
        }

        [Test]
        public void UnknownActorIsAFormatError()
        {
            byte[] image = GoodImage();
            WorldCreationParameters parameters = TestWorlds.Parameters(4, 5, 4, null);
            parameters.objectDefinitions = parameters.objectDefinitions.Where(d => d.name != "Sheep").ToArray();
            AssertRefusedAndUnchanged(image, world => () => world.Load(parameters, image));
        }

        [Test]
        public void TransferImageCarriesConfigurationWorldAndThePlayer()
        {
            World server = Populated();
            Player joining = server.PlayerManager.LocalPlayer;
            joining.tilePosition = new TilePosition(1, 2, 3);
            byte[] image = server.SaveForTransfer(joining);
            Assert.AreEqual(Payload(image, false).Length, BitConverter.ToInt32(image, 0), "the transfer image starts with the payload length");

            var client = new World(null, null);
            client.Operations = new StandardWorldOperations();
            WorldConfigSnapshot snapshot = client.LoadFromTransfer(image);
            Assert.AreEqual(server.TileManager.Definitions.Select(d => d.name), snapshot.tileDefinitions.Select(d => d.name));
            Assert.AreEqual(new[] { 4, 5 }, client.PlayerDefinition.firstList);
            Assert.AreEqual(joining.id, client.PlayerManager.LocalPlayer.id);
            Assert.AreEqual(new TilePosition(1, 2, 3), client.PlayerManager.LocalPlayer.tilePosition);
            Assert.AreEqual(joining.inventory.entries.Count, client.PlayerManager.LocalPlayer.inventory.entries.Count);
            Assert.AreEqual(server.ObjectManager.Count, client.ObjectManager.Count);
            for (int x = 0; x < server.SizeX; x++)
                for (int z = 0; z < server.SizeZ; z++)
                    Assert.AreEqual(server.TileManager.GetTileType(x, 3, z), client.TileManager.GetTileType(x, 3, z));

            byte[] damaged = (byte[])image.Clone();
            damaged[damaged.Length - 7] ^= 4;
            AssertRefusedAndUnchanged(damaged, world => () =>
            {
                world.Operations = world.Operations ?? new StandardWorldOperations();
                world.LoadFromTransfer(damaged);
            });
        }

        [Test]
        public void ConfigSnapshotKeepsDefinitionsAndTheirSharing()
        {
            WorldCreationParameters parameters = TestWorlds.Parameters(4, 4, 4, null);
            var rule = new Rules.TileRule(Rules.RuleTrigger.Destroyed);
            rule.AddAction(new Rules.DestroyTileAction(new TilePosition(0, 1, 0)));
            parameters.tileDefinitions[TestWorlds.Sand].triggerRules = new Rules.TileRuleSet();
            parameters.tileDefinitions[TestWorlds.Sand].triggerRules.Add(rule);
            var snapshot = new WorldConfigSnapshot
            {
                tileDefinitions = parameters.tileDefinitions,
                itemDefinitions = parameters.itemDefinitions,
                objectDefinitions = parameters.objectDefinitions,
                playerDefinition = parameters.playerDefinition,
            };
            Serialization.SerializableTypeRegistry.RegisterAll();
            byte[] image = new Serialization.Serializer(true).WriteRoot(snapshot);
            var copy = new Serialization.Serializer(false).ReadRoot<WorldConfigSnapshot>(image);
            Assert.AreEqual(snapshot.tileDefinitions.Select(d => d.name + d.type + d.solid + d.lightLevel),
                copy.tileDefinitions.Select(d => d.name + d.type + d.solid + d.lightLevel));
            var sandItem = (TileItemDefinition)copy.itemDefinitions.Single(i => i.name == "Sand");
            Assert.AreSame(copy.tileDefinitions[TestWorlds.Sand], sandItem.tileDefinition, "shared definitions stay shared");
            Assert.AreEqual(DefinitionKind.TileItem, sandItem.kind);
            Assert.AreEqual(2, copy.itemDefinitions[0].damage);
            Assert.AreEqual("pick", copy.itemDefinitions[0].visual.resource);
            Assert.AreEqual(new TilePosition(1, 2, 1), copy.objectDefinitions[0].size);
            Assert.IsNotNull(copy.tileDefinitions[TestWorlds.Sand].FindRule(Rules.RuleTrigger.Destroyed));

            copy.objectDefinitions[0].size = new TilePosition(1, 0, 1);
            byte[] broken = new Serialization.Serializer(true).WriteRoot(copy);
            Assert.Throws<Serialization.TaggedFormatException>(() => new Serialization.Serializer(false).ReadRoot<WorldConfigSnapshot>(broken),
                "an object kind without height is refused like a constructed one would be");
        }

        [Test]
        public void SavingReplacesTheFileOnlyOnceTheNewOneIsComplete()
        {
            string dir = ExternalTools.NewScratchFolder();
            try
            {
                string path = Path.Combine(dir, "world.sav");
                AtomicFile.WriteAllBytes(path, new byte[] { 1, 2, 3 });
                AtomicFile.WriteAllBytes(path, new byte[] { 4, 5 });
                CollectionAssert.AreEqual(new byte[] { 4, 5 }, File.ReadAllBytes(path));
                Directory.CreateDirectory(path + AtomicFile.TemporarySuffix);
                Assert.Catch<Exception>(() => AtomicFile.WriteAllBytes(path, new byte[] { 6 }));
                CollectionAssert.AreEqual(new byte[] { 4, 5 }, File.ReadAllBytes(path), "a failed save keeps the previous file");
                Assert.AreEqual(1, Directory.GetFiles(dir).Length);
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }
    }
}
