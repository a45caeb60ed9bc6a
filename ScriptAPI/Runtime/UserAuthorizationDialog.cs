namespace VorelEngine
{
    // The dialog asking the user to allow the camera, the microphone or both. The engine puts it
    // on its "UserAuthorizationDialog" game object while a request is pending and removes it once
    // the request is answered; the behaviour only draws and answers.
    internal sealed class UserAuthorizationDialog : MonoBehaviour
    {
        private const int kWidth = 385;
        private const int kHeight = 155;
        private const string kIconName = "WarningSign.psd";
        private const string kBoxName = "UserAuthorization/box.png";
        private const string kButtonName = "UserAuthorization/button.png";
        private const string kButtonHoverName = "UserAuthorization/button hover.png";
        private const string kButtonActiveName = "UserAuthorization/button active.png";
        private const string kWindowName = "UserAuthorization/window.png";
        private const string kTitle = "Permission requested";
        private const string kTooSmall =
            "The screen is too small for the authorization dialog (385 x 155 pixels at least): the authorization is denied.";
        private const string kBothMessage = "The content on this page wants to use your camera and microphone.";
        private const string kCameraMessage = "The content on this page wants to use your camera.";
        private const string kMicrophoneMessage = "The content on this page wants to use your microphone.";

        private static readonly Color kText = new Color(0.9f, 0.9f, 0.9f, 1);

        private Texture warningIcon;
        private Rect windowRect;
        private GUISkin authorizationSkin;

        private void Start()
        {
            warningIcon = Resources.GetBuiltinResource(typeof(Texture2D), kIconName) as Texture2D;
            if (Screen.width < kWidth || Screen.height < kHeight)
            {
                Debug.LogError(kTooSmall);
                Application.ReplyToUserAuthorizationRequest(false);
            }
            windowRect = new Rect(Screen.width / 2 - 192, Screen.height / 2 - 77, kWidth, kHeight);
        }

        private void OnGUI()
        {
            GUISkin previous = GUI.skin;
            // One skin per draw: the previous one is released here rather than left to pile up.
            if (authorizationSkin != null)
                DestroyImmediate(authorizationSkin);
            // By type: the name form needs a registered script asset of the skin class.
            authorizationSkin = ScriptableObject.CreateInstance<GUISkin>();
            FillSkin(authorizationSkin);
            GUI.skin = authorizationSkin;
            windowRect = GUI.Window(0, windowRect, DrawDialog, kTitle);
            GUI.skin = previous;
        }

        private void OnDestroy()
        {
            if (authorizationSkin != null)
                DestroyImmediate(authorizationSkin);
        }

        private static void FillSkin(GUISkin skin)
        {
            GUIStyle box = skin.box;
            box.normal.background = Background(kBoxName);
            box.normal.textColor = kText;
            box.border = new RectOffset(6, 6, 6, 6);
            box.padding = new RectOffset(6, 6, 4, 4);
            box.margin = new RectOffset(4, 4, 4, 4);

            GUIStyle button = skin.button;
            button.normal.background = Background(kButtonName);
            button.normal.textColor = kText;
            button.hover.background = Background(kButtonHoverName);
            button.hover.textColor = Color.white;
            button.active.background = Background(kButtonActiveName);
            button.active.textColor = kText;
            button.border = new RectOffset(6, 6, 6, 6);
            button.padding = new RectOffset(8, 8, 4, 4);
            button.margin = new RectOffset(4, 4, 4, 4);

            GUIStyle label = skin.label;
            label.normal.textColor = kText;
            label.padding = new RectOffset(6, 6, 4, 4);
            label.margin = new RectOffset(4, 4, 4, 4);
            label.alignment = TextAnchor.UpperLeft;

            // The window frame: a title bar of 20 pixels above the content, the title centred in it.
            GUIStyle window = skin.window;
            window.normal.background = Background(kWindowName);
            window.normal.textColor = Color.white;
            window.border = new RectOffset(8, 8, 20, 8);
            window.padding = new RectOffset(8, 8, 22, 8);
            window.alignment = TextAnchor.UpperCenter;
            window.contentOffset = new Vector2(0, -18);
        }

        private static Texture2D Background(string name)
        {
            return Resources.GetBuiltinResource(typeof(Texture2D), name) as Texture2D;
        }

        private void DrawDialog(int windowID)
        {
            int devices = Application.userAuthorizationRequestMode;
            GUILayout.FlexibleSpace();
            GUI.backgroundColor = new Color(0.9f, 0.9f, 0.9f, 0.7f);
            GUILayout.BeginHorizontal(GUI.skin.box);
            GUILayout.FlexibleSpace();
            GUILayout.BeginVertical();
            GUILayout.Label(warningIcon);
            GUILayout.EndVertical();
            GUILayout.BeginVertical();
            string message = devices == 3 ? kBothMessage : devices == 1 ? kCameraMessage : devices == 2 ? kMicrophoneMessage : null;
            if (message != null)
                GUILayout.Label(message);
            GUILayout.EndVertical();
            GUILayout.FlexibleSpace();
            GUILayout.EndHorizontal();
            GUILayout.FlexibleSpace();

            GUI.backgroundColor = Color.white;
            GUILayout.BeginHorizontal();
            if (GUILayout.Button("Deny"))
                Application.ReplyToUserAuthorizationRequest(false);
            GUILayout.FlexibleSpace();
            if (GUILayout.Button("Always Allow"))
                Application.ReplyToUserAuthorizationRequest(true, true);
            GUILayout.Space(5);
            if (GUILayout.Button("Allow"))
                Application.ReplyToUserAuthorizationRequest(true);
            GUILayout.EndHorizontal();
            GUILayout.FlexibleSpace();
        }
    }
}
