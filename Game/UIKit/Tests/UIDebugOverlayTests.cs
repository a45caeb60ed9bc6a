using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The debug overlay's lines, its hover path and the labels its GUI pass lays out.
    [TestFixture]
    public class UIDebugOverlayTests : KitFixture
    {
        const int kScriptLog = 0x4400;

        [SetUp]
        public void NoHover()
        {
            EventCameraFixture.ResetCameraStatics();
            GUIProbe.Draw = null;
        }

        [TearDown]
        public void DropHover()
        {
            EventCameraFixture.ResetCameraStatics();
            GUIProbe.Draw = null;
        }

        static List<string> Labels()
        {
            var labels = new List<string>();
            UIDebugOverlay.CollectLabels(labels);
            return labels;
        }

        [Test]
        public void TheLast21LinesStay()
        {
            for (int i = 0; i < 25; ++i)
                UIDebugOverlay.Log("line " + i);
            Assert.AreEqual(21, UIDebugOverlay.lines.Count);
            Assert.AreEqual("line 4", UIDebugOverlay.lines[0]);
            Assert.AreEqual("line 24", UIDebugOverlay.lines[20]);
            Assert.IsNotNull(UIDebugOverlay.instance);
            Assert.AreEqual("UIDebugOverlay", UIDebugOverlay.instance.gameObject.name);
            Assert.AreEqual(1, Object.FindObjectsOfType<UIDebugOverlay>().Length, "one overlay for all lines");
            UIDebugOverlay.Log("joined", 2, null, 'c');
            Assert.AreEqual("joined, 2, , c", UIDebugOverlay.lines[20]);
        }

        [Test]
        public void OutsidePlayTheEngineLogTakesTheLines()
        {
            ObjectCalls.SetWorldPlaying(false);
            UIDebugOverlay.Log("quiet line");
            UIDebugOverlay.SetShowHoverPath(true);
            ObjectCalls.SetWorldPlaying(true);
            Assert.IsNull(UIDebugOverlay.instance);
            CollectionAssert.IsEmpty(UIDebugOverlay.lines);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("quiet line", kScriptLog));
            Assert.IsFalse(UIDebugOverlay.GetShowHoverPath());
            Assert.AreEqual(0, Object.FindObjectsOfType<UIDebugOverlay>().Length);
        }

        [Test]
        public void LinesHideTheHoverPath()
        {
            GameObject top = Make("Top");
            GameObject copy = MakeChild("Button(Clone)", top);
            UICamera.hoverOwner = copy;
            Assert.IsEmpty(Labels(), "the hover path is off");
            UIDebugOverlay.SetShowHoverPath(true);
            Assert.IsNotNull(UIDebugOverlay.instance);
            CollectionAssert.AreEqual(new[] { "Over: Top/Button" }, Labels());
            UIDebugOverlay.Log("first");
            UIDebugOverlay.Log("second");
            CollectionAssert.AreEqual(new[] { "first", "second" }, Labels());
            UIDebugOverlay.lines.Clear();
            UICamera.hoverOwner = null;
            Assert.IsEmpty(Labels());
        }

        // The y of a label laid out after the overlay's labels, inside a probe's GUI pass.
        static float EndAfterOverlay()
        {
            float end = -1f;
            GUIProbe.Draw = () =>
            {
                UIDebugOverlay.DrawLabels();
                GUILayout.Label("end");
                if (Event.current.type == EventType.Repaint)
                    end = GUILayoutUtility.GetLastRect().y;
            };
            TestCalls.RunPlayerLoopFrames(1);
            GUIProbe.Draw = null;
            return end;
        }

        [Test]
        public void TheGUIPassLaysOutOneLabelPerLine()
        {
            var probe = Make("Probe").AddComponent<GUIProbe>();
            float none = EndAfterOverlay();
            UIDebugOverlay.Log("one");
            float one = EndAfterOverlay();
            UIDebugOverlay.Log("two");
            UIDebugOverlay.Log("three");
            float three = EndAfterOverlay();
            Assert.That(none, Is.GreaterThanOrEqualTo(0f));
            Assert.That(one, Is.GreaterThan(none));
            Assert.AreEqual(3f * (one - none), three - none, 0.01f);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
            Assert.IsNotNull(probe);
        }

        [TestCase(true)]
        [TestCase(false)]
        public void AnEventCameraSwitchesTheHoverPathAtStart(bool show)
        {
            GameObject eye = Make("Eye");
            eye.AddComponent<Camera>();
            var events = eye.AddComponent<UICamera>();
            events.showDebugOverlay = show;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(show, UIDebugOverlay.GetShowHoverPath());
            Assert.AreEqual(show, UIDebugOverlay.instance != null);
        }
    }
}
