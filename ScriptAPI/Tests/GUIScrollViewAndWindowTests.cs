using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Groups, scroll views and windows over the native dispatch.
    [TestFixture]
    public class GUIScrollViewAndWindowTests : GUIProbeFixture
    {
        const int kHint = 5151;
        static readonly Rect kView = new Rect(0, 0, 100, 100);
        GUISkin m_Skin;

        static GUIStyle Named(string name, float fixedWidth, float fixedHeight)
        {
            GUIStyle style = GUILayoutEntryTests.Style(0, 0, 0, 0);
            style.name = name;
            style.fixedWidth = fixedWidth;
            style.fixedHeight = fixedHeight;
            return style;
        }

        // Bars 15 pixels thick with arrows of no size.
        [SetUp]
        public void MakeSkin()
        {
            m_Skin = ScriptableObject.CreateInstance<GUISkin>();
            m_Skin.horizontalScrollbar = Named("horizontalscrollbar", 0, 15);
            m_Skin.horizontalScrollbarThumb = Named("horizontalscrollbarthumb", 0, 0);
            m_Skin.horizontalScrollbarLeftButton = Named("horizontalscrollbarleftbutton", 0, 0);
            m_Skin.horizontalScrollbarRightButton = Named("horizontalscrollbarrightbutton", 0, 0);
            m_Skin.verticalScrollbar = Named("verticalscrollbar", 15, 0);
            m_Skin.verticalScrollbarThumb = Named("verticalscrollbarthumb", 0, 0);
            m_Skin.verticalScrollbarUpButton = Named("verticalscrollbarupbutton", 0, 0);
            m_Skin.verticalScrollbarDownButton = Named("verticalscrollbardownbutton", 0, 0);
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DropSkin()
        {
            VorelEngine.Object.DestroyImmediate(m_Skin);
            LifecycleCalls.StartLogCapture();
        }

        // Draws one scroll view with the test skin, answering what it returned by event type.
        Dictionary<EventType, Vector2> DrawScrollView(Vector2 scroll, Rect viewRect, bool noBarStyles, Action inside = null)
        {
            var answers = new Dictionary<EventType, Vector2>();
            GUIProbe.Draw = () =>
            {
                GUI.skin = m_Skin;
                EventType type = Event.current.type;
                Vector2 answer = noBarStyles ? GUI.BeginScrollView(kView, scroll, viewRect, GUIStyle.none, GUIStyle.none)
                                             : GUI.BeginScrollView(kView, scroll, viewRect);
                if (inside != null)
                    inside();
                GUI.EndScrollView();
                answers[type] = answer;
                // As a script does: the answer is the next call's offset.
                scroll = answer;
            };
            return answers;
        }

        // scroll x, view width, bar styles none, expected repaint answer x
        [TestCase(5f, 80f, false, 0f)]     // fits: scrolled to 0
        [TestCase(5f, 80f, true, 0f)]      // fits, no bar styles: clamped to [0, 0]
        [TestCase(30f, 150f, true, 30f)]   // wider, no bar styles: clamped to [0, 50]
        [TestCase(70f, 150f, true, 50f)]
        public void AViewWithoutItsBarsScrollsToZeroOrClamps(float x, float viewWidth, bool noBarStyles, float expected)
        {
            var answers = DrawScrollView(new Vector2(x, 5), new Rect(0, 0, viewWidth, 80), noBarStyles);
            Frame();
            Assert.AreEqual(new Vector2(expected, 0), answers[EventType.Repaint]);
        }

        [Test]
        public void AScrollViewTakesSixIDsInEveryEvent()
        {
            var gaps = new List<int>();
            GUIProbe.Draw = () =>
            {
                GUI.skin = m_Skin;
                int before = GUIUtility.GetControlID(kHint, FocusType.Passive);
                GUI.BeginScrollView(kView, Vector2.zero, new Rect(0, 0, 80, 80));
                GUI.EndScrollView();
                gaps.Add(GUIUtility.GetControlID(kHint + 1, FocusType.Passive) - before);
            };
            Frame(0, 5, 5, 1, 5, 5);
            Assert.GreaterOrEqual(gaps.Count, 5);
            foreach (int gap in gaps)
                Assert.AreEqual(8, gap, "its own ID, six for the bars, then the next");
        }

        // view height, expected visible width and height
        [TestCase(80f, 100f, 85f)]   // the horizontal bar only: the clip is 85 high
        [TestCase(90f, 85f, 85f)]    // 90 no longer fits the reduced height: the vertical bar too
        public void ASlightlyWiderViewShowsTheHorizontalBarWhichMayBringTheVertical(float viewHeight, float width, float height)
        {
            Rect visible = new Rect();
            DrawScrollView(Vector2.zero, new Rect(0, 0, 101, viewHeight), false, () =>
            {
                if (Event.current.type == EventType.Repaint)
                    visible = GUI.GetTopScrollView().visibleRect;
            });
            Frame();
            Assert.AreEqual(new[] {width, height}, new[] {visible.width, visible.height});
        }

        // wheel delta y, expected offset (view 300 high in 100: at most 200)
        [TestCase(3f, 60f)]
        [TestCase(15f, 200f)]
        public void AWheelScrollsTwentyUnitsAStepClampedAndTheNextBeginAnswersIt(float delta, float expected)
        {
            var answers = DrawScrollView(Vector2.zero, new Rect(0, 0, 80, 300), false);
            Frame();
            GUICalls.QueueEventWithDelta(6, 50, 50, 0, delta);
            Frame();
            Assert.AreEqual(expected, answers[EventType.Repaint].y);
        }

        [Test]
        public void ScrollToLeavesAVisibleRectangleAndCentresALargerOne()
        {
            bool visibleScrolled = true, largerScrolled = false;
            bool scrolled = false;
            var answers = DrawScrollView(Vector2.zero, new Rect(0, 0, 100, 500), true, () =>
            {
                if (Event.current.type != EventType.Repaint || scrolled)
                    return;
                scrolled = true;
                visibleScrolled = GUI.ScrollTo(new Rect(0, 10, 50, 50));
                largerScrolled = GUI.ScrollTo(new Rect(0, 200, 100, 300));
            });
            Frame();
            Frame();
            Assert.IsFalse(visibleScrolled);
            Assert.IsTrue(largerScrolled);
            Assert.AreEqual(300f, answers[EventType.Repaint].y, "the middle 350 at the visible centre");
        }

        [Test]
        public void AScrollViewLeftOpenByAThrowingPassIsGoneInTheNext()
        {
            bool threw = false;
            GUIProbe.Draw = () =>
            {
                GUI.skin = m_Skin;
                GUI.BeginScrollView(kView, Vector2.zero, new Rect(0, 0, 100, 500));
                throw new InvalidOperationException("scroll view failed");
            };
            Frame();
            bool scrolledStale = true;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                scrolledStale = GUI.ScrollTo(new Rect(0, 1000, 10, 10));
                try
                {
                    GUI.EndScrollView();
                }
                catch (InvalidOperationException)
                {
                    threw = true;
                }
            };
            Frame();
            Assert.IsFalse(scrolledStale);
            Assert.IsTrue(threw, "an end without a begin raises the empty stack's exception");
            Assert.AreEqual(0, GUIUtility.Internal_GetGUIDepth());
        }

        // content, style: only a group with either reports the mouse as used
        [TestCase(false, false, false)]
        [TestCase(true, false, true)]
        [TestCase(false, true, true)]
        public void AGroupWithNeitherContentNorStyleLeavesMouseUsedAlone(bool content, bool style, bool used)
        {
            bool? seen = null;
            Vector2 origin = Vector2.zero;
            GUIStyle groupStyle = GUILayoutEntryTests.Style(0, 0, 0, 0);
            GUIProbe.Draw = () =>
            {
                if (Event.current.type == EventType.MouseDown)
                    GUIUtility.mouseUsed = false;
                GUI.BeginGroup(new Rect(20, 30, 50, 50), content ? new GUIContent("t") : GUIContent.none,
                               style ? groupStyle : GUIStyle.none);
                if (Event.current.type == EventType.MouseDown)
                {
                    seen = GUIUtility.mouseUsed;
                    origin = GUIUtility.GUIPointToScreen(Vector2.zero);
                }
                GUI.EndGroup();
            };
            Frame(0, 40, 40);
            Assert.AreEqual(used, seen);
            Assert.AreEqual(new Vector2(20, 30), origin, "children draw relative to the group");
        }

        [Test]
        public void WindowFunctionsRunWithTheirIDAndCacheAndADraggedWindowFollowsTheMouse()
        {
            const int id = 77;
            Rect window = new Rect(10, 10, 100, 60);
            var calls = new List<string>();
            GUI.WindowFunction body = windowID =>
            {
                calls.Add(windowID + " " + ReferenceEquals(GUILayoutUtility.current.topGroup,
                                                           GUILayoutUtility.windowCaches[windowID].topGroup));
                GUI.DragWindow();
            };
            GUIProbe.Draw = () => window = GUI.Window(id, window, body, "w");
            Frame();
            CollectionAssert.Contains(calls, "77 True");
            CollectionAssert.DoesNotContain(calls, "77 False");
            Frame(0, 20, 20);
            Frame(3, 50, 40);
            Frame(1, 50, 40);
            Frame();
            Assert.AreEqual(new Rect(40, 30, 100, 60), window);
            GUIProbe.Draw = () => GUI.DragWindow();
            Frame();
            Assert.GreaterOrEqual(LifecycleCalls.CapturedLogCount("Dragwindow can only be called within a window callback", -1), 1);
        }

        [Test]
        public void AThrowingWindowFunctionIsLoggedAndTheNextFrameDrawsNormally()
        {
            bool fail = true;
            int calls = 0;
            GUI.WindowFunction body = windowID =>
            {
                ++calls;
                if (fail)
                    throw new InvalidOperationException("window failed");
            };
            GUIProbe.Draw = () => GUI.Window(78, new Rect(0, 0, 50, 50), body, "w");
            Frame();
            Assert.GreaterOrEqual(LifecycleCalls.CapturedLogCount("window failed", -1), 1);
            Assert.AreEqual(0, GUIUtility.Internal_GetGUIDepth());
            fail = false;
            int before = calls;
            LifecycleCalls.StartLogCapture();
            Frame();
            Assert.Greater(calls, before);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("window failed", -1));
        }
    }
}
