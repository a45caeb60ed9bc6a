using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using NUnit.Framework;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class SectorTests
    {
        sealed class RecordingListener : ISectorListener
        {
            public readonly List<string> log;
            public Sector sector;
            public double busyMilliseconds;

            public RecordingListener(List<string> log)
            {
                this.log = log;
            }

            public void SetSector(Sector value)
            {
                sector = value;
                log.Add(value == null ? "drop" : "take " + value.Position);
            }

            public void Rebuild()
            {
                log.Add("rebuild " + sector.Position);
                Spin();
            }

            public void Relight()
            {
                log.Add("relight " + sector.Position);
                Spin();
            }

            void Spin()
            {
                if (busyMilliseconds <= 0)
                    return;
                var watch = Stopwatch.StartNew();
                while (watch.Elapsed.TotalMilliseconds < busyMilliseconds)
                {
                }
            }
        }

        TileTestWorld world;
        SectorManager sectors;
        List<string> log;

        [SetUp]
        public void MakeWorld()
        {
            // 64 x 32 x 64 cells: 4 x 2 x 4 sectors.
            world = new TileTestWorld();
            world.tiles.Allocate(TestDefinitions.Make(), 6, 5, 6);
            world.sectors = sectors = new SectorManager(world);
            sectors.CreateSectors();
            log = new List<string>();
        }

        void Drain()
        {
            while (sectors.RebuildQueueCount > 0 || sectors.RelightQueueCount > 0)
                sectors.Update(0f);
        }

        List<TilePosition> Queued()
        {
            var result = new List<TilePosition>();
            for (int sx = 0; sx < 4; sx++)
                for (int sy = 0; sy < 2; sy++)
                    for (int sz = 0; sz < 4; sz++)
                        if (sectors.GetSector(sx, sy, sz).RebuildQueued)
                            result.Add(new TilePosition(sx, sy, sz));
            return result;
        }

        [Test]
        public void EverySectorStartsQueuedForRebuild()
        {
            Assert.AreEqual(4, sectors.CountX);
            Assert.AreEqual(2, sectors.CountY);
            Assert.AreEqual(32, sectors.RebuildQueueCount);
            Sector s = sectors.GetSectorAtTile(17, 31, 63);
            Assert.AreEqual(new TilePosition(1, 1, 3), s.Position);
            Assert.AreEqual(new TilePosition(16, 16, 48), s.Origin);
            Drain();
            Assert.AreEqual(0, Queued().Count);
        }

        // Tile, then the sectors expected in the rebuild queue.
        [TestCase(16, 5, 31, new[] { 1, 0, 1, 0, 0, 1, 1, 0, 2 })]
        [TestCase(0, 0, 0, new[] { 0, 0, 0 })]
        [TestCase(63, 31, 63, new[] { 3, 1, 3 })]
        [TestCase(15, 16, 47, new[] { 0, 1, 2, 1, 1, 2, 0, 0, 2, 0, 1, 3 })]
        [TestCase(17, 14, 33, new[] { 1, 0, 2 })]
        [TestCase(32, 15, 32, new[] { 2, 0, 2, 1, 0, 2, 2, 1, 2, 2, 0, 1 })]
        public void ACellOnASectorFaceQueuesTheNeighbourAcrossIt(int x, int y, int z, int[] expected)
        {
            Drain();
            sectors.QueueTileChanged(x, y, z);
            var want = new List<TilePosition>();
            for (int i = 0; i < expected.Length; i += 3)
                want.Add(new TilePosition(expected[i], expected[i + 1], expected[i + 2]));
            CollectionAssert.AreEquivalent(want, Queued());
            Assert.AreEqual(want.Count, sectors.RebuildQueueCount);
        }

        // The sectors QueueTileChanged queues for one cell: its own and those across the faces it lies on.
        static IEnumerable<TilePosition> SectorsOf(int x, int y, int z, int countX, int countY, int countZ)
        {
            int sx = x >> 4, sy = y >> 4, sz = z >> 4;
            yield return new TilePosition(sx, sy, sz);
            if ((x & 15) == 0 && sx > 0) yield return new TilePosition(sx - 1, sy, sz);
            if ((x & 15) == 15 && sx < countX - 1) yield return new TilePosition(sx + 1, sy, sz);
            if ((y & 15) == 0 && sy > 0) yield return new TilePosition(sx, sy - 1, sz);
            if ((y & 15) == 15 && sy < countY - 1) yield return new TilePosition(sx, sy + 1, sz);
            if ((z & 15) == 0 && sz > 0) yield return new TilePosition(sx, sy, sz - 1);
            if ((z & 15) == 15 && sz < countZ - 1) yield return new TilePosition(sx, sy, sz + 1);
        }

        [TestCase(16, 16, 16, TestDefinitions.Lamp)]
        [TestCase(2, 3, 60, TestDefinitions.Torch)]
        [TestCase(31, 25, 32, TestDefinitions.Air)]
        [TestCase(47, 20, 16, TestDefinitions.Stone)]
        public void ALightChangeQueuesTheSectorsAroundEveryRelitCell(int x, int y, int z, byte type)
        {
            TileManager tiles = world.tiles;
            for (int cx = 0; cx < 64; cx++)
                for (int cz = 0; cz < 64; cz++)
                    tiles.SetTileType(cx, 0, cz, TestDefinitions.Stone);
            tiles.SetTileType(30, 20, 30, TestDefinitions.Lamp);
            for (int cx = 20; cx < 40; cx++)
                for (int cz = 20; cz < 40; cz++)
                    tiles.SetTileType(cx, 25, cz, TestDefinitions.Stone);
            Tarnholm.Light.AmbientLighting.InitializeAmbientLight(tiles);
            Tarnholm.Light.SourceLighting.InitializeSourceLight(tiles);
            tiles.LightingEnabled = true;
            tiles.NotificationsEnabled = true;
            var before = new byte[64, 32, 64];
            for (int cx = 0; cx < 64; cx++)
                for (int cy = 0; cy < 32; cy++)
                    for (int cz = 0; cz < 64; cz++)
                        before[cx, cy, cz] = tiles.GetTile(cx, cy, cz).light;
            Drain();
            world.lightOnlyReports = 0;

            tiles.SetTileType(x, y, z, type);
            var want = new HashSet<TilePosition>(SectorsOf(x, y, z, 4, 2, 4));
            int relit = 0;
            for (int cx = 0; cx < 64; cx++)
                for (int cy = 0; cy < 32; cy++)
                    for (int cz = 0; cz < 64; cz++)
                        if (tiles.GetTile(cx, cy, cz).light != before[cx, cy, cz])
                        {
                            relit++;
                            want.UnionWith(SectorsOf(cx, cy, cz, 4, 2, 4));
                        }
            Assert.Greater(relit, 0);
            CollectionAssert.AreEquivalent(want, Queued());
            Assert.GreaterOrEqual(world.lightOnlyReports, relit, "every relit cell is reported");
        }

        // A light source in open air, its light ending exactly on a sector's first or last cell on
        // each axis (a torch reaches 9 cells): the sectors across those faces hold no lit cell and are
        // queued only for the cells on the face.
        [TestCase(22, 16, 41, TestDefinitions.Torch)]
        [TestCase(41, 25, 22, TestDefinitions.Torch)]
        [TestCase(22, 6, 25, TestDefinitions.Torch)]
        [TestCase(38, 6, 9, TestDefinitions.Torch)]
        [TestCase(16, 16, 16, TestDefinitions.Lamp)]
        public void ASourceInOpenAirQueuesTheSectorsAroundEveryLitCell(int x, int y, int z, byte type)
        {
            TileManager tiles = world.tiles;
            Tarnholm.Light.AmbientLighting.InitializeAmbientLight(tiles);
            tiles.LightingEnabled = true;
            tiles.NotificationsEnabled = true;
            Drain();

            tiles.SetTileType(x, y, z, type);
            var want = new HashSet<TilePosition>();
            for (int cx = 0; cx < 64; cx++)
                for (int cy = 0; cy < 32; cy++)
                    for (int cz = 0; cz < 64; cz++)
                        if (tiles.GetTile(cx, cy, cz).GetSourceLight() > 0)
                            want.UnionWith(SectorsOf(cx, cy, cz, 4, 2, 4));
            CollectionAssert.AreEquivalent(want, Queued());
        }

        // A hole in a roof over the whole world, opened and closed again: the sky light under the roof
        // reaches 14 cells sideways from the hole, ending on a sector's first or last cell on x or z,
        // and the sectors across that face are queued only for the cells on it.
        [TestCase(30, 40, 20)]
        [TestCase(33, 24, 20)]
        [TestCase(40, 30, 20)]
        [TestCase(24, 33, 31)]
        [TestCase(30, 33, 31)]
        public void AHoleInARoofQueuesTheSectorsAroundEveryRelitCell(int hx, int hz, int roofY)
        {
            TileManager tiles = world.tiles;
            for (int x = 0; x < 64; x++)
                for (int z = 0; z < 64; z++)
                    tiles.SetTileType(x, roofY, z, TestDefinitions.Stone);
            Tarnholm.Light.AmbientLighting.InitializeAmbientLight(tiles);
            tiles.LightingEnabled = true;
            tiles.NotificationsEnabled = true;
            world.lightCells = new HashSet<int>();
            foreach (byte type in new[] { TestDefinitions.Air, TestDefinitions.Stone })
            {
                Drain();
                world.lightCells.Clear();
                tiles.SetTileType(hx, roofY, hz, type);
                var want = new HashSet<TilePosition>(SectorsOf(hx, roofY, hz, 4, 2, 4));
                foreach (int i in world.lightCells)
                    want.UnionWith(SectorsOf(i & 63, (i >> 6) & 31, i >> 11, 4, 2, 4));
                Assert.Greater(world.lightCells.Count, 100);
                CollectionAssert.AreEquivalent(want, Queued(), type == TestDefinitions.Air ? "opened" : "closed");
            }
        }

        // Random edits among shading slabs and pillars: each queues the sectors around every cell it
        // reports a light change of and around the edited cell, and no others.
        [Test]
        public void EditsAmongShadeQueueTheSectorsAroundEveryRelitCell()
        {
            TileManager tiles = world.tiles;
            var random = new RandomSource(23);
            for (int k = 0; k < 40; k++)
            {
                int x0 = random.NextInt(0, 60), y0 = random.NextInt(2, 30), z0 = random.NextInt(0, 60);
                bool slab = k % 2 == 0;
                for (int dx = 0; dx < (slab ? 12 : 2); dx++)
                    for (int dz = 0; dz < (slab ? 12 : 2); dz++)
                        for (int dy = 0; dy < (slab ? 1 : 10) && y0 - dy >= 0; dy++)
                            if (tiles.IsValidTile(x0 + dx, y0 - dy, z0 + dz))
                                tiles.SetTileType(x0 + dx, y0 - dy, z0 + dz, TestDefinitions.Stone);
            }
            Tarnholm.Light.AmbientLighting.InitializeAmbientLight(tiles);
            Tarnholm.Light.SourceLighting.InitializeSourceLight(tiles);
            tiles.LightingEnabled = true;
            tiles.NotificationsEnabled = true;
            byte[] types = { TestDefinitions.Stone, TestDefinitions.Air, TestDefinitions.Lamp, TestDefinitions.Torch, TestDefinitions.Glass };
            world.lightCells = new HashSet<int>();
            for (int edit = 0; edit < 150; edit++)
            {
                Drain();
                world.lightCells.Clear();
                int x = random.NextInt(0, 64), y = random.NextInt(0, 32), z = random.NextInt(0, 64);
                tiles.SetTileType(x, y, z, types[random.NextInt(0, types.Length)]);
                var want = new HashSet<TilePosition>(SectorsOf(x, y, z, 4, 2, 4));
                foreach (int i in world.lightCells)
                    want.UnionWith(SectorsOf(i & 63, (i >> 6) & 31, i >> 11, 4, 2, 4));
                CollectionAssert.AreEquivalent(want, Queued(), "edit " + edit + " at " + new TilePosition(x, y, z));
            }
        }

        [Test]
        public void RebuildAbsorbsAPendingRelight()
        {
            Drain();
            sectors.QueueRebuild(1, 0, 1);
            sectors.QueueRelight(1, 0, 1);
            Assert.AreEqual(0, sectors.RelightQueueCount, "a rebuild relights too");
            sectors.QueueRelight(2, 0, 2);
            sectors.QueueRelight(2, 0, 2);
            Assert.AreEqual(1, sectors.RelightQueueCount);
            sectors.QueueRebuild(2, 0, 2);
            Assert.AreEqual(0, sectors.RelightQueueCount);
            Assert.IsFalse(sectors.GetSector(2, 0, 2).RelightQueued);
            Assert.AreEqual(2, sectors.RebuildQueueCount);
            sectors.QueueRelightAll();
            Assert.AreEqual(30, sectors.RelightQueueCount);
        }

        [Test]
        public void ListenersAreWorkedNearestFirst()
        {
            Drain();
            foreach (var p in new[] { new TilePosition(3, 0, 3), new TilePosition(0, 0, 0), new TilePosition(1, 1, 2) })
            {
                sectors.GetSector(p.x, p.y, p.z).SetListener(new RecordingListener(log));
                sectors.QueueRebuild(p.x, p.y, p.z);
            }
            sectors.QueueRelight(1, 0, 1);
            sectors.QueueRelight(3, 1, 0);
            world.hasViewer = true;
            world.viewer = new Vector3(60.4f, 3f, 61.6f);
            log.Clear();
            sectors.Update(0f);
            CollectionAssert.AreEqual(new[] { "rebuild 3, 0, 3", "rebuild 1, 1, 2", "rebuild 0, 0, 0" },
                log.Where(l => l.StartsWith("rebuild", System.StringComparison.Ordinal)).ToArray());
            Assert.AreEqual(new TilePosition(60, 3, 62), sectors.ViewerPosition);
            Assert.AreEqual(0, sectors.RelightQueueCount);
        }

        [Test]
        public void EachPassRebuildsOneSectorAndRelightsOne()
        {
            Drain();
            foreach (var p in new[] { new TilePosition(0, 0, 0), new TilePosition(1, 0, 0), new TilePosition(2, 0, 0),
                         new TilePosition(3, 0, 0) })
                sectors.GetSector(p.x, p.y, p.z).SetListener(new RecordingListener(log));
            sectors.QueueRebuild(0, 0, 0);
            sectors.QueueRebuild(1, 0, 0);
            sectors.QueueRelight(2, 0, 0);
            sectors.QueueRelight(3, 0, 0);
            world.hasViewer = true;
            world.viewer = new Vector3(0, 0, 0);
            log.Clear();
            sectors.Update(0f);
            CollectionAssert.AreEqual(new[] { "rebuild 0, 0, 0", "relight 2, 0, 0", "rebuild 1, 0, 0", "relight 3, 0, 0" }, log);
            Assert.IsFalse(sectors.GetSector(2, 0, 0).RelightQueued);
        }

        [Test]
        public void OneUpdateRunsAtLeastEightPassesEvenWhenEachTakesLonger()
        {
            Drain();
            int n = 0;
            for (int sx = 0; sx < 4; sx++)
                for (int sz = 0; sz < 4; sz++)
                    for (int sy = 0; sy < 2 && n < 20; sy++, n++)
                    {
                        var listener = new RecordingListener(log) { busyMilliseconds = 5 };
                        sectors.GetSector(sx, sy, sz).SetListener(listener);
                        sectors.QueueRebuild(sx, sy, sz);
                    }
            log.Clear();
            sectors.Update(0f);
            Assert.AreEqual(8, log.Count, "eight passes outlast the 10 ms budget");
            Assert.AreEqual(12, sectors.RebuildQueueCount);
        }

        [Test]
        public void InstantListenersEmptyTheQueuesInOneUpdate()
        {
            // No time passes during the update, however loaded the machine.
            sectors.Clock = () => 0;
            for (int sx = 0; sx < 4; sx++)
                for (int sy = 0; sy < 2; sy++)
                    for (int sz = 0; sz < 4; sz++)
                        sectors.GetSector(sx, sy, sz).SetListener(new RecordingListener(log));
            log.Clear();
            sectors.QueueRelight(0, 0, 0);
            sectors.Update(0f);
            Assert.AreEqual(0, sectors.RebuildQueueCount);
            Assert.AreEqual(32, log.Count(l => l.StartsWith("rebuild", System.StringComparison.Ordinal)));
        }

        sealed class RequeueingListener : ISectorListener
        {
            public SectorManager manager;
            public Sector sector;
            public int rebuilds;
            public void SetSector(Sector value) { sector = value; }
            public void Relight() { }

            public void Rebuild()
            {
                rebuilds++;
                manager.QueueRebuild(sector.Position.x, sector.Position.y, sector.Position.z);
            }
        }

        [Test]
        public void ARequestForTheSectorBeingServedIsIgnored()
        {
            Drain();
            var listener = new RequeueingListener { manager = sectors };
            sectors.GetSector(2, 1, 2).SetListener(listener);
            sectors.QueueRebuild(2, 1, 2);
            sectors.Update(0f);
            Assert.AreEqual(1, listener.rebuilds);
            Assert.AreEqual(0, sectors.RebuildQueueCount);
        }

        [Test]
        public void ListenersAreToldWhenTheyTakeAndDropASectorButNotOnClear()
        {
            Sector s = sectors.GetSector(1, 1, 1);
            var first = new RecordingListener(log);
            var second = new RecordingListener(log);
            s.SetListener(first);
            s.SetListener(second);
            CollectionAssert.AreEqual(new[] { "take 1, 1, 1", "drop", "take 1, 1, 1" }, log);
            Assert.AreSame(second, s.GetListener());
            sectors.Clear();
            Assert.AreEqual(3, log.Count);
            Assert.IsNull(s.GetListener());
            Assert.IsNull(s.World);
        }

        [Test]
        public void TileChangesReachTheSectorQueues()
        {
            Drain();
            world.tiles.NotificationsEnabled = true;
            world.tiles.SetTileType(20, 20, 40, TestDefinitions.Glass);
            CollectionAssert.AreEquivalent(new[] { new TilePosition(1, 1, 2) }, Queued());
        }

        // Batches of cells by index queue what QueueTileChanged queues for each of them, small ones and
        // large ones on worlds whose mark tables split the cell index above x or above y, and a second
        // batch after a drain queues again. A batch naming a cell outside the world is refused whole.
        [TestCase(6, 5, 6, 600)]
        [TestCase(6, 5, 6, 7)]
        [TestCase(4, 4, 7, 600)]
        [TestCase(7, 4, 4, 600)]
        public void ABatchOfCellsQueuesWhatEachCellQueues(int bitsX, int bitsY, int bitsZ, int count)
        {
            TileTestWorld w = TileTestWorld.Create(TestDefinitions.Make(), bitsX, bitsY, bitsZ, true);
            SectorManager m = w.sectors;
            int countX = m.CountX, countY = m.CountY, countZ = m.CountZ;
            var random = new RandomSource(11);
            var cells = new int[count];
            var want = new HashSet<TilePosition>();
            for (int k = 0; k < cells.Length; k++)
            {
                // Runs of neighbouring cells, as floods write them, with many on sector faces.
                int x = random.NextInt(0, 1 << bitsX), y = random.NextInt(0, 1 << bitsY), z = random.NextInt(0, 1 << bitsZ);
                if (k % 3 != 0)
                    x = (x & ~15) | (random.NextInt(0, 2) == 0 ? 0 : 15);
                cells[k] = x | y << bitsX | z << (bitsX + bitsY);
                want.UnionWith(SectorsOf(x, y, z, countX, countY, countZ));
            }
            for (int round = 0; round < 2; round++)
            {
                while (m.RebuildQueueCount > 0 || m.RelightQueueCount > 0)
                    m.Update(0f);
                m.QueueTilesChanged(cells, cells.Length);
                var queued = new List<TilePosition>();
                for (int sx = 0; sx < countX; sx++)
                    for (int sy = 0; sy < countY; sy++)
                        for (int sz = 0; sz < countZ; sz++)
                            if (m.GetSector(sx, sy, sz).RebuildQueued)
                                queued.Add(new TilePosition(sx, sy, sz));
                CollectionAssert.AreEquivalent(want, queued, "round " + round);
                Assert.AreEqual(want.Count, m.RebuildQueueCount);
            }

            while (m.RebuildQueueCount > 0)
                m.Update(0f);
            int[] bad = { 5, 1 << (bitsX + bitsY + bitsZ), 7 };
            var e = Assert.Throws<System.ArgumentOutOfRangeException>(() => m.QueueTilesChanged(bad, bad.Length));
            StringAssert.Contains("lies outside the world", e.Message);
            Assert.AreEqual(0, m.RebuildQueueCount);
            Assert.Throws<System.ArgumentOutOfRangeException>(() => m.QueueTilesChanged(cells, cells.Length + 1));
        }

        // A batch around which every sector is queued but one: that one is queued when a cell of the
        // batch lies on its face, and stays out when it only touches the batch's surroundings (a
        // diagonal neighbour, or a sector no cell lies beside). The batch is a run of 1, 6 or 20
        // cells inside sector (1, 0, 1) (x 20 to 24, y from 5, z 20) and the cell (x, y, z).
        [TestCase(31, 5, 20, 2, 0, 1, true)]
        [TestCase(16, 5, 20, 0, 0, 1, true)]
        [TestCase(20, 15, 20, 1, 1, 1, true)]
        [TestCase(20, 5, 31, 1, 0, 2, true)]
        [TestCase(31, 5, 31, 2, 0, 2, false)]
        [TestCase(31, 5, 20, 1, 0, 2, false)]
        [TestCase(20, 5, 20, 2, 0, 1, false)]
        public void ABatchQueuesTheOneSectorLeftOutOnlyWhenACellLiesOnItsFace(int x, int y, int z, int sx, int sy, int sz, bool queued)
        {
            foreach (int run in new[] { 1, 6, 20 })
            {
                var cells = new List<int>();
                for (int k = 0; k < run; k++)
                    cells.Add((20 + k % 5) | (5 + k / 5) << 6 | 20 << 11);
                cells.Add(x | y << 6 | z << 11);
                Drain();
                for (int ax = 0; ax < 4; ax++)
                    for (int ay = 0; ay < 2; ay++)
                        for (int az = 0; az < 4; az++)
                            if (ax != sx || ay != sy || az != sz)
                                sectors.QueueRebuild(ax, ay, az);
                sectors.QueueTilesChanged(cells.ToArray(), cells.Count);
                Assert.AreEqual(queued, sectors.GetSector(sx, sy, sz).RebuildQueued, "run of " + run);
                Assert.AreEqual(queued ? 32 : 31, sectors.RebuildQueueCount, "run of " + run);
            }
        }
    }
}
