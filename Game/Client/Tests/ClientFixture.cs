using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    // The game fixtures' common ground: a started controller on a menu camera with its three UI roots
    // at 854 x 480, the invariant culture, empty preferences and save slots, and everything a case
    // made destroyed after it.
    public abstract class ClientFixture
    {
        protected const float MouseDown = 0, MouseUp = 1;

        protected GameController controller;
        protected GUILogCapture log;
        readonly List<Object> made = new List<Object>();
        CultureInfo culture;
        int screenWidth, screenHeight;
        Rect windowBefore;

        // The test host's data path is its own; the configuration lies beside the tests' Data folder.
        static readonly string dataFolder = Path.Combine(Environment.GetEnvironmentVariable("VOREL_SCRIPTING_TEST_DATA"),
                                                         GameLiterals.ConfigFolderSuffix);

        [SetUp]
        public void ClientSetUp()
        {
            GameController.dataFolder = dataFolder;
            StringTable.Load();
            culture = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
            ObjectCalls.SetWorldPlaying(true);
            screenWidth = Screen.width;
            screenHeight = Screen.height;
            windowBefore = RenderCalls.GetWindowRect();
            SetScreen(854, 480);
            PlayerPrefs.DeleteAll();
            DeleteSlots();
            GameSettings.Load();
            GameObject camera = Make("Menu camera");
            camera.AddComponent<Camera>();
            controller = camera.AddComponent<GameController>();
            controller.hudRoot = Make("HUD");
            controller.touchRoot = Make("Touch");
            controller.extraRoot = Make("Extra");
            GameObject sky = Make("Sky");
            controller.sky = sky.AddComponent<SkyEnvironment>();
            // Events earlier cases left queued go with the start-up frame.
            TestCalls.RunPlayerLoopFrames(1);
            // Heard after the controller's own log callback, which the start-up registered.
            log = new GUILogCapture();
        }

        [TearDown]
        public void ClientTearDown()
        {
            log.Dispose();
            if (controller != null)
                controller.ClearWorld();
            foreach (Object thing in made)
                if (thing != null)
                    Object.DestroyImmediate(thing);
            made.Clear();
            GUIUtility.hotControl = 0;
            DeleteSlots();
            PlayerPrefs.DeleteAll();
            RenderCalls.SetScreenSize(screenWidth, screenHeight);
            RenderCalls.SetWindowRect(windowBefore);
            Thread.CurrentThread.CurrentCulture = culture;
        }

        protected T Keep<T>(T thing) where T : Object
        {
            made.Add(thing);
            return thing;
        }

        protected GameObject Make(string name)
        {
            return Keep(new GameObject(name));
        }

        // A player view of its own object that draws through the camera (which it does not move).
        protected LocalPlayerView MakePlayerView(Camera eye)
        {
            var view = Make("Player view").AddComponent<LocalPlayerView>();
            view.camera = eye;
            return view;
        }

        protected static void SetScreen(int width, int height)
        {
            RenderCalls.SetScreenSize(width, height);
            RenderCalls.SetWindowRect(new Rect(0, 0, width, height));
        }

        protected static void DeleteSlots()
        {
            for (int slot = 0; slot < GameLiterals.SlotCount; ++slot)
            {
                string path = SaveStore.GetSlotPath(slot);
                if (File.Exists(path))
                    File.Delete(path);
            }
            SaveStore.ClearSlotTimes();
            string folder = Path.GetDirectoryName(SaveStore.GetSlotPath(0));
            Directory.CreateDirectory(folder);
        }

        // Runs frames, the events first: (type, x, y) triples in screen points.
        protected static void Frame(params float[] events)
        {
            for (int i = 0; i + 2 < events.Length; i += 3)
                GUICalls.QueueEventOfType((int)events[i], events[i + 1], events[i + 2]);
            TestCalls.RunPlayerLoopFrames(1);
        }

        // A press and a release at the point in one frame, then a frame for the changes to settle.
        protected static void Click(float x, float y)
        {
            Frame(MouseDown, x, y, MouseUp, x, y);
            Frame();
        }

        // Runs frames until the controller is in the state (at most limit frames).
        protected void RunUntilState(int state, int limit = 2000)
        {
            for (int i = 0; i < limit && controller.state != state; ++i)
                TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(state, controller.state, "the state after " + limit + " frames at most");
        }

        // A new world from the first entries of the game's configuration, generated and entered.
        protected void EnterNewWorld()
        {
            controller.saveStore.New(Parameters(GameController.LoadConfiguration()));
            RunUntilState(GameController.Playing);
        }

        // The first entries of the configuration.
        internal static Tarnholm.Operations.WorldCreationParameters Parameters(Tarnholm.Config.WorldConfig config)
        {
            Assert.IsNotNull(config, "the game's configuration loads");
            return new Tarnholm.Operations.WorldCreationParameters {
                sizePreset = config.sizePresets[0],
                dayCycle = config.dayCycles[0],
                generatorPreset = config.generatorPresets[0],
                tileDefinitions = config.tileDefinitions,
                itemDefinitions = config.itemDefinitions,
                objectDefinitions = config.objectDefinitions,
                playerDefinition = config.playerDefinition,
                gameMode = Tarnholm.Operations.GameModeEntry.GetAll()[0],
            };
        }

        protected static string ConfigFolder
        {
            get { return Directory.GetParent(GameController.dataFolder).FullName; }
        }

        // Replaces a file of the configuration folder for the body; the original comes back after.
        protected static void WithConfigFile(string name, string text, Action body)
        {
            string path = Path.Combine(ConfigFolder, name + GameLiterals.ConfigExtension);
            string kept = File.Exists(path) ? File.ReadAllText(path) : null;
            try
            {
                if (text == null)
                    File.Delete(path);
                else
                    File.WriteAllText(path, text);
                body();
            }
            finally
            {
                if (kept != null)
                    File.WriteAllText(path, kept);
                else if (File.Exists(path))
                    File.Delete(path);
            }
        }
    }
}
