using System;
using System.Collections.Generic;
using System.Threading;
using NUnit.Framework;
using Tarnholm.Rules;
using Tarnholm.Tiles;

namespace Tarnholm.Tests
{
    /// <summary>
    /// Rule chains across a 64 x 40 x 64 block, run on a small stack: a chain nested one stack frame
    /// chain per tile would overflow it (which ends the process on this runtime).
    /// </summary>
    [TestFixture]
    public class RuleChainTests
    {
        const byte Fuel = 7, Chain = 8, Flip = 9, Flop = 10;
        const int Height = 40;

        static readonly TilePosition[] Faces =
        {
            new TilePosition(1, 0, 0), new TilePosition(-1, 0, 0), new TilePosition(0, 1, 0),
            new TilePosition(0, -1, 0), new TilePosition(0, 0, 1), new TilePosition(0, 0, -1),
        };

        // "place": a Placed rule turning every fuel neighbour into itself; "destroy": a Destroyed rule
        // destroying the neighbours; "ignite": an Ignited rule setting the neighbours alight.
        static TileTestWorld Build(string kind)
        {
            var defs = new List<TileDefinition>(TestDefinitions.Make());
            TileDefinition fuel = TestDefinitions.Def(Fuel, "fuel", true, true, 0, 3);
            fuel.flammable = true;
            TileDefinition chain = TestDefinitions.Def(Chain, "chain", true, true, 0, 3);
            var rule = new TileRule(kind == "place" ? RuleTrigger.Placed : kind == "destroy" ? RuleTrigger.Destroyed : RuleTrigger.Ignited);
            foreach (TilePosition face in Faces)
            {
                RuleAction action;
                if (kind == "place")
                {
                    action = new SetTileTypeAction(face, Chain);
                    action.SetCondition(new NeighbourTypeCondition(face, Fuel));
                }
                else if (kind == "destroy")
                    action = new DestroyTileAction(face);
                else
                    action = new SetBurningAction(face, true);
                rule.AddAction(action);
            }
            TestDefinitions.AddRule(kind == "place" ? chain : fuel, rule);
            defs.Add(fuel);
            defs.Add(chain);
            TileTestWorld world = TileTestWorld.Create(defs.ToArray(), 6, 6, 6, false);
            // The chains are about the rules; light and updates would only slow the fill down.
            world.tiles.LightingEnabled = false;
            world.tiles.UpdatesEnabled = false;
            world.tiles.NotificationsEnabled = false;
            for (int x = 0; x < 64; x++)
                for (int y = 0; y < Height; y++)
                    for (int z = 0; z < 64; z++)
                        world.tiles.SetTileType(x, y, z, Fuel);
            return world;
        }

        static void OnSmallStack(Action action)
        {
            Exception failure = null;
            var thread = new Thread(() =>
            {
                try
                {
                    action();
                }
                catch (Exception e)
                {
                    failure = e;
                }
            }, 256 * 1024);
            thread.Start();
            thread.Join();
            Assert.IsNull(failure, failure == null ? null : failure.ToString());
        }

        [TestCase("place")]
        [TestCase("destroy")]
        [TestCase("ignite")]
        public void ChainOverABlockCompletesWithoutDeepRecursion(string kind)
        {
            TileTestWorld world = Build(kind);
            TileManager tiles = world.tiles;
            OnSmallStack(() =>
            {
                if (kind == "place")
                    tiles.SetTileType(31, 20, 31, Chain);
                else if (kind == "destroy")
                    tiles.DestroyTile(31, 20, 31);
                else
                    tiles.SetTileBurning(31, 20, 31, true);
            });
            Assert.AreEqual(0, tiles.QueuedRuleCount);
            int wrong = 0;
            for (int x = 0; x < 64; x++)
                for (int y = 0; y < Height; y++)
                    for (int z = 0; z < 64; z++)
                    {
                        bool done = kind == "place" ? tiles.GetTileType(x, y, z) == Chain
                            : kind == "destroy" ? tiles.GetTileType(x, y, z) == 0
                            : tiles.IsTileBurning(x, y, z);
                        if (!done)
                            wrong++;
                    }
            Assert.AreEqual(0, wrong, "cells the chain did not reach");
            Assert.AreEqual(0, tiles.GetTileType(5, Height, 5), "nothing beyond the block");
        }

