using System.Linq;
using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Rules;
using Tarnholm.Tiles;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class WorldOperationsTests
    {
        [Test]
        public void IdsCountUpFromZero()
        {
            var ops = new StandardWorldOperations();
            Assert.AreEqual(new[] { 0, 1, 2 }, new[] { ops.NextObjectId(), ops.NextObjectId(), ops.NextObjectId() });
        }

        // Hears every change through the one per-cell call.
        sealed class RecordingOperations : WorldOperations
        {
            public int lightOnly, changed, outside;

            public RecordingOperations() : base("Recording")
            {
            }

            public override void OnTileChanged(int x, int y, int z, bool lightOnlyChange)
            {
                if (world == null || !world.TileManager.IsValidTile(x, y, z))
                    outside++;
                if (lightOnlyChange)
                    lightOnly++;
                else
                    changed++;
            }
        }

        [Test]
        public void LightOnlyChangesReachAnOverriddenOnTileChangedPerCell()
        {
            var ops = new RecordingOperations();
            World world = TestWorlds.Generated(4, 5, 4, 3, mode: new GameModeEntry(ops, "Recording", "test"));
            TileManager store = world.TileManager;
            // A roof over the floor's middle shades the cells under it: light-only changes besides the roof itself.
            int before = ops.lightOnly;
            store.SetTileType(8, 10, 8, TestWorlds.Stone);
            Assert.AreEqual(1, ops.changed);
            Assert.Greater(ops.lightOnly - before, 5, "the shaded column below the roof");
            Assert.AreEqual(0, ops.outside);
            Assert.AreEqual(0, store.GetTileAmbientLight(8, 3, 8) == 15 ? 1 : 0, "the cell under the roof is shaded");
        }

        [TestCase(15, 5, false, 5)]
        [TestCase(5, 5, true, 0)]
        [TestCase(5, 2, false, 3)]
        public void DamageLowersEnergyOrDestroys(int definitionEnergy, int damage, bool destroyed, int energyLeft)
        {
            TileDefinition[] tiles = TestWorlds.Tiles();
            tiles[TestWorlds.Stone].energy = definitionEnergy;
            var damaged = new CountingAction();
            var rule = new TileRule(RuleTrigger.Damaged);
            rule.AddAction(damaged);
            tiles[TestWorlds.Stone].triggerRules = new TileRuleSet();
            tiles[TestWorlds.Stone].triggerRules.Add(rule);
            var world = new World(null, null);
            var runner = world.Create(TestWorlds.Parameters(4, 4, 4, new FlatFillGenerator(3, TestWorlds.Stone), tiles));
            while (!runner.Step())
            {
            }
            TileManager store = world.TileManager;
            store.SetTileEnergy(4, 2, 4, 5);
            Assert.AreEqual(destroyed, store.DamageTile(4, 2, 4, damage));
            Assert.AreEqual(destroyed ? 0 : TestWorlds.Stone, store.GetTileType(4, 2, 4));
            if (!destroyed)
                Assert.AreEqual(energyLeft, store.GetTileEnergy(4, 2, 4));
            Assert.AreEqual(!destroyed && definitionEnergy != 15 ? 1 : 0, damaged.Runs);
        }

        [Test]
        public void ItemsDamageAndIgniteTilesButOnlyEmptyCellsTakeNewTiles()
        {
            World world = TestWorlds.Generated(4, 4, 4, 3);
            TileManager store = world.TileManager;
            WorldOperations ops = world.Operations;
            ops.CreateTile(4, 2, 4, TestWorlds.Sand);
            Assert.AreEqual(TestWorlds.Stone, store.GetTileType(4, 2, 4), "a full cell is left alone");
            ops.CreateTile(4, 3, 4, TestWorlds.Sand);
            Assert.AreEqual(TestWorlds.Sand, store.GetTileType(4, 3, 4));

            byte before = store.GetTileEnergy(5, 2, 5);
            ops.UseItemOnTile(5, 2, 5, new ItemDefinition());
            Assert.AreEqual(before, store.GetTileEnergy(5, 2, 5));
            ops.UseItemOnTile(5, 2, 5, world.ObjectManager.GetDefinitionByName("Pickaxe"));
            Assert.AreEqual(before - 2, store.GetTileEnergy(5, 2, 5));
            ops.UseItemOnTile(6, 2, 6, world.ObjectManager.GetDefinitionByName("Lighter"));
            Assert.IsTrue(store.IsTileBurning(6, 2, 6));
        }

        [Test]
        public void NewWorldEquipsTheLocalPlayer()
        {
            World world = TestWorlds.Generated(5, 5, 6, 3);
            Player player = world.PlayerManager.LocalPlayer;
            Assert.AreEqual(new TilePosition(16, 2, 32), player.tilePosition, "centre column, on its top");
            ObjectListEntry[] entries = player.inventory.entries.ToArray();
            Assert.AreEqual(new[] { "Pickaxe", "Lighter", "Stone", "Lamp", "Water", "Bedrock", "Sand" }, entries.Select(e => e.item.definition.name));
            Assert.AreEqual(new[] { 1, 1, 99, 99, 99, 99, 99 }, entries.Select(e => e.count));
            Assert.IsTrue(entries.Skip(2).All(e => e.item is DynamicTile && e.item.id == -1));
        }

        [Test]
        public void PopulatedModeSpawnsCreaturesOnlyOfNonPlayerKinds()
        {
            World world = TestWorlds.Generated(4, 5, 4, 3, null, GameModeEntry.GetAll()[2]);
            Actor[] actors = world.PlayerManager.GetPlayers();
            Assert.AreEqual(1 + PopulatedWorldOperations.CreatureCount, actors.Length);
            Assert.IsTrue(actors.Skip(1).All(a => a.definition.name == "Sheep" && a.position.y == 0.9f * 32));
            Assert.AreEqual(actors.Length, world.Operations.NextObjectId());

            world.PlayerManager.SetDefinitions(world.PlayerManager.GetDefinitions().Where(d => d.name != "Sheep").ToArray());
            world.Operations.SpawnCreatures(5);
            Assert.AreEqual(actors.Length, world.PlayerManager.Count);
        }

        [Test]
        public void PresetModeBuildsItsOwnWorldAndEquipsTwoItems()
        {
            TileDefinition[] tiles = TestWorlds.Tiles();
            tiles[TestWorlds.Sand].name = Generators.PresetWorldGenerator.WallTileName;
            var world = new World(null, null);
            var never = new FlatFillGenerator(1, TestWorlds.Stone);
            WorldCreationParameters parameters = TestWorlds.Parameters(4, 5, 4, never, tiles, GameModeEntry.GetAll()[1]);
            var runner = world.Create(parameters);
            while (!runner.Step())
            {
            }
            Assert.AreEqual(0, never.Steps, "the configured generator is ignored");
            Player player = world.PlayerManager.LocalPlayer;
            Assert.AreEqual(new TilePosition(4, 27, 4), player.tilePosition);
            Assert.AreEqual(new[] { "Pickaxe", "Lighter" }, player.inventory.entries.Select(e => e.item.definition.name));
            Assert.AreEqual(TestWorlds.Sand, world.TileManager.GetTileType(0, 8, 3), "walls of the preset building");
        }

        [Test]
        public void GameModesAreThreeSharedObjectsFoundByName()
        {
            GameModeEntry[] modes = GameModeEntry.GetAll();
            Assert.AreSame(modes, GameModeEntry.GetAll());
            Assert.AreEqual(new[] { "Standard", "Preset", "Populated" }, modes.Select(m => m.name));
            Assert.AreSame(modes[2].operations, GameModeEntry.FindOperations("Populated"));
            Assert.IsNull(GameModeEntry.FindOperations("populated"));
        }
    }
}
