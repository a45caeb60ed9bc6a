namespace Tarnholm.Client
{
    // The game's fixed texts: file and folder names, preference keys, string-table keys, object and
    // sprite names. Everything a player sees is looked up in the string table by these keys.
    public static class GameLiterals
    {
        // ---- files ----
        // Joined to the data path; the configuration texts are read from this folder's parent,
        // "<bundle>/Config".
        public const string ConfigFolderSuffix = "../Config/Game";
        public const string ConfigExtension = ".xml";
        // The five configuration texts, in the order the library's loader takes them (its
        // document names without the extension).
        public static readonly string[] ConfigNames = { "Worlds", "Tiles", "Objects", "Items", "Generators" };
        public const string StringTableName = "Strings";
        public const string StringTableRoot = "strings";
        public const string StringKeyAttribute = "key";
        public const string StringTextAttribute = "text";
        public const string SlotFilePrefix = "Slot";
        public const string SlotFileSuffix = ".world";
        public const int SlotCount = 5;
        public const string TexturePackFile = "TexturePack.png";
        public const string AtlasProperty = "_MainTex";

        // ---- preferences ----
        public const string ViewDistanceKey = "viewDistance";
        public const string Flag1Key = "storedFlag1";
        public const string Flag2Key = "storedFlag2";
        public const string Flag3Key = "storedFlag3";
        public const string SectorViewModeKey = "sectorViewMode";
        public const string DefaultSectorViewMode = "Pooled";
        // Longest mode name a preference may hold; longer texts are not parsed.
        public const int MaxModeNameLength = 64;

        // ---- log ----
        public const string ConsolePrefix = "Tarnholm: ";
        public const string SettingsFailurePrefix = "The settings could not be saved: ";

        // ---- objects and sprites ----
        public const string MenuBackgroundName = "Menu background";
        public const string MenuBackgroundSprite = "MenuBackground";
        public const string TouchCatcherName = "Touch catcher";
        public const string IconSpriteChildName = "Sprite";
        public const string FlySpriteName = "Fly";

        // ---- status poll and shared worlds (reached by no screen) ----
        public const string StatusAddressTemplate = "http://status.tarnholm.invalid/host?game={game}&version={version}&port={port}";
        public const string StatusGamePlaceholder = "{game}";
        public const string StatusVersionPlaceholder = "{version}";
        public const string StatusPortPlaceholder = "{port}";
        public const string StatusGameText = "tarnholm";
        public const string StatusVersionText = "1";
        public const int StatusPort = 9999;
        public const float StatusInterval = 30f;
        public const string ServerListAddress = "http://status.tarnholm.invalid/worlds";
        public const string ServerHostPortSeparator = " : ";
        public const string ServerLabelPrefix = "";
        public const string ControlNamePrefix = "menuControl";
        public const string SlotSeparator = " (";
        public const string SlotClosing = ")";

        // ---- string-table keys ----
        public const string HintPrefix = "hint";
        public const string HintCountKey = "hintCount";
        public const string MenuSpriteKey = "sprite.menu";
        public const string LiftSpriteKey = "sprite.lift";
        public const string TilesSpriteKey = "sprite.tiles";
        public const string MainTitleKey = "title.main";
        public const string InGameTitleKey = "title.inGame";
        public const string NewWorldTitleKey = "title.newWorld";
        public const string OptionsTitleKey = "title.options";
        public const string LoadTitleKey = "title.load";
        public const string SaveTitleKey = "title.save";
        public const string AboutTitleKey = "title.about";
        public const string ServersTitleKey = "title.servers";
        public const string NewWorldKey = "button.newWorld";
        public const string LoadKey = "button.load";
        public const string OptionsKey = "button.options";
        public const string AboutKey = "button.about";
        public const string QuitKey = "button.quit";
        public const string SaveKey = "button.save";
        public const string QuitToMenuKey = "button.quitToMenu";
        public const string ResumeKey = "button.resume";
        public const string CreateKey = "button.create";
        public const string BackKey = "button.back";
        public const string RefreshKey = "button.refresh";
        public const string ViewDistanceTextKey = "button.viewDistance";
        public const string LoadSlotKey = "slot.load";
        public const string SaveSlotKey = "slot.save";
        public const string EmptySlotKey = "slot.empty";
        public const string WaitingKey = "servers.waiting";
        public static readonly string[] AboutKeys = { "about.1", "about.2", "about.3" };

        // ---- object views, effects, item meshes, sky ----
        public const string BodyRootName = "Body";
        // Parts named so join the view's three groups; the third group's parts swing while walking.
        public const string PartGroup1Name = "head";
        public const string PartGroup2Name = "body";
        public const string PartGroup3Name = "limb";
        public const string UnknownObjectKindText = "An object of an unknown kind has no view: kind ";
        public const string NotAViewText = "The object is not an object view: ";
        public const string EffectRootName = "Effects";
        public const string EffectResourcePrefix = "Effects/";
        public const string SoundResourcePrefix = "Sounds/";
        public const string ExplosionName = "explosion";
        public const string DigName = "dig";
        public const string UseName = "use";
        public const string FuseName = "fuse";
        // The sound names and how many clips each has ("explosion" is also the effect prefab's name).
        public static readonly string[] SoundNames = { ExplosionName, DigName, UseName };
        public static readonly int[] SoundClipCounts = { 1, 2, 1 };
        public const string SoundSourcePrefix = "Sound ";
        public const int SoundSourcesPerName = 2;
        public const string SoundSourceSeparator = " ";
        public const string UnknownEffectPrefix = "Tarnholm: no sound or effect named ";
        public const string NoViewForEffectPrefix = "Tarnholm: no view shows the object of the effect ";
        // Item layer textures are "ItemLayers/<resource>" (one layer) or "ItemLayers/<resource><i>".
        public const string ItemLayerPrefix = "ItemLayers/";
        public const string ItemLayerMissingPrefix = "Tarnholm: missing item layer texture ";
        // A visual's material text names how its layers stack: along x, along y, along z (none too).
        public const string ItemOrientationSide = "side";
        public const string ItemOrientationFlat = "flat";
        public const string ItemOrientationFront = "front";
        public const string SkyTintProperty = "_Tint";
        public const string PlaneRootName = "Border planes";
        public const string PlaneNamePrefix = "Border plane ";
        public const string BadPlaneRecordPrefix = "Tarnholm: no border planes: ";

        // ---- the player, its controls and the HUD ----
        // The input manager's axes: the pointer's movement looks, the movement axes walk.
        public const string LookXAxis = "Mouse X";
        public const string LookYAxis = "Mouse Y";
        public const string MoveXAxis = "Horizontal";
        public const string MoveYAxis = "Vertical";
        public const int UILayer = 5;
        public const string LocalPlayerResource = "Characters/LocalPlayer";
        public const string LocalPlayerName = "Local player";
        public const string PlayerCameraName = "Player camera";
        public const string HandName = "Hand";
        public static readonly VorelEngine.Color LiquidOverlayColor = new VorelEngine.Color(0.1f, 0.25f, 0.6f, 0.5f);
        public const string StickResource = "UI/Stick";
        public const string ArrowButtonResource = "UI/ArrowButton";
        public const string LabelResource = "UI/Label";
        public const string StickName = "Stick";
        public const string StickKnobName = "knob";
        public const string StickSpriteName = "sprite";
        public const string FlyUpName = "Fly up";
        public const string FlyDownName = "Fly down";
        public const string JumpName = "Jump";
        // The HUD label is the cross-hair: a "+" of the kit's font at the screen's centre.
        public const string HudLabelName = "Cross-hair";
        public const string HudLabelText = "+";
        public const string MissingResourcePrefix = "Tarnholm: missing resource ";
        public const string InventoryScreenResource = "UI/Inventory";
        public const string InventoryEntryResource = "UI/InventoryEntry";
        public const string InventoryScreenName = "Inventory";
        public const string CloseButtonName = "Close";
        public static readonly string[] PageNames = { "Page0", "Page1", "Page2" };
        public static readonly string[] TabNames = { "Tab0", "Tab1", "Tab2" };
        public static readonly string[] TabLabelKeys = { "tab.items", "tab.tiles", "tab.other" };
        public const string EntryIconName = "Icon";
        public const string EntryNameLabel = "Name";
        public const string EntryCountLabel = "Count";
        public const string CountPrefix = "x";
        // String-table keys of the definitions' names: the prefix and the definition's name.
        public const string DefinitionNamePrefix = "name.";
        public const string ItemIconPrefix = "ItemIcons/";
    }
}
