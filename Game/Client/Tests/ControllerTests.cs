using System;
using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.UIKit;
using VorelEngine;
using VorelTests;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class ControllerTests : ClientFixture
    {
        // screen size -> scale and offset of the reference space
        [TestCase(854, 480, 1f, 0f, 0f)]
        [TestCase(1708, 480, 1f, 427f, 0f)]
        [TestCase(854, 960, 1f, 0f, 240f)]
        [TestCase(427, 240, 0.5f, 0f, 0f)]
        public void TheGuiMatrixLetterBoxesTheReferenceSpace(int width, int height, float scale, float x, float y)
        {
            SetScreen(width, height);
            Matrix4x4 before = GUI.matrix, scaled = Matrix4x4.identity, after = Matrix4x4.zero;
            GUIProbe.Draw = () =>
            {
                before = GUI.matrix;
                controller.PushScaledGuiMatrix();
                scaled = GUI.matrix;
                controller.PopGuiMatrix();
                after = GUI.matrix;
            };
            GameObject probe = Make("GUI probe");
            probe.AddComponent<GUIProbe>();
            try
            {
                Frame();
            }
            finally
            {
                GUIProbe.Draw = null;
            }
            Assert.AreEqual(scale, controller.guiScale);
            Assert.AreEqual(scale, scaled.m00);
            Assert.AreEqual(scale, scaled.m11);
            Assert.AreEqual(x, scaled.m03);
            Assert.AreEqual(y, scaled.m13);
            Assert.AreEqual(before, after, "the pop restores the matrix exactly");
        }

        // The state the controller is in at the frame's repaint pass, after the action at a repaint.
        int StateAtRepaint(Action atRepaint = null)
        {
            int seen = -1;
            bool acted = false;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                seen = controller.state;
                if (atRepaint != null && !acted)
                {
                    acted = true;
                    atRepaint();
                }
            };
            GameObject probe = Make("GUI probe");
            probe.AddComponent<GUIProbe>();
            try
            {
                Frame();
            }
            finally
            {
                GUIProbe.Draw = null;
                VorelEngine.Object.DestroyImmediate(probe);
            }
            return seen;
        }

        [Test]
        public void AStateRequestedDuringTheUpdateIsDrawnByThatFramesPass()
        {
            controller.requestedState = GameController.InGameMenu;
            Assert.AreEqual(GameController.InGameMenu, StateAtRepaint());
        }

        [Test]
        public void AStateRequestedInAGuiPassWaitsForTheNextUpdate()
        {
            controller.requestedState = GameController.InGameMenu;
            Frame();
            Assert.AreEqual(GameController.InGameMenu, StateAtRepaint(controller.CloseInGameMenu));
            Assert.AreEqual(GameController.InGameMenu, controller.state, "not before the next update");
            Assert.AreEqual(GameController.Playing, controller.requestedState);
            Frame();
            Assert.AreEqual(GameController.Playing, controller.state);
        }

        [Test]
        public void TheStatesFollowTheirTransitions()
        {
            var seen = new List<int> { controller.state };
            System.Action note = () => { if (seen[seen.Count - 1] != controller.state) seen.Add(controller.state); };
            controller.saveStore.New(Parameters(GameController.LoadConfiguration()));
            Assert.AreEqual(GameController.MainMenu, controller.state, "nothing changes before the next update");
            for (int i = 0; i < 2000 && controller.state != GameController.Playing; ++i)
            {
                Frame();
                note();
            }
            Assert.IsNull(controller.saveStore.runner, "the finished runner is dropped");
            controller.OpenInGameMenu();
            Frame();
            note();
            Assert.IsFalse(controller.hudRoot.activeSelf, "the in-game menu hides the HUD");
            Click(427, 385);  // "resume"
            note();
            Assert.IsTrue(controller.hudRoot.activeSelf);
            controller.OpenInGameMenu();
            Frame();
            note();
            Click(427, 215);  // "quit to main menu"
            note();
            CollectionAssert.AreEqual(new[] { 0, 2, 1, 3, 1, 3, 0 }, seen);
            Assert.IsNull(controller.world);
            Assert.IsTrue(controller.GetComponent<Camera>().enabled, "the menu camera is back");
        }

        [Test]
        public void TheLogOverlayStartsANewTextAfterEveryEighthLine()
        {
            for (int line = 1; line <= 7; ++line)
                controller.OnLogMessage("line " + line, "", LogType.Log);
            Frame();
            StringAssert.EndsWith("line 7\n", controller.logText, "seven lines stay over a GUI pass");
            controller.OnLogMessage("line 8", "", LogType.Log);
            Frame();
            Assert.IsNull(controller.logText, "emptied at the pass after the eighth");
            controller.OnLogMessage("line 9", "", LogType.Log);
            Assert.AreEqual("line 9\n", controller.logText);
        }

        // frames of 1/60 s -> main texture offset of the animated material
        [TestCase(29, 0f)]
        [TestCase(30, -0.0625f)]
        [TestCase(60, -0.125f)]
        [TestCase(150, 0f)]
        public void TheAnimatedMaterialStepsTwiceASecondThroughFiveColumns(int frames, float offset)
        {
            controller.animatedMaterial = Keep(new Material(Shaders.Textured));
            for (int i = 0; i < frames; ++i)
                controller.AnimateTexture(1f / 60);
            Assert.AreEqual(new Vector2(offset, 0), controller.animatedMaterial.mainTextureOffset);
        }

        [Test]
        public void HintsAreDrawnFromOneToTheStringTablesCount()
        {
            Assert.AreEqual(3, controller.hintCount, "the hint count of the game's string table");
            var texts = new HashSet<string>();
            for (int i = 0; i < 1000; ++i)
            {
                controller.PickHint();
                texts.Add(controller.hintText);
            }
            CollectionAssert.AreEquivalent(new[] { StringTable.Get("hint1"), StringTable.Get("hint2"), StringTable.Get("hint3") }, texts);
            CollectionAssert.DoesNotContain(texts, "hint1", "every hint has its text");
        }

        [Test]
        public void AnIconButtonIsANamedChildOfTheHudRoot()
        {
            GameObject button = controller.CreateIconButton(new Vector3(335, 100, 0), "LiftButton", () => { });
            Keep(button);
            Assert.AreEqual("LiftButton", button.name);
            Assert.AreSame(controller.hudRoot.transform, button.transform.parent);
            Assert.AreEqual(new Vector3(335, 100, 0), button.transform.localPosition);
        }

        [Test]
        public void AnIconButtonIsASpriteWithABoxAndAPushButtonThatRunsItsAction()
        {
            controller.hudRoot.layer = 5;
            int clicks = 0;
            GameObject button = Keep(controller.CreateIconButton(new Vector3(335, 100, 0), "LiftButton", () => ++clicks));
            Assert.AreEqual(5, button.layer, "on the HUD's layer, which the UI camera draws and casts");
            Transform icon = button.transform.Find(GameLiterals.IconSpriteChildName);
            Assert.IsNotNull(icon);
            Assert.AreEqual(5, icon.gameObject.layer);
            var sprite = icon.GetComponent<UISpriteWidget>();
            Assert.IsNotNull(sprite);
            Assert.AreEqual(UISpriteKind.NineSlice, sprite.GetDrawKind());
            Assert.AreEqual("LiftButton", sprite.GetSpriteName());
            Assert.AreEqual(new[] { 76, 76 }, new[] { sprite.GetWidth(), sprite.GetHeight() });
            var box = button.GetComponent<BoxCollider>();
            Assert.IsNotNull(box);
            Assert.IsTrue(box.isTrigger);
            Assert.AreEqual(new Vector3(0, 0, -1), box.center);
            Assert.AreEqual(new Vector3(76, 76, 0), box.size);
            var push = button.GetComponent<UIPushButton>();
            Assert.IsNotNull(push);
            Assert.AreSame(button, push.tintTarget);
            Assert.AreEqual(1, push.clickCallbacks.Count);
            push.Clicked();
            push.Clicked();
            Assert.AreEqual(2, clicks, "a lasting entry runs at every click");
        }

        [Test]
        public void StartUpMakesTheMenuBackgroundAndTheScreenSizedTouchCatcher()
        {
            Transform background = controller.hudRoot.transform.Find(GameLiterals.MenuBackgroundName);
            Assert.IsNotNull(background);
            var sprite = background.GetComponent<UISpriteWidget>();
            Assert.IsNotNull(sprite);
            // The scale of (854, 480, 1) the controller gives it becomes the widget's size.
            Assert.AreEqual(new[] { 854, 480 }, new[] { sprite.GetWidth(), sprite.GetHeight() });
            Assert.AreEqual(Vector3.one, background.localScale);
            Assert.AreEqual(UISpriteKind.NineSlice, sprite.GetDrawKind());
            Assert.AreEqual(GameLiterals.MenuBackgroundSprite, sprite.GetSpriteName());
            Transform catcher = controller.touchRoot.transform.Find(GameLiterals.TouchCatcherName);
            Assert.IsNotNull(catcher);
            var box = catcher.GetComponent<BoxCollider>();
            Assert.IsNotNull(box);
            Assert.AreEqual(new Vector3(Screen.width, Screen.height, 0), box.size);
        }

        [Test]
        public void ClearingWithoutAWorldDestroysOnlyTheUiChildren()
        {
            var children = new List<GameObject>();
            foreach (GameObject root in new[] { controller.hudRoot, controller.touchRoot, controller.extraRoot })
            {
                var child = new GameObject("child of " + root.name);
                child.transform.parent = root.transform;
                children.Add(child);
            }
            controller.extraRoot.SetActive(false);
            GameObject bystander = Make("bystander");
            controller.ClearWorld();
            Frame();
            foreach (GameObject child in children)
                Assert.IsTrue(child == null, child + " is destroyed");
            Assert.IsTrue(bystander != null);
            Assert.IsTrue(controller.extraRoot.activeSelf, "every root is active again");
            Assert.IsNull(controller.world);
        }

        [Test]
        public void EnteringTheGameMakesTheFourButtonsAndDropsTheMenuCamera()
        {
            EnterNewWorld();
            var names = new List<string>();
            foreach (Transform child in controller.hudRoot.transform)
                names.Add(child.name);
            CollectionAssert.IsSubsetOf(new[] { "MenuButton", "LiftButton", GameLiterals.FlySpriteName, "TilesButton" }, names);
            Assert.IsFalse(controller.GetComponent<Camera>().enabled);
        }
    }

    static class Shaders
    {
        public const string Textured =
            "Shader \"Tests/Textured\" {\n" +
            "Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n" +
            "SubShader { Pass { Color (1, 1, 1, 1) } }\n" +
            "}\n";
    }
}
