using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // How a screen scaler chooses the virtual screen height.
    public enum UIScreenScaleStyle
    {
        // The real screen height, held between lowestHeight and highestHeight.
        FollowScreen = 0,
        // Always designHeight.
        DesignHeight = 1,
        // Always designHeight, like DesignHeight in every respect.
        DesignHeightAlt = 2,
    }

    // The root of a UI hierarchy: scales its object uniformly so that one UI unit is one pixel of
    // a screen GetActiveHeight units high, for an orthographic camera of size 1 looking at it
    // (a scale of 2 / h maps h units onto the view's height of 2). The enabled scalers are listed
    // in activeScalers, through which a message reaches every UI hierarchy.
    public class UIScreenScaler : MonoBehaviour
    {
        public Transform ownTransform;
        public UIScreenScaleStyle scaleStyle = UIScreenScaleStyle.FollowScreen;
        public int designHeight = 720;
        public int lowestHeight = 320;
        public int highestHeight = 1536;
        public bool adjustForDpi;
        public bool fixWidthInPortrait;

        // The enabled scalers, in the order they were enabled.
        public static List<UIScreenScaler> activeScalers = new List<UIScreenScaler>();

        bool FollowsScreen { get { return scaleStyle != UIScreenScaleStyle.DesignHeight && scaleStyle != UIScreenScaleStyle.DesignHeightAlt; } }

        // The virtual screen height now.
        public int GetActiveHeight()
        {
            if (!FollowsScreen)
                return designHeight;
            int screenHeight = Screen.height;
            int height = Clamped(Mathf.Max(2, screenHeight));
            if (fixWidthInPortrait && screenHeight > Screen.width)
                height = Mathf.RoundToInt(height * ((float)screenHeight / Screen.width));
            return adjustForDpi ? UIMath.ScaleForDensity(height) : height;
        }

        // Factor from real pixels to UI units on the current screen.
        public float GetUnitsPerPixel() { return GetUnitsPerPixelForHeight(Screen.height); }

        // Factor from real pixels to UI units for a screen of that height (the portrait stretch
        // and the density do not enter it).
        public float GetUnitsPerPixelForHeight(int height)
        {
            height = Mathf.Max(2, height);
            return (float)(FollowsScreen ? Clamped(height) : designHeight) / height;
        }

        // The height raised to lowestHeight, then lowered to highestHeight: with the two bounds
        // crossed, the upper one wins.
        int Clamped(int height)
        {
            if (height < lowestHeight)
                height = lowestHeight;
            if (height > highestHeight)
                height = highestHeight;
            return height;
        }

        // The adjustment of the scaler on the object or its nearest ancestor that has one, 1
        // without one.
        public static float GetUnitsPerPixelOf(GameObject gameObject)
        {
            UIScreenScaler scaler = UITools.FindInParents<UIScreenScaler>(gameObject);
            return scaler != null ? scaler.GetUnitsPerPixel() : 1f;
        }

        // Sends the message to every active scaler's object and all its descendants, no receiver
        // required. Scalers destroyed while listed are skipped.
        public static void NotifyAll(string message) { Broadcast(message, null); }

        // The same with one parameter; a null parameter is refused with an error.
        public static void BroadcastWithParameter(string message, object parameter)
        {
            if (parameter == null)
            {
                Debug.LogError("UIScreenScaler.BroadcastWithParameter: \"" + message + "\" needs a parameter; nothing was sent");
                return;
            }
            Broadcast(message, parameter);
        }

        // Walks the scalers listed when it starts; a receiver that disables a scaler shortens the
        // list, which ends the walk early.
        static void Broadcast(string message, object parameter)
        {
            int count = activeScalers.Count;
            for (int i = 0; i < count && i < activeScalers.Count; ++i)
            {
                UIScreenScaler scaler = activeScalers[i];
                if (scaler != null)
                    scaler.gameObject.BroadcastMessage(message, parameter, SendMessageOptions.DontRequireReceiver);
            }
        }

        void Awake() { HandleAwake(); }

        void OnEnable() { HandleEnable(); }

        void OnDisable() { HandleDisable(); }

        void Start() { HandleStart(); }

        void Update() { UpdateScale(); }

        public virtual void HandleAwake() { ownTransform = transform; }

        public virtual void HandleEnable() { activeScalers.Add(this); }

        public virtual void HandleDisable() { activeScalers.Remove(this); }

        // A camera sizer on the object would set the camera's size from the screen itself and
        // fight this scale: it is switched off and its camera gets the size 1 the scale assumes.
        public virtual void HandleStart()
        {
            UIOrthoCameraSizer sizer = GetComponent<UIOrthoCameraSizer>();
            if (sizer == null)
            {
                UpdateScale();
                return;
            }
            Debug.LogWarning("UIScreenScaler: a UIOrthoCameraSizer on the same object would fight the scaling; it is disabled", sizer);
            sizer.enabled = false;
            Camera camera = sizer.GetComponent<Camera>();
            if (camera != null)
                camera.orthographicSize = 1f;
        }

        // Writes the scale only when it differs, so an unchanged screen leaves the transform alone.
        public void UpdateScale()
        {
            if (ownTransform == null)
                return;
            int height = GetActiveHeight();
            if (height <= 0)
                return;
            float scale = 2f / height;
            Vector3 current = ownTransform.localScale;
            if (Mathf.Abs(current.x - scale) > float.Epsilon || Mathf.Abs(current.y - scale) > float.Epsilon ||
                Mathf.Abs(current.z - scale) > float.Epsilon)
                ownTransform.localScale = new Vector3(scale, scale, scale);
        }
    }
}
