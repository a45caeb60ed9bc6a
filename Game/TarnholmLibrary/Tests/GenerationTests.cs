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
