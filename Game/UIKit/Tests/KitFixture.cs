using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The kit fixtures' common ground: the invariant culture (cases about culture set their own),
    // the world playing, a fresh log capture, and the game objects a case made destroyed after it.
    public abstract class KitFixture
    {
        // Log modes of the script API's entries.
        protected const int kScriptError = 0x4100;
        protected const int kScriptWarning = 0x4200;

        readonly List<GameObject> made = new List<GameObject>();
        CultureInfo culture;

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
            ObjectCalls.SetWorldPlaying(true);
            Thread.CurrentThread.CurrentCulture = culture;
        }

        // The culture the process started with (the machine's).
        protected CultureInfo MachineCulture { get { return culture; } }

        protected GameObject Make(string name)
        {
            var gameObject = new GameObject(name);
            made.Add(gameObject);
            return gameObject;
        }

        protected T Add<T>(string name) where T : Component { return Make(name).AddComponent<T>(); }

        protected static int Errors(string text) { return LifecycleCalls.CapturedLogCount(text, kScriptError); }

        protected static int Warnings(string text) { return LifecycleCalls.CapturedLogCount(text, kScriptWarning); }
    }
}