        // A Destroyed rule that runs inside a chain still sees its own tile, and the cell is emptied after it.
        [Test]
        public void QueuedDestructionRunsTheRulesOnTheDyingTileThenEmptiesIt()
        {
            var defs = new List<TileDefinition>(TestDefinitions.Make());
            TileDefinition fuel = TestDefinitions.Def(Fuel, "fuel", true, true, 0, 3);
            var seen = new List<string>();
            var probe = new TypeProbe(seen);
            TestDefinitions.AddRule(fuel, TestDefinitions.Rule(RuleTrigger.Destroyed, probe, new DestroyTileAction(new TilePosition(1, 0, 0))));
            defs.Add(fuel);
            TileTestWorld world = TileTestWorld.Create(defs.ToArray(), 4, 4, 4, false);
            for (int x = 0; x < 4; x++)
                world.tiles.SetTileType(x, 5, 5, Fuel);
            world.tiles.DestroyTile(0, 5, 5);
            CollectionAssert.AreEqual(new[] { "0:fuel", "1:fuel", "2:fuel", "3:fuel" }, seen);
            for (int x = 0; x < 4; x++)
                Assert.AreEqual(0, world.tiles.GetTileType(x, 5, 5));
        }

        sealed class TypeProbe : RuleAction
        {
            readonly List<string> seen;

            public TypeProbe(List<string> seen)
            {
                this.seen = seen;
            }

            public override void Execute(TileManager store, Tile tile, int x, int y, int z)
            {
                seen.Add(x + ":" + store.GetDefinition(store.GetTileType(x, y, z)).name);
            }
        }

        // Two tiles whose Placed rules turn their own cell into the other: the chain never ends by itself.
        [Test]
        public void EndlessRePlacingStopsAtTheActionLimitWithOneLogLine()
        {
            var defs = new List<TileDefinition>(TestDefinitions.Make());
            defs.Add(TestDefinitions.Def(Fuel, "fuel", true, true, 0, 3));
            defs.Add(TestDefinitions.Def(Chain, "chain", true, true, 0, 3));
            TileDefinition flip = TestDefinitions.Def(Flip, "flip", true, true, 0, 3);
            TileDefinition flop = TestDefinitions.Def(Flop, "flop", true, true, 0, 3);
            TestDefinitions.AddRule(flip, TestDefinitions.Rule(RuleTrigger.Placed, new SetTileTypeAction(new TilePosition(0, 0, 0), Flop)));
            TestDefinitions.AddRule(flop, TestDefinitions.Rule(RuleTrigger.Placed, new SetTileTypeAction(new TilePosition(0, 0, 0), Flip)));
            defs.Add(flip);
            defs.Add(flop);
            TileTestWorld world = TileTestWorld.Create(defs.ToArray(), 4, 4, 4, false);
            TileManager tiles = world.tiles;
            tiles.MaxRuleActionsPerUpdate = 1000;
            using (var log = new LogRecorder())
            {
                long before = world.stats.actionsRun;
                OnSmallStack(() => tiles.SetTileType(3, 3, 3, Flip));
                long run = world.stats.actionsRun - before;
                Assert.That(run, Is.InRange(1000, 1002));
                Assert.AreEqual(1, log.Lines.FindAll(l => l.Contains("more than 1000 actions")).Count);
                Assert.AreEqual(0, tiles.QueuedRuleCount);

                // The budget is spent for this update: a second start runs its first rule only, and is not logged again.
                tiles.SetTileType(4, 3, 3, Flip);
                Assert.AreEqual(run + 1, world.stats.actionsRun - before);
                Assert.AreEqual(1, log.Lines.FindAll(l => l.Contains("more than 1000 actions")).Count);

                // The next update has a fresh budget.
                tiles.Update(0f);
                tiles.SetTileType(5, 3, 3, Flip);
                Assert.AreEqual(2, log.Lines.FindAll(l => l.Contains("more than 1000 actions")).Count);
            }
        }
    }
}
