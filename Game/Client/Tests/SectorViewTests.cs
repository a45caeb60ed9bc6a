using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Players;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class SectorViewTests : SectorFixture
    {
        Camera eye;

        // An empty world of the size with the local player at the tile and the player camera's far
        // clip plane at far.
        SectorViewManager Views(int bitsX, int bitsY, int bitsZ, float far, SectorViewMode mode, int x = 0, int y = 0, int z = 0)
        {
            world = new World(null, null);
            tiles = world.TileManager;
            tiles.Allocate(Definitions(), bitsX, bitsY, bitsZ);
            world.SectorManager.CreateSectors();
            world.PlayerManager.SetDefinitions(new[] {
                new Tarnholm.Objects.ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = new TilePosition(1, 2, 1) },
            });
            world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitions()[0], 1, x, y, z, false);
            controller.world = world;
            eye = Make("Player camera").AddComponent<Camera>();
            eye.farClipPlane = far;
            controller.playerView = MakePlayerView(eye);
            GameSettings.sectorViewMode = mode;
            controller.childObjects = new SectorViewManager(controller);
            return controller.childObjects;
        }

        void MovePlayer(int x, int y, int z)
        {
            world.PlayerManager.LocalPlayer.position = new Tarnholm.Utils.Vector3(x, y, z);
        }

        Dictionary<Sector, SectorVorel> Held(SectorViewManager views)
        {
            var held = new Dictionary<Sector, SectorVorel>();
            foreach (SectorVorel view in views.allViews)
                if (view.HasSector())
                    held[view.GetSector()] = view;
            return held;
        }

        [Test]
        public void EverySectorGetsAViewAtOnceNamedAndPlaced()
        {
            SectorViewManager views = Views(7, 6, 7, 100, SectorViewMode.EverySector);
            views.Update();
            views.Update();
            Assert.AreEqual(256, views.allViews.Count);
            Assert.AreEqual(0, views.freeViews.Count);
            var names = new HashSet<string>();
            foreach (SectorVorel view in views.allViews)
            {
                Sector sector = view.GetSector();
                Assert.AreSame(view, sector.GetListener());
                Assert.AreEqual(sector.Position.y + "_" + sector.Position.x + "_" + sector.Position.z, view.gameObject.name);
                Assert.AreEqual(new Vector3(sector.Origin.x, sector.Origin.y, sector.Origin.z), view.transform.position);
                Assert.AreSame(views.viewRoot.transform, view.transform.parent);
                Assert.AreSame(controller, view.controller);
                names.Add(view.gameObject.name);
            }
            Assert.AreEqual(256, names.Count);
        }

        [Test]
        public void ThePoolWantsTheRingsWithinTheFarPlane()
        {
            Assert.AreEqual(8, SectorViewPool.RingCount(100));
            SectorViewManager views = Views(7, 6, 7, 100, SectorViewMode.Pooled, 20, 20, 20);
            views.Update();
            var pool = (SectorViewPool)views.strategy;
            var expected = new HashSet<Sector>();
            for (int sx = 0; sx < 8; ++sx)
                for (int sy = 0; sy < 4; ++sy)
                    for (int sz = 0; sz < 8; ++sz)
                        if (System.Math.Abs(sx - 1) + System.Math.Abs(sy - 1) + System.Math.Abs(sz - 1) <= 8)
                            expected.Add(world.SectorManager.GetSector(sx, sy, sz));
            List<Sector> wanted = pool.WantedSectors();
            Assert.AreEqual(expected.Count, wanted.Count);
            Assert.IsTrue(expected.SetEquals(wanted));
            Assert.IsTrue(expected.SetEquals(Held(views).Keys));
            Assert.AreEqual(world.SectorManager.GetSector(1, 1, 1), wanted[0], "nearest ring first");
        }

        // The wanted list is the ring table's offsets round the player's sector that fall in the grid,
        // ring by ring in the table's order.
        [TestCase(7, 6, 7, 100f, 20, 20, 20)]
        [TestCase(7, 6, 7, 256f, 127, 63, 0)]
        [TestCase(7, 6, 7, 32f, 70, 33, 90)]
        [TestCase(10, 4, 4, 1024f, 500, 3, 3)]
        [TestCase(4, 4, 4, 0f, 1, 1, 1)]
        public void TheWantedSetFollowsTheRingTable(int bitsX, int bitsY, int bitsZ, float far, int x, int y, int z)
        {
            SectorViewManager views = Views(bitsX, bitsY, bitsZ, far, SectorViewMode.Pooled, x, y, z);
            views.Update();
            var pool = (SectorViewPool)views.strategy;
            var expected = new List<Sector>();
            SectorManager sectors = world.SectorManager;
            int rings = System.Math.Min(SectorViewPool.RingCount(far), Tarnholm.Utils.TileOffsetTable.MaxDistance);
            for (int k = 0; k <= rings; ++k)
                foreach (TilePosition o in Tarnholm.Utils.TileOffsetTable.Get(k))
                {
                    int sx = (x >> 4) + o.x, sy = (y >> 4) + o.y, sz = (z >> 4) + o.z;
                    if (sx >= 0 && sx < sectors.CountX && sy >= 0 && sy < sectors.CountY && sz >= 0 && sz < sectors.CountZ)
                        expected.Add(sectors.GetSector(sx, sy, sz));
                }
            CollectionAssert.AreEqual(expected, pool.WantedSectors());
        }

        [Test]
        public void StandingStillChangesNothingAfterTheFirstUpdate()
        {
            SectorViewManager views = Views(7, 7, 7, 32, SectorViewMode.Pooled, 70, 70, 70);
            views.Update();
            Dictionary<Sector, SectorVorel> first = Held(views);
            int made = views.allViews.Count;
            MovePlayer(72, 75, 66);
            views.Update();
            views.Update();
            Assert.AreEqual(made, views.allViews.Count);
            Assert.AreEqual(0, views.freeViews.Count);
            CollectionAssert.AreEquivalent(first, Held(views));
        }

        [Test]
        public void WalkingBackAndForthReusesTheViewsAtTheEdge()
        {
            // Sector (4, 4, 4) and three rings round it lie inside the 8 x 8 x 8 grid.
            SectorViewManager views = Views(7, 7, 7, 32, SectorViewMode.Pooled, 72, 72, 72);
            views.Update();
            Dictionary<Sector, SectorVorel> before = Held(views);
            int made = views.allViews.Count;
            MovePlayer(80, 72, 72);
            views.Update();
            Dictionary<Sector, SectorVorel> across = Held(views);
            var left = new List<Sector>();
            foreach (Sector s in before.Keys)
                if (!across.ContainsKey(s))
                    left.Add(s);
            foreach (Sector s in left)
                Assert.AreEqual(3, System.Math.Abs(s.Position.x - 4) + System.Math.Abs(s.Position.y - 4) + System.Math.Abs(s.Position.z - 4),
                                "only the edge of the wanted set is released: " + s);
            Assert.Greater(left.Count, 0);
            foreach (KeyValuePair<Sector, SectorVorel> kept in before)
                if (across.ContainsKey(kept.Key))
                    Assert.AreSame(kept.Value, across[kept.Key], "a kept sector keeps its view");
            Assert.AreEqual(made, views.allViews.Count, "the released views serve the new sectors");
            MovePlayer(72, 72, 72);
            views.Update();
            CollectionAssert.AreEquivalent(before, Held(views));
            foreach (Sector s in left)
                Assert.AreSame(before[s], views.lastViewBySector[s.Position]);
            Assert.AreEqual(made, views.allViews.Count);
        }

        [Test]
        public void SwitchingToEverySectorDestroysThePool()
        {
            SectorViewManager views = Views(6, 5, 6, 16, SectorViewMode.Pooled, 20, 20, 20);
            views.Update();
            var pooled = new List<SectorVorel>(views.allViews);
            Assert.Less(pooled.Count, 32);
            GameSettings.sectorViewMode = SectorViewMode.EverySector;
            views.Update();
            foreach (SectorVorel view in pooled)
                Assert.IsTrue(view == null, "a pooled view is destroyed");
            Assert.AreEqual(32, views.allViews.Count);
            Assert.IsInstanceOf<AllSectorsStrategy>(views.strategy);
        }

        [Test]
        public void ClearDestroysEveryViewAndTheRoot()
        {
            SectorViewManager views = Views(5, 5, 5, 100, SectorViewMode.EverySector);
            views.Update();
            var made = new List<SectorVorel>(views.allViews);
            GameObject root = views.viewRoot;
            views.Clear();
            Assert.IsTrue(root == null);
            foreach (SectorVorel view in made)
                Assert.IsTrue(view == null);
            Assert.AreEqual(0, views.allViews.Count + views.freeViews.Count + views.lastViewBySector.Count);
            Assert.IsNull(views.strategy);
            Assert.IsNull(views.viewRoot);
        }

        [Test]
        public void RingsBeyondTheWorldAddNothing()
        {
            SectorViewManager views = Views(5, 5, 5, 1024, SectorViewMode.Pooled, 3, 3, 3);
            views.Update();
            var pool = (SectorViewPool)views.strategy;
            List<Sector> far = new List<Sector>(pool.WantedSectors());
            eye.farClipPlane = 48;
            CollectionAssert.AreEqual(far, pool.WantedSectors());
            Assert.AreEqual(8, far.Count);
        }
    }
}
