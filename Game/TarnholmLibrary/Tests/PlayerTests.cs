using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class PlayerTests
    {
        World world;
        Player player;
        MovementComponent movement;

        [SetUp]
        public void MakeWorld()
        {
            // Floor of stone at y 0..2: an actor standing on it has y = 3.
            world = TestWorlds.Generated(4, 5, 4, 3);
            player = world.PlayerManager.LocalPlayer;
            player.position = new Vector3(8f, 3f, 8f);
            movement = player.GetComponent<MovementComponent>();
            movement.airborne = false;
        }

        void Frames(int count, float dt = 0.05f)
        {
            for (int i = 0; i < count; i++)
                world.PlayerManager.Update(dt);
        }

        [Test]
        public void StandingActorStaysPut()
        {
            Frames(10);
            Assert.AreEqual(new Vector3(8f, 3f, 8f), player.position);
            Assert.AreEqual(0f, movement.verticalSpeed);
        }

        [Test]
        public void JumpLeavesTheGroundOnceAndLandsOnATileRow()
        {
            player.motion.jump = true;
            Frames(1);
            Assert.IsTrue(movement.airborne);
            Assert.Greater(player.position.y, 3f);
            float speed = movement.verticalSpeed;
            Frames(1);
            Assert.Less(movement.verticalSpeed, speed, "a jump while airborne does nothing");
            player.motion.jump = false;
            Frames(40);
            Assert.IsFalse(movement.airborne);
            Assert.AreEqual(3f, player.position.y, "landing snaps to the row above the floor");
        }

        [Test]
        public void FallSpeedIsCappedAndWaterSlowsIt()
        {
            for (int y = 3; y < 20; y++)
                world.TileManager.SetTileType(4, y, 4, y < 6 ? TestWorlds.Water : (byte)0);
            for (int y = 0; y < 3; y++)
                world.TileManager.SetTileType(4, y, 4, 0);
            player.position = new Vector3(4f, 30f, 4f);
            movement.airborne = true;
            float fastest = 0f;
            bool slowedInWater = false;
            for (int i = 0; i < 120; i++)
            {
                world.PlayerManager.Update(0.05f);
                fastest = System.Math.Min(fastest, movement.verticalSpeed);
                if (player.position.y < 5.5f && player.position.y > 0.5f && movement.verticalSpeed >= -3f)
                    slowedInWater = true;
            }
            Assert.AreEqual(-20f, fastest);
            Assert.IsTrue(slowedInWater);
            Assert.AreEqual(0f, player.position.y, "a fall below the world's floor ends at y = 0");
        }

        [Test]
        public void WallStopsOneAxisAndACornerStopsBoth()
        {
            for (int z = 0; z < 16; z++)
                world.TileManager.SetTileType(9, 3, z, TestWorlds.Stone);
            player.motion.move = new Vector3(0.7071f, 0f, 0.7071f);
            Frames(10);
            Assert.Less(player.position.x, 8.25f, "the body stops a quarter tile before the wall");
            Assert.Greater(player.position.z, 9f, "movement along the wall goes on");

            player.position = new Vector3(8f, 3f, 8f);
            for (int z = 0; z < 16; z++)
                world.TileManager.SetTileType(9, 3, z, z == 9 ? TestWorlds.Stone : (byte)0);
            Frames(10);
            Assert.Less(player.position.x, 8.25f, "the diagonal corner blocks both axes");
            Assert.Less(player.position.z, 8.25f);
        }

        [Test]
        public void HeadHitStopsTheRise()
        {
            world.TileManager.SetTileType(8, 5, 8, TestWorlds.Stone);
            player.motion.jump = true;
            Frames(3);
            Assert.LessOrEqual(player.position.y, 3.4f);
            Assert.LessOrEqual(movement.verticalSpeed, 0f);
        }

        [TestCase(5, 10, 5, true)]
        [TestCase(5, 11, 5, true)]
        [TestCase(5, 12, 5, false)]
        [TestCase(6, 10, 5, false)]
        public void OccupiedTiles(int x, int y, int z, bool occupied)
        {
            player.position = new Vector3(5f, 10f, 5f);
            Assert.AreEqual(occupied, world.PlayerManager.IsTileOccupiedByPlayer(x, y, z));
        }

        [Test]
        public void MoveAboveSolidTilesClimbsTheColumn()
        {
            for (int y = 3; y <= 7; y++)
                world.TileManager.SetTileType(2, y, 2, TestWorlds.Stone);
            player.tilePosition = new TilePosition(2, 1, 2);
            player.MoveAboveSolidTiles();
            Assert.AreEqual(new Vector3(2f, 8f, 2f), player.position);
            Assert.AreEqual(new TilePosition(2, 1, 2), player.tilePosition);
        }

        [Test]
        public void CreaturesWanderBetweenWalkingAndStanding()
        {
            Actor sheep = world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitionByName("Sheep"), 50, 8f, 3f, 8f, false);
            Assert.IsNotInstanceOf<Player>(sheep);
            var wander = sheep.GetComponent<WanderComponent>();
            bool walked = false, stood = false;
            // 100 s: at least 25 state choices, so both states show up unless the generator is broken.
            for (int i = 0; i < 2000; i++)
            {
                world.PlayerManager.Update(0.05f);
                Assert.LessOrEqual(wander.stateTimer, 4f);
                if (wander.state == 0)
                {
                    walked = true;
                    Assert.AreEqual(System.Math.Atan2(sheep.motion.move.x, sheep.motion.move.z) * 57.2958, sheep.rotation.y, 1e-3);
                }
                else
                    stood = true;
            }
            Assert.IsTrue(walked && stood);
        }
    }
}
