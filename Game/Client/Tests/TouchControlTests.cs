using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.UIKit;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class TouchControlTests : PlayerFixture
    {
        readonly List<Vector2> reports = new List<Vector2>();
        Camera ui;

        void Heard(float angle, float magnitude)
        {
            reports.Add(new Vector2(angle, magnitude));
        }

        [SetUp]
        public void Listen()
        {
            reports.Clear();
            OnScreenStick.AddMoved(Heard);
        }

        [TearDown]
        public void StopListening()
        {
            OnScreenStick.RemoveMoved(Heard);
        }

        // The game's stick: a 100 x 100 sprite child "sprite", a knob child and a box collider, at
        // (-225, -105) of a UI camera whose origin is the screen's centre: its centre on the screen
        // is (202, 135).
        OnScreenStick MakeStick()
        {
            ui = UICameraAtOrigin();
            GameObject stick = Widget(null, "Stick", 10, 10);
            stick.transform.position = new Vector3(-225, -105, 0);
            Widget(stick, GameLiterals.StickSpriteName, 100, 100);
            Widget(stick, GameLiterals.StickKnobName, 40, 40);
            stick.AddComponent<BoxCollider>();
            var behaviour = stick.AddComponent<OnScreenStick>();
            Frame();
            return behaviour;
        }

        Vector2 Last { get { return reports[reports.Count - 1]; } }

        // (touch offset from the centre) -> (angle, magnitude, knob offset on the screen).
        [TestCase(0f, 25f, 0f, 0.5f, 0f, 25f, TestName = "Straight above the centre: angle 0")]
        [TestCase(25f, 0f, 90f, 0.5f, 25f, 0f, TestName = "To the right: angle 90")]
        [TestCase(0f, 100f, 0f, 1f, 0f, 50f, TestName = "Beyond the rim: magnitude 1, the knob on the rim")]
        [TestCase(-60f, 0f, -90f, 1f, -50f, 0f, TestName = "Beyond the rim to the left")]
        public void ThePressedStickReportsTheTouchAndMovesItsKnob(float dx, float dy, float angle, float magnitude, float kx, float ky)
        {
            OnScreenStick stick = MakeStick();
            Assert.AreEqual(202f, stick.center.x, 1e-3f);
            Assert.AreEqual(135f, stick.center.y, 1e-3f);
            Rect r = stick.screenRect;
            Assert.AreEqual(new[] { 152f, 85f, 100f, 100f }, new[] { Mathf.Round(r.x), Mathf.Round(r.y), Mathf.Round(r.width), Mathf.Round(r.height) });
            Vector3 rest = stick.knob.position;
            stick.PressChanged(true);
            // The touch starts at the centre (the stick captures it there) and moves.
            input.touches.Add(stick.center);
            Frame();
            input.touches[0] = stick.center + new Vector2(dx, dy);
            Frame();
            Assert.AreEqual(angle, Last.x, 1e-3f);
            Assert.AreEqual(magnitude, Last.y, 1e-4f);
            Vector3 knob = ui.WorldToScreenPoint(stick.knob.position);
            Assert.AreEqual(stick.center.x + kx, knob.x, 1e-2f);
            Assert.AreEqual(stick.center.y + ky, knob.y, 1e-2f);

            stick.PressChanged(false);
            Assert.AreEqual(new Vector2(0, -1), Last, "a release stops the player");
            Assert.AreEqual(rest, stick.knob.position);
        }

        [Test]
        public void ATouchThatStartedElsewhereNeverDrivesTheStickAndWithoutTouchInputItRests()
        {
            OnScreenStick stick = MakeStick();
            // The press went to another object: the touch slides over the stick unheard.
            input.touches.Add(new Vector2(600, 300));
            Frame();
            input.touches[0] = stick.center + new Vector2(10, 10);
            Frame();
            Assert.AreEqual(0, reports.Count);

            // A second finger pressed the stick: the first finger never lies in its rectangle.
            input.touches[0] = new Vector2(600, 300);
            input.touches.Add(stick.center + new Vector2(0, 25));
            stick.PressChanged(true);
            Frame();
            Assert.AreEqual(1, stick.capturedTouch);
            Assert.AreEqual(0.5f, Last.y, 1e-4f);

            OnScreenStick.touchInput = false;
            reports.Clear();
            Frame();
            Frame();
            Assert.AreEqual(new[] { new Vector2(0, -1), new Vector2(0, -1) }, reports.ToArray());
        }

        [Test]
        public void BadTouchesRaiseNothing()
        {
            OnScreenStick stick = MakeStick();
            stick.PressChanged(true);
            for (int i = 0; i < 20; ++i)
                input.touches.Add(i % 2 == 0 ? new Vector2(float.NaN, float.NaN) : new Vector2(1e9f, -1e9f));
            Frame();
            MakePlayerWorld();
            var forwarder = Make("Catcher").AddComponent<TouchForwarder>();
            forwarder.controller = controller;
            forwarder.Dragged(new Vector2(0, 1e9f));
            input.Look(0, 1e9f);
            forwarder.Dragged(new Vector2(0, 1e9f));
            Assert.AreEqual(70f, pc.rotationY);
        }

        [Test]
        public void TheStickWalksThePlayerTurnedFromWhereItFaces()
        {
            MakePlayerWorld();
            controller.OnStickMoved(90, 0.5f);
            Assert.AreEqual(1f, player.motion.move.x, 1e-4f, "90 degrees right of +z");
            Assert.AreEqual(0f, player.motion.move.z, 1e-4f);
            Turn(18, 0);
            controller.OnStickMoved(0, 1);
            Assert.AreEqual(1f, player.motion.move.x, 1e-4f, "straight ahead after a turn to +x");
            controller.OnStickMoved(0, -1);
            Assert.AreEqual(0f, player.motion.move.GetMagnitude());
            controller.OnStickMoved(45, 0);
            Assert.AreEqual(0f, player.motion.move.GetMagnitude(), "magnitude 0 stands");
        }

        GameObject holder;

        // A prefab under an inactive holder: its copies are active, it never starts itself.
        GameObject Prefab(string name)
        {
            if (holder == null)
            {
                holder = Make("Prefabs");
                holder.SetActive(false);
            }
            GameObject prefab = Widget(holder, name, 60, 60);
            prefab.AddComponent<BoxCollider>();
            return prefab;
        }

        void BuildControls()
        {
            GivePrefabs();
            controller.BuildTouchControls();
        }

        void GivePrefabs()
        {
            ui = UICameraAtOrigin();
            // The HUD root at the origin, one unit a pixel, out of the root the kit made for it.
            Transform hud = controller.hudRoot.transform;
            hud.parent = null;
            hud.localPosition = Vector3.zero;
            hud.localScale = Vector3.one;
            controller.hudRoot.layer = GameLiterals.UILayer;
            if (controller.hudRoot.GetComponent<UIPanel>() == null)
                controller.hudRoot.AddComponent<UIPanel>();
            GameObject stick = Prefab("Stick prefab");
            Widget(stick, GameLiterals.StickSpriteName, 100, 100);
            Widget(stick, GameLiterals.StickKnobName, 40, 40);
            stick.AddComponent<OnScreenStick>();
            controller.stickPrefab = stick;
            controller.buttonPrefab = Prefab("Button prefab");
            controller.buttonPrefab.AddComponent<TouchButton>();
            GameObject label = UITools.AddChild(holder);
            label.AddComponent<UILabelWidget>();
            controller.labelPrefab = label;
        }

        [Test]
        public void EnteringTheGameBuildsTheTouchControlsAndTheCatcherAndStartsTheHud()
        {
            GivePrefabs();
            EnterNewWorld();
            Transform stick = controller.hudRoot.transform.Find(GameLiterals.StickName);
            Assert.IsNotNull(stick);
            Assert.IsFalse(controller.flyUpButton.activeSelf || controller.flyDownButton.activeSelf);
            Assert.IsNotNull(controller.hudRoot.transform.Find(GameLiterals.HudLabelName));
            var catchers = controller.touchRoot.GetComponentsInChildren<TouchForwarder>();
            Assert.AreEqual(1, catchers.Length, "one catcher");
            Assert.AreSame(controller, catchers[0].controller);
            LocalPlayerView local = controller.playerView;
            Assert.IsNotNull(local, "the world's local player has its view");
            Assert.IsNotNull(local.hud.inventory, "the HUD started");
            Assert.IsNotNull(local.hud.inventory.icons);
            Assert.IsTrue(log.Containing(GameLiterals.MissingResourcePrefix + GameLiterals.InventoryScreenResource) > 0,
                          "the tests' Data has no inventory screen");
            // The stick drives the world's player.
            local.GetPlayer().motion.move = new LibraryVector(1, 0, 0);
            stick.GetComponent<OnScreenStick>().PressChanged(false);
            Assert.AreEqual(0f, local.GetPlayer().motion.move.GetMagnitude());
        }

        [Test]
        public void FlyModeShowsTheArrowButtonsWhoseHoldsSetTheVerticalCommand()
        {
            MakePlayerWorld();
            BuildControls();
            Assert.IsFalse(controller.flyUpButton.activeSelf);
            Assert.IsFalse(controller.flyDownButton.activeSelf);
            controller.ToggleFlyMode();
            Assert.IsTrue(player.motion.flying);
            Assert.IsTrue(controller.flyUpButton.activeSelf && controller.flyDownButton.activeSelf);
            // (button, pressed) -> command
            object[][] holds = {
                new object[] { controller.flyUpButton, true, 1 }, new object[] { controller.flyUpButton, false, 0 },
                new object[] { controller.flyDownButton, true, 2 }, new object[] { controller.flyDownButton, false, 0 },
            };
            foreach (object[] hold in holds)
            {
                ((GameObject)hold[0]).GetComponent<TouchButton>().PressChanged((bool)hold[1]);
                Assert.AreEqual((int)hold[2], player.motion.verticalCommand, ((GameObject)hold[0]).name + " " + hold[1]);
            }
            controller.ToggleFlyMode();
            Assert.IsFalse(player.motion.flying);
            Assert.IsFalse(controller.flyUpButton.activeSelf || controller.flyDownButton.activeSelf);
        }

        [Test]
        public void TheTouchControlsLieWhereTheHudPutsThem()
        {
            MakePlayerWorld();
            BuildControls();
            Transform hud = controller.hudRoot.transform;
            Assert.AreEqual(new Vector3(-225, -105, 0), hud.Find(GameLiterals.StickName).localPosition);
            Assert.AreEqual(new Vector3(255, -95, 0), controller.flyUpButton.transform.localPosition);
            Assert.AreEqual(new Vector3(200, -155, 0), controller.flyDownButton.transform.localPosition);
            Assert.AreEqual(180f, controller.flyDownButton.transform.localEulerAngles.z, 1e-3f);
            Transform label = hud.Find(GameLiterals.HudLabelName);
            Assert.IsNotNull(label);
            Assert.AreEqual("+", label.GetComponent<UILabelWidget>().GetText(), "the label is the cross-hair");
            Assert.AreEqual(Vector3.zero, label.localPosition, "at the screen's centre");
            Assert.AreEqual(controller.flyUpButton.transform.localPosition, controller.jumpButton.transform.localPosition,
                            "the jump button takes the fly-up arrow's place");
            // The stick's corner in screen pixels: its centre (202, 135) plus half of its 100-pixel
            // sprite, less 10.
            Assert.AreEqual(242f, controller.stickArea.x, 0.5f);
            Assert.AreEqual(175f, controller.stickArea.y, 0.5f);
        }

        // (first touch) -> whether the drag looks: only the stick's corner (both below the area) is dead.
        [TestCase(600f, 300f, true, TestName = "A drag in the open looks")]
        [TestCase(100f, 400f, true, TestName = "The left strip above the stick looks")]
        [TestCase(600f, 50f, true, TestName = "The bottom strip right of the stick looks")]
        [TestCase(100f, 50f, false, TestName = "The stick's corner does not look")]
        public void TheTouchCatcherTurnsDragsIntoLookingOutsideTheSticksCorner(float x, float y, bool looks)
        {
            MakePlayerWorld();
            controller.stickArea = new Vector2(242, 175);
            var forwarder = Make("Catcher").AddComponent<TouchForwarder>();
            forwarder.controller = controller;
            input.touches.Add(new Vector2(x, y));
            input.Look(1, 0);
            forwarder.Dragged(new Vector2(1, 0));
            Assert.AreEqual(looks ? 5f : 0f, pc.rotationX);
        }

        [Test]
        public void ThePressHoldsTheTouchOnlyWhilePlaying()
        {
            MakePlayerWorld();
            var forwarder = Make("Catcher").AddComponent<TouchForwarder>();
            forwarder.controller = controller;
            forwarder.PressChanged(true);
            Assert.IsTrue(pc.touchHeld);
            forwarder.PressChanged(false);
            Assert.IsFalse(pc.touchHeld);
            controller.state = GameController.InGameMenu;
            forwarder.PressChanged(true);
            Assert.IsFalse(pc.touchHeld, "not in the in-game menu");
            input.Look(1, 0);
            forwarder.Dragged(new Vector2(1, 0));
            Assert.AreEqual(0f, pc.rotationX, "no looking in the in-game menu");
        }
    }
}
