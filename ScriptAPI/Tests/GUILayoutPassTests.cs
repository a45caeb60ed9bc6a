using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // A behaviour drawing with its own delegate (several of them draw at once).
    public class GUILayoutProbe : MonoBehaviour
    {
        public Action OnDraw;

        void OnGUI()
        {
            if (OnDraw != null)
                OnDraw();
        }
    }

    // The layout caches driven by the native dispatch: record in the layout event, replay after.
    [TestFixture]
    public class GUILayoutPassTests : GUIProbeFixture
    {
        int m_ScreenWidth, m_ScreenHeight;

        [SetUp]
        public void KeepScreen()
        {
            m_ScreenWidth = Screen.width;
            m_ScreenHeight = Screen.height;
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void RestoreScreen()
        {
            GUICalls.SetScreenSize(m_ScreenWidth, m_ScreenHeight);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void InAUsedEventEveryFormAnswersThePlaceholderAndConsumesNothing()
        {
            var answers = new List<Rect>();
            int cursorAfter = -1;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type == EventType.MouseDown)
                    Event.current.Use();
                GUIContent content = new GUIContent("x");
                Rect a = GUILayoutUtility.GetRect(content, GUIStyle.none);
                Rect b = GUILayoutUtility.GetRect(10, 20);
                Rect c = GUILayoutUtility.GetRect(10, 20, 30, 40, GUIStyle.none);
                Rect d = GUILayoutUtility.GetAspectRect(2);
                if (Event.current.type == EventType.Used)
                {
                    answers.AddRange(new[] {a, b, c, d, GUILayoutUtility.GetLastRect()});
                    cursorAfter = GUILayoutUtility.current.topGroup.cursor;
                }
            };
            Frame(0, 5, 5);
            Assert.AreEqual(5, answers.Count);
            foreach (Rect r in answers)
                Assert.AreEqual(new Rect(0, 0, 1, 1), r);
            Assert.AreEqual(0, cursorAfter);
        }

        [Test]
        public void AFixedEntryIsPlacedAtTheOriginWhateverItsMarginsAndGetLastRectAtTheStartLogs()
        {
            GUIStyle style = GUILayoutEntryTests.Style(10, 10, 10, 10);
            Rect placed = new Rect(), lastAtStart = new Rect(), aspect = new Rect();
            GUIProbe.Draw = () =>
            {
                Rect first = GUILayoutUtility.GetLastRect();
                Rect r = GUILayoutUtility.GetRect(100, 20, style);
                if (Event.current.type == EventType.Repaint)
                {
                    lastAtStart = first;
                    placed = r;
                }
            };
            Frame();
            GUIProbe.Draw = () =>
            {
                Rect a = GUILayoutUtility.GetAspectRect(2, new GUILayoutOption(GUILayoutOption.Kind.FixedWidth, 300f));
                if (Event.current.type == EventType.Repaint)
                    aspect = a;
            };
            Frame();
            Assert.AreEqual(new Rect(0, 0, 100, 20), placed);
            Assert.AreEqual(new Rect(0, 0, 1, 1), lastAtStart);
            Assert.AreEqual(300f, aspect.width);
            Assert.AreEqual(150f, aspect.height);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("You cannot call GetLast immediately after beginning a group.", -1));
        }

        // The 30 rectangles the layout computed come back in order in the repaint, for each size.
        [TestCase(320, 240)]
        [TestCase(640, 480)]
        [TestCase(1024, 200)]
        public void RepaintReplaysTheRectanglesTheLayoutComputed(int width, int height)
        {
            GUICalls.SetScreenSize(width, height);
            var replayed = new List<Rect>();
            Rect[] computed = null;
            GUIProbe.Draw = () =>
            {
                bool repaint = Event.current.type == EventType.Repaint;
                if (repaint)
                    computed = Array.ConvertAll(GUILayoutUtility.current.topGroup.entries.ToArray(), e => e.rect);
                for (int i = 0; i < 30; ++i)
                {
                    // Even entries keep their width, odd ones stretch to the screen.
                    Rect r = i % 2 == 0 ? GUILayoutUtility.GetRect(10 + i, 10 + i, 5, 5, GUILayoutEntryTests.Style(0, 0, 0, 0))
                                        : GUILayoutUtility.GetRect(10, 100000, 5, 5);
                    if (repaint)
                        replayed.Add(r);
                }
            };
            Frame();
            Assert.AreEqual(width, Screen.width);
            Assert.AreEqual(30, replayed.Count);
            CollectionAssert.AreEqual(computed, replayed);
            for (int i = 0; i < 30; ++i)
                Assert.AreEqual(new Rect(0, 5 * i, i % 2 == 0 ? 10 + i : width, 5), replayed[i], "entry " + i);
        }

        static readonly Func<long> AllocatedBytes = (Func<long>)Delegate.CreateDelegate(
            typeof(Func<long>), typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread"));

        // Frames that change their trees reuse the entries and groups of the last one: the rects
        // stay right, and a warmed frame allocates nothing in its passes.
        [Test]
        public void LayoutFramesReuseTheirEntriesAndAllocateNothingOnceWarmed()
        {
            int frame = 0;
            long layoutStart = 0;
            var bytes = new List<long>();
            var wrong = new List<string>();
            Type group = typeof(GUILayoutGroup);
            GUIStyle plain = GUILayoutEntryTests.Style(0, 0, 0, 0);
            GUIProbe.Draw = () =>
            {
                EventType type = Event.current.type;
                if (type == EventType.Layout)
                    layoutStart = AllocatedBytes();
                int count = frame % 2 == 0 ? 6 : 3;
                float height = frame % 2 == 0 ? 10 : 25;
                GUILayoutUtility.BeginLayoutGroup(GUIStyle.none, null, group);
                for (int i = 0; i < count; ++i)
                {
                    Rect r = GUILayoutUtility.GetRect(20, 20, height, height, plain);
                    if (type == EventType.Repaint && r != new Rect(0, i * height, 20, height))
                        wrong.Add("frame " + frame + " entry " + i + ": " + r);
                }
                GUILayoutUtility.EndLayoutGroup();
                if (type == EventType.Repaint)
                    bytes.Add(AllocatedBytes() - layoutStart);
            };
            for (frame = 0; frame < 8; ++frame)
                Frame();
            CollectionAssert.IsEmpty(wrong);
            Assert.AreEqual(8, bytes.Count);
            Assert.AreEqual(0, bytes[6] + bytes[7], "bytes of the passes after warm-up: " + string.Join(" ", bytes));
        }

        [Test]
        public void MoreControlsInRepaintThanInLayoutRaiseAndThePassEndsBalanced()
        {
            int repaints = 0;
            bool extra = true;
            GUIProbe.Draw = () =>
            {
                bool repaint = Event.current.type == EventType.Repaint;
                GUILayoutUtility.GetRect(10, 10);
                GUI.BeginGroup(new Rect(0, 0, 50, 50));
                if (repaint && extra)
                    GUILayoutUtility.GetRect(10, 10);
                GUI.EndGroup();
                if (repaint)
                    ++repaints;
            };
            Frame();
            Assert.AreEqual(0, repaints, "the repaint was abandoned");
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Getting control 1's position in a group with only 1 controls", -1));
            Assert.AreEqual(0, GUIUtility.Internal_GetGUIDepth());
            extra = false;
            Frame();
            Assert.AreEqual(1, repaints, "the next frame draws normally");
        }

        // Scripts that unbalance the pass in its repaint: the pass ends at GUI depth 0 and the next
        // frame lays out and draws as if nothing happened.
        [TestCase("EndGroup")]
        [TestCase("EndScrollView")]
        [TestCase("EndLayoutGroup")]
        [TestCase("GetRect")]
        public void AnUnbalancedPassLeavesNothingForTheNextFrame(string extra)
        {
            bool unbalance = true;
            var rects = new List<Rect>();
            GUIStyle fixedSize = GUILayoutEntryTests.Style(0, 0, 0, 0);
            GUIProbe.Draw = () =>
            {
                bool repaint = Event.current.type == EventType.Repaint;
                GUI.BeginGroup(new Rect(10, 10, 100, 100));
                Rect r = GUILayoutUtility.GetRect(30, 10, fixedSize);
                GUI.EndGroup();
                if (repaint && unbalance)
                {
                    switch (extra)
                    {
                        case "EndGroup": GUI.EndGroup(); break;
                        case "EndScrollView": GUI.EndScrollView(); break;
                        case "EndLayoutGroup": GUILayoutUtility.EndLayoutGroup(); GUILayoutUtility.EndLayoutGroup(); break;
                        case "GetRect": GUILayoutUtility.GetRect(30, 10); break;
                    }
                }
                if (repaint && !unbalance)
                    rects.Add(r);
            };
            Frame();
            Assert.AreEqual(0, GUIUtility.Internal_GetGUIDepth());
            unbalance = false;
            LifecycleCalls.StartLogCapture();
            Frame();
            Assert.AreEqual(new[] {new Rect(0, 0, 30, 10)}, rects.ToArray());
            Assert.AreEqual(0, GUI.scrollViewStates.Count);
            Assert.AreEqual(1, GUILayoutUtility.current.groupStack.Count, "only the top group is open");
        }

        [Test]
        public void TwoBehavioursKeepSeparateTreesAndWindowsHaveTheirOwnCaches()
        {
            var second = new GameObject("second layout probe");
            try
            {
                var counts = new Dictionary<string, int>();
                GUIProbe.Draw = () =>
                {
                    for (int i = 0; i < 3; ++i)
                        GUILayoutUtility.GetRect(10, 10);
                    if (Event.current.type == EventType.Repaint)
                        counts["first"] = GUILayoutUtility.current.topGroup.entries.Count;
                };
                second.AddComponent<GUILayoutProbe>().OnDraw = () =>
                {
                    for (int i = 0; i < 7; ++i)
                        GUILayoutUtility.GetRect(10, 10);
                    if (Event.current.type == EventType.Repaint)
                        counts["second"] = GUILayoutUtility.current.topGroup.entries.Count;
                };
                Frame();
                Assert.AreEqual(3, counts["first"]);
                Assert.AreEqual(7, counts["second"]);
                Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Getting control", -1));
            }
            finally
            {
                VorelEngine.Object.DestroyImmediate(second);
            }
            Assert.AreNotSame(GUILayoutUtility.SelectLayoutCache(5, false), GUILayoutUtility.SelectLayoutCache(5, true));
        }

        [Test]
        public void AWindowNarrowerThanItsContentIsLaidOutAtTheMinimumAndResized()
        {
            const int id = 4242;
            Rect window = new Rect(10, 10, 100, 60);
            GUIStyle frame = GUILayoutEntryTests.Style(0, 0, 0, 0);
            GUI.WindowFunction body = windowID =>
            {
                // As an automatic-layout window does: its top group is laid out against the window.
                if (Event.current.type == EventType.Layout)
                    GUILayoutUtility.current.topGroup.forWindow = true;
                GUILayoutUtility.GetRect(200, 20, GUILayoutEntryTests.Style(0, 0, 0, 0));
            };
            GUIProbe.Draw = () =>
            {
                Rect r = window;
                window = GUI.INTERNAL_CALL_DoWindow(id, ref r, body, GUIContent.none, frame, GUI.skin, false);
            };
            Frame();
            Frame();
            Assert.AreEqual(200f, window.width);
            Assert.AreEqual(10f, window.x);
        }

        [Test]
        public void CachesOfDestroyedBehavioursAndOfWindowsNotDrawnAreDropped()
        {
            Frame();
            int before = GUILayoutUtility.CacheCount;
            var probes = new List<GameObject>();
            for (int i = 0; i < 1000; ++i)
            {
                var probe = new GameObject("gone");
                probe.AddComponent<GUILayoutProbe>().OnDraw = () => GUILayoutUtility.GetRect(10, 10);
                probes.Add(probe);
            }
            Frame();
            Assert.GreaterOrEqual(GUILayoutUtility.CacheCount, before + 1000);
            foreach (GameObject probe in probes)
                VorelEngine.Object.DestroyImmediate(probe);
            Frame();
            Assert.AreEqual(before, GUILayoutUtility.CacheCount);

            const int id = 4343;
            bool draw = true;
            GUI.WindowFunction body = windowID => GUILayoutUtility.GetRect(20, 20);
            GUIProbe.Draw = () =>
            {
                if (draw)
                    GUI.Window(id, new Rect(0, 0, 50, 50), body, "w");
            };
            Frame();
            Assert.IsTrue(GUILayoutUtility.windowCaches.ContainsKey(id));
            draw = false;
            TestCalls.RunPlayerLoopFrames(GUILayoutUtility.kWindowCachePruningFrames);
            Assert.IsTrue(GUILayoutUtility.windowCaches.ContainsKey(id), "kept for the pruning period");
            TestCalls.RunPlayerLoopFrames(2);
            Assert.IsFalse(GUILayoutUtility.windowCaches.ContainsKey(id));
        }
    }
}
