using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The clip stack through the managed forwarders, inside a clip pass on an event of the tests.
    [TestFixture]
    public class GUIClipStackTests
    {
        IntPtr m_Own;
        Event m_Event;

        [SetUp]
        public void SetUp()
        {
            m_Own = GUICalls.CurrentEventPointer();
            m_Event = new Event();
            m_Event.type = EventType.Repaint;
            Event.Internal_SetNativeEvent(m_Event.m_Ptr);
            GUICalls.BeginClipPass();
        }

        [TearDown]
        public void TearDown()
        {
            GUIClip.SetMatrix(Matrix4x4.identity);
            GUICalls.EndClipPass();
            Event.Internal_SetNativeEvent(m_Own);
        }

        // pushed rectangle, point in it, the screen point it unclips to
        [TestCase(10, 10, 100, 100, 0, 0, 10, 10)]
        [TestCase(10, 10, 100, 100, 5, 7, 15, 17)]
        // cut at the screen entry's edge (x -10000): the points stay where they were
        [TestCase(-10050, 20, 100, 100, 60, 0, -9990, 20)]
        [TestCase(-10050, 20, 100, 100, 99, 30, -9951, 50)]
        public void PointsUnclipToTheScreenAndClipBack(float x, float y, float w, float h, float px, float py, float sx, float sy)
        {
            GUIClip.Push(new Rect(x, y, w, h), Vector2.zero, Vector2.zero, false);
            try
            {
                Vector2 screen = GUIClip.Unclip(new Vector2(px, py));
                Assert.AreEqual(sx, screen.x, 1e-3);
                Assert.AreEqual(sy, screen.y, 1e-3);
                Vector2 back = GUIClip.Clip(screen);
                Assert.AreEqual(px, back.x, 1e-3);
                Assert.AreEqual(py, back.y, 1e-3);
                Assert.AreEqual(new Rect(x, y, w, h), GUIClip.GetTopRect());
            }
            finally
            {
                GUIClip.Pop();
            }
        }

        [Test]
        public void RectanglesKeepTheirSizeAndTheCallersValueStays()
        {
            GUIClip.Push(new Rect(10, 20, 100, 100), Vector2.zero, Vector2.zero, false);
            try
            {
                Rect inside = new Rect(1, 2, 30, 40);
                Rect screen = GUIClip.Unclip(inside);
                Assert.AreEqual(new Rect(11, 22, 30, 40), screen);
                Assert.AreEqual(new Rect(1, 2, 30, 40), inside);
                Assert.AreEqual(inside, GUIClip.Clip(screen));
                Assert.AreEqual(new Rect(10, 20, 100, 100), GUIClip.topmostRect);
            }
            finally
            {
                GUIClip.Pop();
            }
        }

        [Test]
        public void AMatrixWithZeroZScaleIsRefusedAndLoggedOncePerCall()
        {
            Matrix4x4 scaled = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 2, 1));
            GUIClip.SetMatrix(scaled);
            using (GUILogCapture log = new GUILogCapture())
            {
                Matrix4x4 flat = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(1, 1, 0));
                GUIClip.SetMatrix(flat);
                GUIClip.SetMatrix(flat);
                Assert.AreEqual(2, log.Containing("Ignoring invalid matrix"));
            }
            Assert.AreEqual(scaled, GUIClip.GetMatrix());
            Assert.AreEqual(scaled, GUI.matrix);
        }

        [Test]
        public void PoppingTheBottomEntryLogsAndChangesNothing()
        {
            Rect bottom = GUIClip.GetTopRect();
            Vector2 unclipped = GUIClip.Unclip(new Vector2(3, 4));
            using (GUILogCapture log = new GUILogCapture())
            {
                GUIClip.Pop();
                Assert.AreEqual(1, log.Containing("Invalid GUIClip stack popping"));
            }
            Assert.AreEqual(bottom, GUIClip.GetTopRect());
            Assert.AreEqual(unclipped, GUIClip.Unclip(new Vector2(3, 4)));
        }
    }

    [TestFixture]
    public class GUIContentAndStyleTests
    {
        static Texture2D s_Tex;
        static Texture2D Tex { get { return s_Tex ?? (s_Tex = new Texture2D(4, 4)); } }

        [Test]
        public void TheTextTemporaryIsSharedAndClearedAtThePassEnd()
        {
            GUIContent first = GUIContent.Temp("one");
            GUIContent second = GUIContent.Temp("two");
            Assert.AreSame(first, second);
            Assert.AreEqual("two", second.text);
            GUIContent both = GUIContent.Temp("three", Tex);
            both.tooltip = "kept";
            GUIContent image = GUIContent.Temp(Tex);
            GUIContent.ClearStaticCache();
            Assert.IsNull(second.text);
            Assert.IsNull(both.text);
            Assert.IsNull(both.image);
            Assert.IsNull(image.image);
            Assert.AreEqual("kept", both.tooltip);
            both.tooltip = "";
        }

        [Test]
        public void ConstructorsStartWithEmptyTextsAndTheHashNeedsText()
        {
            Assert.AreEqual("", new GUIContent().text);
            Assert.AreEqual("", new GUIContent(Tex).tooltip);
            Assert.IsNull(new GUIContent((string)null).text);
            GUIContent copy = new GUIContent(new GUIContent("a", Tex, "b"));
            Assert.AreEqual("a", copy.text);
            Assert.AreEqual("b", copy.tooltip);
            Assert.AreEqual(0, new GUIContent("").hash);
            Assert.AreEqual(0, new GUIContent("", Tex).hash);
            Assert.AreEqual(0, new GUIContent((string)null).hash);
            Assert.AreEqual(unchecked("OK".GetHashCode() * 37), new GUIContent("OK").hash);
            GUIContent[] many = GUIContent.Temp(new[] {"x", "y"});
            Assert.AreEqual(2, many.Length);
            Assert.AreNotSame(many[0], GUIContent.Temp("x"));
        }

        [TestCase(false, 9, 7, 103, 107)]
        [TestCase(true, 11, 13, 97, 93)]
        public void OffsetsGrowAndShrinkRectangles(bool remove, float x, float y, float w, float h)
        {
            RectOffset offset = new RectOffset(1, 2, 3, 4);
            Rect rect = new Rect(10, 10, 100, 100);
            Assert.AreEqual(new Rect(x, y, w, h), remove ? offset.Remove(rect) : offset.Add(rect));
            Assert.AreEqual(3, offset.horizontal);
            Assert.AreEqual(7, offset.vertical);
            StringAssert.Contains("1", offset.ToString());
        }

        [TestCase(0, 16, 7)]
        [TestCase(40, 40, 7)]
        public void ScreenSizeAddsThePaddingRoundedUpUnlessFixed(float fixedWidth, float width, float height)
        {
            GUIStyle style = new GUIStyle();
            style.padding = new RectOffset(2, 3, 1, 1);
            style.fixedWidth = fixedWidth;
            Assert.AreEqual(new Vector2(width, height), style.CalcScreenSize(new Vector2(10.2f, 5)));
        }

        [Test]
        public void AssigningAStateCopiesItsValues()
        {
            GUIStyle first = new GUIStyle();
            GUIStyle second = new GUIStyle();
            first.normal.textColor = Color.green;
            first.normal.background = Tex;
            GUIStyleState secondsNormal = second.normal;
            second.normal = first.normal;
            first.normal.textColor = Color.blue;
            first.normal.background = null;
            Assert.AreEqual(Color.green, second.normal.textColor);
            Assert.AreEqual(Tex, second.normal.background);
            Assert.AreSame(secondsNormal, second.normal);
            second.margin = new RectOffset(4, 3, 2, 1);
            Assert.AreEqual(4, second.margin.left);
            Assert.AreEqual(1, second.margin.bottom);
        }

        static GUIStyleState BorrowedStateOfADroppedStyle(out WeakReference style)
        {
            GUIStyle owner = new GUIStyle();
            owner.hover.textColor = new Color(0.25f, 0.5f, 0.75f, 1);
            style = new WeakReference(owner);
            return owner.hover;
        }

        [Test]
        public void ABorrowedStateKeepsItsStyleAlive()
        {
            WeakReference style;
            GUIStyleState state = BorrowedStateOfADroppedStyle(out style);
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                TestCalls.RunPlayerLoopFrames(1);
            }
            Assert.IsTrue(style.IsAlive);
            Assert.AreEqual(new Color(0.25f, 0.5f, 0.75f, 1), state.textColor);
        }

        [TestCase("Hello world", 0, 0, 0, 0)]
        [TestCase("Hello world", 3, 5, 2, 4)]
        [TestCase("A rather longer line of text that wraps", 1, 1, 1, 1)]
        public void MeasurementsAreTheNativeStylesOwn(string text, int left, int right, int top, int bottom)
        {
            GUIStyle style = new GUIStyle();
            style.font = Resources.GetBuiltinResource<Font>("Arial.ttf");
            style.padding = new RectOffset(left, right, top, bottom);
            style.wordWrap = true;
            GUIContent content = new GUIContent(text);
            Vector2 native;
            GUIStyle.Internal_CalcSize(style.m_Ptr, content, out native);
            Assert.AreEqual(native, style.CalcSize(content));
            Assert.Greater(native.x, left + right);
            Assert.AreEqual(GUIStyle.Internal_CalcHeight(style.m_Ptr, content, 60), style.CalcHeight(content, 60));
            float min, max, nativeMin, nativeMax;
            style.CalcMinMaxWidth(content, out min, out max);
            GUIStyle.Internal_CalcMinMaxWidth(style.m_Ptr, content, out nativeMin, out nativeMax);
            Assert.AreEqual(nativeMin, min);
            Assert.AreEqual(nativeMax, max);
            Assert.AreEqual(Mathf.Round(GUIStyle.Internal_GetLineHeight(style.m_Ptr)), style.lineHeight);
        }

        [Test]
        public void TheEnumeratedPropertiesRoundTripEveryMember()
        {
            GUIStyle style = new GUIStyle();
            foreach (ImagePosition value in Enum.GetValues(typeof(ImagePosition)))
            {
                style.imagePosition = value;
                Assert.AreEqual(value, style.imagePosition);
            }
            foreach (TextAnchor value in Enum.GetValues(typeof(TextAnchor)))
            {
                style.alignment = value;
                Assert.AreEqual(value, style.alignment);
            }
            foreach (TextClipping value in Enum.GetValues(typeof(TextClipping)))
            {
                style.clipping = value;
                Assert.AreEqual(value, style.clipping);
            }
            foreach (FontStyle value in Enum.GetValues(typeof(FontStyle)))
            {
                style.fontStyle = value;
                Assert.AreEqual(value, style.fontStyle);
            }
        }

        [TestCase(0, true, ImagePosition.ImageLeft, true)]
        [TestCase(0, true, ImagePosition.ImageOnly, false)]
        [TestCase(0, false, ImagePosition.ImageLeft, false)]
        [TestCase(12, true, ImagePosition.ImageLeft, false)]
        public void HeightDependsOnWidthOnlyForWrappedTextOfFreeHeight(float fixedHeight, bool wrap, ImagePosition position, bool expected)
        {
            GUIStyle style = new GUIStyle();
            style.fixedHeight = fixedHeight;
            style.wordWrap = wrap;
            style.imagePosition = position;
            Assert.AreEqual(expected, style.isHeightDependantOnWidth);
        }

        [Test]
        public void CallsOnAStyleWithoutItsRecordRaiseGetRef()
        {
            GUIStyle style = new GUIStyle(new GUIStyle());
            IntPtr record = style.m_Ptr;
            style.m_Ptr = IntPtr.Zero;
            try
            {
                var e = Assert.Throws<NullReferenceException>(() => { var x = style.alignment; });
                Assert.AreEqual("GetRef", e.Message);
                Assert.Throws<NullReferenceException>(() => style.CalcSize(GUIContent.none));
                Assert.Throws<NullReferenceException>(() => { var x = style.normal; });
            }
            finally
            {
                style.m_Ptr = record;
            }
            Assert.Throws<NullReferenceException>(() => new GUIStyle(null));
        }

        [Test]
        public void DrawingANullContentLogsAndDrawsNothing()
        {
            using (GUILogCapture log = new GUILogCapture())
            {
                new GUIStyle().Draw(new Rect(0, 0, 10, 10), null, 5);
                Assert.AreEqual(1, log.Count(LogType.Error));
            }
        }
    }
}
