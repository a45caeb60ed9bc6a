using System;
using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;
using Vector3 = VorelEngine.Vector3;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class PlayerControllerTests : PlayerFixture
    {
        // Holds the touch for the frames, then releases it for one more.
        void Touch(int frames)
        {
            pc.touchHeld = true;
            for (int i = 0; i < frames; ++i)
                pc.UpdateControl(Step);
            pc.touchHeld = false;
            pc.UpdateControl(Step);
        }

        [TestCase(0.04f, false)]
        [TestCase(0.2f, true)]
        [TestCase(0.36f, false)]
        public void OnlyATapInsideTheTapWindowPlacesTheSelectedTileAgainstTheHitFace(float seconds, bool places)
        {
            MakePlayerWorld();
            view.selection = Item("Glass");
            Touch(Mathf.RoundToInt(seconds / Step));
            // The eye at (8, 2.25, 8) looks along +z at the wall's tile (8, 2, 12): the tile before it.
            Assert.AreEqual(places ? Glass : Empty, tiles.GetTileType(8, 2, WallZ - 1));
            Assert.AreEqual(places ? 1 : 0, CountOf(Glass));
        }

        // (hit x, y, z, face offset, selection) -> nothing placed anywhere.
        [TestCase(8, 14, 9, 0, 1, 0, "Glass", TestName = "Never into the top layer")]
        [TestCase(8, 0, 8, 0, 1, 0, "Glass", TestName = "Never into a tile a player occupies")]
        [TestCase(8, 1, 13, 0, 0, -1, "Glass", TestName = "Never into a solid tile")]
        [TestCase(15, 3, 9, 1, 0, 0, "Glass", TestName = "Never outside the world")]
        [TestCase(8, 0, 10, 0, 1, 0, null, TestName = "Nothing without a selection")]
        [TestCase(8, 0, 10, 0, 1, 0, "Pick", TestName = "Nothing with an item selected")]
        public void APlacementThatFailsATestChangesNothing(int x, int y, int z, int fx, int fy, int fz, string selected)
        {
            MakePlayerWorld();
            view.selection = selected != null ? Item(selected) : null;
            int planks = CountOf(Plank);
            pc.TryPlaceSelected(new TileHitInfo { hit = true, position = new TilePosition(x, y, z), face = FaceTowards(fx, fy, fz) });
            Assert.AreEqual(0, CountOf(Glass));
            Assert.AreEqual(planks, CountOf(Plank));
        }

        [Test]
        public void APlacementThatPassesEveryTestPlacesOneTileOfTheSelectedType()
        {
            MakePlayerWorld();
            view.selection = Item("Glass");
            pc.TryPlaceSelected(new TileHitInfo { hit = true, position = new TilePosition(8, 0, 10), face = FaceTowards(0, 1, 0) });
            Assert.AreEqual(Glass, tiles.GetTileType(8, 1, 10));
            Assert.AreEqual(1, CountOf(Glass));
            Assert.AreSame(Item("Glass"), view.selection, "the tile is still in the inventory");
        }

        // Holding: the first action after 0.5 s, then one every 0.2 s (frames of 1/64 s).
        [TestCase(32, 0)]
        [TestCase(38, 1)]
        [TestCase(51, 2)]
        public void AHeldTouchDigsTheTileUnderTheCrossHairAfterHalfASecondThenEveryFifthOfASecond(int frames, int digs)
        {
            MakePlayerWorld(WithPlankEnergy(5));
            view.selection = Item("Glass");
            input.buttons[0] = true;
            pc.touchHeld = true;
            for (int i = 0; i < frames; ++i)
                pc.UpdateControl(Step);
            Assert.AreEqual(5 - digs, tiles.GetTileEnergy(8, 2, WallZ));
            Assert.AreEqual(digs, log.Containing(GameLiterals.UnknownEffectPrefix + GameLiterals.DigName), "the dig sounds asked for");
        }

        static TileDefinition[] WithPlankEnergy(int energy)
        {
            TileDefinition[] defs = PlayerDefinitions();
            defs[Plank].energy = energy;
            return defs;
        }

        // (yaw steps, pitch steps, look axis x held during the hold) -> dug or not.
        [TestCase(0, 0, 0f, true, TestName = "The wall ahead is dug")]
        [TestCase(-18, 0, 0f, false, TestName = "The outer column x = 0 is not dug")]
        [TestCase(0, -14, 0f, false, TestName = "The bottom layer is not dug")]
        [TestCase(0, 0, 0.02f, false, TestName = "Nothing while the player turns")]
        public void WhatAHoldDigs(int yawSteps, int pitchSteps, float turning, bool digs)
        {
            MakePlayerWorld(WithPlankEnergy(5));
            if (yawSteps != 0)
                player.position = new LibraryVector(2, 1, 8);
            view.SyncPosition();
            view.selection = Item("Glass");
            Turn(yawSteps, pitchSteps);
            input.axes[GameLiterals.LookXAxis] = turning;
            input.buttons[0] = true;
            byte[] before = Energies();
            pc.touchHeld = true;
            for (int i = 0; i < 40; ++i)
                pc.UpdateControl(Step);
            Assert.AreEqual(digs, Changed(before, Energies()));
        }

        static bool Changed(byte[] a, byte[] b)
        {
            for (int i = 0; i < a.Length; ++i)
                if (a[i] != b[i])
                    return true;
            return false;
        }

        [Test]
        public void AnItemIsUsedOnTheTileAndATileWithAnActivationRuleIsOnlyActivated()
        {
            MakePlayerWorld(WithPlankEnergy(5));
            view.selection = Item("Pick");
            input.buttons[0] = true;
            pc.TileAction(Step);
            Assert.AreEqual(4, tiles.GetTileEnergy(8, 2, WallZ), "the pick's damage of 1");
            Assert.AreEqual(1, log.Containing(GameLiterals.UnknownEffectPrefix + GameLiterals.UseName), "the use sound was asked for");

            // A rule for trigger 0 on the wall's tile: activated (the rule turns it to glass) and
            // nothing else: no sound, no damage.
            var rule = new TileRule(RuleTrigger.Activated);
            rule.AddAction(new SetTileTypeAction(new TilePosition(0, 0, 0), Glass));
            tiles.Definitions[Plank].triggerRules = new TileRuleSet();
            tiles.Definitions[Plank].triggerRules.Add(rule);
            int sounds = log.Containing(GameLiterals.UnknownEffectPrefix);
            pc.actionCooldown = 0;
            pc.TileAction(Step);
            Assert.AreEqual(Glass, tiles.GetTileType(8, 2, WallZ));
            Assert.AreEqual(sounds, log.Containing(GameLiterals.UnknownEffectPrefix));
        }

        [TestCase(80f, -70f, 70f, 70f)]
        [TestCase(-75f, -70f, 70f, -70f)]
        [TestCase(400f, -360f, 360f, 40f)]
        [TestCase(-725f, -360f, 360f, -360f)]
        [TestCase(30f, -70f, 70f, 30f)]
        public void ClampAngleWrapsOnceThenClamps(float angle, float min, float max, float expected)
        {
            Assert.AreEqual(expected, PlayerController.ClampAngle(angle, min, max), 1e-4f);
        }

        [Test]
        public void ADragCancelsTapAndHoldAndTheAnglesAreStoredEveryFrame()
        {
            MakePlayerWorld();
            view.selection = Item("Glass");
            pc.touchHeld = true;
            pc.UpdateControl(0.1f);
            input.Look(2, 3);
            pc.Look();
            Assert.IsFalse(pc.touchHeld);
            Assert.AreEqual(0f, pc.touchHeldTime);
            input.Look(0, 0);
            pc.UpdateControl(0.1f);
            Assert.AreEqual(0, CountOf(Glass), "the cancelled tap places nothing");
            Assert.AreEqual(15f, player.rotation.x, 1e-4f, "pitch");
            Assert.AreEqual(10f, player.rotation.y, 1e-4f, "yaw");
            Assert.AreEqual(-15f, view.camera.transform.localEulerAngles.x - 360f, 1e-3f, "the camera looks up");

            // A view made for the same player (a loaded world) takes the stored angles on its first frame.
            var other = Make("Second view").AddComponent<PlayerController>();
            other.view = view;
            other.UpdateControl(0.1f);
            Assert.AreEqual(10f, other.rotationX, 1e-4f);
            Assert.AreEqual(15f, other.rotationY, 1e-4f);
        }

        [Test]
        public void BadLookInputLeavesThePitchClamped()
        {
            MakePlayerWorld();
            foreach (float value in new[] { float.NaN, 1e9f, -1e9f, float.PositiveInfinity })
            {
                input.Look(value, value);
                pc.Look();
                Assert.IsTrue(pc.rotationY >= -70f && pc.rotationY <= 70f, "pitch after " + value);
                Assert.IsTrue(pc.rotationX >= -360f && pc.rotationX <= 360f, "yaw after " + value);
            }
        }

        [Test]
        public void TheHeldItemTakesItsPoseSwingsAboutItsAxisAndBobsWhileWalking()
        {
            MakePlayerWorld();
            Transform hand = pc.hand.transform;
            Assert.AreEqual(view.camera.transform, hand.parent);
            foreach (string name in new[] { "Glass", "Pick" })
            {
                bool item = name == "Pick";
                view.selection = Item(name);
                pc.UpdateHeldItem(0);
                Assert.IsNotNull(pc.heldModel);
                Assert.AreEqual(hand, pc.heldModel.transform.parent);
                Assert.IsTrue(pc.heldModel.GetComponent(item ? typeof(ItemObjectView) : typeof(DynamicTileMeshBehaviour)) != null);
                Assert.AreEqual(item ? pc.itemPosePosition : pc.tilePosePosition, hand.localPosition);
                Assert.AreEqual(item ? pc.itemPoseScale : pc.tilePoseScale, hand.localScale);

                pc.StartSwing();
                pc.UpdateHeldItem(0.125f);
                pc.UpdateHeldItem(0.125f);
                float angle = Mathf.Sin(0.375f * 2 * Mathf.PI) * 30;
                Quaternion expected = pc.poseRotation * (item ? Quaternion.Euler(0, 0, angle) : Quaternion.Euler(angle, 0, 0));
                Assert.Less(Quaternion.Angle(expected, hand.localRotation), 0.01f, name + " swing");
                pc.UpdateHeldItem(0.25f);
                Assert.AreEqual(0f, pc.swingTimer);
                Assert.Less(Quaternion.Angle(pc.poseRotation, hand.localRotation), 0.01f, "the pose comes back");
            }

            player.motion.move = new LibraryVector(1, 0, 0);
            pc.UpdateHeldItem(0.1f);
            float s = Mathf.Sin(1f);
            Assert.Less(Vector3.Distance(pc.posePosition + new Vector3(s * 0.02f, s * 0.01f, 0), hand.localPosition), 1e-5f);
            player.motion.move = new LibraryVector(0, 0, 0);
            pc.UpdateHeldItem(0.1f);
            Assert.AreEqual(pc.posePosition, hand.localPosition);
            Assert.AreEqual(0f, pc.bobTime);

            view.selection = null;
            pc.UpdateHeldItem(0);
            Assert.IsNull(pc.heldModel);
        }

        [Test]
        public void TheMovementAxesMoveThePlayerInItsOwnFrame()
        {
            MakePlayerWorld();
            Turn(18, 0);
            input.axes[GameLiterals.MoveYAxis] = 1;
            pc.MoveFromAxes();
            Assert.AreEqual(1f, player.motion.move.x, 1e-4f);
            Assert.AreEqual(0f, player.motion.move.z, 1e-4f);
        }
    }
}
