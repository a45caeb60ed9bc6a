using System;
using NUnit.Framework;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class RaycastTests
    {
        TileTestWorld world;
        TileManager tiles;

        [SetUp]
        public void MakeWorld()
        {
            world = TileTestWorld.Create(TestDefinitions.Make(), 5, 5, 5, false);
            world.tiles.LightingEnabled = false;
            tiles = world.tiles;
        }

        TileHitInfo Cast(Vector3 origin, Vector3 direction, float max, bool filter = false, bool skip = false)
        {
            return TileUtils.RaycastTiles(tiles, origin, direction, max, filter, skip);
        }

        [Test]
        public void RayAlongXHitsTheFirstSolidTileOnItsMinusXFace()
        {
            tiles.SetTileType(3, 0, 0, TestDefinitions.Stone);
            TileHitInfo hit = Cast(new Vector3(0, 0, 0), new Vector3(1, 0, 0), 10f);
            Assert.IsTrue(hit.hit);
            Assert.AreEqual(new TilePosition(3, 0, 0), hit.position);
            Assert.AreEqual(5, hit.face);
            Assert.AreEqual(TestDefinitions.Stone, hit.tile.type);

            TileHitInfo miss = Cast(new Vector3(0, 0, 0), new Vector3(1, 0, 0), 2.4f);
            Assert.IsFalse(miss.hit);
            Assert.AreEqual(new TilePosition(0, 0, 0), miss.position);
            Assert.AreEqual(0, miss.face);
        }

        [Test]
        public void RayDownReportsTheTopFaceAndTheCellInFrontIsAbove()
        {
            for (int x = 0; x < 32; x++)
                for (int z = 0; z < 32; z++)
                    tiles.SetTileType(x, 2, z, TestDefinitions.Stone);
            TileHitInfo hit = Cast(new Vector3(5, 8, 5), new Vector3(0, -1, 0), 10f);
            Assert.IsTrue(hit.hit);
            Assert.AreEqual(3, hit.face);
            Assert.AreEqual(new TilePosition(5, 3, 5), hit.position + TileUtils.FaceOffset(hit.face));
        }

        [Test]
        public void TiedBoundariesStepAlongXFirst()
        {
            tiles.SetTileType(1, 0, 0, TestDefinitions.Stone);
            tiles.SetTileType(0, 1, 0, TestDefinitions.Stone);
            TileHitInfo hit = Cast(new Vector3(0, 0, 0), new Vector3(1, 1, 0).normalized, 10f);
            Assert.AreEqual(new TilePosition(1, 0, 0), hit.position);
            Assert.AreEqual(5, hit.face);
        }

        [Test]
        public void NonSolidTilesAreFilteredUnlessTheyReactToActivation()
        {
            TileDefinition[] defs = TestDefinitions.Make();
            TileDefinition button = TestDefinitions.Def(7, "button", false, false, 0, 1);
            TestDefinitions.AddRule(button, new TileRule(RuleTrigger.Activated));
            Array.Resize(ref defs, 8);
            defs[7] = button;
            world = TileTestWorld.Create(defs, 5, 5, 5, false);
            tiles = world.tiles;
            tiles.SetTileType(2, 0, 0, TestDefinitions.Torch); // non-solid, no rule
            tiles.SetTileType(4, 0, 0, 7);                     // non-solid, with an activation rule
            tiles.SetTileType(6, 0, 0, TestDefinitions.Stone);
            var o = new Vector3(0, 0, 0);
            var d = new Vector3(1, 0, 0);
            Assert.AreEqual(2, Cast(o, d, 10f).position.x, "unfiltered: any non-empty tile");
            Assert.AreEqual(4, Cast(o, d, 10f, true, false).position.x, "the game's setting");
            Assert.AreEqual(6, Cast(o, d, 10f, true, true).position.x, "every non-solid skipped");
        }

        [Test]
        public void RaysOutsideTheWorldOrWithoutLengthHitNothing()
        {
            tiles.SetTileType(0, 0, 0, TestDefinitions.Stone);
            Assert.IsFalse(Cast(new Vector3(-5, 0, 0), new Vector3(-1, 0, 0), 10f).hit);
            Assert.IsFalse(Cast(new Vector3(-2, 0, 0), new Vector3(1, 0, 0), 0f).hit);
            Assert.IsFalse(Cast(new Vector3(-2, 0, 0), new Vector3(1, 0, 0), -1f).hit);
            Assert.IsFalse(Cast(new Vector3(-2, 0, 0), new Vector3(0, 0, 0), 10f).hit);
            Assert.IsFalse(Cast(new Vector3(-2, 0, 0), new Vector3(float.NaN, 0, 0), 10f).hit);
            Assert.IsTrue(Cast(new Vector3(-2, 0, 0), new Vector3(1, 0, 0), 10f).hit, "entering from outside");
            Assert.IsFalse(Cast(new Vector3(5, 40, 5), new Vector3(0, 1, 0), float.PositiveInfinity).hit,
                "an endless ray away from the world ends");
            Assert.IsTrue(Cast(new Vector3(-500, 0, 0), new Vector3(1, 0, 0), float.PositiveInfinity).hit);
        }

        // Random unit rays through a sparse world, each checked against a fine march along the ray:
        // the cast must report the first non-empty cell the ray enters and the face it enters through.
        // Directions with a zero component are the ones that skipped cells when such an axis was given
        // a finite step.
        [TestCase(false)]
        [TestCase(true)]
        public void CastMatchesAFineMarchAlongTheRay(bool withZeroComponent)
        {
            var random = new RandomSource(withZeroComponent ? 11 : 12);
            for (int i = 0; i < 3000; i++)
            {
                int x = random.NextInt(32), y = random.NextInt(32), z = random.NextInt(32);
                if (random.NextDouble() < 0.5)
                    tiles.SetTileType(x, y, z, TestDefinitions.Stone);
            }
            int hits = 0;
            for (int ray = 0; ray < 300; ray++)
            {
                var origin = new Vector3(8 + (float)random.NextDouble() * 16, 8 + (float)random.NextDouble() * 16,
                    8 + (float)random.NextDouble() * 16);
                var d = new Vector3((float)random.NextDouble() - 0.5f, (float)random.NextDouble() - 0.5f,
                    (float)random.NextDouble() - 0.5f);
                if (withZeroComponent)
                    d[ray % 3] = 0f;
                d = d.normalized;
                TilePosition start = TileUtils.RoundToTilePosition(origin);
                if (tiles.GetTileType(start.x, start.y, start.z) != 0)
                    continue;
                bool ambiguous;
                TileHitInfo expected = March(origin, d, 10f, out ambiguous);
                if (ambiguous)
                    continue;
                TileHitInfo actual = Cast(origin, d, 10f);
                Assert.AreEqual(expected.hit, actual.hit, "ray " + ray);
                if (!expected.hit)
                    continue;
                hits++;
                Assert.AreEqual(expected.position, actual.position, "ray " + ray);
                Assert.AreEqual(expected.face, actual.face, "ray " + ray);
            }
            Assert.Greater(hits, 100);
        }

        TileHitInfo March(Vector3 origin, Vector3 d, float max, out bool ambiguous)
        {
            ambiguous = false;
            var result = new TileHitInfo();
            TilePosition previous = TileUtils.RoundToTilePosition(origin);
            const double step = 1e-3;
            for (double t = step; t < max + 0.01; t += step)
            {
                var p = new Vector3(origin.x + d.x * (float)t, origin.y + d.y * (float)t, origin.z + d.z * (float)t);
                TilePosition cell = TileUtils.RoundToTilePosition(p);
                if (cell == previous)
                    continue;
                TilePosition delta = cell - previous;
                int changed = (delta.x != 0 ? 1 : 0) + (delta.y != 0 ? 1 : 0) + (delta.z != 0 ? 1 : 0);
                // Crossing near an edge or the far end: the fine march cannot tell the order apart.
                if (changed != 1 || Math.Abs(t - max) < 0.01)
                {
                    ambiguous = true;
                    return result;
                }
                previous = cell;
                if (!tiles.IsValidTile(cell.x, cell.y, cell.z) || tiles.GetTileType(cell.x, cell.y, cell.z) == 0)
                    continue;
                result.hit = true;
                result.position = cell;
                result.face = delta.x > 0 ? 5 : delta.x < 0 ? 4 : delta.y > 0 ? 2 : delta.y < 0 ? 3 : delta.z > 0 ? 1 : 0;
                return result;
            }
            return result;
        }
    }
}
