using System.Linq;
using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class WorldObjectTests
    {
        RecordingViews views;
        World world;
        Player player;

        [SetUp]
        public void MakeWorld()
        {
            views = new RecordingViews();
            world = TestWorlds.Generated(4, 5, 4, 3, views);
            player = world.PlayerManager.LocalPlayer;
            player.position = new Vector3(14f, 3f, 14f);
        }

        ItemDefinition Item(string name)
        {
            return world.ObjectManager.GetDefinitionByName(name);
        }

        [Test]
        public void DroppedItemRisesFallsAndRestsOnTheFloor()
        {
            WorldObject item = world.Operations.CreateObject(Item("Pickaxe"), 4f, 3f, 4f);
            var physics = item.GetComponent<ItemPhysicsComponent>();
            float highest = item.position.y;
            for (int i = 0; i < 60; i++)
            {
                float before = item.position.y;
                physics.Update(0.05f);
                Assert.LessOrEqual((item.position - new Vector3(item.position.x, before, item.position.z)).GetMagnitude(), 0.5f);
                highest = System.Math.Max(highest, item.position.y);
                Assert.GreaterOrEqual(physics.verticalSpeed, -ItemPhysicsComponent.MaxFallSpeed);
            }
            Assert.Greater(highest, 3.1f);
            Assert.IsFalse(physics.falling);
            Assert.AreEqual(0f, physics.verticalSpeed);
            Assert.AreEqual(0f, physics.xSpeed);
            Assert.AreEqual(2, TileUtils.RoundToInt(item.position.y - 0.51f), "rests with the floor right below it");
        }

        [Test]
        public void ItemBelowTheWorldFloorStopsAtOnce()
        {
            WorldObject item = world.ObjectManager.CreateObject(Item("Pickaxe"), 1, 4f, 0f, 4f, false);
            var physics = item.GetComponent<ItemPhysicsComponent>();
            physics.Update(0.05f);
            Assert.IsFalse(physics.falling);
            Assert.AreEqual(0f, physics.verticalSpeed);
            Assert.AreEqual(0f, item.position.y);
        }

        [TestCase(2.0f, true, false)]
        [TestCase(3.0f, false, false)]
        [TestCase(0.2f, false, true)]
        public void PickupAttractsAndCollects(float distance, bool moves, bool collected)
        {
            Vector3 point = player.position + PickupComponent.PickupPointOffset;
            WorldObject item = world.ObjectManager.CreateObject(Item("Pickaxe"), 7, point.x + distance, point.y, point.z, true);
            item.RemoveComponent(item.GetComponent<ItemPhysicsComponent>());
            int stacks = player.inventory.entries.Count;
            world.ObjectManager.Update(0.05f);
            if (moves)
                Assert.AreEqual(distance - 0.5f, item.position.x - point.x, 1e-4f, "10 units per second toward the player");
            else if (!collected)
                Assert.AreEqual(distance, item.position.x - point.x, 1e-4f);
            Assert.AreEqual(collected, item.destroyed);
            Assert.AreEqual(collected ? 0 : 1, world.ObjectManager.Count);
            Assert.AreEqual(collected ? 1 : 0, views.Removed.Count(o => o == item));
            Assert.AreEqual(player.inventory.Find(Item("Pickaxe")).count, collected ? 2 : 1);
            Assert.AreEqual(stacks, player.inventory.entries.Count, "a picked-up item stacks onto its entry");
        }

        [Test]
        public void PickedUpTileItemsStackAsTheirTileType()
        {
            TileItemDefinition sandItem = (TileItemDefinition)Item("Sand");
            ObjectListEntry entry = player.inventory.Find(sandItem.tileDefinition);
            Assert.AreEqual(99, entry.count);
            Vector3 point = player.position + PickupComponent.PickupPointOffset;
            for (int i = 0; i < 2; i++)
                world.ObjectManager.CreateObject(sandItem, 20 + i, point.x, point.y, point.z, true);
            world.ObjectManager.Update(0.01f);
            Assert.AreEqual(101, entry.count);
            Assert.IsInstanceOf<DynamicTile>(entry.item);
        }

        [Test]
        public void UntouchedItemDisappearsAfterSixSeconds()
        {
            WorldObject item = world.ObjectManager.CreateObject(Item("Lighter"), 3, 2f, 3f, 2f, true);
            for (int i = 0; i < 59; i++)
                world.ObjectManager.Update(0.1f);
            Assert.IsFalse(item.destroyed);
            world.ObjectManager.Update(0.11f);
            Assert.IsTrue(item.destroyed);
            world.ObjectManager.RemoveObject(item);
            Assert.AreEqual(1, views.Removed.Count(o => o == item), "a second removal tells nobody");
        }

        [TestCase(3, 5, false, 0)]
        [TestCase(3, 2, true, 1)]
        [TestCase(3, 3, true, 0)]
        public void RemovingFromAStack(int have, int take, bool complete, int left)
        {
            var inventory = new ObjectList(player);
            var pick = WorldObjectManager.MakeItem(world, Item("Pickaxe"), -1);
            inventory.entries.Add(new ObjectListEntry(pick, 0, have));
            Assert.AreEqual(complete, inventory.Remove(pick.definition, take));
            ObjectListEntry entry = inventory.Find(pick.definition);
            Assert.AreEqual(left, entry == null ? 0 : entry.count);
            Assert.AreEqual(left > 0, inventory.ContainsDefinition(pick.definition));
        }

        [Test]
        public void TwoEntriesOfOneDefinitionGiveUpInListOrder()
        {
            var inventory = new ObjectList(player);
            var a = WorldObjectManager.MakeItem(world, Item("Pickaxe"), -1);
            var b = WorldObjectManager.MakeItem(world, Item("Pickaxe"), -1);
            inventory.entries.Add(new ObjectListEntry(a, 0, 2));
            inventory.entries.Add(new ObjectListEntry(b, 0, 2));
            Assert.IsTrue(inventory.Remove(a.definition, 3));
            Assert.AreSame(b, inventory.entries.Single().item);
            Assert.AreEqual(1, inventory.entries[0].count);
        }
    }
}
