using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.UIKit;
using Tarnholm.Client.Tests;
using VorelEngine;
using VorelTests;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;
using TileUtils = Tarnholm.Utils.TileUtils;

namespace Tarnholm.Client.Benchmarks
{
    // The player view's frame and the tile picker's refresh, each beside the plain work they stand
    // on measured in the same run.
    public static class PlayerBenchmarks
    {
        const int Repeats = ClientBenchmarks.Repeats;
        const int Entries = 200;

        public static void Run()
        {
            var world = new World(null, null);
            TileManager tiles = world.TileManager;
            tiles.Allocate(new[] {
                new TileDefinition { type = 0, name = "Empty", faceTextures = new int[6] },
                new TileDefinition { type = 1, name = "Stone", solid = true, opaque = true, energy = 15, drawMode = TileDrawMode.Solid, faceTextures = new int[6] },
            }, 5, 5, 5);
            tiles.UpdatesEnabled = tiles.NotificationsEnabled = tiles.LightingEnabled = false;
            for (int z = 0; z < 32; ++z)
                for (int x = 0; x < 32; ++x)
                    for (int y = 0; y < 8; ++y)
                        tiles.SetTileType(x, y, z, 1);
            world.SectorManager.CreateSectors();
            world.Operations = GameModeEntry.GetAll()[0].operations;
            world.Operations.SetWorld(world);
            world.ObjectManager.SetDefinitions(new ItemDefinition[0]);
            world.PlayerManager.SetDefinitions(new[] {
                new ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = new TilePosition(1, 2, 1) },
            });
            var player = (Player)world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitions()[0], 1, 16, 8, 16, false);
            var controllerObject = new GameObject("Bench controller");
            var controller = controllerObject.AddComponent<GameController>();
            // Only its world, views and roots are read: it neither updates nor draws.
            controller.enabled = false;
            controller.world = world;
            controller.childObjects = new SectorViewManager(controller);
            controller.objectViewFactory = new ObjectViewFactory(controller);
            controller.extraRoot = new GameObject("Bench extra");
            controller.objectViewFactory.ObjectCreated(player);
            LocalPlayerView view = controller.playerView;
            var input = new FakeInput();
            GameInput.Current = input;
            try
            {
                TestCalls.RunPlayerLoopFrames(1);
                controller.state = controller.requestedState = GameController.Playing;
                PerFrame(view, player, tiles);
                Refresh(view, player, world);
            }
            finally
            {
                GameInput.Current = null;
                controller.ClearWorld();
                if (view != null)
                    Object.DestroyImmediate(view.gameObject);
                Object.DestroyImmediate(controller.extraRoot);
                Object.DestroyImmediate(controllerObject);
            }
        }

        // A held touch looking 40 degrees down at the floor: every frame casts the ray (the action
        // waits on its cooldown), writes the pose and the stored angles and checks the position.
        static void PerFrame(LocalPlayerView view, Player player, TileManager tiles)
        {
            PlayerController pc = view.playerController;
            player.rotation = new LibraryVector(-40, 0, 0);
            pc.UpdateControl(0);
            pc.touchHeld = true;
            pc.touchHeldTime = 1;
            pc.actionCooldown = 1000;
            double game = ClientBenchmarks.Measure(Repeats, view.PerFrame);
            Transform body = pc.transform, eye = view.camera.transform;
            Quaternion bodyStart = pc.bodyStartRotation, eyeStart = pc.cameraStartRotation;
            double reference = ClientBenchmarks.Measure(Repeats, () => {
                body.localRotation = bodyStart * Quaternion.AngleAxis(pc.rotationX, Vector3.up);
                eye.localRotation = eyeStart * Quaternion.AngleAxis(pc.rotationY, Vector3.left);
                Vector3 origin = body.position + LocalPlayerView.EyeOffset;
                TileUtils.RaycastTiles(tiles, SceneConvert.ToLibraryVector(origin), SceneConvert.ToLibraryVector(eye.forward), 10f, true, false);
                player.rotation = new LibraryVector(pc.rotationY, pc.rotationX, 0);
            });
            if (!pc.CastTileRay().hit)
                throw new InvalidOperationException("the benchmark's ray meets no tile");
            ClientBenchmarks.Row("LocalPlayerView.PerFrame (tile ray, pose)", game, "RaycastTiles and the pose writes", reference, "reported");
        }

        // The picker's entries for 200 items against the same 200 prefab copies named, placed,
        // labelled and given their icons and clicks by a plain loop; both destroy their copies
        // before building again.
        static void Refresh(LocalPlayerView view, Player player, World world)
        {
            player.inventory.entries.Clear();
            var icon = new Texture2D(16, 16);
            for (int i = 0; i < Entries; ++i)
            {
                var definition = new ItemDefinition { name = "Item" + i };
                player.inventory.entries.Add(new ObjectListEntry(new ItemObject(world, definition, -1), 0, i + 1));
            }
            GameObject holder = new GameObject("Bench prefabs");
            holder.SetActive(false);
            GameObject screen, entry;
            InventoryPrefabs.Make(holder, out screen, out entry);
            HudOverlay hud = view.hud;
            TestCalls.RunPlayerLoopFrames(1);
            hud.inventory.screenPrefab = screen;
            hud.inventory.entryPrefab = entry;
            hud.OnGameStarted();
            foreach (ObjectListEntry element in player.inventory.entries)
                hud.inventory.icons[element.item.definition] = icon;
            ScreenSwitcher switcher = hud.inventory.switcher;
            hud.inventory.Show(true);
            Transform page0 = switcher.page0.transform;
            double game = ClientBenchmarks.Measure(Repeats, () => {
                Empty(page0);
                switcher.entries = null;
                switcher.Refresh();
            });
            int built = page0.childCount;
            var copies = new List<GameObject>(Entries);
            double reference = ClientBenchmarks.Measure(Repeats, () => {
                Empty(page0);
                copies.Clear();
                for (int i = 0; i < Entries; ++i)
                {
                    ObjectListEntry element = player.inventory.entries[i];
                    GameObject copy = UITools.AddChildFromPrefab(page0.gameObject, entry);
                    copy.name = element.item.definition.name;
                    copy.transform.localPosition = new Vector3(-300 + 120 * (i % 6), 90 - 100 * (i / 6), 0);
                    copy.transform.Find(GameLiterals.EntryIconName).GetComponent<UITextureWidget>().SetMainTexture(icon);
                    copy.transform.Find(GameLiterals.EntryNameLabel).GetComponent<UILabelWidget>().SetText(element.item.definition.name);
                    copy.transform.Find(GameLiterals.EntryCountLabel).GetComponent<UILabelWidget>().SetText("x" + element.count);
                    UIEventCallback.AddToList(copy.GetComponent<UIPushButton>().clickCallbacks, () => { });
                    copies.Add(copy);
                }
            });
            if (built != Entries)
                throw new InvalidOperationException("the picker built " + built + " entries");
            ClientBenchmarks.Row("ScreenSwitcher.Refresh (200 entries)", game, "200 prefab copies set by a loop", reference, "reported");
            hud.inventory.Show(false);
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(icon);
        }

        static void Empty(Transform page)
        {
            for (int i = page.childCount - 1; i >= 0; --i)
                Object.DestroyImmediate(page.GetChild(i).gameObject);
        }
    }
}
