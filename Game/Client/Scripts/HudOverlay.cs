using System;
using System.Collections.Generic;
using System.Globalization;
using Tarnholm.Log;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.UIKit;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // The heads-up display of a running world: a frame counter, the liquid overlay and the info
    // text in the GUI pass, and the tile picker.
    public class HudOverlay : MonoBehaviour
    {
        public LocalPlayerView view;
        [NonSerialized] public HotbarShortcuts shortcuts;
        [NonSerialized] public InventoryPanel inventory;
        [NonSerialized] public float framesPerSecond;
        [NonSerialized] public int frameCounter;
        [NonSerialized] public float lastSampleTime;
        [NonSerialized] public int panelOpen;

        void Start()
        {
            lastSampleTime = Time.realtimeSinceStartup;
            EnsureParts();
            panelOpen = 0;
        }

        void EnsureParts()
        {
            if (shortcuts == null)
                shortcuts = new HotbarShortcuts(this);
            if (inventory == null)
                inventory = new InventoryPanel(this);
        }

        void Update()
        {
            CountFrame(Time.realtimeSinceStartup);
            // The keyboard shortcuts while the world is played with the tile picker closed.
            if (shortcuts != null && panelOpen == 0 && view != null && view.controller != null &&
                view.controller.requestedState == GameController.Playing)
                shortcuts.HandleKeys(GameInput.Current);
        }

        // One frame of the counter: after a second or more of real time, frames over elapsed time.
        public void CountFrame(float now)
        {
            ++frameCounter;
            float elapsed = now - lastSampleTime;
            if (elapsed >= 1f)
            {
                framesPerSecond = frameCounter / elapsed;
                lastSampleTime = now;
                frameCounter = 0;
            }
        }

        void OnGUI()
        {
            if (view != null)
                view.LiquidOverlayGui();
            if (view != null && view.controller != null && view.controller.requestedState == GameController.Playing && shortcuts != null)
                shortcuts.DrawInfo();
        }

        // The game began: the tile picker's screen is built.
        public void OnGameStarted()
        {
            EnsureParts();
            inventory.Build();
        }

        public void OpenTilePicker()
        {
            ShowTilePicker(true);
        }

        public void CloseTilePicker()
        {
            ShowTilePicker(false);
        }

        // The picker replaces the HUD; while it shows, the player controller does nothing.
        void ShowTilePicker(bool open)
        {
            GameController controller = view != null ? view.controller : null;
            if (controller != null && controller.hudRoot != null)
                controller.hudRoot.SetActive(!open);
            panelOpen = open ? 1 : 0;
            EnsureParts();
            inventory.Show(open);
        }

        // The icons cut from the atlas go with the HUD (a new world builds its own).
        void OnDestroy()
        {
            if (inventory != null)
                inventory.ReleaseIcons();
        }

        public int GetPanelOpen() { return panelOpen; }
        public void SetPanelOpen(int value) { panelOpen = value; }
    }

    // The keyboard shortcuts of the item selection, the menu, the tile picker and the info text.
    // Nothing fills the slots (they start empty): the digit keys and 'e' / 'q' select only slots there are.
    public class HotbarShortcuts
    {
        public readonly HudOverlay hud;
        public WorldObject[] slots = new WorldObject[0];
        public int slotIndex;
        public bool showInfo;

        public HotbarShortcuts(HudOverlay hud)
        {
            this.hud = hud;
        }

        // One frame's keys: '1'-'9' select that slot, Escape opens the in-game menu, 'i' the tile
        // picker, 'l' flips the info text, 'e' and 'q' step through the slots (wrapping); then an
        // empty hand takes the first element of the player's item list.
        public void HandleKeys(IGameInput input)
        {
            LocalPlayerView view = hud != null ? hud.view : null;
            if (input == null || view == null)
                return;
            for (int k = 0; k < 9; ++k)
                if (input.GetKeyDown(KeyCode.Alpha1 + k) && k < slots.Length)
                    Select(view, k);
            if (input.GetKeyDown(KeyCode.Escape) && view.controller != null)
                view.controller.OpenInGameMenu();
            if (input.GetKeyDown(KeyCode.I))
                hud.OpenTilePicker();
            if (input.GetKeyDown(KeyCode.L))
                showInfo = !showInfo;
            if (slots.Length > 0)
            {
                int current = slotIndex >= 0 && slotIndex < slots.Length ? slotIndex : 0;
                if (input.GetKeyDown(KeyCode.E))
                    Select(view, (current + 1) % slots.Length);
                if (input.GetKeyDown(KeyCode.Q))
                    Select(view, (current + slots.Length - 1) % slots.Length);
            }
            Player player = view.GetPlayer();
            if (view.selection == null && player != null && player.inventory.entries.Count > 0)
                view.selection = player.inventory.entries[0].item;
        }

        void Select(LocalPlayerView view, int index)
        {
            slotIndex = index;
            view.selection = slots[index];
        }

        public void DrawInfo()
        {
            if (showInfo)
                GUI.TextArea(new Rect(0, 0, Screen.width, 200), StaticInfoHolder.GetInstance().GetLazyValue());
        }
    }

    // The tile picker: a UI kit screen under the controller's extra root with three tabbed pages
    // of the player's items, and the icons of every item and tile definition.
    public class InventoryPanel
    {
        public readonly HudOverlay hud;
        public Dictionary<Definition, Texture2D> icons;
        // The icons this panel made (the tiles' atlas cells); the items' are resources.
        readonly List<Texture2D> madeIcons = new List<Texture2D>();
        public GameObject screenObject;
        public ScreenSwitcher switcher;
        // The screen and entry prefabs; loaded from the resources when not given.
        public GameObject screenPrefab;
        public GameObject entryPrefab;

        public InventoryPanel(HudOverlay hud)
        {
            this.hud = hud;
        }

        GameController Controller { get { return hud != null && hud.view != null ? hud.view.controller : null; } }

        public void Build()
        {
            if (icons == null)
                BuildIcons();
            GameController controller = Controller;
            if (controller == null || controller.extraRoot == null)
                return;
            if (screenPrefab == null)
                screenPrefab = Resources.Load(GameLiterals.InventoryScreenResource, typeof(GameObject)) as GameObject;
            if (screenPrefab == null)
            {
                Debug.Log(GameLiterals.MissingResourcePrefix + GameLiterals.InventoryScreenResource);
                return;
            }
            screenObject = UITools.AddChildFromPrefab(controller.extraRoot, screenPrefab);
            screenObject.name = GameLiterals.InventoryScreenName;
            controller.extraRoot.SetActive(false);
            Transform close = screenObject.transform.Find(GameLiterals.CloseButtonName);
            UIPushButton button = close != null ? close.GetComponent<UIPushButton>() : null;
            if (button != null)
                UIEventCallback.AddToList(button.clickCallbacks, hud.CloseTilePicker);
            switcher = screenObject.AddComponent<ScreenSwitcher>();
            switcher.hud = hud;
            switcher.inventory = this;
            switcher.entryPrefab = entryPrefab;
        }

        // The screen is shown before it is refreshed, so the refresh finds its objects active.
        public void Show(bool visible)
        {
            GameController controller = Controller;
            if (controller != null && controller.extraRoot != null)
                controller.extraRoot.SetActive(visible);
            if (visible && switcher != null)
                switcher.Refresh();
        }

        // An item's icon is its resource; a tile's the atlas cell of its first drawn face.
        public void BuildIcons()
        {
            ReleaseIcons();
            icons = new Dictionary<Definition, Texture2D>();
            GameController controller = Controller;
            World world = controller != null ? controller.world : null;
            if (world == null)
                return;
            ItemDefinition[] items = world.ObjectManager.GetDefinitions();
            if (items != null)
                foreach (ItemDefinition item in items)
                    if (item != null && item.kind == DefinitionKind.Item)
                        icons[item] = Resources.Load(GameLiterals.ItemIconPrefix + item.name, typeof(Texture2D)) as Texture2D;
            Texture2D atlas = Atlas(controller);
            if (atlas == null || !world.TileManager.IsAllocated)
                return;
            foreach (TileDefinition tile in world.TileManager.Definitions)
            {
                if (tile == null || tile.type == 0 || tile.faceTextures == null)
                    continue;
                foreach (int face in tile.faceTextures)
                {
                    if (face < 0)
                        continue;
                    if (face < SceneConvert.AtlasCells * SceneConvert.AtlasCells)
                    {
                        Texture2D icon = SceneConvert.AtlasCellTexture(atlas, face);
                        madeIcons.Add(icon);
                        icons[tile] = icon;
                    }
                    break;
                }
            }
        }

        public void ReleaseIcons()
        {
            foreach (Texture2D icon in madeIcons)
                if (icon != null)
                    Object.Destroy(icon);
            madeIcons.Clear();
            icons = null;
        }

        static Texture2D Atlas(GameController controller)
        {
            if (controller.tileMaterials == null || controller.tileMaterials.Length == 0 || controller.tileMaterials[0] == null)
                return null;
            return controller.tileMaterials[0].mainTexture as Texture2D;
        }

        // The icon of the item's definition; null when it has none.
        public Texture2D GetIcon(WorldObject item)
        {
            Texture2D icon;
            if (icons == null || item == null || item.definition == null || !icons.TryGetValue(item.definition, out icon))
                return null;
            return icon;
        }
    }

    // The tile picker's three tab pages and their entries, built from the player's items on the
    // first refresh: items on the first page, opaque tiles on the second, the other tiles on the third.
    public class ScreenSwitcher : MonoBehaviour
    {
        public const int Columns = 6;
        public static readonly Vector2 GridOrigin = new Vector2(-300, 90);
        public static readonly Vector2 GridStep = new Vector2(120, -100);

        [NonSerialized] public GameObject page0;
        [NonSerialized] public GameObject page1;
        [NonSerialized] public GameObject page2;
        [NonSerialized] public HudOverlay hud;
        [NonSerialized] public InventoryPanel inventory;
        [NonSerialized] public GameObject entryPrefab;
        [NonSerialized] public Dictionary<string, GameObject> entries;
        [NonSerialized] public int currentPage;
        bool prepared;
        readonly int[] pageCounts = new int[3];

        public void ShowPage0() { ShowPage(0); }
        public void ShowPage1() { ShowPage(1); }
        public void ShowPage2() { ShowPage(2); }

        void ShowPage(int page)
        {
            if (currentPage == page)
                return;
            currentPage = page;
            GameObject[] pages = { page0, page1, page2 };
            for (int i = 0; i < pages.Length; ++i)
                if (pages[i] != null)
                    pages[i].SetActive(i == page);
        }

        public void Refresh()
        {
            if (!prepared)
                Prepare();
            if (entries != null)
                return;
            entries = new Dictionary<string, GameObject>();
            Player player = hud != null && hud.view != null ? hud.view.GetPlayer() : null;
            if (player == null || entryPrefab == null)
                return;
            foreach (ObjectListEntry element in player.inventory.entries)
            {
                if (element == null || element.item == null || element.item.definition == null)
                    continue;
                Definition definition = element.item.definition;
                int page = 0;
                var tile = definition as TileDefinition;
                if (definition.kind == DefinitionKind.Tile && tile != null)
                    page = tile.opaque ? 1 : 2;
                GameObject parent = page == 0 ? page0 : page == 1 ? page1 : page2;
                if (parent == null)
                    continue;
                GameObject entry = UITools.AddChildFromPrefab(parent, entryPrefab);
                entry.name = definition.name ?? string.Empty;
                int index = pageCounts[page]++;
                entry.transform.localPosition = new Vector3(GridOrigin.x + GridStep.x * (index % Columns),
                                                            GridOrigin.y + GridStep.y * (index / Columns), 0);
                SetEntry(entry, element);
                entries[entry.name] = entry;
            }
        }

        void SetEntry(GameObject entry, ObjectListEntry element)
        {
            Transform icon = entry.transform.Find(GameLiterals.EntryIconName);
            UITextureWidget texture = icon != null ? icon.GetComponent<UITextureWidget>() : null;
            if (texture != null)
                texture.SetMainTexture(inventory != null ? inventory.GetIcon(element.item) : null);
            SetLabel(entry, GameLiterals.EntryNameLabel, StringTable.Get(GameLiterals.DefinitionNamePrefix + element.item.definition.name));
            SetLabel(entry, GameLiterals.EntryCountLabel, GameLiterals.CountPrefix + element.count.ToString(CultureInfo.InvariantCulture));
            UIPushButton button = entry.GetComponent<UIPushButton>();
            if (button == null)
                return;
            WorldObject item = element.item;
            UIEventCallback.AddToList(button.clickCallbacks, () =>
            {
                if (hud.view != null)
                    hud.view.selection = item;
                hud.CloseTilePicker();
            });
        }

        static void SetLabel(GameObject parent, string child, string text)
        {
            Transform t = parent.transform.Find(child);
            UILabelWidget label = t != null ? t.GetComponent<UILabelWidget>() : null;
            if (label != null)
                label.SetText(text);
        }

        // The pages and tabs by name, the entry prefab, the tab actions and labels.
        void Prepare()
        {
            prepared = true;
            page0 = Child(GameLiterals.PageNames[0]);
            page1 = Child(GameLiterals.PageNames[1]);
            page2 = Child(GameLiterals.PageNames[2]);
            if (page1 != null)
                page1.SetActive(false);
            if (page2 != null)
                page2.SetActive(false);
            currentPage = 0;
            if (entryPrefab == null)
                entryPrefab = Resources.Load(GameLiterals.InventoryEntryResource, typeof(GameObject)) as GameObject;
            if (entryPrefab == null)
                Debug.Log(GameLiterals.MissingResourcePrefix + GameLiterals.InventoryEntryResource);
            UIEventCallback.Handler[] actions = { ShowPage0, ShowPage1, ShowPage2 };
            for (int i = 0; i < GameLiterals.TabNames.Length; ++i)
            {
                GameObject tab = Child(GameLiterals.TabNames[i]);
                if (tab == null)
                    continue;
                var button = tab.GetComponent<UIPushButton>();
                if (button != null)
                    UIEventCallback.AddToList(button.clickCallbacks, actions[i]);
                var label = tab.GetComponentInChildren<UILabelWidget>();
                if (label != null)
                    label.SetText(StringTable.Get(GameLiterals.TabLabelKeys[i]));
            }
        }

        GameObject Child(string name)
        {
            Transform t = transform.Find(name);
            return t != null ? t.gameObject : null;
        }
    }
}
