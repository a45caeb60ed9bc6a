using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.UIKit;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class HudTests : PlayerFixture
    {
        HudOverlay hud;

        void MakeHud()
        {
            MakePlayerWorld();
            hud = view.hud;
            Assert.IsNotNull(hud);
        }

        // (slots given, keys pressed one per frame) -> the selected slot after them (-1: the first
        // element of the item list, as an empty hand gets)
        [TestCase(0, new[] { KeyCode.Alpha1 }, -1, TestName = "Without slots a digit selects nothing")]
        [TestCase(0, new[] { KeyCode.E, KeyCode.Q }, -1, TestName = "Without slots e and q select nothing")]
        [TestCase(3, new[] { KeyCode.Alpha2 }, 1, TestName = "A digit selects its slot")]
        [TestCase(3, new[] { KeyCode.Alpha9 }, -1, TestName = "A digit past the slots selects nothing")]
        [TestCase(3, new[] { KeyCode.Alpha3, KeyCode.E }, 0, TestName = "e wraps to the first slot")]
        [TestCase(3, new[] { KeyCode.Alpha1, KeyCode.Q }, 2, TestName = "q wraps to the last slot")]
        public void TheShortcutKeysSelectOnlySlotsThereAre(int slotCount, KeyCode[] keys, int selected)
        {
            MakeHud();
            var slots = new List<WorldObject>();
            foreach (ObjectListEntry entry in player.inventory.entries)
                if (slots.Count < slotCount && entry != player.inventory.entries[0])
                    slots.Add(entry.item);
            hud.shortcuts.slots = slots.ToArray();
            view.selection = null;
            foreach (KeyCode key in keys)
            {
                input.pressed.Clear();
                input.pressed.Add(key);
                Frame();
            }
            input.pressed.Clear();
            WorldObject expected = selected < 0 ? player.inventory.entries[0].item : slots[selected];
            Assert.AreSame(expected, view.selection);
            if (selected >= 0)
                Assert.AreEqual(selected, hud.shortcuts.slotIndex);
        }

        [Test]
        public void EscapeTheInfoKeyAndTheTileKeyWorkWhilePlaying()
        {
            MakeHud();
            input.pressed.Add(KeyCode.L);
            Frame();
            Assert.IsTrue(hud.shortcuts.showInfo, "l shows the info text");
            input.pressed.Clear();
            input.pressed.Add(KeyCode.I);
            Frame();
            Assert.AreEqual(1, hud.GetPanelOpen(), "i opens the tile picker");
            input.pressed.Clear();
            input.pressed.Add(KeyCode.Escape);
            Frame();
            Assert.AreEqual(GameController.Playing, controller.requestedState, "no shortcut while the picker is open");
            hud.CloseTilePicker();
            Frame();
            Assert.AreEqual(GameController.InGameMenu, controller.requestedState, "Escape opens the in-game menu");
            input.pressed.Clear();
        }

        [Test]
        public void TheFirstSyncCopiesThePositionEvenWhenEqualAndEverySyncThatMovesUpdatesTheSectorViews()
        {
            MakeHud();
            view.transform.position = new Vector3(8, 1, 8);
            view.positionDirty = true;
            controller.childObjects = new SectorViewManager(controller);
            view.SyncPosition();
            Assert.IsNotNull(controller.childObjects.strategy, "the sector views were updated");
            Assert.IsFalse(view.positionDirty);

            controller.childObjects = new SectorViewManager(controller);
            view.SyncPosition();
            Assert.IsNull(controller.childObjects.strategy, "nothing moved: no update");

            player.position = new LibraryVector(9, 1, 8);
            view.SyncPosition();
            Assert.AreEqual(new Vector3(9, 1, 8), view.transform.position);
            Assert.IsNotNull(controller.childObjects.strategy);
        }

        [Test]
        public void TheLiquidOverlayShowsOnlyWithTheCameraInsideALiquidTile()
        {
            MakeHud();
            Assert.IsNotNull(view.liquidOverlay);
            Assert.IsFalse(view.CameraInLiquid());
            // The eye is at (8, 2.25, 8): tile (8, 2, 8).
            Put(8, 2, 8, Water);
            Assert.IsTrue(view.CameraInLiquid());
            Put(8, 2, 8, Glass);
            Assert.IsFalse(view.CameraInLiquid(), "a solid see-through tile is no liquid");
        }

        [TestCase(new[] { 0.5f }, 0f, 1)]
        [TestCase(new[] { 0.5f, 1.25f }, 1.6f, 0)]
        [TestCase(new[] { 0.2f, 0.4f, 0.6f, 0.8f, 1f }, 5f, 0)]
        public void TheFrameCounterReportsFramesOverElapsedRealTimeEverySecondOrMore(float[] frames, float fps, int counted)
        {
            MakeHud();
            hud.lastSampleTime = 0;
            hud.frameCounter = 0;
            hud.framesPerSecond = 0;
            foreach (float now in frames)
                hud.CountFrame(now);
            Assert.AreEqual(fps, hud.framesPerSecond, 1e-4f);
            Assert.AreEqual(counted, hud.frameCounter);
        }

        void GivePrefabs()
        {
            var holder = Make("Prefabs");
            holder.SetActive(false);
            InventoryPrefabs.Make(holder, out hud.inventory.screenPrefab, out hud.inventory.entryPrefab);
        }

        Texture2D Atlas()
        {
            var atlas = Keep(new Texture2D(256, 256, TextureFormat.ARGB32, false));
            var pixels = new Color[256 * 256];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = new Color((i % 256) / 255f, (i / 256) / 255f, 0, 1);
            atlas.SetPixels(pixels);
            atlas.Apply();
            return atlas;
        }

        void StartHud()
        {
            MakeHud();
            var tilesMaterial = Keep(new Material("Shader \"Tests/Atlas\" { Properties { _MainTex (\"Atlas\", 2D) = \"white\" {} } SubShader { Pass { SetTexture [_MainTex] } } }\n"));
            tilesMaterial.mainTexture = Atlas();
            controller.tileMaterials[0] = tilesMaterial;
            GivePrefabs();
            hud.OnGameStarted();
        }

        Transform Page(int n)
        {
            return hud.inventory.screenObject.transform.Find(GameLiterals.PageNames[n]);
        }

        static string Label(Transform entry, string name)
        {
            return entry.Find(name).GetComponent<UILabelWidget>().GetText();
        }

        [Test]
        public void OpeningThePickerHidesTheHudAndStopsTheControllerUntilItCloses()
        {
            StartHud();
            Assert.IsFalse(controller.extraRoot.activeSelf, "built hidden");
            hud.OpenTilePicker();
            Assert.IsFalse(controller.hudRoot.activeSelf);
            Assert.IsTrue(controller.extraRoot.activeSelf);
            Assert.AreEqual(1, hud.GetPanelOpen());
            view.selection = Item("Glass");
            pc.touchHeld = true;
            pc.UpdateControl(0.2f);
            pc.touchHeld = false;
            pc.UpdateControl(0.02f);
            Assert.AreEqual(0, CountOf(Glass), "the controller does nothing while the picker is open");

            hud.CloseTilePicker();
            Assert.IsTrue(controller.hudRoot.activeSelf);
            Assert.IsFalse(controller.extraRoot.activeSelf);
            Assert.AreEqual(0, hud.GetPanelOpen());
        }

        [Test]
        public void RefreshListsItemsThenOpaqueAndOtherTilesOnTheirPagesWithIconsNamesAndCounts()
        {
            StartHud();
            hud.OpenTilePicker();
            // The standard inventory: the pick; Stone, Plank and Split are opaque; Glass, Bush,
            // Water and Lava are not.
            string[][] pages = { new[] { "Pick" }, new[] { "Stone", "Plank", "Split" }, new[] { "Glass", "Bush", "Water", "Lava" } };
            for (int p = 0; p < 3; ++p)
            {
                Transform page = Page(p);
                Assert.AreEqual(pages[p].Length, page.childCount, "page " + p);
                for (int i = 0; i < pages[p].Length; ++i)
                {
                    Transform entry = page.GetChild(i);
                    Assert.AreEqual(pages[p][i], entry.name);
                    Assert.AreEqual(new Vector3(-300 + 120 * i, 90, 0), entry.localPosition);
                    Assert.AreEqual(StringTable.Get(GameLiterals.DefinitionNamePrefix + pages[p][i]), Label(entry, GameLiterals.EntryNameLabel));
                    Assert.AreEqual(p == 0 ? "x1" : "x99", Label(entry, GameLiterals.EntryCountLabel));
                    Texture icon = entry.Find(GameLiterals.EntryIconName).GetComponent<UITextureWidget>().GetMainTexture();
                    Assert.AreEqual(p != 0, icon != null, pages[p][i] + "'s icon (the pick has no icon resource)");
                }
            }
            // Stone's icon is atlas cell 1 (its first face texture): the second 16 x 16 block of the top row.
            var stone = (Texture2D)Page(1).GetChild(0).Find(GameLiterals.EntryIconName).GetComponent<UITextureWidget>().GetMainTexture();
            Assert.AreEqual(16, stone.width);
            Assert.AreEqual(16 / 255f, stone.GetPixel(0, 0).r, 1e-3f);
            Assert.AreEqual(240 / 255f, stone.GetPixel(0, 0).g, 1e-3f);
            Assert.IsTrue(Page(0).gameObject.activeSelf && !Page(1).gameObject.activeSelf && !Page(2).gameObject.activeSelf);
        }

        [Test]
        public void TheIconsCutFromTheAtlasGoWithTheHud()
        {
            StartHud();
            Texture2D stone = hud.inventory.GetIcon(Item("Stone"));
            Assert.IsNotNull(stone);
            Object.DestroyImmediate(view.gameObject);
            Frame();
            Assert.IsTrue(stone == null, "the atlas cell's copy is destroyed");
        }

        [Test]
        public void TabsSwitchPagesAndAClickSelectsTheElementAndClosesThePicker()
        {
            StartHud();
            hud.OpenTilePicker();
            Transform screen = hud.inventory.screenObject.transform;
            UIEventCallback.ExecuteList(screen.Find(GameLiterals.TabNames[2]).GetComponent<UIPushButton>().clickCallbacks);
            Assert.AreEqual(2, hud.inventory.switcher.currentPage);
            Assert.IsTrue(!Page(0).gameObject.activeSelf && !Page(1).gameObject.activeSelf && Page(2).gameObject.activeSelf);
            Assert.AreEqual(StringTable.Get(GameLiterals.TabLabelKeys[1]),
                            screen.Find(GameLiterals.TabNames[1]).GetComponentInChildren<UILabelWidget>().GetText());

            UIEventCallback.ExecuteList(Page(2).GetChild(0).GetComponent<UIPushButton>().clickCallbacks);
            Assert.AreSame(Item("Glass"), view.selection);
            Assert.AreEqual(0, hud.GetPanelOpen());
            Assert.IsFalse(controller.extraRoot.activeSelf);

            // The close button closes too; the entries are built once.
            hud.OpenTilePicker();
            UIEventCallback.ExecuteList(screen.Find(GameLiterals.CloseButtonName).GetComponent<UIPushButton>().clickCallbacks);
            Assert.AreEqual(0, hud.GetPanelOpen());
            Assert.AreEqual(4, Page(2).childCount);
        }

        [Test]
        public void ALargeInventoryWithMissingIconsAndNamesStillBuilds()
        {
            StartHud();
            player.inventory.entries.Clear();
            for (int i = 0; i < 10000; ++i)
            {
                var definition = new ItemDefinition { name = "Unknown" + i };
                player.inventory.entries.Add(new ObjectListEntry(new ItemObject(world, definition, -1), 0, i));
            }
            hud.OpenTilePicker();
            Transform page = Page(0);
            Assert.AreEqual(10000, page.childCount);
            Transform last = page.GetChild(9999);
            Assert.AreEqual(GameLiterals.DefinitionNamePrefix + "Unknown9999", Label(last, GameLiterals.EntryNameLabel), "the key stands for the name");
            Assert.IsNull(last.Find(GameLiterals.EntryIconName).GetComponent<UITextureWidget>().GetMainTexture());
            Assert.AreEqual(new Vector3(-300 + 120 * (9999 % 6), 90 - 100 * (9999 / 6), 0), last.localPosition);
        }

        [Test]
        public void TheLocalPlayersObjectGetsThePlayerViewAndOtherCharactersFollowTheirRecords()
        {
            MakeHud();
            Assert.AreSame(view, controller.objectViewFactory.playerViews[0]);
            Assert.IsTrue(view.positionDirty == false, "the first sync happened");
            Assert.AreSame(view, pc.view);
            Assert.AreSame(view, hud.view);
            Assert.AreEqual(view.transform, view.camera.transform.parent);
            Assert.AreEqual(LocalPlayerView.EyeOffset, view.camera.transform.localPosition);
            Assert.IsNotNull(view.camera.GetComponent<AudioListener>());

            Actor other = world.PlayerManager.CreatePlayer(
                new ObjectDefinition { name = PlayerManager.RemotePlayerDefinitionName, size = new TilePosition(1, 2, 1) }, 2, 3, 1, 3, false);
            controller.objectViewFactory.ObjectCreated(other);
            GameObject go = controller.objectViewFactory.GetView(other);
            var remote = go.GetComponent<RemotePlayerView>();
            Assert.IsNotNull(remote);
            Keep(go);
            other.position = new LibraryVector(4, 1, 5);
            other.rotation = new LibraryVector(20, 90, 0);
            remote.UpdateView(0.02f);
            Assert.AreEqual(new Vector3(4, 1, 5), go.transform.position);
            Assert.AreEqual(90f, go.transform.localEulerAngles.y, 1e-3f);
            Assert.AreEqual(0f, go.transform.localEulerAngles.x, 1e-3f, "only the yaw");
            Assert.IsFalse(remote.dirty);
        }
    }
}
