using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using Tarnholm.Config;
using Tarnholm.Operations;
using Tarnholm.UIKit;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // The behaviour that owns a running game, on the menu camera of the first scene: it keeps the
    // current world, runs the game states, steps world generation, updates the world every frame and
    // draws the menus, the generation progress and an on-screen log in an 854 x 480 reference space,
    // letter-boxed.
    public class GameController : MonoBehaviour
    {
        // Game states.
        public const int MainMenu = 0;
        public const int Playing = 1;
        public const int Generating = 2;
        public const int InGameMenu = 3;

        public const float ReferenceWidth = 854;
        public const float ReferenceHeight = 480;
        public const float IconButtonSize = 76;
        // Lines after which the on-screen log starts a new text.
        public const int LogLinesPerOverlay = 8;

        [NonSerialized] public World world;
        // The first four draw tiles and share one atlas; the fifth draws item meshes.
        public Material[] tileMaterials;
        public Material animatedMaterial;
        [NonSerialized] public PlayerDefinition worldModeValue;
        public SkyEnvironment sky;
        [NonSerialized] public SaveStore saveStore;
        [NonSerialized] public LocalPlayerView playerView;
        [NonSerialized] public GameMenus menus;
        [NonSerialized] public SectorViewManager childObjects;
        [NonSerialized] public ObjectViewFactory objectViewFactory;
        [NonSerialized] public TileEffectListener tileEffectListener;
        public GameObject hudRoot;
        public GameObject touchRoot;
        public GameObject extraRoot;
        public GameObject stickPrefab;
        public GameObject buttonPrefab;
        public GameObject labelPrefab;
        // The atlas of every in-game button sprite and of the menu background.
        public UISpriteAtlas uiAtlas;
        [NonSerialized] public GameObject flyUpButton;
        [NonSerialized] public GameObject jumpButton;
        [NonSerialized] public bool jumpHeld;
        [NonSerialized] public GameObject flyDownButton;
        [NonSerialized] public string hintText;
        [NonSerialized] public WWW statusRequest;
        [NonSerialized] public string logText;
        [NonSerialized] public int state;
        [NonSerialized] public int requestedState;
        [NonSerialized] public int logLineCount;
        [NonSerialized] public Vector2 stickArea;
        [NonSerialized] public int hintCount;
        [NonSerialized] public Vector2 referenceSize;
        [NonSerialized] public float guiScale = -1;
        [NonSerialized] public bool pollingStatus;
        [NonSerialized] public float pollTimer;
        [NonSerialized] public float frameTimer;
        [NonSerialized] public int frameCount = 5;
        [NonSerialized] public int frame;
        [NonSerialized] public int framesPerSecond = 2;

        // The configuration folder is this folder's parent.
        public static string dataFolder = Path.Combine(Application.dataPath, GameLiterals.ConfigFolderSuffix);
        static readonly List<Matrix4x4> guiMatrixStack = new List<Matrix4x4>();

        // While the first scene loads, before its first frame: every loaded shader's variants are
        // drawn once, so that the driver finishes their programs now instead of at first use.
        void Awake()
        {
            Shader.WarmupAllShaders();
        }

        void Start()
        {
            referenceSize = new Vector2(ReferenceWidth, ReferenceHeight);
            // The library's clock seeds (world generation, regrowth, wandering) read the player's
            // clock, so a run under the virtual clock makes the same worlds every time.
            Tarnholm.Utils.RandomSource.SetClock(PlayerClockMilliseconds);
            Application.RegisterLogCallback(OnLogMessage);
            MeshUtils.InitTables();
            GameSettings.Load();
            ApplyViewDistance();
            state = MainMenu;
            requestedState = MainMenu;
            menus = new GameMenus(this);
            childObjects = new SectorViewManager(this);
            objectViewFactory = new ObjectViewFactory(this);
            tileEffectListener = new TileEffectListener(this);
            saveStore = new SaveStore(this);
            StringTable.Load();
            string count = StringTable.Get(GameLiterals.HintCountKey);
            if (!int.TryParse(count, NumberStyles.Integer, CultureInfo.InvariantCulture, out hintCount) || hintCount < 0)
            {
                Debug.Log("The string table's hint count \"" + count + "\" is not a count: no hints are shown");
                hintCount = 0;
            }
            PickHint();
            logLineCount = 0;
            BuildMenuBackground();
            BuildTouchCatcher();
            LogToConsole("started in state " + state + ", saves in " + Path.GetDirectoryName(SaveStore.GetSlotPath(0)));
        }

        void Update()
        {
            if (pollingStatus)
                PollStatus(Time.deltaTime);
            switch (state)
            {
                case Generating:
                    if (saveStore.runner != null && !saveStore.runner.IsFinished())
                    {
                        saveStore.runner.Step();
                    }
                    else
                    {
                        saveStore.runner = null;
                        if (world == null)
                        {
                            // A join that ended without a world: back to the menu (the reason is logged).
                            ReturnToMainMenu();
                        }
                        else
                        {
                            ApplyViewDistance();
                            EnterGame();
                        }
                    }
                    break;
                case Playing:
                case InGameMenu:
                    if (world != null)
                        StepWorld(Time.deltaTime);
                    break;
            }
            if (requestedState != state)
            {
                LogToConsole("state " + state + " -> " + requestedState);
                state = requestedState;
            }
        }

        // Steps the animated material through its five sixteenth-wide columns, two steps a second.
        public void AnimateTexture(float deltaTime)
        {
            frameTimer += deltaTime;
            if (frameTimer > 1f / framesPerSecond)
            {
                frameTimer = 0;
                ++frame;
                if (animatedMaterial != null)
                    animatedMaterial.mainTextureOffset = new Vector2(-(frame % frameCount) * 0.0625f, 0);
            }
        }

        void OnGUI()
        {
            PushScaledGuiMatrix();
            try
            {
                switch (state)
                {
                    case MainMenu:
                        if (menus != null)
                            menus.DrawMainMenu();
                        break;
                    case Generating:
                        if (saveStore != null && saveStore.runner != null)
                            menus.DrawProgress(saveStore.runner.ToString(), saveStore.runner.GetProgress());
                        break;
                    case InGameMenu:
                        if (menus != null)
                            menus.DrawInGameMenu();
                        break;
                }
                if (logText != null)
                {
                    GUI.Label(new Rect(0, 0, ReferenceWidth, ReferenceHeight / 4), logText);
                    if (logLineCount % LogLinesPerOverlay == 0)
                        logText = null;
                }
            }
            finally
            {
                PopGuiMatrix();
            }
        }

        void OnApplicationPause(bool paused)
        {
        }

        void OnApplicationQuit()
        {
        }

        public int GetRequestedState()
        {
            return requestedState;
        }

        public void SetRequestedState(int value)
        {
            requestedState = value;
        }

        // Scales the reference space to the screen by one factor and centres it: a wider screen by
        // its height, a narrower one by its width.
        public void PushScaledGuiMatrix()
        {
            guiMatrixStack.Add(GUI.matrix);
            float w = Screen.width, h = Screen.height;
            Vector3 offset;
            if (w / h >= ReferenceWidth / ReferenceHeight)
            {
                guiScale = h / ReferenceHeight;
                offset = new Vector3((w - ReferenceWidth * guiScale) * 0.5f, 0, 0);
            }
            else
            {
                guiScale = w / ReferenceWidth;
                offset = new Vector3(0, (h - ReferenceHeight * guiScale) * 0.5f, 0);
            }
            GUI.matrix = GUI.matrix * Matrix4x4.TRS(offset, Quaternion.identity, Vector3.one * guiScale);
        }

        public void PopGuiMatrix()
        {
            int last = guiMatrixStack.Count - 1;
            GUI.matrix = guiMatrixStack[last];
            guiMatrixStack.RemoveAt(last);
        }

        // One 76 x 76 in-game button under the HUD root, named after its sprite.
        public GameObject CreateIconButton(Vector3 position, string spriteName, Action onClick)
        {
            GameObject button = NewChild(hudRoot, spriteName);
            button.transform.localPosition = position;
            AddIconButtonParts(button, spriteName, onClick);
            return button;
        }

        // The button's parts: a child named IconSpriteChildName with a nine-slice sprite widget of the
        // sprite (pixel-snapped, then the UI atlas and the sprite again, IconButtonSize squared), a
        // widget box collider centred at (0, 0, -1) of size (76, 76, 0), and the kit's push button on
        // the button, whose click list holds onClick as a lasting entry.
        void AddIconButtonParts(GameObject button, string spriteName, Action onClick)
        {
            GameObject icon = NewChild(button, GameLiterals.IconSpriteChildName);
            var sprite = icon.AddComponent<UISpriteWidget>();
            sprite.SetDrawKind(UISpriteKind.NineSlice);
            sprite.SetSpriteName(spriteName);
            sprite.SnapToPixels();
            sprite.SetAtlas(uiAtlas);
            sprite.SetSpriteName(spriteName);
            sprite.SetSize((int)IconButtonSize, (int)IconButtonSize);
            BoxCollider box = UITools.AddWidgetCollider(button);
            box.center = new Vector3(0, 0, -1);
            box.size = new Vector3(IconButtonSize, IconButtonSize, 0);
            var push = button.AddComponent<UIPushButton>();
            push.tintTarget = button;
            if (onClick != null)
                UIEventCallback.AddToList(push.clickCallbacks, () => onClick());
        }

        // The menus' background: a child of the HUD root named MenuBackgroundName holding a nine-slice
        // sprite widget of the UI atlas's MenuBackgroundSprite, of local scale (854, 480, 1).
        void BuildMenuBackground()
        {
            if (hudRoot == null)
                return;
            GameObject background = NewChild(hudRoot, GameLiterals.MenuBackgroundName);
            var sprite = background.AddComponent<UISpriteWidget>();
            sprite.SetDrawKind(UISpriteKind.NineSlice);
            sprite.SetAtlas(uiAtlas);
            sprite.SetSpriteName(GameLiterals.MenuBackgroundSprite);
            background.transform.localScale = new Vector3(ReferenceWidth, ReferenceHeight, 1);
        }

        // The object that catches touches outside the buttons: a child of the touch root named
        // TouchCatcherName with a widget box collider of the screen's size and the forwarder that
        // turns its presses into tile edits and its drags into looking.
        void BuildTouchCatcher()
        {
            if (touchRoot == null)
                return;
            GameObject catcher = NewChild(touchRoot, GameLiterals.TouchCatcherName);
            BoxCollider box = UITools.AddWidgetCollider(catcher);
            box.size = new Vector3(Screen.width, Screen.height, 0);
            catcher.AddComponent<TouchForwarder>().controller = this;
        }

        // The stick, the two fly buttons (hidden until fly mode) and the label under the HUD root.
        public void BuildTouchControls()
        {
            OnScreenStick.RemoveMoved(OnStickMoved);
            OnScreenStick.AddMoved(OnStickMoved);
            if (hudRoot == null)
                return;
            // The prefabs not given come from the resources.
            if (stickPrefab == null)
                stickPrefab = LoadPrefab(GameLiterals.StickResource);
            if (buttonPrefab == null)
                buttonPrefab = LoadPrefab(GameLiterals.ArrowButtonResource);
            if (labelPrefab == null)
                labelPrefab = LoadPrefab(GameLiterals.LabelResource);
            GameObject stick = AddFromPrefab(stickPrefab, new Vector3(-225, -105, 0), GameLiterals.StickName);
            if (stick != null)
            {
                Rect r = ScreenRectOf(stick);
                // The corner the stick's touches come from, in screen pixels as the touches are.
                Camera ui = UITools.FindCameraForLayer(stick.layer);
                Vector3 p = ui != null ? ui.WorldToScreenPoint(stick.transform.position) : stick.transform.position;
                stickArea = new Vector2(p.x + r.width / 2 - 10, p.y + r.height / 2 - 10);
            }
            flyUpButton = AddFlyButton(new Vector3(255, -95, 0), GameLiterals.FlyUpName, OnFlyUpButton);
            // On foot the fly-up arrow's place holds the jump button (it swims up in a liquid).
            jumpButton = AddFlyButton(new Vector3(255, -95, 0), GameLiterals.JumpName, OnJumpButton);
            flyDownButton = AddFlyButton(new Vector3(200, -155, 0), GameLiterals.FlyDownName, OnFlyDownButton);
            if (flyDownButton != null)
                flyDownButton.transform.localEulerAngles = new Vector3(0, 0, 180);
            ShowMoveButtons();
            GameObject label = AddFromPrefab(labelPrefab, Vector3.zero, GameLiterals.HudLabelName);
            UILabelWidget text = label != null ? label.GetComponentInChildren<UILabelWidget>() : null;
            if (text != null)
                text.SetText(GameLiterals.HudLabelText);
        }

        // A fly button reporting its presses to the handler, hidden (fly mode starts off).
        GameObject AddFlyButton(Vector3 position, string name, Action<bool> onPress)
        {
            GameObject button = AddFromPrefab(buttonPrefab, position, name);
            if (button == null)
                return null;
            TouchButton touch = button.GetComponent<TouchButton>();
            if (touch != null)
                touch.AddPressHandler(onPress);
            button.SetActive(false);
            return button;
        }

        static GameObject LoadPrefab(string name)
        {
            var prefab = Resources.Load(name, typeof(GameObject)) as GameObject;
            if (prefab == null)
                Debug.Log(GameLiterals.MissingResourcePrefix + name);
            return prefab;
        }

        GameObject AddFromPrefab(GameObject prefab, Vector3 position, string name)
        {
            if (prefab == null)
                return null;
            GameObject made = UITools.AddChildFromPrefab(hudRoot, prefab);
            made.name = name;
            made.transform.localPosition = position;
            return made;
        }

        // The object's screen rectangle: its widgets' bounds projected by the camera of its layer.
        public static Rect ScreenRectOf(GameObject target)
        {
            Camera camera = UITools.FindCameraForLayer(target.layer);
            if (camera == null)
                return new Rect();
            Bounds bounds = UIMath.CalculateAbsoluteBounds(target.transform);
            Vector3 min = camera.WorldToScreenPoint(bounds.min);
            Vector3 max = camera.WorldToScreenPoint(bounds.max);
            return new Rect(min.x, min.y, max.x - min.x, max.y - min.y);
        }

        // The local player's record and controller; null without a player view.
        Tarnholm.Players.Player LocalPlayer
        {
            get { return playerView != null ? playerView.GetPlayer() : null; }
        }

        PlayerController LocalController
        {
            get { return playerView != null ? playerView.playerController : null; }
        }

        // The stick's report: at rest the player stands; otherwise it walks the stick's way,
        // turned from the direction the player faces.
        public void OnStickMoved(float angle, float magnitude)
        {
            Tarnholm.Players.Player player = LocalPlayer;
            if (player == null)
                return;
            if (!(magnitude > 0))
            {
                player.motion.move = new Tarnholm.Utils.Vector3(0, 0, 0);
                return;
            }
            PlayerController pc = LocalController;
            Vector3 forward = pc != null ? pc.transform.forward : Vector3.forward;
            // The frame time would only scale the vector before it is normalised (and zero it in a
            // frame without time), so the direction is taken as it is.
            Vector3 direction = (Quaternion.AngleAxis(angle, Vector3.up) * forward).normalized;
            player.motion.move = SceneConvert.ToLibraryVector(direction);
        }

        public void OnFlyUpButton(bool pressed)
        {
            SetVerticalCommand(pressed ? 1 : 0);
        }

        public void OnFlyDownButton(bool pressed)
        {
            SetVerticalCommand(pressed ? 2 : 0);
        }

        // One frame of a running world: the sky, the player's view (which moves the sector views
        // with the player; without one they are updated every frame, the pool changing only when the
        // player enters another sector), the jump flag, the world, the player's tile and the
        // animated tiles.
        public void StepWorld(float deltaTime)
        {
            if (sky != null)
                sky.UpdateSky();
            if (playerView != null)
                playerView.PerFrame();
            else if (childObjects != null)
                childObjects.Update();
            UpdateJump();
            world.Update(deltaTime);
            KeepTilePosition();
            AnimateTexture(deltaTime);
        }

        static int PlayerClockMilliseconds()
        {
            return (int)(Time.realtimeSinceStartup * 1000f);
        }

        public void OnJumpButton(bool pressed)
        {
            jumpHeld = pressed;
        }

        // The jump flag follows the jump button and the Space key, held while playing on foot;
        // anything else clears it, so a jump never outlives its press.
        public void UpdateJump()
        {
            Tarnholm.Players.Player player = LocalPlayer;
            if (player == null)
                return;
            bool held = requestedState == Playing && !player.motion.flying &&
                        (jumpHeld || GameInput.Current.GetKey(KeyCode.Space));
            if (held != player.motion.jump)
                SetPlayerActionFlag(held);
        }

        // The tile the local player stands in, which Lift starts from and the save keeps.
        public void KeepTilePosition()
        {
            Tarnholm.Players.Player player = LocalPlayer;
            if (player != null)
                player.tilePosition = Tarnholm.Utils.TileUtils.RoundToTilePosition(player.position);
        }

        void SetVerticalCommand(int command)
        {
            if (LocalPlayer != null)
                LocalPlayer.motion.verticalCommand = command;
        }

        // Taps of a UI event: place the selected tile under the cross-hair.
        public void OnScreenTap(bool tapped)
        {
            PlayerController pc = LocalController;
            if (tapped && pc != null)
                pc.TryPlaceSelected(pc.CastTileRay());
        }

        public void SetPlayerActionFlag(bool value)
        {
            if (LocalPlayer != null)
                LocalPlayer.motion.jump = value;
        }

        public void SetTouchHeld(bool pressed)
        {
            if (state == Playing && LocalController != null)
                LocalController.touchHeld = pressed;
        }

        public void OnTouchLook()
        {
            if (state == Playing && LocalController != null)
                LocalController.Look();
        }

        // An empty child on its parent's layer (the UI camera draws and casts the UI layer only).
        static GameObject NewChild(GameObject parent, string name)
        {
            GameObject child = UITools.AddChild(parent);
            child.name = name;
            return child;
        }

        // Destroys the world and everything that shows it.
        public void ClearWorld()
        {
            foreach (GameObject root in new[] { hudRoot, touchRoot, extraRoot })
            {
                if (root == null)
                    continue;
                root.SetActive(true);
                Transform parent = root.transform;
                for (int i = 0; i < parent.childCount; ++i)
                    Object.Destroy(parent.GetChild(i).gameObject);
            }
            if (objectViewFactory != null)
                objectViewFactory.Clear();
            if (childObjects != null)
                childObjects.Clear();
            if (world != null)
            {
                world.Clear();
                world = null;
            }
            if (sky != null)
                sky.Reset();
            OnScreenStick.RemoveMoved(OnStickMoved);
            flyUpButton = null;
            flyDownButton = null;
            jumpButton = null;
            jumpHeld = false;
            playerView = null;
            GC.Collect(GC.MaxGeneration);
        }

        // The world is ready: the menu camera goes, the in-game buttons come.
        public void EnterGame()
        {
            Camera own = GetComponent<Camera>();
            if (own != null)
                own.enabled = false;
            requestedState = Playing;
            if (hudRoot != null)
            {
                hudRoot.SetActive(true);
                CreateIconButton(new Vector3(335, 180, 0), StringTable.Get(GameLiterals.MenuSpriteKey), OpenInGameMenu);
                CreateIconButton(new Vector3(335, 100, 0), StringTable.Get(GameLiterals.LiftSpriteKey), LiftPlayer);
                CreateIconButton(new Vector3(335, 20, 0), GameLiterals.FlySpriteName, ToggleFlyMode);
                CreateIconButton(new Vector3(335, -60, 0), StringTable.Get(GameLiterals.TilesSpriteKey), OpenTilePicker);
            }
            BuildTouchControls();
            BuildTouchCatcher();
            if (playerView != null)
                playerView.GameBegan();
            PickHint();
            if (world != null)
                LogToConsole("entered the game: a world of " + world.SizeX + " x " + world.SizeY + " x " + world.SizeZ + " tiles");
        }

        public void OpenInGameMenu()
        {
            requestedState = InGameMenu;
            if (hudRoot != null)
                hudRoot.SetActive(false);
        }

        public void CloseInGameMenu()
        {
            requestedState = Playing;
            if (hudRoot != null)
                hudRoot.SetActive(true);
        }

        public void ReturnToMainMenu()
        {
            ClearWorld();
            BuildMenuBackground();
            Camera own = GetComponent<Camera>();
            if (own != null)
                own.enabled = true;
            requestedState = MainMenu;
        }

        // Puts the local player on the first empty cell at or above the tile it stands in.
        public void LiftPlayer()
        {
            Tarnholm.Players.Player player = LocalPlayer;
            if (world == null || player == null)
                return;
            KeepTilePosition();
            player.MoveAboveSolidTiles();
            KeepTilePosition();
        }

        // Flips fly mode; the arrow buttons show while flying.
        public void ToggleFlyMode()
        {
            Tarnholm.Players.Player player = LocalPlayer;
            if (player == null)
                return;
            player.motion.flying = !player.motion.flying;
            ShowMoveButtons();
        }

        // Flying shows the two arrows, walking the jump button.
        void ShowMoveButtons()
        {
            Tarnholm.Players.Player player = LocalPlayer;
            bool flying = player != null && player.motion.flying;
            if (flyUpButton != null)
                flyUpButton.SetActive(flying);
            if (flyDownButton != null)
                flyDownButton.SetActive(flying);
            if (jumpButton != null)
                jumpButton.SetActive(!flying);
        }

        public void OpenTilePicker()
        {
            if (playerView != null && playerView.hud != null)
                playerView.hud.OpenTilePicker();
        }

        public void ApplyViewDistance()
        {
            if (playerView != null && playerView.camera != null)
                playerView.camera.farClipPlane = GameSettings.ViewDistance;
        }

        public void PickHint()
        {
            int pick = VorelEngine.Random.Range(1, hintCount + 1);
            hintText = StringTable.Get(GameLiterals.HintPrefix + pick.ToString(CultureInfo.InvariantCulture));
        }

        public void OnLogMessage(string text, string stackTrace, LogType type)
        {
            logText = (logText ?? string.Empty) + text + "\n";
            ++logLineCount;
        }

        public static void LogToConsole(object message)
        {
            Console.WriteLine(GameLiterals.ConsolePrefix + message);
        }

        // The status poll of a hosted world: a request every StatusInterval seconds once the last
        // one is done; nothing reads the answers.
        void PollStatus(float deltaTime)
        {
            pollTimer -= deltaTime;
            if (pollTimer > 0)
                return;
            if (statusRequest != null && !statusRequest.isDone)
                return;
            string address = GameLiterals.StatusAddressTemplate
                .Replace(GameLiterals.StatusGamePlaceholder, GameLiterals.StatusGameText)
                .Replace(GameLiterals.StatusVersionPlaceholder, GameLiterals.StatusVersionText)
                .Replace(GameLiterals.StatusPortPlaceholder, GameLiterals.StatusPort.ToString(CultureInfo.InvariantCulture));
            statusRequest = new WWW(address);
            pollTimer = GameLiterals.StatusInterval;
        }

        // ---- configuration ----

        // The five configuration texts through the library's loader; null, logged, when it refuses them.
        public static WorldConfig LoadConfiguration()
        {
            var texts = new string[GameLiterals.ConfigNames.Length];
            for (int i = 0; i < texts.Length; ++i)
                texts[i] = ReadConfigText(GameLiterals.ConfigNames[i]);
            try
            {
                return new WorldConfigLoader().Load(texts[0], texts[1], texts[2], texts[3], texts[4]);
            }
            catch (Exception e)
            {
                Debug.Log("The world configuration was refused: " + e.Message);
                return null;
            }
        }

        // One text of the configuration folder; empty when the file is missing or cannot be read.
        public static string ReadConfigText(string name)
        {
            string result = string.Empty;
            try
            {
                string folder = Directory.GetParent(dataFolder).FullName;
                string path = Path.Combine(folder, name + GameLiterals.ConfigExtension);
                if (File.Exists(path))
                    result = File.ReadAllText(path);
            }
            catch (Exception e)
            {
                Debug.Log(e.ToString());
            }
            return result;
        }

        static readonly byte[] pngSignature = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a };
        static readonly byte[] jpegSignature = { 0xff, 0xd8, 0xff };

        static bool IsImage(byte[] bytes)
        {
            return StartsWith(bytes, pngSignature) || StartsWith(bytes, jpegSignature);
        }

        static bool StartsWith(byte[] bytes, byte[] signature)
        {
            if (bytes.Length < signature.Length)
                return false;
            for (int i = 0; i < signature.Length; ++i)
                if (bytes[i] != signature[i])
                    return false;
            return true;
        }

        // A texture pack beside the Data folder replaces the atlas of the four tile materials. It is
        // decoded into a new texture first, so a file that is not an image leaves the atlas as it was.
        public void ApplyTexturePack()
        {
            try
            {
                string data = Application.dataPath.TrimEnd('/', Path.DirectorySeparatorChar);
                string path = Path.Combine(Directory.GetParent(data).FullName, GameLiterals.TexturePackFile);
                if (!File.Exists(path) || tileMaterials == null || tileMaterials.Length == 0 || tileMaterials[0] == null)
                    return;
                var atlas = (Texture2D)tileMaterials[0].GetTexture(GameLiterals.AtlasProperty);
                byte[] bytes = File.ReadAllBytes(path);
                // The image decoder answers a placeholder picture for bytes it cannot read: only a PNG
                // or a JPEG signature is handed to it.
                var pack = IsImage(bytes) ? new Texture2D(2, 2) : null;
                if (pack == null || !pack.LoadImage(bytes))
                {
                    if (pack != null)
                        Object.Destroy(pack);
                    Debug.Log("The texture pack " + path + " is not an image: the built-in atlas stays");
                    return;
                }
                if (atlas != null)
                    pack.filterMode = atlas.filterMode;
                for (int i = 0; i < 4 && i < tileMaterials.Length; ++i)
                    if (tileMaterials[i] != null)
                        tileMaterials[i].mainTexture = pack;
            }
            catch (Exception e)
            {
                Debug.Log(e.ToString());
            }
        }
    }
}
