using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Records the messages it receives, in the order of all recorders.
    public class PingRecorder : MonoBehaviour
    {
        public static readonly List<string> heard = new List<string>();

        void Ping() { heard.Add(name); }

        void PingWith(object parameter) { heard.Add(name + ":" + parameter); }
    }

    [TestFixture]
    public class UIScreenScalerTests : KitFixture
    {
        [SetUp]
        public void EmptyRecords() { PingRecorder.heard.Clear(); }

        [TearDown]
        public void DropDestroyedScalers() { UIScreenScaler.activeScalers.RemoveAll(scaler => scaler == null); }

        UIScreenScaler MakeScaler(UIScreenScaleStyle style, int designHeight)
        {
            var scaler = Add<UIScreenScaler>("Root");
            scaler.scaleStyle = style;
            scaler.designHeight = designHeight;
            return scaler;
        }

        [TestCase(UIScreenScaleStyle.FollowScreen, 720, false, false, 960, 640, 640, 1f)]
        [TestCase(UIScreenScaleStyle.FollowScreen, 720, false, false, 300, 200, 320, 1.6f)]
        [TestCase(UIScreenScaleStyle.FollowScreen, 720, false, false, 3072, 2048, 1536, 0.75f)]
        [TestCase(UIScreenScaleStyle.DesignHeight, 720, false, false, 1136, 640, 720, 1.125f)]
        [TestCase(UIScreenScaleStyle.DesignHeightAlt, 720, false, false, 1136, 640, 720, 1.125f)]
        [TestCase(UIScreenScaleStyle.FollowScreen, 720, true, false, 640, 1136, 2016, 1f)]
        [TestCase(UIScreenScaleStyle.FollowScreen, 720, false, false, 1, 1, 320, 160f)]
        [TestCase(UIScreenScaleStyle.FollowScreen, 720, false, false, 0, 0, 320, 160f)]
        [TestCase(UIScreenScaleStyle.DesignHeight, 720, false, false, 0, 1, 720, 360f)]
        public void HeightAdjustmentAndScaleAfterAFrame(UIScreenScaleStyle style, int designHeight, bool portraitFix, bool dpi,
                                                        int width, int height, int activeHeight, float unitsPerPixel)
        {
            SetScreen(width, height);
            UIScreenScaler scaler = MakeScaler(style, designHeight);
            scaler.fixWidthInPortrait = portraitFix;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(activeHeight, scaler.GetActiveHeight());
            Assert.AreEqual(unitsPerPixel, scaler.GetUnitsPerPixel(), 1e-6f);
            float scale = 2f / activeHeight;
            Assert.AreEqual(new Vector3(scale, scale, scale), scaler.transform.localScale);
        }

        [Test]
        public void TheDensityOptionPassesTheHeightThroughTheDensityScale()
        {
            SetScreen(960, 640);
            UIScreenScaler scaler = MakeScaler(UIScreenScaleStyle.FollowScreen, 720);
            scaler.adjustForDpi = true;
            TestCalls.RunPlayerLoopFrames(1);
            int expected = UIMath.ScaleForDensity(640);
            Assert.AreEqual(expected, scaler.GetActiveHeight());
            Assert.AreEqual(1f, scaler.GetUnitsPerPixel());
            Assert.AreEqual(2f / expected, scaler.transform.localScale.y);
        }

        [Test]
        public void AnUnchangedScreenLeavesTheTransformUntouched()
        {
            SetScreen(960, 640);
            UIScreenScaler scaler = MakeScaler(UIScreenScaleStyle.FollowScreen, 720);
            TestCalls.RunPlayerLoopFrames(1);
            scaler.transform.hasChanged = false;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.IsFalse(scaler.transform.hasChanged);
            SetScreen(960, 700);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.IsTrue(scaler.transform.hasChanged, "a new height rescales");
            Assert.AreEqual(2f / 700, scaler.transform.localScale.x);
        }

        [TestCase(0)]
        [TestCase(-720)]
        public void ANonPositiveDesignHeightLeavesTheScale(int designHeight)
        {
            SetScreen(960, 640);
            UIScreenScaler scaler = MakeScaler(UIScreenScaleStyle.DesignHeight, designHeight);
            scaler.transform.localScale = new Vector3(3, 3, 3);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(new Vector3(3, 3, 3), scaler.transform.localScale);
        }

        [TestCase(100)]
        [TestCase(1500)]
        [TestCase(3000)]
        public void ALowestAboveTheHighestGivesTheHighest(int height)
        {
            SetScreen(height * 2, height);
            UIScreenScaler scaler = MakeScaler(UIScreenScaleStyle.FollowScreen, 720);
            scaler.lowestHeight = 2016;
            scaler.highestHeight = 1000;
            Assert.AreEqual(1000, scaler.GetActiveHeight());
            Assert.AreEqual(1000f / height, scaler.GetUnitsPerPixel(), 1e-6f, "the adjustment maps the same height");
        }

        [Test]
        public void StartSwitchesOffACameraSizerOnItsObject()
        {
            SetScreen(960, 640);
            GameObject root = Make("Root");
            var camera = root.AddComponent<Camera>();
            camera.orthographicSize = 5f;
            var sizer = root.AddComponent<UIOrthoCameraSizer>();
            var scaler = root.AddComponent<UIScreenScaler>();
            scaler.HandleStart();
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(null, kScriptWarning), "one warning");
            Assert.IsFalse(sizer.enabled);
            Assert.AreEqual(1f, camera.orthographicSize);
            Assert.AreEqual(Vector3.one, root.transform.localScale, "not scaled at start");

            GameObject plain = Make("Plain root");
            var other = plain.AddComponent<UIScreenScaler>();
            other.HandleStart();
            Assert.AreEqual(2f / 640, plain.transform.localScale.x, "scaled at start");
        }

        [Test]
        public void TheSizerWarningNamesTheSizer()
        {
            GameObject root = Make("Root");
            var sizer = root.AddComponent<UIOrthoCameraSizer>();
            root.AddComponent<UIScreenScaler>().HandleStart();
            Assert.IsFalse(sizer.enabled, "disabled without a camera too");
            Assert.AreEqual(1, Warnings("UIScreenScaler: a UIOrthoCameraSizer on the same object would fight the scaling; it is disabled"));
            Assert.AreEqual(sizer.GetInstanceID(),
                            LifecycleCalls.CapturedLogContext("UIScreenScaler: a UIOrthoCameraSizer on the same object would fight the scaling; it is disabled"));
        }

        [Test]
        public void TheActiveListFollowsEnablingOrder()
        {
            UIScreenScaler first = Add<UIScreenScaler>("First");
            UIScreenScaler second = Add<UIScreenScaler>("Second");
            UIScreenScaler third = Add<UIScreenScaler>("Third");
            CollectionAssert.AreEqual(new[] {first, second, third}, UIScreenScaler.activeScalers);
            first.enabled = false;
            CollectionAssert.AreEqual(new[] {second, third}, UIScreenScaler.activeScalers);
            first.enabled = true;
            CollectionAssert.AreEqual(new[] {second, third, first}, UIScreenScaler.activeScalers);
            Object.DestroyImmediate(third.gameObject);
            CollectionAssert.AreEqual(new[] {second, first}, UIScreenScaler.activeScalers);
        }

        [Test]
        public void TheAdjustmentOfAnObjectIsItsNearestScalers()
        {
            SetScreen(300, 200);
            UIScreenScaler scaler = Add<UIScreenScaler>("Root");
            GameObject middle = MakeChild("Middle", scaler.gameObject);
            GameObject leaf = MakeChild("Leaf", middle);
            middle.SetActive(false);
            Assert.AreEqual(1.6f, UIScreenScaler.GetUnitsPerPixelOf(leaf), 1e-6f, "through an inactive ancestor");
            Assert.AreEqual(1.6f, UIScreenScaler.GetUnitsPerPixelOf(scaler.gameObject), 1e-6f, "on the object itself");
            var nearer = middle.AddComponent<UIScreenScaler>();
            nearer.scaleStyle = UIScreenScaleStyle.DesignHeight;
            Assert.AreEqual(720f / 200, UIScreenScaler.GetUnitsPerPixelOf(leaf), 1e-5f, "the nearest one");
            Assert.AreEqual(1f, UIScreenScaler.GetUnitsPerPixelOf(Make("Loose")));
            Assert.AreEqual(1f, UIScreenScaler.GetUnitsPerPixelOf(null));
        }

        [Test]
        public void NotifyAllReachesEveryHierarchyInEnablingOrder()
        {
            UIScreenScaler late = Add<UIScreenScaler>("Late root");
            UIScreenScaler early = Add<UIScreenScaler>("Early root");
            late.enabled = false;
            late.enabled = true;
            MakeChild("A", late.gameObject).AddComponent<PingRecorder>();
            MakeChild("B", early.gameObject).AddComponent<PingRecorder>();
            UIScreenScaler gone = Add<UIScreenScaler>("Gone");
            Object.DestroyImmediate(gone.gameObject);
            UIScreenScaler.activeScalers.Insert(0, gone);

            UIScreenScaler.NotifyAll("Ping");
            CollectionAssert.AreEqual(new[] {"B", "A"}, PingRecorder.heard);
            PingRecorder.heard.Clear();
            UIScreenScaler.BroadcastWithParameter("PingWith", 5);
            CollectionAssert.AreEqual(new[] {"B:5", "A:5"}, PingRecorder.heard);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount(null, kScriptError), "no receiver needed");
        }

        [Test]
        public void ANullParameterIsAnErrorAndSendsNothing()
        {
            UIScreenScaler root = Add<UIScreenScaler>("Root");
            MakeChild("A", root.gameObject).AddComponent<PingRecorder>();
            UIScreenScaler.BroadcastWithParameter("PingWith", null);
            Assert.AreEqual(0, PingRecorder.heard.Count);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(null, kScriptError));
        }
    }

    [TestFixture]
    public class UIOrthoCameraSizerTests : KitFixture
    {
        [TestCase(1f, 384f)]
        [TestCase(0.5f, 192f)]
        public void TheSizeIsHalfTheViewportsPixelsTimesTheWorldScale(float parentScale, float size)
        {
            SetScreen(2048, 1536);
            GameObject parent = Make("Parent");
            GameObject holder = MakeChild("Camera", parent);
            parent.transform.localScale = new Vector3(3f, parentScale, 1f);
            var camera = holder.AddComponent<Camera>();
            camera.orthographic = false;
            camera.rect = new Rect(0f, 0.25f, 1f, 0.5f);
            holder.AddComponent<UIOrthoCameraSizer>();
            TestCalls.RunPlayerLoopFrames(1);
            Assert.IsTrue(camera.orthographic, "made orthographic at start");
            Assert.AreEqual(size, camera.orthographicSize, 1e-4f);
        }

        [Test]
        public void ASizeWithinRoundingIsNotWrittenAgain()
        {
            SetScreen(2048, 1536);
            var camera = Add<Camera>("Camera");
            camera.rect = new Rect(0f, 0f, 1f, 0.5f);
            camera.gameObject.AddComponent<UIOrthoCameraSizer>();
            TestCalls.RunPlayerLoopFrames(1);
            camera.orthographicSize = 384.0001f;
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(384.0001f, camera.orthographicSize);
            camera.orthographicSize = 380f;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(384f, camera.orthographicSize);
        }

        [Test]
        public void WithoutACameraItWarnsOnceAndDoesNothing()
        {
            var sizer = Add<UIOrthoCameraSizer>("No camera");
            TestCalls.RunPlayerLoopFrames(10);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1), "no exceptions from Update");
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount(null, kScriptError));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(null, kScriptWarning));
            Assert.AreEqual(1, Warnings("UIOrthoCameraSizer: no camera on this object; it sizes nothing"));
            Assert.IsTrue(sizer.enabled);
        }
    }
}
