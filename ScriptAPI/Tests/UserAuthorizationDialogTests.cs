using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The engine's authorization dialog over the player loop: a pending request for both devices
    // with no rights granted, frames of the immediate-mode GUI, and presses found by sweeping the
    // window for the controls that take the mouse.
    [TestFixture]
    public class UserAuthorizationDialogTests
    {
        const int kDown = 0, kUp = 1;
        int grantedBefore, widthBefore, heightBefore;
        AsyncOperation request;

        [SetUp]
        public void Request()
        {
            grantedBefore = ApplicationCalls.GrantedRights();
            widthBefore = Screen.width;
            heightBefore = Screen.height;
            // A camera whose render repaints the GUI.
            GUICalls.MakeTestCameras();
            TestCalls.RunPlayerLoopFrames(1);
            ApplicationCalls.SetGrantedRights(0);
        }

        [TearDown]
        public void Restore()
        {
            if (Application.userAuthorizationRequestMode != 0)
                Application.ReplyToUserAuthorizationRequest(false);
            TestCalls.RunPlayerLoopFrames(1);
            GUICalls.DestroyTestCameras();
            ApplicationCalls.SetGrantedRights(grantedBefore);
            GUICalls.SetScreenSize(widthBefore, heightBefore);
        }

        void Open(int width, int height)
        {
            GUICalls.SetScreenSize(width, height);
            request = Application.RequestUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone);
            Assert.IsFalse(request.isDone);
            TestCalls.RunPlayerLoopFrames(3);
        }

        static MonoBehaviour Dialog()
        {
            GameObject go = ApplicationCalls.AuthorizationDialog();
            return go != null ? (MonoBehaviour)go.GetComponent(typeof(MonoBehaviour)) : null;
        }

        static T Field<T>(MonoBehaviour dialog, string name)
        {
            return (T)dialog.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(dialog);
        }

        // The control a press at p makes hot (0: none); the press is let go outside the window.
        static int HotAt(Vector2 p)
        {
            GUICalls.QueueEventOfType(kDown, p.x, p.y);
            TestCalls.RunPlayerLoopFrames(1);
            int hot = GUIUtility.hotControl;
            GUICalls.QueueEventOfType(kUp, 1, 1);
            TestCalls.RunPlayerLoopFrames(1);
            return hot;
        }

        // One point inside each control of the window that takes a press, left to right along the
        // first row (from the top) that has one.
        static List<Vector2> Buttons(Rect window)
        {
            float row = -1;
            for (float y = window.yMin + 2; y < window.yMax && row < 0; y += 3)
                if (HotAt(new Vector2(window.xMin + 16, y)) != 0)
                    row = y;
            Assert.GreaterOrEqual(row, 0, "a control at the window's left side");
            var points = new List<Vector2>();
            int last = 0;
            for (float x = window.xMin + 2; x < window.xMax; x += 3)
            {
                int hot = HotAt(new Vector2(x, row));
                if (hot != 0 && hot != last)
                    points.Add(new Vector2(x + 6, row));
                last = hot;
            }
            return points;
        }

        static void Click(Vector2 p)
        {
            GUICalls.QueueEventOfType(kDown, p.x, p.y);
            GUICalls.QueueEventOfType(kUp, p.x, p.y);
            TestCalls.RunPlayerLoopFrames(2);
        }

        [Test]
        public void APendingRequestShowsTheCentredDialogWithTheCombinedMessage()
        {
            Open(800, 600);
            MonoBehaviour dialog = Dialog();
            Assert.IsNotNull(dialog, "the engine made the dialog");
            Assert.AreEqual("VorelEngine.UserAuthorizationDialog", dialog.GetType().FullName);
            Assert.AreEqual("UserAuthorizationDialog", dialog.gameObject.name);
            Assert.AreEqual(new Rect(208, 223, 385, 155), Field<Rect>(dialog, "windowRect"));
            Assert.IsNotNull(Field<Texture>(dialog, "warningIcon"), "the built-in warning sign");
            Assert.IsNotNull(Field<GUISkin>(dialog, "authorizationSkin"), "drawn with its own skin");
            Assert.AreEqual(3, Application.userAuthorizationRequestMode);
            Assert.AreEqual(3, Buttons(new Rect(208, 223, 385, 155)).Count, "deny, always allow, allow");
        }

        [TestCase(0, false, 0)]
        [TestCase(1, true, 3)]
        [TestCase(2, true, 3)]
        public void EachButtonAnswersAndTheEngineRemovesTheDialog(int button, bool granted, int rights)
        {
            Open(800, 600);
            List<Vector2> buttons = Buttons(new Rect(208, 223, 385, 155));
            Assert.AreEqual(3, buttons.Count);
            Click(buttons[button]);
            Assert.IsTrue(request.isDone, "answered");
            Assert.AreEqual(0, Application.userAuthorizationRequestMode);
            Assert.AreEqual(rights, ApplicationCalls.GrantedRights());
            Assert.AreEqual(granted, Application.HasUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone));
            Assert.IsNull(ApplicationCalls.AuthorizationDialog(), "removed");
        }

        [Test]
        public void ASmallScreenDeniesAtOnceYetTheWindowIsDrawn()
        {
            GUICalls.SetScreenSize(320, 480);
            PhysicsCalls.StartLogCapture();
            request = Application.RequestUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone);
            TestCalls.RunPlayerLoopFrames(1);
            MonoBehaviour dialog = Dialog();
            TestCalls.RunPlayerLoopFrames(1);
            string log = PhysicsCalls.StopLogCapture();
            StringAssert.Contains("The screen is too small for the authorization dialog", log);
            Assert.IsTrue(request.isDone, "denied");
            Assert.AreEqual(0, ApplicationCalls.GrantedRights());
            Assert.IsNotNull(dialog, "the dialog was made");
            Assert.AreEqual(new Rect(160 - 192, 240 - 77, 385, 155), Field<Rect>(dialog, "windowRect"));
        }
    }
}
