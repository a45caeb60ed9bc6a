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
    }
}
