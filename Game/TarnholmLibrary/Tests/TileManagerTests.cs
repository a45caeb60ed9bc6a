using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class TileManagerTests
    {
        // A column with a bit of everything: stone, a lamp whose light was written, a queued cell.
        static TileTestWorld ColumnWorld(bool switches)
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 5, 4, false);
            TileManager t = world.tiles;
            t.UpdatesEnabled = t.LightingEnabled = t.NotificationsEnabled = false;
            for (int y = 0; y < 6; y++)
                t.SetTileType(3, y, 4, TestDefinitions.Stone);
            t.SetTileType(3, 9, 4, TestDefinitions.Lamp);
            t.SetTileType(3, 14, 4, TestDefinitions.Wood);
            t.QueueTileUpdate(3, 7, 4);
            if (switches)
            {
                Tarnholm.Light.AmbientLighting.InitializeAmbientLight(t);
                Tarnholm.Light.SourceLighting.InitializeSourceLight(t);
                t.UpdatesEnabled = t.LightingEnabled = t.NotificationsEnabled = true;
            }
            return world;
        }

        // Setting a type writes a fresh record: the type's energy, opacity and light-source flag, no
        // state, the queued flag kept. The change count grows exactly when that differs from the old.
        [TestCase(TestDefinitions.Stone, "", TestDefinitions.Stone, false)]
        [TestCase(TestDefinitions.Air, "", TestDefinitions.Air, false)]
        [TestCase(TestDefinitions.Glowstone, "", TestDefinitions.Glowstone, false)]
        [TestCase(TestDefinitions.Stone, "queued", TestDefinitions.Stone, false)]
        [TestCase(TestDefinitions.Stone, "energy", TestDefinitions.Stone, true)]
        [TestCase(TestDefinitions.Stone, "extra", TestDefinitions.Stone, true)]
        [TestCase(TestDefinitions.Wood, "burning", TestDefinitions.Wood, true)]
        [TestCase(TestDefinitions.Stone, "", TestDefinitions.Glass, true)]
        [TestCase(TestDefinitions.Lamp, "queued", TestDefinitions.Torch, true)]
        [TestCase(TestDefinitions.Torch, "", TestDefinitions.Air, true)]
        public void SettingATypeCountsAChangeOnlyWhenTheRecordChanges(byte first, string tweak, byte second, bool changes)
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 5, 4, false);
            TileManager t = world.tiles;
            t.UpdatesEnabled = t.LightingEnabled = t.NotificationsEnabled = false;
            t.SetTileType(5, 7, 9, first);
            if (tweak == "energy")
                t.SetTileEnergy(5, 7, 9, 3);
            else if (tweak == "extra")
                t.SetTileExtra(5, 7, 9, 5);
            else if (tweak == "burning")
                t.SetTileBurning(5, 7, 9, true);
            else if (tweak == "queued")
            {
                t.UpdatesEnabled = true;
                t.QueueTileUpdate(5, 7, 9);
                t.UpdatesEnabled = false;
            }
            int before = t.ChangeCount;
            t.SetTileType(5, 7, 9, second);
            Assert.AreEqual(changes ? before + 1 : before, t.ChangeCount);
            TileDefinition def = t.Definitions[second];
            Tile cell = t.GetTile(5, 7, 9);
            Assert.AreEqual(second, cell.type);
            Assert.AreEqual(def.energy, cell.GetEnergy());
            Assert.AreEqual(def.opaque, cell.IsOpaque());
            Assert.AreEqual(def.lightLevel > 0, cell.IsLightSource());
            Assert.AreEqual(tweak == "queued", cell.IsUpdateQueued());
            Assert.IsFalse(cell.IsDestroying());
            Assert.AreEqual(0, cell.state);
        }

        [TestCase(12, 3, TestDefinitions.Stone, false)]
        [TestCase(20, 0, TestDefinitions.Glass, false)]
        [TestCase(14, 4, TestDefinitions.Air, false)]
        [TestCase(9, 9, TestDefinitions.Air, false)]
        [TestCase(31, 10, TestDefinitions.Air, false)]
        [TestCase(8, 2, TestDefinitions.Torch, false)]
        [TestCase(12, 3, TestDefinitions.Stone, true)]
        [TestCase(14, 4, TestDefinitions.Air, true)]
        [TestCase(3, 7, TestDefinitions.Stone, false)]
        public void FillColumnEqualsPlacingEveryCellFromTheTopDown(int top, int bottom, byte type, bool switches)
        {
            TileTestWorld one = ColumnWorld(switches), each = ColumnWorld(switches);
            one.tiles.FillColumn(3, 4, top, bottom, type);
            for (int y = top; y >= bottom; y--)
                each.tiles.SetTileType(3, y, 4, type);
            for (int x = 0; x < 16; x++)
                for (int z = 0; z < 16; z++)
                {
                    Assert.AreEqual(each.tiles.GetColumnTop(x, z), one.tiles.GetColumnTop(x, z), "top of " + x + ", " + z);
                    for (int y = 0; y < 32; y++)
                        Assert.AreEqual(each.tiles.GetTile(x, y, z).ToUInt32(), one.tiles.GetTile(x, y, z).ToUInt32(),
                            "cell " + x + ", " + y + ", " + z);
                }
            Assert.AreEqual(each.tiles.PendingUpdateCount, one.tiles.PendingUpdateCount);
            Assert.AreEqual(each.changeReports, one.changeReports);
        }

        const byte Air = TestDefinitions.Air, Stone = TestDefinitions.Stone, Glass = TestDefinitions.Glass,
            Lamp = TestDefinitions.Lamp, Wood = TestDefinitions.Wood;

        [TestCase(3, 5, 5, "exponent on x is 3")]
        [TestCase(5, 3, 5, "exponent on y is 3")]
        [TestCase(5, 9, 5, "exponent on y is 9")]
        [TestCase(17, 5, 5, "exponent on x is 17")]
        [TestCase(5, 5, -1, "exponent on z is -1")]
        [TestCase(16, 8, 16, "exceed 28 bits")]
        [TestCase(14, 8, 7, "exceed 28 bits")]
        public void SizeExponentsOutsideTheLimitsAreRefused(int bx, int by, int bz, string message)
        {
            var world = new TileTestWorld();
            var e = Assert.Throws<ArgumentOutOfRangeException>(() => world.tiles.Allocate(TestDefinitions.Make(), bx, by, bz));
            StringAssert.Contains(message, e.Message);
            Assert.IsFalse(world.tiles.IsAllocated);
        }

        [Test]
        public void DefinitionTablesThatDoNotMatchTheirIndexAreRefused()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            defs[2].type = 5;
            var world = new TileTestWorld();
            Assert.Throws<ArgumentException>(() => world.tiles.Allocate(defs, 4, 4, 4));
            Assert.Throws<ArgumentException>(() => world.tiles.Allocate(new TileDefinition[0], 4, 4, 4));
        }

        [Test]
        public void CellsAreLaidOutXThenYThenZ()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 5, 4, 6, false);
            world.tiles.LightingEnabled = false;
            Assert.AreEqual(32, world.tiles.SizeX);
            Assert.AreEqual(16, world.tiles.SizeY);
            Assert.AreEqual(64, world.tiles.SizeZ);
            world.tiles.SetTileType(3, 5, 7, Stone);
            var stream = new MemoryStream();
            world.tiles.Save(new BinaryWriter(stream));
            byte[] image = stream.ToArray();
            int header = 4 + 7 * 2 + "airstoneglasslamptorchglowstonewood".Length;
            int index = 3 | 5 << 5 | 7 << 9;
            Assert.AreEqual(Stone, image[header + 4 * index]);
        }

        // x, y, z: each row leaves the 16 x 16 x 16 box on one side (or both) by one cell.
        [TestCase(-1, 0, 0)]
        [TestCase(16, 0, 0)]
        [TestCase(0, -1, 0)]
        [TestCase(0, 16, 0)]
        [TestCase(0, 0, -1)]
        [TestCase(0, 0, 16)]
        [TestCase(int.MinValue, int.MaxValue, 3)]
        public void PublicCellOperationsRefusePositionsOutsideTheWorld(int x, int y, int z)
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 4, 4, false);
            TileManager t = world.tiles;
            Assert.IsFalse(t.IsValidTile(x, y, z));
            var calls = new Action[]
            {
                () => t.GetTile(x, y, z), () => t.GetTileType(x, y, z), () => t.SetTileType(x, y, z, Stone),
                () => t.DestroyTile(x, y, z), () => t.DamageTile(x, y, z, 1), () => t.SetTileBurning(x, y, z, true),
                () => t.SetTileEnergy(x, y, z, 1), () => t.SetTileExtra(x, y, z, 1), () => t.SetTileAmbientLight(x, y, z, 1),
                () => t.SetTileSourceLight(x, y, z, 1), () => t.SetTileDynamic(x, y, z, true, false, 0),
                () => t.QueueTileUpdate(x, y, z), () => t.QueueTileAndNeighbours(x, y, z),
                () => t.ExecuteTileRules(x, y, z, RuleTrigger.Placed), () => t.MoveTile(1, 1, 1, x, y, z),
                () => t.IsTileSolid(x, y, z), () => t.GetTileAmbientLight(x, y, z),
                () => t.NotifyTileChanged(x, y, z), () => t.ReportTileChange(x, y, z, true),
            };
            foreach (Action call in calls)
                Assert.Throws<ArgumentOutOfRangeException>(() => call());
            Assert.AreEqual(0, world.changeReports, "nothing was changed");
        }

        [Test]
        public void SetTileTypeBuildsTheRecordFromTheDefinition()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 4, 4, false);
            TileManager t = world.tiles;
            t.SetTileExtra(2, 2, 2, 5);
            t.SetTileType(2, 2, 2, Lamp);
            Tile tile = t.GetTile(2, 2, 2);
            Assert.AreEqual(Lamp, tile.type);
            Assert.AreEqual(5, tile.GetEnergy());
            Assert.IsTrue(tile.IsLightSource());
            Assert.IsFalse(tile.IsOpaque());
            Assert.AreEqual(0, tile.GetExtra());
            Assert.AreEqual(14, tile.GetSourceLight());
            Assert.IsTrue(tile.IsUpdateQueued(), "the queued flag carries over");
            Assert.Throws<ArgumentOutOfRangeException>(() => t.SetTileType(1, 1, 1, 7));
            Assert.AreEqual(Lamp, t.GetDefinitionByName("lamp").type);
            Assert.IsNull(t.GetDefinitionByName("Lamp"), "names match exactly");
        }

        [Test]
        public void ColumnTopsFollowTheHighestNonEmptyCell()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 5, 4, false);
            TileManager t = world.tiles;
            t.SetTileType(3, 4, 3, Stone);
            t.SetTileType(3, 9, 3, Stone);
            t.SetTileType(3, 6, 3, Stone);
            Assert.AreEqual(9, t.GetColumnTop(3, 3));
            t.SetTileType(3, 9, 3, Air);
            Assert.AreEqual(6, t.GetColumnTop(3, 3));
            t.SetTileType(3, 6, 3, Air);
            t.SetTileType(3, 4, 3, Air);
            Assert.AreEqual(0, t.GetColumnTop(3, 3));
        }

        [Test]
        public void PlacedRuleThatEmptiesTheCellLeavesTheColumnTopCorrect()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            TestDefinitions.AddRule(defs[Glass], TestDefinitions.Rule(RuleTrigger.Placed, new ProbeAction { setType = Air }));
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            world.tiles.SetTileType(1, 7, 1, Glass);
            Assert.AreEqual(Air, world.tiles.GetTileType(1, 7, 1));
            Assert.AreEqual(0, world.tiles.GetColumnTop(1, 1));
        }

        [Test]
        public void UpdatesAreQueuedOnceAndProcessedOnTheFollowingTick()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            var again = new ProbeAction();
            defs[Glass].updateActions = new TileActionList();
            defs[Glass].updateActions.Add(again);
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            TileManager t = world.tiles;
            t.UpdatesEnabled = false;
            t.SetTileType(1, 1, 1, Glass);
            t.UpdatesEnabled = true;
            int ticks = t.GetTickCount();
            t.Tick();
            Assert.AreEqual(ticks + 1, t.GetTickCount(), "an idle tick still counts");
            t.QueueTileUpdate(1, 1, 1);
            t.QueueTileUpdate(1, 1, 1);
            Assert.AreEqual(1, t.PendingUpdateCount);
            t.Tick();
            Assert.AreEqual(1, again.runs);
            Assert.AreEqual(1, world.stats.updatesProcessed);
            Assert.IsFalse(t.GetTile(1, 1, 1).IsUpdateQueued());
            t.Tick();
            Assert.AreEqual(1, again.runs, "nothing queued itself");
        }

        [Test]
        public void QueueAllUpdatingTilesQueuesTheUpdatingTypesXOuterZInner()
        {
            var log = new List<string>();
            TileManager t = GlassLoggingStore(log);
            t.SetTileType(2, 1, 1, Glass);
            t.SetTileType(1, 3, 1, Glass);
            t.SetTileType(1, 1, 2, Glass);
            t.SetTileType(1, 1, 1, Stone);
            Assert.AreEqual(0, t.PendingUpdateCount);
            t.QueueAllUpdatingTiles();
            Assert.AreEqual(3, t.PendingUpdateCount);
            t.UpdatesEnabled = true;
            t.Tick();
            CollectionAssert.AreEqual(new[] { "1, 1, 2", "1, 3, 1", "2, 1, 1" }, log);
        }

        [TestCase(4, 4, 4, 0.3)]
        [TestCase(5, 4, 6, 0.1)]
        [TestCase(6, 5, 4, 0.9)]
        [TestCase(4, 6, 5, 1.0)]
        public void QueueAllUpdatingTilesQueuesAfterTheQueuedCellsEveryOtherUpdatingCellXOuterZInner(int bitsX, int bitsY, int bitsZ,
            double share)
        {
            var log = new List<string>();
            TileDefinition[] defs = TestDefinitions.Make();
            defs[Glass].updateActions = new TileActionList();
            defs[Glass].updateActions.Add(new PositionLog(log));
            defs[Lamp].updateActions = defs[Glass].updateActions;
            TileManager t = TileTestWorld.Create(defs, bitsX, bitsY, bitsZ, false).tiles;
            t.UpdatesEnabled = false;
            var random = new RandomSource(bitsX * 100 + bitsY * 10 + bitsZ);
            var queued = new List<string>();
            for (int x = 0; x < t.SizeX; x++)
                for (int y = 0; y < t.SizeY; y++)
                    for (int z = 0; z < t.SizeZ; z++)
                        if (random.NextInt(0, 1000) < share * 1000)
                            t.SetTileType(x, y, z, random.NextInt(0, 2) == 0 ? Glass : Lamp);
                        else if (random.NextInt(0, 4) == 0)
                            t.SetTileType(x, y, z, Stone);
            // Cells queued before keep their place at the head, a stone among them included.
            for (int k = 0; k < 40; k++)
            {
                int x = random.NextInt(0, t.SizeX), y = random.NextInt(0, t.SizeY), z = random.NextInt(0, t.SizeZ);
                string at = new TilePosition(x, y, z).ToString();
                if (!t.GetTile(x, y, z).IsUpdateQueued() && t.GetDefinition(t.GetTileType(x, y, z)).updateActions != null)
                    queued.Add(at);
                t.QueueTileUpdate(x, y, z);
            }
            var expected = new List<string>(queued);
            for (int x = 0; x < t.SizeX; x++)
                for (int y = 0; y < t.SizeY; y++)
                    for (int z = 0; z < t.SizeZ; z++)
                    {
                        string at = new TilePosition(x, y, z).ToString();
                        if (t.GetDefinition(t.GetTileType(x, y, z)).updateActions != null && !queued.Contains(at))
                            expected.Add(at);
                    }
            int before = t.PendingUpdateCount;
            t.QueueAllUpdatingTiles();
            Assert.AreEqual(before + expected.Count - queued.Count, t.PendingUpdateCount);
            t.UpdatesEnabled = true;
            t.Tick();
            CollectionAssert.AreEqual(expected, log);
        }

        /// <summary>A 16³ store whose glass logs each update's position; updates start disabled.</summary>
        static TileManager GlassLoggingStore(List<string> log)
        {
            TileDefinition[] defs = TestDefinitions.Make();
            defs[Glass].updateActions = new TileActionList();
            defs[Glass].updateActions.Add(new PositionLog(log));
            TileManager t = TileTestWorld.Create(defs, 4, 4, 4, false).tiles;
            t.UpdatesEnabled = false;
            return t;
        }

        sealed class PositionLog : RuleAction
        {
            readonly List<string> log;

            public PositionLog(List<string> log)
            {
                this.log = log;
            }

            public override void Execute(TileManager store, Tile tile, int x, int y, int z)
            {
                log.Add(new TilePosition(x, y, z).ToString());
            }
        }

        sealed class RequeueAction : RuleAction
        {
            public int runs;

            public override void Execute(TileManager store, Tile tile, int x, int y, int z)
            {
                runs++;
                store.QueueTileUpdate(x, y, z);
            }
        }

        [Test]
        public void ACellThatQueuesItselfRunsAgainOnlyOnTheNextTick()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            var requeue = new RequeueAction();
            defs[Glass].updateActions = new TileActionList();
            defs[Glass].updateActions.Add(requeue);
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            world.tiles.SetTileType(1, 1, 1, Glass);
            world.tiles.Tick();
            Assert.AreEqual(1, requeue.runs);
            world.tiles.Tick();
            Assert.AreEqual(2, requeue.runs);
        }

        [Test]
        public void UpdateRunsAtMostOneTickPerFrameAndDropsTheRemainder()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 4, 4, false);
            int ticks = world.tiles.GetTickCount();
            world.tiles.Update(0.05f);
            Assert.AreEqual(ticks, world.tiles.GetTickCount());
            world.tiles.Update(0.3f);
            Assert.AreEqual(ticks + 1, world.tiles.GetTickCount());
            world.tiles.Update(0.05f);
            Assert.AreEqual(ticks + 1, world.tiles.GetTickCount(), "the timer restarted at 0");
        }

        [Test]
        public void DestroyRulesThatDestroyTheSameCellRunOnce()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            var again = new ProbeAction { destroy = true };
            TestDefinitions.AddRule(defs[Stone], TestDefinitions.Rule(RuleTrigger.Destroyed, again));
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            world.tiles.SetTileType(2, 2, 2, Stone);
            world.tiles.DestroyTile(2, 2, 2);
            Assert.AreEqual(1, again.runs);
            Assert.AreEqual(Air, world.tiles.GetTileType(2, 2, 2));
            Assert.IsFalse(world.tiles.GetTile(2, 2, 2).IsDestroying());
            world.tiles.DestroyTile(2, 2, 2);
            Assert.AreEqual(1, again.runs, "an empty cell is not destroyed");
        }

        [Test]
        public void ActionsStopAfterOneChangesTheCellAndFalseConditionsAreSkipped()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            var log = new List<string>();
            var skipped = new ProbeAction(log, "skipped");
            skipped.SetCondition(new FixedCondition(false));
            var first = new ProbeAction(log, "first");
            var changer = new ProbeAction(log, "changer") { setType = Glass };
            var never = new ProbeAction(log, "never");
            TestDefinitions.AddRule(defs[Stone], TestDefinitions.Rule(RuleTrigger.Activated, skipped, first, changer, never));
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            world.tiles.SetTileType(2, 2, 2, Stone);
            Assert.IsTrue(world.tiles.TileHasRuleForTrigger(2, 2, 2, RuleTrigger.Activated));
            Assert.IsFalse(world.tiles.TileHasRuleForTrigger(2, 2, 2, RuleTrigger.Damaged));
            Assert.IsTrue(world.tiles.ActivateTile(2, 2, 2));
            CollectionAssert.AreEqual(new[] { "first", "changer" }, log);
            Assert.AreEqual(4, world.stats.actionsRun);
            Assert.IsFalse(world.tiles.ActivateTile(2, 2, 2), "glass has no rule");
        }

        [Test]
        public void DamageGoesThroughTheOperationsObject()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            var damaged = new ProbeAction();
            TestDefinitions.AddRule(defs[Stone], TestDefinitions.Rule(RuleTrigger.Damaged, damaged));
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            TileManager t = world.tiles;
            Assert.IsFalse(t.DamageTile(1, 1, 1, 5), "empty");
            t.SetTileType(1, 1, 1, Stone);
            Assert.IsFalse(t.DamageTile(1, 1, 1, 4));
            Assert.AreEqual(5, t.GetTileEnergy(1, 1, 1));
            Assert.AreEqual(1, damaged.runs);
            Assert.IsTrue(t.DamageTile(1, 1, 1, 5));
            Assert.AreEqual(Air, t.GetTileType(1, 1, 1));
        }

        [Test]
        public void BurningMakesAFlammableOpaqueTileAClearLightSourceAndEndingRestoresIt()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 5, 5, 5, false);
            TileManager t = world.tiles;
            for (int x = 0; x < 32; x++)
                for (int z = 0; z < 32; z++)
                    t.SetTileType(x, 20, z, Stone);
            t.SetTileType(10, 10, 10, Wood);
            t.SetTileBurning(10, 10, 10, true);
            Tile tile = t.GetTile(10, 10, 10);
            Assert.IsTrue(tile.IsBurning());
            Assert.IsTrue(tile.IsLightSource());
            Assert.IsFalse(tile.IsOpaque());
            Assert.AreEqual(14, tile.GetSourceLight());
            Assert.AreEqual(13, t.GetTileSourceLight(11, 10, 10));
            int reports = world.changeReports;
            t.SetTileBurning(10, 10, 10, true);
            Assert.AreEqual(reports, world.changeReports, "setting it again changes nothing");

            t.SetTileBurning(10, 10, 10, false);
            tile = t.GetTile(10, 10, 10);
            Assert.IsFalse(tile.IsLightSource());
            Assert.IsTrue(tile.IsOpaque());
            Assert.AreEqual(0, t.GetTileSourceLight(11, 10, 10));
            t.SetTileBurning(5, 5, 5, true);
            Assert.IsFalse(t.IsTileBurning(5, 5, 5), "an empty cell does not burn");
        }

        [Test]
        public void DynamicTilesAreCreatedTimedAndRemoved()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            var fired = new ProbeAction();
            TestDefinitions.AddRule(defs[Stone], TestDefinitions.Rule(RuleTrigger.TimerExpired, fired));
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            TileManager t = world.tiles;
            t.SetTileType(1, 1, 1, Stone);
            t.SetTileType(2, 1, 1, Stone);
            t.SetTileDynamic(1, 1, 1, true, true, 1);
            t.SetTileDynamic(2, 1, 1, true, false, 2);
            Assert.IsTrue(t.IsTileDynamic(1, 1, 1));
            Assert.IsTrue(((FakeDynamicTile)t.GetDynamicTile(1, 1, 1)).withMover);
            Assert.AreEqual(2, t.TimedDynamicTileCount);
            CollectionAssert.AreEqual(new[] { "created 1", "created 2" }, world.objectEvents);

            t.Tick();
            Assert.AreEqual(1, fired.runs, "timeout 1 fires on the next tick");
            t.Tick();
            Assert.AreEqual(2, fired.runs, "timeout 2 on the tick after");
            Assert.AreEqual(0, t.TimedDynamicTileCount);

            t.SetDynamicTileTimeout(1, 1, 1, 3);
            Assert.AreEqual(1, t.TimedDynamicTileCount);
            t.SetDynamicTileTimeout(1, 1, 1, 0);
            Assert.AreEqual(0, t.TimedDynamicTileCount);
            Assert.AreEqual(0, t.GetDynamicTile(1, 1, 1).Timeout);

            var first = (FakeDynamicTile)t.GetDynamicTile(1, 1, 1);
            t.SetTileType(1, 1, 1, Glass);
            Assert.IsFalse(t.IsTileDynamic(1, 1, 1));
            Assert.IsTrue(first.destroyed);
            Assert.AreEqual("removed 1", world.objectEvents[2]);
            Assert.Throws<KeyNotFoundException>(() => t.GetDynamicTile(1, 1, 1));
        }

        [Test]
        public void MovingALightSourceCarriesItsDynamicTileAndItsLight()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 5, 5, 5, false);
            TileManager t = world.tiles;
            t.SetTileType(10, 10, 10, Lamp);
            t.SetTileDynamic(10, 10, 10, true, true, 4);
            t.MoveTile(10, 10, 10, 10, 9, 10);
            Assert.AreEqual(Air, t.GetTileType(10, 10, 10));
            Assert.AreEqual(13, t.GetTileSourceLight(10, 10, 10), "lit by the lamp below only");
            Assert.AreEqual(Lamp, t.GetTileType(10, 9, 10));
            Assert.AreEqual(14, t.GetTileSourceLight(10, 9, 10));
            Assert.AreEqual(12, t.GetTileSourceLight(10, 11, 10));
            Assert.IsFalse(t.IsTileDynamic(10, 10, 10));
            Assert.AreEqual(new TilePosition(10, 9, 10), t.GetDynamicTile(10, 9, 10).TilePosition);
            Assert.AreEqual(1, t.TimedDynamicTileCount);
            Assert.AreEqual(9, t.GetColumnTop(10, 10));
        }

        // Cells in the low and high halves of a flag word and in the last word of the store.
        [TestCase(0, 0, 0)]
        [TestCase(15, 1, 0)]
        [TestCase(7, 5, 9)]
        [TestCase(15, 15, 15)]
        public void OnlyTheQueuedCellsReadAsQueuedUntilTheTick(int x, int y, int z)
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 4, 4, 4, false);
            TileManager t = world.tiles;
            t.UpdatesEnabled = true;
            t.QueueTileAndNeighbours(x, y, z);
            int expected = 1;
            foreach (int d in new[] { -1, 1 })
            {
                expected += (x + d & ~15) == 0 ? 1 : 0;
                expected += (y + d & ~15) == 0 ? 1 : 0;
                expected += (z + d & ~15) == 0 ? 1 : 0;
            }
            int queued = 0;
            for (int cz = 0; cz < 16; cz++)
                for (int cy = 0; cy < 16; cy++)
                    for (int cx = 0; cx < 16; cx++)
                    {
                        bool near = Math.Abs(cx - x) + Math.Abs(cy - y) + Math.Abs(cz - z) <= 1;
                        Assert.AreEqual(near, t.GetTile(cx, cy, cz).IsUpdateQueued(), cx + ", " + cy + ", " + cz);
                        queued += near ? 1 : 0;
                    }
            Assert.AreEqual(expected, queued);
            Assert.AreEqual(expected, t.PendingUpdateCount);
            t.QueueTileAndNeighbours(x, y, z);
            Assert.AreEqual(expected, t.PendingUpdateCount, "queued once");
            t.Tick();
            for (int cz = 0; cz < 16; cz++)
                for (int cy = 0; cy < 16; cy++)
                    for (int cx = 0; cx < 16; cx++)
                        Assert.IsFalse(t.GetTile(cx, cy, cz).IsUpdateQueued(), cx + ", " + cy + ", " + cz);
        }

        [Test]
        public void AMovedTileIsStillUpdatedAtItsNewCell()
        {
            var log = new List<string>();
            TileManager t = GlassLoggingStore(log);
            t.SetTileType(5, 6, 5, Glass);
            t.UpdatesEnabled = true;
            t.QueueTileUpdate(5, 6, 5); // only the source cell is queued when the tile moves
            t.MoveTile(5, 6, 5, 5, 5, 5);
            t.Tick();
            t.Tick();
            CollectionAssert.Contains(log, "5, 5, 5");
            for (int y = 4; y <= 7; y++)
                Assert.IsFalse(t.GetTile(5, y, 5).IsUpdateQueued(), "y " + y);
        }

        [Test]
        public void ChangesReachSectorsDynamicTilesAndTheOperationsObject()
        {
            TileTestWorld world = TileTestWorld.Create(TestDefinitions.Make(), 5, 5, 5, true);
            world.tiles.LightingEnabled = false;
            world.tiles.SetTileType(3, 3, 3, Stone);
            world.tiles.SetTileDynamic(3, 3, 3, true, false, 0);
            var dynamicTile = (FakeDynamicTile)world.tiles.GetDynamicTile(3, 3, 3);
            int before = dynamicTile.changedCount;
            world.tiles.SetTileEnergy(3, 3, 3, 2);
            Assert.AreEqual(before + 1, dynamicTile.changedCount);
            Assert.AreEqual(new TilePosition(3, 3, 3), world.changes[world.changes.Count - 1]);

            world.tiles.NotificationsEnabled = false;
            int reports = world.changeReports;
            world.tiles.SetTileType(4, 4, 4, Stone);
            Assert.AreEqual(reports, world.changeReports);
        }

        [Test]
        public void SaveAndLoadRestoreCellsAndTranslateTypesByName()
        {
            TileTestWorld source = TileTestWorld.Create(TestDefinitions.Make(), 5, 5, 5, false);
            TileManager t = source.tiles;
            t.SetTileType(1, 2, 3, Stone);
            t.SetTileType(4, 5, 6, Lamp);
            t.SetTileType(7, 8, 9, Glass);
            t.SetTileDynamic(1, 2, 3, true, false, 5);
            t.QueueTileUpdate(4, 5, 6);
            var stream = new MemoryStream();
            t.Save(new BinaryWriter(stream));
            byte[] image = stream.ToArray();
            int names = "airstoneglasslamptorchglowstonewood".Length;
            Assert.AreEqual(4 + 7 * 2 + names + 32768 * 4 + 4 + 20 + 1024, image.Length);

            // The new configuration lists the types in another order and has no glass any more.
            TileDefinition[] reordered =
            {
                TestDefinitions.Def(0, "air", false, false, 0, 0),
                TestDefinitions.Def(1, "lamp", false, true, 14, 5),
                TestDefinitions.Def(2, "stone", true, true, 0, 9),
            };
            var target = new TileTestWorld();
            target.tiles.Allocate(reordered, 5, 5, 5);
            target.tiles.Load(new BinaryReader(new MemoryStream(image)));
            TileManager u = target.tiles;
            Assert.AreEqual(2, u.GetTileType(1, 2, 3));
            Assert.AreEqual(1, u.GetTileType(4, 5, 6));
            Assert.AreEqual(0, u.GetTileType(7, 8, 9), "an unknown name loads as empty");
            Assert.AreEqual(t.GetTile(4, 5, 6).light, u.GetTile(4, 5, 6).light);
            Assert.IsFalse(u.GetTile(4, 5, 6).IsUpdateQueued(), "queued flags load cleared");
            Assert.IsTrue(u.IsTileDynamic(1, 2, 3));
            Assert.AreEqual(4, u.GetDynamicTile(1, 2, 3).Timeout, "loading runs one tick");
            Assert.AreEqual(t.GetDynamicTile(1, 2, 3).Id, u.GetDynamicTile(1, 2, 3).Id);
            CollectionAssert.AreEqual(new[] { "created 1" }, target.objectEvents);
            Assert.AreEqual(0, u.GetColumnTop(7, 9), "the top follows the loaded cells: the glass is gone");
            Assert.AreEqual(5, u.GetColumnTop(4, 6));
            Assert.IsTrue(u.LightingEnabled && u.NotificationsEnabled && u.UpdatesEnabled);
        }

        [TestCase("truncated")]
        [TestCase("definitionCount")]
        [TestCase("dynamicCount")]
        [TestCase("dynamicOutside")]
        [TestCase("dynamicTwice")]
        public void MalformedTileSectionsAreRefused(string fault)
        {
            TileTestWorld source = TileTestWorld.Create(TestDefinitions.Make(), 4, 4, 4, false);
            source.tiles.SetTileType(1, 1, 1, Stone);
            source.tiles.SetTileType(2, 1, 1, Stone);
            source.tiles.SetTileDynamic(1, 1, 1, true, false, 0);
            source.tiles.SetTileDynamic(2, 1, 1, true, false, 0);
            var stream = new MemoryStream();
            source.tiles.Save(new BinaryWriter(stream));
            byte[] image = stream.ToArray();
            int names = "airstoneglasslamptorchglowstonewood".Length;
            int dynamicAt = 4 + 7 * 2 + names + 4096 * 4;
            switch (fault)
            {
                case "truncated": Array.Resize(ref image, image.Length - 100); break;
                case "definitionCount": BitConverter.GetBytes(100000).CopyTo(image, 0); break;
                case "dynamicCount": BitConverter.GetBytes(4000).CopyTo(image, dynamicAt); break;
                case "dynamicOutside": BitConverter.GetBytes(16).CopyTo(image, dynamicAt + 8); break;
                case "dynamicTwice": BitConverter.GetBytes(1).CopyTo(image, dynamicAt + 4 + 20 + 4); break;
            }
            var target = new TileTestWorld();
            target.tiles.Allocate(TestDefinitions.Make(), 4, 4, 4);
            try
            {
                target.tiles.Load(new BinaryReader(new MemoryStream(image)));
                Assert.Fail("a malformed section was accepted");
            }
            catch (InvalidDataException)
            {
            }
            catch (EndOfStreamException)
            {
            }
        }

        // ---- an update tick beside the same actions run directly ----

        const byte Sand = 2, Water = 3, CountedWater = 4;

        // Air, stone, a loose tile whose one action waits for air below, a liquid that flows every tick
        // and one whose flow is a subclass that counts its runs.
        static TileDefinition[] LooseAndLiquid(ProbeAction fall, CountingFlow counted)
        {
            var defs = new[]
            {
                TestDefinitions.Def(TestDefinitions.Air, "air", false, false, 0, 0),
                TestDefinitions.Def(TestDefinitions.Stone, "stone", true, true, 0, 9),
                TestDefinitions.Def(Sand, "sand", true, true, 0, 2),
                TestDefinitions.Def(Water, "water", false, false, 0, 0),
                TestDefinitions.Def(CountedWater, "counted water", false, false, 0, 0),
            };
            fall.SetCondition(new NeighbourTypeCondition(new TilePosition(0, -1, 0), TestDefinitions.Air));
            defs[Sand].updateActions = new TileActionList();
            defs[Sand].updateActions.Add(fall);
            defs[Water].updateActions = new TileActionList();
            defs[Water].updateActions.Add(new LiquidFlowAction(3, 1));
            defs[CountedWater].updateActions = new TileActionList();
            defs[CountedWater].updateActions.Add(counted);
            return defs;
        }

        sealed class CountingFlow : LiquidFlowAction
        {
            public int runs;

            public CountingFlow() : base(3, 1) { }

            public override void Execute(TileManager store, Tile tile, int x, int y, int z)
            {
                runs++;
                base.Execute(store, tile, x, y, z);
            }
        }

        // A stone floor up to y = 3 in a 16^3 world, the cells of the layout on it ("x,y,z,type,extra"
        // separated by ';').
        static TileTestWorld UpdateLayout(string layout, ProbeAction fall, CountingFlow counted)
        {
            TileTestWorld world = TileTestWorld.Create(LooseAndLiquid(fall, counted), 4, 4, 4, false);
            TileManager t = world.tiles;
            t.UpdatesEnabled = t.LightingEnabled = t.NotificationsEnabled = false;
            for (int x = 0; x < 16; x++)
                for (int z = 0; z < 16; z++)
                    t.FillColumn(x, z, 3, 0, TestDefinitions.Stone);
            foreach (string cell in layout.Split(';'))
            {
                int[] v = Array.ConvertAll(cell.Split(','), int.Parse);
                t.SetTileType(v[0], v[1], v[2], (byte)v[3]);
                t.SetTileExtra(v[0], v[1], v[2], (byte)v[4]);
            }
            t.UpdatesEnabled = t.NotificationsEnabled = true;
            return world;
        }

        // The tick's update of the cell (5, y, 5) leaves the world, the counters and the queue as the
        // cell's actions run directly through the general run do.
        [TestCase("5,4,5,2,0", 4, 0, TestName = "a loose tile resting on stone stays")]
        [TestCase("5,6,5,2,0", 6, 1, TestName = "a loose tile over air runs its action")]
        [TestCase("5,15,5,2,0", 15, 1, TestName = "a loose tile at the top over air runs its action")]
        [TestCase("5,4,5,3,0;5,5,5,3,0", 5, 0, TestName = "a source over its liquid stays")]
        [TestCase("5,4,5,3,0", 4, 0, TestName = "a source on stone spreads to its empty sides")]
        [TestCase("5,4,5,3,0;5,5,5,3,2", 5, 0, TestName = "a flowing cell over its liquid settles or dries up")]
        [TestCase("5,4,5,3,0;5,5,5,3,0;5,6,5,3,1;4,5,5,3,1", 5, 0, TestName = "a source under flowing liquid stays")]
        [TestCase("5,4,5,1,0;5,5,5,3,0;5,6,5,0,0", 5, 0, TestName = "a source over stone beside air spreads")]
        public void AnUpdateTickEqualsTheCellsActionsRunDirectly(string layout, int y, int fallRuns)
        {
            var fallA = new ProbeAction();
            var fallB = new ProbeAction();
            TileTestWorld ticked = UpdateLayout(layout, fallA, new CountingFlow());
            TileTestWorld direct = UpdateLayout(layout, fallB, new CountingFlow());
            ticked.tiles.QueueTileUpdate(5, y, 5);
            ticked.tiles.Tick();
            TileManager d = direct.tiles;
            d.RunActions(5, y, 5, d.GetTile(5, y, 5), d.Definitions[d.GetTileType(5, y, 5)].updateActions.actions);

            Assert.AreEqual(fallRuns, fallA.runs, "the loose tile's action");
            Assert.AreEqual(fallB.runs, fallA.runs);
            Assert.AreEqual(1, ticked.stats.updatesProcessed);
            Assert.AreEqual(direct.stats.actionsRun, ticked.stats.actionsRun, "actions counted");
            Assert.AreEqual(direct.stats.conditionsEvaluated, ticked.stats.conditionsEvaluated, "conditions counted");
            Assert.AreEqual(d.PendingUpdateCount, ticked.tiles.PendingUpdateCount, "updates queued");
            for (int z = 0; z < 16; z++)
                for (int yy = 0; yy < 16; yy++)
                    for (int x = 0; x < 16; x++)
                        Assert.AreEqual(d.GetTile(x, yy, z).ToUInt32(), ticked.tiles.GetTile(x, yy, z).ToUInt32(), x + ", " + yy + ", " + z);
        }

        // A subclass of the liquid flow runs its own code every time, even where the plain flow would
        // change nothing; a loose tile's action given another condition after its first update follows it.
        [Test]
        public void UpdatesFollowTheActionsTheyAreGivenNow()
        {
            var fall = new ProbeAction();
            var counted = new CountingFlow();
            TileTestWorld world = UpdateLayout("5,4,5,4,0;5,5,5,4,0;8,4,8,2,0", fall, counted);
            TileManager t = world.tiles;
            for (int round = 1; round <= 2; round++)
            {
                t.QueueTileUpdate(5, 5, 5);
                t.QueueTileUpdate(8, 4, 8);
                t.Tick();
                Assert.AreEqual(round, counted.runs, "the subclass ran");
                Assert.AreEqual(round - 1, fall.runs, "the loose tile ran while its condition held");
                fall.SetCondition(new FixedCondition(true));
            }
        }

        // Setting a type queues the cell and its six neighbours in the order cell, -x, +x, -y, +y, -z,
        // +z, passing over those queued already, also where the queue's slots run past the end of its ring.
        [TestCase(0, "", TestName = "neighbours queued in order")]
        [TestCase(0, "+y,-z", TestName = "neighbours queued already keep their place")]
        [TestCase(1020, "", TestName = "neighbours queued in order across the ring's end")]
        [TestCase(1019, "-x", TestName = "neighbours queued already across the ring's end")]
        public void SettingATypeQueuesTheCellThenItsNeighboursInOrder(int before, string queuedAlready)
        {
            var log = new List<string>();
            TileDefinition[] defs = TestDefinitions.Make();
            defs[TestDefinitions.Glass].updateActions = new TileActionList();
            var names = new[] { "cell", "-x", "+x", "-y", "+y", "-z", "+z" };
            var steps = new[] { new TilePosition(0, 0, 0), new TilePosition(-1, 0, 0), new TilePosition(1, 0, 0),
                new TilePosition(0, -1, 0), new TilePosition(0, 1, 0), new TilePosition(0, 0, -1), new TilePosition(0, 0, 1) };
            TileTestWorld world = TileTestWorld.Create(defs, 4, 4, 4, false);
            TileManager t = world.tiles;
            t.LightingEnabled = t.NotificationsEnabled = false;
            // Each logging cell gets an update action of its own, so that the log tells them apart.
            var probes = new Dictionary<TilePosition, string>();
            for (int k = 0; k < 7; k++)
                probes[new TilePosition(7 + steps[k].x, 7 + steps[k].y, 7 + steps[k].z)] = names[k];
            defs[TestDefinitions.Glass].updateActions.Add(new LoggingAction(log, probes));
            t.UpdatesEnabled = false;
            foreach (TilePosition p in probes.Keys)
                t.SetTileType(p.x, p.y, p.z, TestDefinitions.Glass);
            t.UpdatesEnabled = true;
            // Cells of the lower layers (no actions) move the ring's next slot: drained by a first
            // tick, then the other queue is used and drained once, and the first is filled again.
            for (int k = 0; k < before; k++)
                t.QueueTileUpdate(k & 15, (k >> 4) & 3, k >> 6);
            t.Tick();
            t.QueueTileUpdate(0, 0, 0);
            t.Tick();
            var expected = new List<string>();
            if (queuedAlready.Length > 0)
                foreach (string name in queuedAlready.Split(','))
                {
                    TilePosition s = steps[Array.IndexOf(names, name)];
                    t.QueueTileUpdate(7 + s.x, 7 + s.y, 7 + s.z);
                    expected.Add(name);
                }
            t.SetTileType(7, 7, 7, TestDefinitions.Glass);
            foreach (string name in names)
                if (!expected.Contains(name))
                    expected.Add(name);
            Assert.AreEqual(7, t.PendingUpdateCount);
            t.Tick();
            CollectionAssert.AreEqual(expected, log);
        }

        sealed class LoggingAction : RuleAction
        {
            readonly List<string> log;
            readonly Dictionary<TilePosition, string> names;

            public LoggingAction(List<string> log, Dictionary<TilePosition, string> names)
            {
                this.log = log;
                this.names = names;
            }

            public override void Execute(TileManager store, Tile tile, int x, int y, int z)
            {
                log.Add(names[new TilePosition(x, y, z)]);
            }
        }
    }
}
