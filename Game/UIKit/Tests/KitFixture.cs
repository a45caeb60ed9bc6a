using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The kit fixtures' common ground: the invariant culture (cases about culture set their own),
    // the world playing, a fresh log capture, the game objects a case made destroyed after it and the
    // screen size a case set put back.
    public abstract class KitFixture
    {
        // Log modes of the script API's entries.
        protected const int kScriptError = 0x4100;
        protected const int kScriptWarning = 0x4200;

        readonly List<GameObject> made = new List<GameObject>();
        CultureInfo culture;
        int screenWidth = -1, screenHeight = -1;
        Rect windowBefore;

        [SetUp]
        public void KitSetUp()
        {
            culture = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
            ObjectCalls.SetWorldPlaying(true);
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void KitTearDown()
        {
            foreach (GameObject gameObject in made)
                if (gameObject != null)
                    Object.DestroyImmediate(gameObject);
            made.Clear();
            DropKitMadeObjects();
            if (screenWidth >= 0)
            {
                RenderCalls.SetScreenSize(screenWidth, screenHeight);
                RenderCalls.SetWindowRect(windowBefore);
            }
            screenWidth = screenHeight = -1;
            ObjectCalls.SetWorldPlaying(true);
            Thread.CurrentThread.CurrentCulture = culture;
        }

        // The UI roots the kit made on demand, the debug overlay with its lines, and the stored
        // sound volume go with the case that made them.
        static void DropKitMadeObjects()
        {
            foreach (UIScreenScaler scaler in Object.FindObjectsOfType<UIScreenScaler>())
                if (scaler != null)
                    Object.DestroyImmediate(UITools.GetRootObject(scaler.gameObject));
            UIScreenScaler.activeScalers.RemoveAll(scaler => scaler == null);
            if (UIDebugOverlay.instance != null)
                Object.DestroyImmediate(UIDebugOverlay.instance.gameObject);
            UIDebugOverlay.instance = null;
            UIDebugOverlay.lines.Clear();
            UIDebugOverlay.showHoverPath = false;
            UITools.volumeLoaded = false;
            UITools.soundVolume = 1f;
        }

        // The culture the process started with (the machine's).
        protected CultureInfo MachineCulture { get { return culture; } }

        protected GameObject Make(string name)
        {
            var gameObject = new GameObject(name);
            made.Add(gameObject);
            return gameObject;
        }

        // The size the screen reports, and the window the cameras' viewports divide, for the rest
        // of the case, as the view sets both after making its surface; the host's own come back
        // after the case.
        protected void SetScreen(int width, int height)
        {
            if (screenWidth < 0)
            {
                screenWidth = Screen.width;
                screenHeight = Screen.height;
                windowBefore = RenderCalls.GetWindowRect();
            }
            RenderCalls.SetScreenSize(width, height);
            RenderCalls.SetWindowRect(new Rect(0, 0, width, height));
        }

        protected GameObject MakeChild(string name, GameObject parent)
        {
            GameObject child = Make(name);
            child.transform.parent = parent.transform;
            return child;
        }

        protected T Add<T>(string name) where T : Component { return Make(name).AddComponent<T>(); }

        protected static int Errors(string text) { return LifecycleCalls.CapturedLogCount(text, kScriptError); }

        protected static int Warnings(string text) { return LifecycleCalls.CapturedLogCount(text, kScriptWarning); }
    }
}
