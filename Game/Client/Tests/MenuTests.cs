using System;
using System.IO;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    // The menus at 854 x 480: the k-th button spans (237, 80 + 60k, 380, 30), the back button
    // (237, 370, 380, 30); presses are made at points of those rectangles.
    [TestFixture]
    public class MenuTests : ClientFixture
    {
        static float ButtonY(int k) { return 80 + 60 * k + 15; }
        const float BackY = 385;

        GameMenus Menus { get { return controller.menus; } }

        // button -> screen it opens
        [TestCase(0, GameMenus.NewWorldScreen)]
        [TestCase(1, GameMenus.LoadScreen)]
        [TestCase(2, GameMenus.OptionsScreen)]
        [TestCase(3, GameMenus.AboutScreen)]
        public void TheMainScreensButtonsOpenTheirScreens(int button, int screen)
        {
            Click(427, ButtonY(button));
            Assert.AreEqual(screen, Menus.screen);
        }

        // points just inside and just outside the first button
        [TestCase(237.5f, 80.5f, GameMenus.NewWorldScreen)]
        [TestCase(616.5f, 109.5f, GameMenus.NewWorldScreen)]
        [TestCase(236.5f, 95f, GameMenus.MainScreen)]
        [TestCase(427f, 110.5f, GameMenus.MainScreen)]
        [TestCase(427f, 79.5f, GameMenus.MainScreen)]
        public void TheFirstButtonCoversItsRectangleOnly(float x, float y, int screen)
        {
            Click(x, y);
            Assert.AreEqual(screen, Menus.screen);
        }

        [Test]
        public void TheMenuIsLetterBoxedOnAWideScreen()
        {
            SetScreen(1708, 480);
            Click(427 + 427, ButtonY(1));
            Assert.AreEqual(GameMenus.LoadScreen, Menus.screen);
        }

        // screen -> its back button returns to the main screen whatever stands above it
        [TestCase(GameMenus.NewWorldScreen)]
        [TestCase(GameMenus.OptionsScreen)]
        [TestCase(GameMenus.LoadScreen)]
        [TestCase(GameMenus.SaveScreen)]
        [TestCase(GameMenus.AboutScreen)]
        public void TheBackButtonSitsAtTheBottomOfEveryScreen(int screen)
        {
            Menus.screen = screen;
            Frame();
            Click(427, BackY);
            Assert.AreEqual(GameMenus.MainScreen, Menus.screen);
            Assert.AreEqual(GameController.MainMenu, controller.state);
        }

        // in-game button -> screen, or the state it asks for
        [TestCase(0, GameMenus.SaveScreen, GameController.InGameMenu)]
        [TestCase(1, GameMenus.OptionsScreen, GameController.InGameMenu)]
        [TestCase(2, GameMenus.MainScreen, GameController.MainMenu)]
        [TestCase(-1, GameMenus.MainScreen, GameController.Playing)]
        public void TheInGameButtons(int button, int screen, int state)
        {
            EnterNewWorld();
            controller.OpenInGameMenu();
            Frame();
            Click(427, button < 0 ? BackY : ButtonY(button));
            Frame();
            Assert.AreEqual(screen, Menus.screen);
            Assert.AreEqual(state, controller.state);
        }

        [Test]
        public void CreateMakesAWorldFromTheFirstChoices()
        {
            Click(427, ButtonY(0));
            Assert.IsNotNull(Menus.configuration, "the new-world screen loaded the configuration");
            Assert.AreEqual(new[] { 0, 0, 0, 0 }, new[] { Menus.listChoice1, Menus.listChoice2, Menus.listChoice3, Menus.modeChoice });
            Tarnholm.Config.WorldConfig config = Menus.configuration;
            Click(427, ButtonY(0));
            Assert.AreEqual(GameMenus.MainScreen, Menus.screen);
            Assert.IsNull(Menus.configuration);
            Tarnholm.Operations.WorldCreationParameters made = Menus.creationParameters;
            Assert.AreEqual(config.sizePresets[0].name, made.sizePreset.name);
            Assert.AreEqual(config.dayCycles[0].name, made.dayCycle.name);
            Assert.AreEqual(config.generatorPresets[0].name, made.generatorPreset.name);
            Assert.AreEqual(config.tileDefinitions.Length, made.tileDefinitions.Length);
            Assert.AreEqual(config.itemDefinitions.Length, made.itemDefinitions.Length);
            Assert.AreEqual(config.objectDefinitions.Length, made.objectDefinitions.Length);
            Assert.AreSame(made.playerDefinition, controller.worldModeValue);
            Assert.AreSame(Tarnholm.Operations.GameModeEntry.GetAll()[0], made.gameMode);
            Assert.IsNotNull(controller.saveStore.runner);
            RunUntilState(GameController.Generating, 2);
        }

        [Test]
        public void ARefusedConfigurationOffersOnlyTheBackButton()
        {
            WithConfigFile("Tiles", "not xml <", () =>
            {
                Click(427, ButtonY(0));
                Assert.AreEqual(GameMenus.NewWorldScreen, Menus.screen);
                Click(427, ButtonY(0));
            });
            Assert.AreEqual(GameMenus.NewWorldScreen, Menus.screen, "no create button");
            Assert.IsNull(controller.world);
            Assert.AreEqual(1, log.Containing("The world configuration was refused"));
            Assert.AreEqual(0, log.Count(LogType.Exception), "nothing throws in the GUI pass");
            Click(427, BackY);
            Assert.AreEqual(GameMenus.MainScreen, Menus.screen);
        }

        [Test]
        public void TheOptionsButtonCyclesAndBackSavesTheSettings()
        {
            Menus.screen = GameMenus.OptionsScreen;
            StringAssert.EndsWith("1024", GameMenus.OptionsButtonText());
            Click(427, ButtonY(0));
            Click(427, ButtonY(0));
            Assert.AreEqual(2, GameSettings.viewDistanceIndex);
            StringAssert.EndsWith(": 256", GameMenus.OptionsButtonText());
            Assert.IsFalse(PlayerPrefs.HasKey(GameLiterals.ViewDistanceKey), "saved only on the way back");
            Click(427, BackY);
            Assert.AreEqual(2, PlayerPrefs.GetInt(GameLiterals.ViewDistanceKey, -1));
        }

        [Test]
        public void AUsedSlotNamesItsModeNumberAndTime()
        {
            var time = new DateTime(2026, 12, 28, 3, 4, 5);
            Assert.AreEqual("Load slot 3 (12/28/2026 03:04:05)", GameMenus.SlotButtonText(2, true, time));
            Assert.AreEqual("Save into slot 1 (12/28/2026 03:04:05)", GameMenus.SlotButtonText(0, false, time));
        }

        [Test]
        public void AnEmptySlotLoadsNothingAndTheScreenStays()
        {
            Menus.screen = GameMenus.LoadScreen;
            Frame();
            for (int k = 0; k < GameLiterals.SlotCount; ++k)
                Click(427, ButtonY(k));
            Assert.AreEqual(GameMenus.LoadScreen, Menus.screen);
            Assert.AreEqual(GameController.MainMenu, controller.state);
        }

        [Test]
        public void AnEmptySlotInSaveModeSavesAndAUsedOneLoads()
        {
            EnterNewWorld();
            controller.OpenInGameMenu();
            Menus.screen = GameMenus.SaveScreen;
            Frame();
            Click(427, ButtonY(2));
            Assert.AreEqual(GameMenus.MainScreen, Menus.screen);
            Assert.AreEqual(File.GetLastWriteTime(SaveStore.GetSlotPath(2)), SaveStore.GetSlotTime(2));
            World saved = controller.world;
            Menus.screen = GameMenus.LoadScreen;
            Frame();
            Click(427, ButtonY(2));
            Assert.AreNotSame(saved, controller.world, "the used slot's button loads it");
            Assert.AreEqual(GameMenus.MainScreen, Menus.screen);
            RunUntilState(GameController.Playing, 3);
        }
    
        // one list entry -> the joinable entry it gives, or none
        [TestCase("tarn.example,9999", "tarn.example:9999")]
        [TestCase(" 10.0.0.2 , 1 ,extra", "10.0.0.2:1")]
        [TestCase("host,65535", "host:65535")]
        [TestCase("host,65536", null)]
        [TestCase("host,0", null)]
        [TestCase("host,-5", null)]
        [TestCase("host,80a", null)]
        [TestCase("host,99999999999999999999", null)]
        [TestCase("host,", null)]
        [TestCase("host only", null)]
        [TestCase("", null)]
        public void AServerEntryNeedsAHostAndAPortOfOneTo65535(string entry, string joinable)
        {
            GameMenus.ServerEntry[] parsed = GameMenus.ParseServerList(new[] { "first,1", entry });
            Assert.AreEqual(joinable == null ? 1 : 2, parsed.Length);
            Assert.AreEqual("first", parsed[0].host);
            if (joinable != null)
                Assert.AreEqual(joinable, parsed[1].host + ":" + parsed[1].port);
        }
    }
}
