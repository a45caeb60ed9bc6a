using System;
using System.Collections.Generic;
using System.Threading;
using NUnit.Framework;
using Tarnholm.Config;
using Tarnholm.Objects;
using Tarnholm.Rules;
using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    /// <summary>A condition with a fixed verdict, to steer select and sequence actions.</summary>
    sealed class VerdictCondition : RuleCondition
    {
        readonly bool verdict;

        public VerdictCondition(bool verdict)
        {
            this.verdict = verdict;
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            return verdict;
        }
    }

    [TestFixture]
    public class RuleTests
    {
        WorldConfig config;
        RecordingListener listener;
        World world;
        TileManager tiles;
        byte stone, dirt, water, wood, tnt, obsidian, lava;

        [TestFixtureSetUp]
        public void LoadConfig()
        {
            config = GameConfig.Shared;
            stone = GameConfig.Type(config, "Stone");
            dirt = GameConfig.Type(config, "Dirt");
            water = GameConfig.Type(config, "Water");
            wood = GameConfig.Type(config, "Wood");
            tnt = GameConfig.Type(config, "TNT");
            obsidian = GameConfig.Type(config, "Obsidian");
            lava = GameConfig.Type(config, "Lava");
        }

        [SetUp]
        public void NewWorld()
        {
            listener = new RecordingListener();
            world = GameConfig.CreateRunning(config, 4, 4, 4, listener);
            tiles = world.TileManager;
        }

        void Set(int x, int y, int z, byte type)
        {
            tiles.SetTileType(x, y, z, type);
        }

        void Floor(int y, byte type)
        {
            for (int x = 0; x < 16; x++)
                for (int z = 0; z < 16; z++)
                    Set(x, y, z, type);
        }

        void Execute(RuleAction action, int x, int y, int z)
        {
            if (action.CheckCondition(tiles, tiles.GetTile(x, y, z), x, y, z))
                action.Execute(tiles, tiles.GetTile(x, y, z), x, y, z);
        }

        // ---------------------------------------------------------------- conditions

        [TestCase("not outside", true)]
        [TestCase("neighbour outside", false)]
        [TestCase("count 0 alone", true)]
        [TestCase("count diagonal", false)]
        [TestCase("count face", true)]
        [TestCase("count two of one", false)]
        [TestCase("all empty", true)]
        [TestCase("any empty", false)]
        [TestCase("all true false", false)]
        [TestCase("any false true", true)]
        [TestCase("flammable", true)]
        [TestCase("flammable stone", false)]
        [TestCase("burning", true)]
        [TestCase("not burning", false)]
        public void ConditionsTestTheNeighbourhood(string name, bool expected)
        {
            // The rule's cell is (0, 5, 5) at the world's -x edge; wood at +x (burning for "burning"), stone diagonally.
            Set(0, 5, 5, dirt);
            Set(1, 5, 5, wood);
            Set(1, 6, 5, stone);
            if (name == "burning")
                tiles.SetTileBurning(1, 5, 5, true);
            var east = new TilePosition(1, 0, 0);
            var west = new TilePosition(-1, 0, 0);
            RuleCondition condition;
            switch (name)
            {
                case "not outside": condition = new NotCondition(new NeighbourTypeCondition(west, 0)); break;
                case "neighbour outside": condition = new NeighbourTypeCondition(west, 0); break;
                case "count 0 alone": condition = new NeighbourCountCondition(0, lava); break;
                case "count diagonal": condition = new NeighbourCountCondition(1, stone); break;
                case "count face": condition = new NeighbourCountCondition(1, wood); break;
                case "count two of one": condition = new NeighbourCountCondition(2, wood); break;
                case "all empty": condition = new AllConditions(); break;
                case "any empty": condition = new AnyCondition(); break;
                case "all true false": condition = new AllConditions(new VerdictCondition(true), new VerdictCondition(false)); break;
                case "any false true": condition = new AnyCondition(new VerdictCondition(false), new VerdictCondition(true)); break;
                case "flammable": condition = new NeighbourFlammableCondition(east); break;
                case "flammable stone": condition = new NeighbourFlammableCondition(new TilePosition(1, 1, 0)); break;
                case "burning": condition = new NeighbourBurningCondition(east); break;
                default: condition = new NeighbourBurningCondition(east); break;
            }
            int before = world.Stats.conditionsEvaluated;
            Assert.AreEqual(expected, condition.Evaluate(tiles, tiles.GetTile(0, 5, 5), 0, 5, 5));
            Assert.That(world.Stats.conditionsEvaluated, Is.GreaterThan(before), "evaluations are counted");
        }

        // ---------------------------------------------------------------- explosions

        [TestCase(3, 9, 1, 9)]
        [TestCase(3, 9, 2, 6)]
        [TestCase(3, 9, 3, 3)]
        [TestCase(4, 12, 4, 3)]
        [TestCase(2, 5, 2, 2)]
        [TestCase(1, 7, 1, 7)]
        public void ExplosionDamageFallsWithDistance(int radius, int damage, int distance, int expected)
        {
            Assert.AreEqual(expected, new ExplosionAction(radius, damage, false).DamageAt(distance));
        }

        // Obsidian (energy 14) at several Manhattan distances from a blast of radius 3 and damage 9.
        [TestCase(1, 0, 0, 5)]
        [TestCase(0, -2, 0, 8)]
        [TestCase(1, 1, -1, 11)]
        [TestCase(0, 0, 4, 14)]
        [TestCase(2, -1, 0, 14 - 3)]
        public void ExplosionDamagesEachCellByItsDistance(int dx, int dy, int dz, int energy)
        {
            Set(8, 8, 8, tnt);
            Set(8 + dx, 8 + dy, 8 + dz, obsidian);
            Execute(new ExplosionAction(3, 9, false), 8, 8, 8);
            Assert.AreEqual(energy, tiles.GetTileEnergy(8 + dx, 8 + dy, 8 + dz));
            Assert.AreEqual(tnt, tiles.GetTileType(8, 8, 8), "the rule's own cell is not hit");
        }

        [Test]
        public void ExplosionDestroysWeakTilesAndSetsTheNextRingAlight()
        {
            Set(8, 8, 8, stone);
            Set(9, 8, 8, dirt);           // distance 1, damage 2: destroyed, drops its item
            Set(8, 10, 8, wood);          // distance 2, damage 1: survives and burns
            Set(8, 8, 11, wood);          // distance 3: the outer ring burns without damage
            Set(11, 8, 8, stone);         // distance 3, not flammable
            Set(8, 8, 4, wood);           // distance 4: untouched
            Execute(new ExplosionAction(2, 2, true), 8, 8, 8);
            Assert.AreEqual(0, tiles.GetTileType(9, 8, 8));
            Assert.AreEqual(1, world.ObjectManager.Count, "the destroyed dirt dropped its tile item");
            Assert.IsTrue(tiles.IsTileBurning(8, 10, 8));
            Assert.AreEqual(3, tiles.GetTileEnergy(8, 10, 8));
            Assert.IsTrue(tiles.IsTileBurning(8, 8, 11));
            Assert.AreEqual(4, tiles.GetTileEnergy(8, 8, 11));
            Assert.IsFalse(tiles.IsTileBurning(11, 8, 8));
            Assert.IsFalse(tiles.IsTileBurning(8, 8, 4));
        }

        [TestCase(0)]
        [TestCase(-3)]
        [TestCase(96)]
        public void ExplosionRadiusOutsideTheOffsetTableIsRejected(int radius)
        {
            var e = Assert.Throws<ArgumentOutOfRangeException>(() => new ExplosionAction(radius, 5, false));
            StringAssert.Contains(ExplosionAction.RadiusError + radius, e.Message);
            Assert.DoesNotThrow(() => new ExplosionAction(ExplosionAction.MaxRadius, 5, true));
        }

        // A field of explosives blows up tile by tile. Each chained blast is queued by the outer one; on a
        // small stack, blasts nested inside one another would overflow long before the field is gone.
        [Test]
        public void ChainedExplosivesAreProcessedWithoutDeepRecursion()
        {
            var bigListener = new RecordingListener();
            World big = GameConfig.CreateRunning(config, 5, 4, 5, bigListener);
            TileManager store = big.TileManager;
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 8; y++)
                    for (int z = 0; z < 32; z++)
                        store.SetTileType(x, y, z, tnt);
            Exception failure = null;
            var thread = new Thread(() => {
                try
                {
                    store.DestroyTile(0, 0, 0);
                }
                catch (Exception e)
                {
                    failure = e;
                }
            }, 256 * 1024);
            thread.Start();
            thread.Join();
            Assert.IsNull(failure, failure == null ? null : failure.ToString());
            for (int x = 0; x < 32; x++)
                for (int y = 0; y < 8; y++)
                    for (int z = 0; z < 32; z++)
                        Assert.AreEqual(0, store.GetTileType(x, y, z), "every explosive went off");
            Assert.AreEqual(32 * 8 * 32, bigListener.events.FindAll(e => e.StartsWith("effect explosion", StringComparison.Ordinal)).Count);
        }

        // ---------------------------------------------------------------- liquids

        // A liquid cell at (8, 5, 8): level, what feeds it, whether a floor lies below. Expected: the level of
        // the cell below (-1 empty), of the +x neighbour (-1 empty) and of the cell itself (-1 removed).
        [TestCase(0, "none", false, 1, -1, 0)]
        [TestCase(0, "none", true, -1, 1, 0)]
        [TestCase(7, "side6", false, 1, -1, 7)]
        [TestCase(7, "side6", true, -1, -1, 7)]
        [TestCase(3, "none", true, -1, -1, -1)]
        [TestCase(5, "above", true, -1, 5, 4)]
        [TestCase(2, "above", true, -1, 2, 1)]
        public void LiquidFlowCases(int level, string feeder, bool floor, int below, int east, int own)
        {
            if (floor)
                Floor(4, stone);
            Place(8, 5, 8, level);
            if (feeder == "above")
                Place(8, 6, 8, 0);
            else if (feeder == "side6")
                Place(7, 5, 8, 6);
            Execute(new LiquidFlowAction(7, 1), 8, 5, 8);
            Assert.AreEqual(below, LevelAt(8, 4, 8), "below");
            Assert.AreEqual(east, LevelAt(9, 5, 8), "+x");
            Assert.AreEqual(own, LevelAt(8, 5, 8), "own");
        }

        [Test]
        public void LiquidOnFlatGroundSpreadsToEverySideButRunsTowardTheNearestDrop()
        {
            Floor(4, stone);
            Place(8, 5, 8, 0);
            Execute(new LiquidFlowAction(7, 1), 8, 5, 8);
            Assert.AreEqual(new[] { 1, 1, 1, 1 }, new[] { LevelAt(9, 5, 8), LevelAt(7, 5, 8), LevelAt(8, 5, 9), LevelAt(8, 5, 7) });

            NewWorld();
            Floor(4, stone);
            Set(11, 4, 8, 0);
            Place(8, 5, 8, 0);
            Execute(new LiquidFlowAction(7, 1), 8, 5, 8);
            Assert.AreEqual(new[] { 1, -1, -1, -1 }, new[] { LevelAt(9, 5, 8), LevelAt(7, 5, 8), LevelAt(8, 5, 9), LevelAt(8, 5, 7) });
        }

        [Test]
        public void LiquidWaitsForItsPeriod()
        {
            // Glass has no update actions of its own, so only the action under test moves it.
            byte glass = GameConfig.Type(config, "Glass");
            while (tiles.GetTickCount() % 5 == 0)
                tiles.Tick();
            Set(8, 5, 8, glass);
            Execute(new LiquidFlowAction(7, 5), 8, 5, 8);
            Assert.AreEqual(0, tiles.GetTileType(8, 4, 8), "nothing flows off-period");
            Assert.IsTrue(tiles.GetTile(8, 5, 8).IsUpdateQueued(), "the cell waits for a later tick");
            while (tiles.GetTickCount() % 5 != 0)
                tiles.Tick();
            Execute(new LiquidFlowAction(7, 5), 8, 5, 8);
            Assert.AreEqual(glass, tiles.GetTileType(8, 4, 8), "on the period's tick it falls");
            Assert.AreEqual(1, tiles.GetTileExtra(8, 4, 8));
        }

        [Test]
        public void WaterFromTheConfigurationFloodsAFloorAndDriesUpWhenTheSourceGoes()
        {
            Floor(4, stone);
            Set(8, 5, 8, water);
            for (int i = 0; i < 30; i++)
                tiles.Tick();
            Assert.AreEqual(7, LevelAt(8, 5, 15), "seven cells from the source");
            Assert.AreEqual(7, LevelAt(15, 5, 8));
            Assert.AreEqual(-1, LevelAt(15, 5, 15), "beyond the spread");
            Set(8, 5, 8, 0);
            for (int i = 0; i < 60; i++)
                tiles.Tick();
            for (int x = 0; x < 16; x++)
                for (int z = 0; z < 16; z++)
                    Assert.AreEqual(-1, LevelAt(x, 5, z), "all water gone at " + x + "," + z);
        }

        [Test]
        public void LavaTouchingWaterSetsIntoObsidian()
        {
            Floor(4, stone);
            Set(8, 5, 8, lava);
            Set(9, 5, 8, water);
            for (int i = 0; i < 3; i++)
                tiles.Tick();
            Assert.AreEqual(obsidian, tiles.GetTileType(8, 5, 8));
        }

        [Test]
        public void ActivatedExplosiveGoesOffWhenItsFuseRunsOut()
        {
            Floor(4, stone);
            Set(8, 5, 8, tnt);
            Set(10, 5, 8, dirt);
            Assert.IsTrue(tiles.ActivateTile(8, 5, 8));
            Assert.IsTrue(tiles.IsTileDynamic(8, 5, 8));
            CollectionAssert.Contains(listener.events, "cue-on fuse object");
            for (int i = 0; i < 29; i++)
                tiles.Tick();
            Assert.AreEqual(tnt, tiles.GetTileType(8, 5, 8));
            tiles.Tick();
            Assert.AreEqual(0, tiles.GetTileType(8, 5, 8));
            Assert.AreEqual(0, tiles.GetTileType(10, 5, 8), "the blast destroyed the dirt");
            CollectionAssert.Contains(listener.events, "effect explosion 8,5,8");
        }

        [Test]
        public void SandWithNothingBelowFallsAndSettles()
        {
            byte sand = GameConfig.Type(config, "Sand");
            Floor(4, stone);
            Set(8, 9, 8, sand);
            tiles.Tick();
            Assert.IsTrue(tiles.IsTileDynamic(8, 9, 8), "the update made it fall");
            for (int frame = 0; frame < 200 && tiles.DynamicTileCount > 0; frame++)
                world.Update(0.05f);
            Assert.AreEqual(sand, tiles.GetTileType(8, 5, 8), "landed on the floor");
            Assert.IsFalse(tiles.IsTileDynamic(8, 5, 8), "came to rest and was released");
            Assert.AreEqual(0, tiles.GetTileType(8, 9, 8));
        }

        void Place(int x, int y, int z, int level)
        {
            Set(x, y, z, water);
            tiles.SetTileExtra(x, y, z, (byte)level);
        }

        int LevelAt(int x, int y, int z)
        {
            Tile t = tiles.GetTile(x, y, z);
            return t.type == water ? t.GetExtra() : -1;
        }

        // ---------------------------------------------------------------- select and sequence

        RuleAction Marker(int dx, bool condition)
        {
            var action = new SetTileTypeAction(new TilePosition(dx, 0, 0), stone);
            action.SetCondition(new VerdictCondition(condition));
            return action;
        }

        string Marked()
        {
            string marks = "";
            for (int dx = 1; dx <= 4; dx++)
                marks += tiles.GetTileType(2 + dx, 5, 5) == stone ? "X" : ".";
            return marks;
        }

        // The conditions of four nested actions (T holds, F not) and which of them ran.
        [TestCase("TTTT", "...X")]
        [TestCase("TTTF", "..X.")]
        [TestCase("TFFF", "X...")]
        [TestCase("FFFF", "....")]
        [TestCase("", "....")]
        public void SelectRunsTheLastActionWhoseConditionHolds(string conditions, string expected)
        {
            var actions = new List<RuleAction>();
            for (int i = 0; i < conditions.Length; i++)
                actions.Add(Marker(i + 1, conditions[i] == 'T'));
            Set(2, 5, 5, dirt);
            Execute(new SelectAction(actions.ToArray(), false), 2, 5, 5);
            Assert.AreEqual(expected, Marked());
        }

        [TestCase("TTTT")]
        [TestCase("TFTF")]
        public void RandomSelectRunsExactlyOneHoldingActionFromARandomStart(string conditions)
        {
            var seen = new HashSet<string>();
            for (int run = 0; run < 40; run++)
            {
                NewWorld();
                var actions = new List<RuleAction>();
                for (int i = 0; i < conditions.Length; i++)
                    actions.Add(Marker(i + 1, conditions[i] == 'T'));
                var select = new SelectAction(actions.ToArray(), true);
                select.UseRandom(new RandomSource(run));
                int start = new RandomSource(run).NextInt(conditions.Length);
                Set(2, 5, 5, dirt);
                Execute(select, 2, 5, 5);
                string marked = Marked();
                Assert.AreEqual(1, marked.Split('X').Length - 1, marked);
                int chosen = marked.IndexOf('X');
                Assert.AreEqual('T', conditions[chosen]);
                int k = conditions.Length - 1;
                while (conditions[(start + k) % conditions.Length] != 'T')
                    k--;
                Assert.AreEqual((start + k) % conditions.Length, chosen);
                seen.Add(marked);
            }
            Assert.AreEqual(conditions.Split('T').Length - 1, seen.Count, "every holding action gets its turn");
        }

        [Test]
        public void SequenceKeepsGoingAfterTheTileChangedButARuleStops()
        {
            Set(2, 5, 5, dirt);
            var clear = new SetTileTypeAction(new TilePosition(0, 0, 0), 0);
            RuleAction mark = Marker(1, true);
            RuleAction skipped = Marker(2, false);
            RuleAction after = Marker(3, true);
            Execute(new SequenceAction(clear, skipped, mark, after), 2, 5, 5);
            Assert.AreEqual("X.X.", Marked());

            NewWorld();
            Set(2, 5, 5, dirt);
            tiles.RunActions(2, 5, 5, tiles.GetTile(2, 5, 5), new RuleAction[] { skipped, mark, clear, after });
            Assert.AreEqual("X...", Marked(), "a false condition skips; a changed tile stops the list");
        }

        // ---------------------------------------------------------------- cells, objects and effects

        [Test]
        public void CueActionsReachTheListenerEvenOutsideTheWorld()
        {
            Set(0, 5, 5, dirt);
            Execute(new PositionCueAction(new TilePosition(-3, 0, 0), "smoke"), 0, 5, 5);
            Execute(new PositionEffectAction(new TilePosition(0, 1, 0), "bang"), 0, 5, 5);
            Execute(new DynamicTileCueAction(new TilePosition(0, 0, 0), "sparks"), 0, 5, 5);
            CollectionAssert.AreEqual(new[] { "cue smoke -3,5,5", "effect bang 0,6,5" }, listener.events);
            Execute(new SetDynamicAction(new TilePosition(0, 0, 0), true, false, -1), 0, 5, 5);
            Assert.IsTrue(tiles.IsTileDynamic(0, 5, 5));
            Execute(new DynamicTileCueAction(new TilePosition(0, 0, 0), "sparks"), 0, 5, 5);
            Assert.AreEqual("cue-on sparks object", listener.events[2]);
            Execute(new SetDynamicAction(new TilePosition(0, 0, 0), false, false, -1), 0, 5, 5);
            Assert.IsFalse(tiles.IsTileDynamic(0, 5, 5));
        }

        [Test]
        public void ObjectActionsCreateItemsInsideTheWorldOnly()
        {
            Set(0, 5, 5, dirt);
            ItemDefinition pickaxe = Array.Find(config.itemDefinitions, d => d.name == "Pickaxe");
            Execute(new CreateObjectAction(new TilePosition(-1, 0, 0), pickaxe), 0, 5, 5);
            Assert.AreEqual(0, world.ObjectManager.Count);
            Execute(new CreateObjectAction(new TilePosition(1, 0, 0), pickaxe), 0, 5, 5);
            Execute(new DropTileItemAction(), 0, 5, 5);
            WorldObject[] objects = world.ObjectManager.GetObjects();
            Assert.AreEqual(2, objects.Length);
            Assert.AreSame(pickaxe, objects[0].definition);
            Assert.AreEqual("Dirt", objects[1].definition.name);
            Assert.AreEqual(DefinitionKind.TileItem, objects[1].definition.kind);
        }

        [Test]
        public void CellActionsIgnoreCellsOutsideTheWorld()
        {
            Set(0, 5, 5, wood);
            var outside = new TilePosition(-1, 0, 0);
            Execute(new SetTileTypeAction(outside, stone), 0, 5, 5);
            Execute(new DamageTileAction(outside, 3), 0, 5, 5);
            Execute(new DestroyTileAction(outside), 0, 5, 5);
            Execute(new SetBurningAction(outside, true), 0, 5, 5);
            Execute(new QueueUpdateAction(outside), 0, 5, 5);
            Execute(new DamageTileAction(new TilePosition(0, 0, 0), 3), 0, 5, 5);
            Assert.AreEqual(1, tiles.GetTileEnergy(0, 5, 5));
            Execute(new SetBurningAction(new TilePosition(0, 0, 0), true), 0, 5, 5);
            Assert.IsTrue(tiles.IsTileBurning(0, 5, 5));
        }

        // ---------------------------------------------------------------- tagged format

        [Test]
        public void TheGameRulesSurviveTheTaggedFormat()
        {
            SerializableTypeRegistry.RegisterAll();
            foreach (TileDefinition definition in config.tileDefinitions)
            {
                byte[] image = new Serializer(true).WriteRoot(definition);
                var copy = new Serializer(false).ReadRoot<TileDefinition>(image);
                CollectionAssert.AreEqual(image, new Serializer(true).WriteRoot(copy), definition.name);
            }
        }

        [Test]
        public void ARuleRecordWithAnOutOfRangeRadiusIsRefusedWhenRead()
        {
            SerializableTypeRegistry.RegisterAll();
            var rule = new TileRule(RuleTrigger.Destroyed);
            var explosion = new ExplosionAction(2, 4, false);
            rule.AddAction(explosion);
            explosion.radius = 0;
            byte[] image = new Serializer(true).WriteRoot(rule);
            Assert.Throws<TaggedFormatException>(() => new Serializer(false).ReadRoot<TileRule>(image));
        }
    }
}
