using System;
using System.Globalization;
using Tarnholm.Config;
using Tarnholm.Network;
using Tarnholm.Operations;
using VorelEngine;

namespace Tarnholm.Client
{
    // The main menu, the in-game menu and the generation progress screen, drawn in the controller's
    // GUI pass in the 854 x 480 reference space.
    public class GameMenus
    {
        // Screens.
        public const int MainScreen = 0;
        public const int NewWorldScreen = 1;
        public const int OptionsScreen = 2;
        public const int SharedWorldsScreen = 3;
        public const int LoadScreen = 4;
        public const int SaveScreen = 5;
        public const int AboutScreen = 6;

        const float W = GameController.ReferenceWidth;
        const float H = GameController.ReferenceHeight;

        public readonly GameController controller;
        public WorldCreationParameters creationParameters;
        public WWW serverListRequest;
        public string[] serverList;
        public WorldConfig configuration;
        // Whether the new-world screen has loaded the configuration (it may have been refused).
        bool configurationLoaded;
        public int screen;
        public int listChoice1, listChoice2, listChoice3, modeChoice;
        public bool hostWorld;

        public GameMenus(GameController controller)
        {
            this.controller = controller;
        }

        static string T(string key)
        {
            return StringTable.Get(key);
        }

        public void DrawMainMenu()
        {
            MenuLayout.navigationEnabled = false;
            switch (screen)
            {
                case MainScreen:
                    MenuLayout.BeginMenu(T(GameLiterals.MainTitleKey), W, H);
                    MenuLayout.Button(T(GameLiterals.NewWorldKey), () => screen = NewWorldScreen);
                    MenuLayout.Button(T(GameLiterals.LoadKey), () => screen = LoadScreen);
                    MenuLayout.Button(T(GameLiterals.OptionsKey), () => screen = OptionsScreen);
                    MenuLayout.Button(T(GameLiterals.AboutKey), () => screen = AboutScreen);
                    if (!Application.isWebPlayer && !Application.isEditor)
                        MenuLayout.BackButton(T(GameLiterals.QuitKey), Application.Quit);
                    MenuLayout.EndMenu();
                    break;
                case NewWorldScreen:
                    DrawNewWorld();
                    break;
                case OptionsScreen:
                    DrawOptions();
                    break;
                case SharedWorldsScreen:
                    DrawSharedWorlds();
                    break;
                case LoadScreen:
                case SaveScreen:
                    DrawSlots(screen == LoadScreen);
                    break;
                case AboutScreen:
                    DrawAbout();
                    break;
            }
        }

        public void DrawInGameMenu()
        {
            MenuLayout.navigationEnabled = false;
            switch (screen)
            {
                case MainScreen:
                    MenuLayout.BeginMenu(T(GameLiterals.InGameTitleKey), W, H);
                    MenuLayout.Button(T(GameLiterals.SaveKey), () => screen = SaveScreen);
                    MenuLayout.Button(T(GameLiterals.OptionsKey), () => screen = OptionsScreen);
                    MenuLayout.Button(T(GameLiterals.QuitToMenuKey), controller.ReturnToMainMenu);
                    MenuLayout.BackButton(T(GameLiterals.ResumeKey), controller.CloseInGameMenu);
                    MenuLayout.EndMenu();
                    break;
                case OptionsScreen:
                    DrawOptions();
                    break;
                case LoadScreen:
                case SaveScreen:
                    DrawSlots(screen == LoadScreen);
                    break;
            }
        }

        void DrawNewWorld()
        {
            if (!configurationLoaded)
            {
                configuration = GameController.LoadConfiguration();
                configurationLoaded = true;
                listChoice1 = listChoice2 = listChoice3 = modeChoice = 0;
            }
            MenuLayout.BeginMenu(T(GameLiterals.NewWorldTitleKey), W, H);
            // A configuration the loader refused (logged) offers no world to create.
            if (configuration != null)
                MenuLayout.Button(T(GameLiterals.CreateKey), Create);
            MenuLayout.BackButton(T(GameLiterals.BackKey), () =>
            {
                screen = MainScreen;
                configurationLoaded = false;
                controller.requestedState = GameController.MainMenu;
            });
            MenuLayout.EndMenu();
        }

        void Create()
        {
            creationParameters = new WorldCreationParameters {
                sizePreset = configuration.sizePresets[listChoice1],
                dayCycle = configuration.dayCycles[listChoice3],
                generatorPreset = configuration.generatorPresets[listChoice2],
                tileDefinitions = configuration.tileDefinitions,
                itemDefinitions = configuration.itemDefinitions,
                objectDefinitions = configuration.objectDefinitions,
                playerDefinition = configuration.playerDefinition,
                gameMode = GameModeEntry.GetAll()[modeChoice],
            };
            if (hostWorld)
            {
                GameModeEntry chosen = creationParameters.gameMode;
                creationParameters.gameMode = new GameModeEntry(new ServerWorldOperations(chosen.operations, true), "", "");
                controller.pollingStatus = true;
            }
            controller.saveStore.New(creationParameters);
            configuration = null;
            configurationLoaded = false;
            screen = MainScreen;
        }

        void DrawOptions()
        {
            MenuLayout.BeginMenu(T(GameLiterals.OptionsTitleKey), W, H);
            MenuLayout.Button(OptionsButtonText(), CycleViewDistance);
            MenuLayout.BackButton(T(GameLiterals.BackKey), () =>
            {
                GameSettings.Save();
                controller.ApplyViewDistance();
                screen = MainScreen;
            });
            MenuLayout.EndMenu();
        }

