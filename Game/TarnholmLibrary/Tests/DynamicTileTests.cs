using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class DynamicTileTests
    {
        /// <summary>Releases the dynamic tile of its own cell when the tile comes to rest.</summary>
        sealed class ReleaseAction : RuleAction
        {
            public int Runs;
            public override void Execute(TileManager store, Tile tile, int x, int y, int z)
            {
                Runs++;
                ((DynamicTile)store.GetDynamicTile(x, y, z)).Release();
            }
        }

        static World WorldWithRestRule(RuleAction action, int floor)
        {
            TileDefinition[] tiles = TestWorlds.Tiles();
            var rule = new TileRule(RuleTrigger.CameToRest);
            rule.AddAction(action);
            tiles[TestWorlds.Sand].triggerRules = new TileRuleSet();
            tiles[TestWorlds.Sand].triggerRules.Add(rule);
            var world = new World(null, null);
            var runner = world.Create(TestWorlds.Parameters(4, 5, 4, new FlatFillGenerator(floor, TestWorlds.Stone), tiles));
            while (!runner.Step())
            {
            }
            return world;
        }

        // The store steps and saves its dynamic tiles in the order a Dictionary keyed by position gives
        // them (a freed place is taken by the next tile made, a moved tile keeps its place): worlds
        // generated and saved before depend on it. Random makes, releases and moves (onto free and
        // dynamic cells) are played on the store and on such a dictionary side by side.
        [TestCase(1)]
        [TestCase(2)]
        [TestCase(3)]
        public void DynamicTilesKeepTheOrderOfAPositionDictionary(int seed)
        {
            World world = WorldWithRestRule(new ReleaseAction(), 32);
            TileManager tiles = world.TileManager;
            var reference = new System.Collections.Generic.Dictionary<TilePosition, int>();
            var random = new RandomSource(seed);
            for (int op = 0; op < 3000; op++)
            {
                var p = new TilePosition(random.NextInt(0, 16), random.NextInt(0, 32), random.NextInt(0, 16));
                int kind = random.NextInt(0, 10);
                if (kind < 5 && tiles.GetTileType(p.x, p.y, p.z) != 0 && !tiles.IsTileDynamic(p.x, p.y, p.z))
                {
                    tiles.SetTileDynamic(p.x, p.y, p.z, true, false, 0);
                    reference.Add(p, tiles.GetDynamicTile(p.x, p.y, p.z).Id);
                }
                else if (kind < 7 && tiles.IsTileDynamic(p.x, p.y, p.z))
                {
                    tiles.SetTileDynamic(p.x, p.y, p.z, false, false, 0);
                    Assert.IsTrue(reference.Remove(p));
                }
                else if (tiles.IsTileDynamic(p.x, p.y, p.z))
                {
                    var to = new TilePosition(p.x, random.NextInt(0, 32), p.z);
                    if (to.y == p.y)
                        continue;
                    reference.Remove(to);
                    int id = reference[p];
                    reference.Remove(p);
                    reference[to] = id;
                    tiles.MoveTile(p.x, p.y, p.z, to.x, to.y, to.z);
                }
                if (op % 100 != 99)
                    continue;
                var expected = new System.Collections.Generic.List<string>();
                foreach (var entry in reference)
                    expected.Add(entry.Key + " " + entry.Value);
                var actual = new System.Collections.Generic.List<string>();
                foreach (IDynamicTile tile in tiles.GetDynamicTileList())
                    actual.Add(tile.TilePosition + " " + tile.Id);
                CollectionAssert.AreEqual(expected, actual, "after operation " + op);
            }
            Assert.That(reference.Count, Is.GreaterThan(100));
        }

        [Test]
        public void FallingTileMovesCellByCellAndRestsOnce()
        {
            var rest = new CountingAction();
            World world = WorldWithRestRule(rest, 4);
            TileManager tiles = world.TileManager;
            tiles.SetTileType(5, 10, 5, TestWorlds.Sand);
            tiles.SetTileDynamic(5, 10, 5, true, true, 0);
            var tile = (DynamicTile)tiles.GetDynamicTile(5, 10, 5);
            var mover = tile.GetComponent<DynamicTileMover>();
            int lastY = 10;
            for (int frame = 0; frame < 100; frame++)
            {
                tiles.Update(0.05f);
                Assert.GreaterOrEqual(tile.tilePosition.y, lastY - 1, "one cell at a time");
                lastY = tile.tilePosition.y;
            }
            Assert.AreEqual(new TilePosition(5, 4, 5), tile.tilePosition);
            Assert.AreEqual(TestWorlds.Sand, tiles.GetTileType(5, 4, 5));
            Assert.AreEqual(0, tiles.GetTileType(5, 10, 5));
            Assert.AreEqual(4f, tile.position.y);
            Assert.AreEqual(0f, mover.verticalSpeed);
            Assert.IsFalse(mover.falling);
            Assert.AreEqual(1, rest.Runs);
        }

        [Test]
        public void TileOnTheLowestRowRestsOnEveryStep()
        {
            var rest = new CountingAction();
            World world = WorldWithRestRule(rest, 0);
            world.TileManager.SetTileType(2, 0, 2, TestWorlds.Sand);
            world.TileManager.SetTileDynamic(2, 0, 2, true, true, 0);
            world.TileManager.Update(0.12f);
            Assert.AreEqual(3, rest.Runs, "sub-steps of 0.05, 0.05 and 0.02 s");
        }

        [Test]
        public void ReleaseDuringTheTilesOwnUpdateWaitsForItsComponents()
        {
            var release = new ReleaseAction();
            World world = WorldWithRestRule(release, 3);
            TileManager tiles = world.TileManager;
            tiles.SetTileType(5, 3, 5, TestWorlds.Sand);
            tiles.SetTileDynamic(5, 3, 5, true, true, 0);
            var tile = (DynamicTile)tiles.GetDynamicTile(5, 3, 5);
            var after = new CountingComponent();
            tile.AddComponent(after);
            tiles.Update(0.05f);
            Assert.AreEqual(1, release.Runs);
            Assert.AreEqual(1, after.Runs, "the component after the mover still ran");
            Assert.IsFalse(tiles.IsTileDynamic(5, 3, 5));
            Assert.IsNull(tile.world);
        }

        sealed class CountingComponent : WorldObjectComponent
        {
            public int Runs;
            public override void Update(float deltaTime) { Runs++; }
        }

        [Test]
        public void DetachedTileDescribesAFreshTileOfItsDefinition()
        {
            TileDefinition lamp = TestWorlds.Tiles()[TestWorlds.Lamp];
            var tile = new DynamicTile(null, lamp, -1);
            Assert.IsFalse(tile.IsAttached());
            Assert.IsTrue(tile.IsLightSource());
            Assert.AreEqual(7, tile.GetSourceLight());
            Assert.AreEqual(0, tile.GetAmbientLight());
            Assert.IsTrue(tile.IsDynamic());
            Tile value = tile.ToTile();
            Assert.AreEqual(TestWorlds.Lamp, value.type);
            Assert.IsTrue(value.IsOpaque());
            Assert.AreEqual(3, value.GetEnergy());
            Assert.AreEqual(7, value.GetSourceLight());
            Assert.IsTrue(value.IsLightSource() && value.IsDynamic());
            Assert.IsFalse(value.IsBurning() || value.IsDestroying() || value.IsUpdateQueued());
            Assert.AreEqual(0, value.GetExtra());
        }

        [Test]
        public void AttachedAccessorsFollowTheCellDetachedOnesDoNot()
        {
            World world = TestWorlds.Generated(4, 5, 4, 3);
            TileManager tiles = world.TileManager;
            tiles.SetTileDynamic(1, 2, 1, true, false, 0);
            var attached = (DynamicTile)tiles.GetDynamicTile(1, 2, 1);
            var copy = new DynamicTile(world, 1, 2, 1, false, -1);
            tiles.SetTileEnergy(1, 2, 1, 1);
            Assert.AreEqual(1, attached.GetEnergy());
            Assert.AreEqual(5, copy.GetEnergy());
            Assert.IsTrue(attached.IsChanged(), "a reported change marks the view for a rebuild");
        }
    }
}
