using NUnit.Framework;
using Tarnholm.Generation;
using Tarnholm.Rules;
using Tarnholm.Tiles;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class GenerationTests
    {
        sealed class Steps : WorldGenerator
        {
            readonly int count;
            int done;

            public Steps(int count) { this.count = count; }
            public override int GetStepCount() { return count; }
            public override int GetCurrentStep() { return done; }
            public override bool Step(World world) { return ++done >= count; }
        }

        [Test]
        public void EmptyCompositeIsDoneAtOnce()
        {
            var composite = new CompositeWorldGenerator();
            var runner = new WorldGenerationRunner(composite, null);
            Assert.AreEqual(0, composite.GetStepCount());
            Assert.AreEqual(100, runner.GetProgress());
            Assert.IsTrue(runner.Step());
            Assert.AreEqual(CompositeWorldGenerator.CompletedText, runner.ToString());
        }

        [Test]
        public void NestedCompositesRunOneChildStepPerCall()
        {
            var inner = new CompositeWorldGenerator();
            inner.Add(new Steps(2));
            inner.Add(new Steps(1));
            var outer = new CompositeWorldGenerator();
            outer.Add(inner);
            outer.Add(new Steps(1));
            var runner = new WorldGenerationRunner(outer, null);
            Assert.AreEqual(4, outer.GetStepCount());
            var progress = new System.Collections.Generic.List<int>();
            while (!runner.Step())
                progress.Add(runner.GetProgress());
            progress.Add(runner.GetProgress());
            CollectionAssert.AreEqual(new[] { 25, 50, 75, 100 }, progress);
        }

        // Falling sand (dynamic with a mover while nothing is below, static again at rest) and flowing water.
        static TileDefinition[] SettlingTiles()
        {
            TileDefinition[] tiles = TestWorlds.Tiles();
            var fall = new SetDynamicAction(new TilePosition(0, 0, 0), true, true, 0);
            fall.SetCondition(new NeighbourTypeCondition(new TilePosition(0, -1, 0), 0));
            tiles[TestWorlds.Sand].updateActions = new TileActionList();
            tiles[TestWorlds.Sand].updateActions.Add(fall);
            var rest = new TileRule(RuleTrigger.CameToRest);
            rest.AddAction(new SetDynamicAction(new TilePosition(0, 0, 0), false, false, 0));
            tiles[TestWorlds.Sand].triggerRules = new TileRuleSet();
            tiles[TestWorlds.Sand].triggerRules.Add(rest);
            tiles[TestWorlds.Water].updateActions = new TileActionList();
            tiles[TestWorlds.Water].updateActions.Add(new LiquidFlowAction(7, 1));
            return tiles;
        }

        static World SettlingWorld()
        {
            TileDefinition[] tiles = SettlingTiles();
            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(5, 5, 5, new FlatFillGenerator(2, TestWorlds.Stone), tiles));
            while (!runner.Step())
            {
            }
            TileManager store = world.TileManager;
            for (int k = 0; k < 40; k++)
            {
                int x = (k * 7) % 30 + 1, z = (k * 13) % 30 + 1;
                for (int y = 8 + k % 5; y < 14 + k % 7; y++)
                    store.SetTileType(x, y, z, TestWorlds.Sand);
                if (k % 4 == 0)
                    store.SetTileType(z, 20, x, TestWorlds.Water);
            }
            return world;
        }

        [Test]
        public void UpdateInPartsEqualsOneUpdate()
        {
            World whole = SettlingWorld(), parts = SettlingWorld();
            int calls = 0, updates = 0;
            // Stores start at a random tick count.
            int ticksA = whole.TileManager.GetTickCount(), ticksB = parts.TileManager.GetTickCount();
            for (int u = 0; u < 40; u++)
            {
                whole.TileManager.Update(0.1f);
                updates++;
                while (!parts.TileManager.UpdatePart(0.1f, 5))
                    calls++;
                calls++;
            }
            Assert.Greater(calls, updates * 2, "the updates were carried out in several parts");
            TileManager a = whole.TileManager, b = parts.TileManager;
            Assert.Greater(a.DynamicTileCount + a.PendingUpdateCount, 0, "still settling: the comparison covers moving tiles");
            Assert.AreEqual(a.GetTickCount() - ticksA, b.GetTickCount() - ticksB);
            Assert.AreEqual(a.DynamicTileCount, b.DynamicTileCount);
            Assert.AreEqual(a.PendingUpdateCount, b.PendingUpdateCount);
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 32; y++)
                    for (int z = 0; z < 32; z++)
                        Assert.AreEqual(a.GetTile(x, y, z), b.GetTile(x, y, z), "cell " + x + ", " + y + ", " + z);
            Assert.Throws<System.ArgumentOutOfRangeException>(() => b.UpdatePart(0.1f, 0));
        }

        [Test]
        public void TickInPartsEqualsOneTick()
        {
            World whole = SettlingWorld(), parts = SettlingWorld();
            TileManager a = whole.TileManager, b = parts.TileManager;
            int calls = 0;
            for (int t = 0; t < 12; t++)
            {
                a.Tick();
                while (!b.TickPart(7))
                {
                    calls++;
                    Assert.Throws<System.InvalidOperationException>(() => b.UpdatePart(0.1f, 5), "no update while a tick is split");
                }
            }
            Assert.Greater(calls, 12, "the ticks were carried out in several parts");
            Assert.Greater(a.PendingUpdateCount, 0, "still flowing: the comparison covers a running tick");
            Assert.AreEqual(a.ChangeCount, b.ChangeCount);
            Assert.AreEqual(a.PendingUpdateCount, b.PendingUpdateCount);
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 32; y++)
                    for (int z = 0; z < 32; z++)
                        Assert.AreEqual(a.GetTile(x, y, z), b.GetTile(x, y, z), "cell " + x + ", " + y + ", " + z);
        }

        // Sand beside a cell two steps along x, and a tile there whose update turns it into stone.
        sealed class FarNeighbours : WorldGenerator
        {
            public override bool Step(World world)
            {
                world.TileManager.SetTileType(3, 1, 3, TestWorlds.Sand);
                world.TileManager.SetTileType(5, 1, 3, TestWorlds.Lamp);
                return true;
            }
        }

        // An update that reads a cell two steps away, as a liquid looking for the nearest drop does, is
        // not queued when that cell changes: the queue runs empty before the world is what a load's pass
        // over every updating cell makes of it. The finished world must load to the same cells.
        [Test]
        public void FinishedWorldLoadsToTheSameCells()
        {
            TileDefinition[] tiles = TestWorlds.Tiles();
            var harden = new SetTileTypeAction(new TilePosition(0, 0, 0), TestWorlds.Bedrock);
            harden.SetCondition(new NeighbourTypeCondition(new TilePosition(2, 0, 0), TestWorlds.Stone));
            tiles[TestWorlds.Sand].updateActions = new TileActionList();
            tiles[TestWorlds.Sand].updateActions.Add(harden);
            tiles[TestWorlds.Lamp].updateActions = new TileActionList();
            tiles[TestWorlds.Lamp].updateActions.Add(new SetTileTypeAction(new TilePosition(0, 0, 0), TestWorlds.Stone));

            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(4, 4, 4, new FarNeighbours(), tiles));
            int last = 0;
            while (!runner.Step())
            {
                Assert.GreaterOrEqual(runner.GetProgress(), last, "progress never goes back");
                last = runner.GetProgress();
            }
            TileManager a = world.TileManager;
            Assert.AreEqual(TestWorlds.Stone, a.GetTileType(5, 1, 3));
            Assert.AreEqual(TestWorlds.Bedrock, a.GetTileType(3, 1, 3), "the sand saw the stone two steps away");

            var loaded = new World(null, null);
            loaded.Load(TestWorlds.Parameters(4, 4, 4, null, tiles), world.Save());
            TileManager b = loaded.TileManager;
            for (int x = 0; x < 16; x++)
                for (int y = 0; y < 16; y++)
                    for (int z = 0; z < 16; z++)
                    {
                        Tile saved = a.GetTile(x, y, z), read = b.GetTile(x, y, z);
                        saved.SetUpdateQueued(false);
                        read.SetUpdateQueued(false);
                        Assert.AreEqual(saved, read, "cell " + x + ", " + y + ", " + z);
                    }
        }

        static int FinishingTicks(bool selfRequeuing)
        {
            TileDefinition[] tiles = TestWorlds.Tiles();
            if (selfRequeuing)
            {
                tiles[TestWorlds.Sand].updateActions = new TileActionList();
                tiles[TestWorlds.Sand].updateActions.Add(new QueueUpdateAction());
            }
            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(TestWorlds.Parameters(4, 4, 4, new FlatFillGenerator(1, TestWorlds.Sand), tiles));
            var finishing = (FinishingGenerator)((CompositeWorldGenerator)runner.Generator).Children[1];
            int phaseOneCalls = 0;
            while (!runner.Step())
                if (finishing.ToString() == "Settling tiles")
                    phaseOneCalls++;
            Assert.IsTrue(world.TileManager.LightingEnabled && world.TileManager.NotificationsEnabled && world.TileManager.UpdatesEnabled);
            return phaseOneCalls;
        }

        [Test]
        public void FinishingPhaseOneAdvancesAtOnceWithNothingPending()
        {
            Assert.AreEqual(1, FinishingTicks(false), "phase 0 moves to phase 1; phase 1 leaves at its first call");
        }

        [Test]
        public void FinishingPhaseOneRunsAtMost101Ticks()
        {
            // Phase 0 enters phase 1, then 101 ticks, then the call that leaves phase 1.
            Assert.AreEqual(1 + 101, FinishingTicks(true));
        }
    }
}