        public static string OptionsButtonText()
        {
            return T(GameLiterals.ViewDistanceTextKey) + GameSettings.ViewDistance.ToString(CultureInfo.InvariantCulture);
        }

        // The button of a used slot: the mode text, the slot's number from 1, the separator, the
        // save's time and the closing text.
        public static string SlotButtonText(int slot, bool loading, DateTime time)
        {
            return T(loading ? GameLiterals.LoadSlotKey : GameLiterals.SaveSlotKey) +
                   (slot + 1).ToString(CultureInfo.InvariantCulture) + GameLiterals.SlotSeparator +
                   time.ToString(CultureInfo.InvariantCulture) + GameLiterals.SlotClosing;
        }

        public void CycleViewDistance()
        {
            GameSettings.CycleViewDistance();
            controller.ApplyViewDistance();
        }

        void DrawSlots(bool loading)
        {
            MenuLayout.BeginMenu(T(loading ? GameLiterals.LoadTitleKey : GameLiterals.SaveTitleKey), W, H);
            for (int s = 0; s < GameLiterals.SlotCount; ++s)
            {
                int slot = s;
                DateTime time = SaveStore.GetSlotTime(slot);
                if (time != DateTime.MinValue)
                {
                    MenuLayout.Button(SlotButtonText(slot, loading, time), () =>
                    {
                        if (loading)
                            controller.saveStore.Load(slot);
                        else
                            controller.saveStore.Save(slot);
                        screen = MainScreen;
                    });
                }
                else
                {
                    MenuLayout.Button(T(GameLiterals.EmptySlotKey), () =>
                    {
                        if (loading)
                            return;
                        controller.saveStore.Save(slot);
                        screen = MainScreen;
                    });
                }
            }
            MenuLayout.BackButton(T(GameLiterals.BackKey), () => screen = MainScreen);
            MenuLayout.EndMenu();
        }

        void DrawAbout()
        {
            MenuLayout.BeginMenu(T(GameLiterals.AboutTitleKey), W, H);
            GUI.Box(MenuLayout.Place(10, 40, 380, 260), string.Join("\n", Array.ConvertAll(GameLiterals.AboutKeys, T)));
            MenuLayout.BackButton(T(GameLiterals.BackKey), () => screen = MainScreen);
            MenuLayout.EndMenu();
        }

        // The list of shared worlds: "host,port" entries separated by ';' from a fixed address. No
        // screen leads here.
        void DrawSharedWorlds()
        {
            MenuLayout.BeginMenu(T(GameLiterals.ServersTitleKey), W, H);
            if (serverListRequest == null && serverList == null)
                serverListRequest = new WWW(GameLiterals.ServerListAddress);
            if (serverList == null && serverListRequest != null && serverListRequest.isDone)
                serverList = serverListRequest.text.Split(';');
            if (serverListRequest != null && serverListRequest.isDone)
            {
                foreach (ServerEntry entry in ParseServerList(serverList))
                {
                    ServerEntry chosen = entry;
                    MenuLayout.Button(GameLiterals.ServerLabelPrefix + entry.host + GameLiterals.ServerHostPortSeparator +
                                      entry.port.ToString(CultureInfo.InvariantCulture), () =>
                    {
                        controller.saveStore.Join(chosen.host, chosen.port);
                        serverListRequest = null;
                        serverList = null;
                        configuration = null;
                        screen = MainScreen;
                    });
                }
                MenuLayout.Button(T(GameLiterals.RefreshKey), () =>
                {
                    serverListRequest = null;
                    serverList = null;
                });
            }
            else
            {
                MenuLayout.TextField(T(GameLiterals.WaitingKey));
            }
            MenuLayout.BackButton(T(GameLiterals.BackKey), () =>
            {
                serverListRequest = null;
                serverList = null;
                screen = MainScreen;
            });
            MenuLayout.EndMenu();
        }

        public struct ServerEntry
        {
            public string host;
            public int port;
        }

        // The entries with a host and a port of 1 to 65535; others are left out.
        public static ServerEntry[] ParseServerList(string[] entries)
        {
            var parsed = new System.Collections.Generic.List<ServerEntry>();
            if (entries != null)
                foreach (string entry in entries)
                {
                    string[] parts = entry.Split(',');
                    int port;
                    if (parts.Length < 2 ||
                        !int.TryParse(parts[1].Trim(), NumberStyles.None, CultureInfo.InvariantCulture, out port) ||
                        port < 1 || port > 65535)
                        continue;
                    parsed.Add(new ServerEntry { host = parts[0].Trim(), port = port });
                }
            return parsed.ToArray();
        }

        // The generation screen: the progress bar, the status text below it and the loading hint.
        public void DrawProgress(string statusText, int percent)
        {
            Rect bar = new Rect(40, H / 2 - 20, W - 80, 40);
            DrawProgressBar(bar, percent);
            GUI.Box(new Rect(W / 2 - 200, bar.yMax + 10, 400, 25), statusText);
            GUI.Label(new Rect(W / 2 - 100, H / 2 - 60, 400, 25), controller.hintText);
        }

        // The bar is the GUI's horizontal scroll bar over the rectangle: value 0, thumb size percent,
        // range 0 to 100.
        static void DrawProgressBar(Rect position, int percent)
        {
            GUI.HorizontalScrollbar(position, 0, percent, 0, 100);
        }
    }
}
