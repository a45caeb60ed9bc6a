using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Sliders and scroll bars over the native dispatch, with styles made here; the repeat timing
    // under the scripted clock.
    [TestFixture]
    public class GUISliderTests : GUIProbeFixture
    {
        // 1/128 s per frame: 250 ms is 32 frames, 30 ms the 4th frame after (3.84 frames).
        const double kFrameSeconds = 1.0 / 128;

        static GUIStyle Plain(float fixedWidth = 0)
        {
            GUIStyle style = GUILayoutEntryTests.Style(0, 0, 0, 0);
            style.fixedWidth = fixedWidth;
            return style;
        }

        static readonly Rect kTrack = new Rect(0, 0, 110, 20);

        [Test]
        public void APressOffTheThumbJumpsThereAndStartsADrag()
        {
            GUIStyle track = Plain(), thumb = Plain(10);
            float value = 0;
            var handler = new SliderHandler(kTrack, 0, 0, 0, 10, track, thumb, true, 1);
            Assert.AreEqual(10f, handler.PixelsPerValue());
            GUIProbe.Draw = () => value = GUI.HorizontalSlider(kTrack, value, 0, 10, track, thumb);
            Frame(0, 55, 10);
            Assert.AreEqual(5f, value, "(55 - 5) / 10");
            Frame(3, 75, 10);
            Assert.AreEqual(7f, value, "the drag goes on from there");
            Frame(1, 75, 10);
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        // value, expected thumb x, in a reversed slider (10 .. 0) of 110 pixels with a 10-pixel thumb
        [TestCase(10f, 0f)]
        [TestCase(5f, 50f)]
        [TestCase(0f, 100f)]
        public void AReversedSliderMovesItsThumbRightAsTheValueFalls(float value, float x)
        {
            GUIStyle track = Plain(), thumb = Plain(10);
            track.padding = new RectOffset(0, 0, 3, 3);
            Rect r = new SliderHandler(kTrack, value, 0, 10, 0, track, thumb, true, 1).ThumbRect();
            Assert.AreEqual(new Rect(x, 0, 10, 20), r, "spans the full height");
        }

        [Test]
        public void AnEmptySliderAnswersItsStartAndDrawsItsThumbThere()
        {
            GUIStyle track = Plain(), thumb = Plain(10);
            var handler = new SliderHandler(kTrack, 7, 0, 3, 3, track, thumb, true, 1);
            Assert.AreEqual(0f, handler.PixelsPerValue());
            Assert.AreEqual(new Rect(0, 0, 10, 20), handler.ThumbRect());
            float value = 7;
            var answers = new List<float>();
            GUIProbe.Draw = () => answers.Add(GUI.HorizontalSlider(kTrack, value, 3, 3, track, thumb));
            Frame(0, 55, 10, 3, 80, 10);
            foreach (float answer in answers)
                Assert.AreEqual(3f, answer);
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        // press x: within 6 pixels of the 2-pixel thumb's centre (at 1) grabs it, farther jumps
        [TestCase(6f, 0f)]
        [TestCase(8f, 0.7f)]
        public void ANarrowThumbIsGrabbedWithinSixPixelsOfItsCentre(float x, float expected)
        {
            GUIStyle track = Plain(), thumb = Plain(2);
            float value = 0;
            // 100 pixels of travel for 0..10: 10 pixels per value.
            Rect position = new Rect(0, 0, 102, 20);
            GUIProbe.Draw = () => value = GUI.HorizontalSlider(position, value, 0, 10, track, thumb);
            Frame(0, x, 10);
            Assert.AreEqual(expected, value, 1e-5f);
            Frame(1, x, 10);
        }

        // A scroll bar of 120 pixels: arrows of 10, a track of 100 for 0..100 (one pixel a value).
        static float Scrollbar(float value, GUIStyle[] styles)
        {
            return GUI.Scroller(new Rect(0, 0, 120, 20), value, 10, 0, 100, styles[0], styles[1], styles[2], styles[3], true);
        }

        static GUIStyle[] ScrollbarStyles()
        {
            return new[] {Plain(), Plain(), Plain(10), Plain(10)};
        }

        // Frames after the press at which the value changed, and the values then.
        static List<KeyValuePair<int, float>> HoldAndRecord(float x, int frames)
        {
            GUIStyle[] styles = ScrollbarStyles();
            float value = 0;
            int frame = 0;
            var changes = new List<KeyValuePair<int, float>>();
            GUIProbe.Draw = () =>
            {
                float next = Scrollbar(value, styles);
                if (next != value)
                    changes.Add(new KeyValuePair<int, float>(frame, next));
                value = next;
            };
            LifecycleCalls.UseFakeRealTime(true, 100, kFrameSeconds);
            try
            {
                Frame(0, x, 10);
                for (frame = 1; frame < frames; ++frame)
                    Frame();
                Frame(1, x, 10);
            }
            finally
            {
                LifecycleCalls.UseFakeRealTime(false, 0, 0);
            }
            return changes;
        }

        [Test]
        public void AHeldTroughPagesAtThePressAfter250msAndEvery30msUntilTheThumbCoversTheMouse()
        {
            var changes = HoldAndRecord(100, 80);
            var expected = new List<KeyValuePair<int, float>>();
            expected.Add(new KeyValuePair<int, float>(0, 9));
            for (int i = 0; i < 8; ++i)
                expected.Add(new KeyValuePair<int, float>(32 + 4 * i, 18 + 9 * i));
            CollectionAssert.AreEqual(expected, changes);
        }

        [Test]
        public void AHeldArrowStepsAtTheFirstRepaintAfter250msAndEvery30ms()
        {
            var changes = HoldAndRecord(115, 41);
            CollectionAssert.AreEqual(new[] {
                new KeyValuePair<int, float>(0, 10), new KeyValuePair<int, float>(32, 20),
                new KeyValuePair<int, float>(36, 30), new KeyValuePair<int, float>(40, 40)
            }, changes);
        }

        // value, left, right: the result is clamped to [left, right - size]; a falling range's
        // arrows step the other way
        [TestCase(95f, 0f, 100f, 90f)]
        [TestCase(-5f, 0f, 100f, 0f)]
        [TestCase(50f, 100f, 0f, 50f)]
        public void AScrollBarClampsItsResult(float value, float left, float right, float expected)
        {
            GUIStyle[] styles = ScrollbarStyles();
            float answer = float.NaN;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type == EventType.Repaint)
                    answer = GUI.Scroller(new Rect(0, 0, 120, 20), value, 10, left, right, styles[0], styles[1], styles[2],
                                          styles[3], true);
            };
            Frame();
            Assert.AreEqual(expected, answer);
        }

        [Test]
        public void TheLeftArrowOfAFallingRangeIncreasesTheValue()
        {
            GUIStyle[] styles = ScrollbarStyles();
            float value = 50;
            GUIProbe.Draw = () => value = GUI.Scroller(new Rect(0, 0, 120, 20), value, 10, 100, 0, styles[0], styles[1],
                                                        styles[2], styles[3], true);
            Frame(0, 5, 10);
            Assert.AreEqual(60f, value, "one step at the press's repaint");
            Frame(1, 5, 10);
        }
    }
}
