using NUnit.Framework;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;

namespace Tarnholm.Client.Tests
{
    // The local player moved through the controller's world frames: the tile position it keeps (what
    // Lift starts from), the jump button and the Space key, climbing a step and swimming up.
    [TestFixture]
    public class PlayerMovementTests : PlayerFixture
    {
        const float FrameTime = 1f / 30;

        // The fixture's world of 16^3 tiles, its size known to the world as a generated one's is
        // (the movement keeps the player inside it).
        void MakeWalkingWorld()
        {
            MakePlayerWorld();
            typeof(World).GetMethod("SetExponents", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                .Invoke(world, new object[] { 4, 4, 4 });
            Assert.AreEqual(16, world.SizeY);
        }

        void Frames(int count)
        {
            for (int i = 0; i < count; ++i)
                controller.StepWorld(FrameTime);
        }

        // Walks along the direction until the player's cell is the target column (at most limit frames).
        void WalkTo(int x, int z, LibraryVector direction, int limit = 120)
        {
            player.motion.move = direction;
            for (int i = 0; i < limit; ++i)
            {
                TilePosition at = Tarnholm.Utils.TileUtils.RoundToTilePosition(player.position);
                if (at.x == x && at.z == z)
                    break;
                controller.StepWorld(FrameTime);
            }
            player.motion.move = new LibraryVector(0, 0, 0);
            Frames(1);
        }

        [Test]
        public void TheTilePositionFollowsTheWalkAndLiftStartsFromIt()
        {
            MakeWalkingWorld();
            Frames(1);
            Assert.AreEqual(new TilePosition(8, 1, 8), player.tilePosition, "the spawn");
            WalkTo(4, 8, new LibraryVector(-1, 0, 0));
            Assert.AreEqual(new TilePosition(4, 1, 8), player.tilePosition, "kept as the player walks");
            // Buried where it stands, Lift puts it on the first empty cell of that column.
            Put(4, 1, 8, Plank);
            Put(4, 2, 8, Plank);
            controller.LiftPlayer();
            Assert.AreEqual(4f, player.position.x, 1e-4f);
            Assert.AreEqual(3f, player.position.y, 1e-4f);
            Assert.AreEqual(8f, player.position.z, 1e-4f);
            Assert.AreEqual(new TilePosition(4, 3, 8), player.tilePosition);
        }

        [Test]
        public void TheJumpButtonAndTheSpaceKeySetTheFlagOnlyWhilePlayingOnFoot()
        {
            MakePlayerWorld();
            controller.buttonPrefab = Make("Button prefab");
            controller.buttonPrefab.AddComponent<TouchButton>();
            controller.BuildTouchControls();
            Assert.IsTrue(controller.jumpButton.activeSelf, "on foot the jump button shows");
            var button = controller.jumpButton.GetComponent<TouchButton>();
            // (button held, Space held, flying, state) -> the jump flag after a frame
            object[][] cases = {
                new object[] { true, false, false, GameController.Playing, true },
                new object[] { false, false, false, GameController.Playing, false },
                new object[] { false, true, false, GameController.Playing, true },
                new object[] { true, true, true, GameController.Playing, false },
                new object[] { true, false, false, GameController.InGameMenu, false },
            };
            foreach (object[] c in cases)
            {
                button.PressChanged((bool)c[0]);
                if ((bool)c[1])
                    input.keys.Add(KeyCode.Space);
                else
                    input.keys.Remove(KeyCode.Space);
                if (player.motion.flying != (bool)c[2])
                    controller.ToggleFlyMode();
                controller.requestedState = (int)c[3];
                Frames(1);
                string name = "button " + c[0] + ", space " + c[1] + ", flying " + c[2] + ", state " + c[3];
                Assert.AreEqual((bool)c[4], player.motion.jump, name);
                Assert.AreEqual(!(bool)c[2], controller.jumpButton.activeSelf, name + ": the jump button shows on foot");
                Assert.AreEqual((bool)c[2], controller.flyUpButton.activeSelf, name + ": the arrows show in flight");
            }
        }

        [Test]
        public void WalkingIntoAOneTileStepWithTheJumpHeldClimbsIt()
        {
            MakeWalkingWorld();
            // A step up onto a ledge from z = 10 to the wall.
            for (int z = 10; z < WallZ; ++z)
                for (int x = 1; x < 16; ++x)
                    Put(x, 1, z, Plank);
            player.motion.move = new LibraryVector(0, 0, 1);
            Frames(60);
            Assert.AreEqual(1f, player.position.y, 1e-4f, "without the jump the step stops the walk");
            Assert.Less(player.position.z, 9.5f);
            input.keys.Add(KeyCode.Space);
            Frames(30);
            input.keys.Remove(KeyCode.Space);
            Frames(30);
            Assert.IsFalse(player.motion.jump, "the released key clears the flag");
            Assert.AreEqual(2f, player.position.y, 1e-4f, "on the step");
            Assert.Greater(player.position.z, 10f, "past its edge");
            Assert.AreEqual(new TilePosition(8, 2, 11), player.tilePosition, "against the wall on the ledge");
        }

        [Test]
        public void TheHeldJumpSwimsUpFromTheBottomOfASevenDeepPool()
        {
            MakeWalkingWorld();
            for (int z = 1; z < WallZ; ++z)
                for (int y = 1; y <= 7; ++y)
                    for (int x = 1; x < 16; ++x)
                        Put(x, y, z, Water);
            Frames(30);
            Assert.AreEqual(1f, player.position.y, 0.05f, "the player rests on the pool's floor");
            controller.OnJumpButton(true);
            // The surface is the top of the water at y = 7 (7.5); the head 1.3 above the feet. Each
            // step with the jump sets 3 units a second, of which the liquid's gravity takes 5 x dt:
            // the rise from the floor takes (7.5 - 1.3 - 1) / (3 - 5 x dt) s, a frame more to start.
            float head = 0;
            float rate = MovementComponent.SwimUpSpeed - MovementComponent.LiquidGravity * FrameTime;
            int frames = (int)System.Math.Ceiling((7.5f - 1.3f - 1f) / rate / FrameTime) + 2;
            for (int i = 0; i < frames && head <= 7.5f; ++i)
            {
                Frames(1);
                head = player.position.y + 1.3f;
            }
            Assert.Greater(head, 7.5f, "the head is above the surface within " + frames + " frames");
        }
    }
}
