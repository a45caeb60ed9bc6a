using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // GUILayout's controls in passes of the player loop, with styles made here.
    [TestFixture]
    public class GUILayoutControlTests : GUIProbeFixture
    {
        static GUIStyle Plain() { return GUILayoutEntryTests.Style(0, 0, 0, 0); }

        // The rectangle the layout placed for the last entry, seen in the repaint.
        static Rect RepaintRect(Action draw)
        {
            Rect seen = new Rect(-1, -1, -1, -1);
            GUIProbe.Draw = () =>
            {
                draw();
                if (Event.current.type == EventType.Repaint)
                    seen = GUILayoutUtility.GetLastRect();
            };
            Frame();
            return seen;
        }

        [TestCase(true, 10f, 0f)]
        [TestCase(false, 0f, 10f)]
        public void ASpaceIsAnExtentAlongTheGroupsAxisOnly(bool horizontal, float width, float height)
        {
            GUILayoutEntry entry = null;
            GUIProbe.Draw = () =>
            {
                if (horizontal)
                    GUILayout.BeginHorizontal();
                GUILayout.Space(10);
                if (Event.current.type == EventType.Layout)
                {
                    List<GUILayoutEntry> entries = GUILayoutUtility.current.topGroup.entries;
                    entry = entries[entries.Count - 1];
                }
                if (horizontal)
                    GUILayout.EndHorizontal();
            };
            Frame();
            Assert.AreEqual(new[] {width, width, height, height},
                            new[] {entry.minWidth, entry.maxWidth, entry.minHeight, entry.maxHeight});
        }

        [Test]
        public void TwoFlexibleSpacesCentreAFixedButton()
        {
            GUIStyle style = Plain();
            Rect r = new Rect();
            GUIProbe.Draw = () =>
            {
                GUILayout.BeginArea(new Rect(0, 0, 300, 50));
                GUILayout.BeginHorizontal();
                GUILayout.FlexibleSpace();
                GUILayout.Button("go", style, GUILayout.Width(100), GUILayout.Height(20));
                if (Event.current.type == EventType.Repaint)
                    r = GUILayoutUtility.GetLastRect();
                GUILayout.FlexibleSpace();
                GUILayout.EndHorizontal();
                GUILayout.EndArea();
            };
            Frame();
            Assert.AreEqual(new Rect(100, 0, 100, 20), r);
        }

        [TestCase(0, false, 1)]   // BeginHorizontal(content, none): a box
        [TestCase(1, false, 0)]   // BeginVertical(content, none): nothing
        [TestCase(0, true, 1)]    // either with a real style: a box
        [TestCase(1, true, 1)]
        public void GroupsDrawTheirBoxAsTheirStyleAndContentSay(int group, bool styled, int boxes)
        {
            GUIStyle style = styled ? Plain() : GUIStyle.none;
            GUIContent content = new GUIContent("title");
            int before = 0, after = 0;
            GUIProbe.Draw = () =>
            {
                // A box takes a control ID: the next ID tells whether one was drawn.
                int first = GUIUtility.GetControlID(FocusType.Passive);
                if (group == 0)
                    GUILayout.BeginHorizontal(content, style);
                else
                    GUILayout.BeginVertical(content, style);
                int next = GUIUtility.GetControlID(FocusType.Passive);
                if (group == 0)
                    GUILayout.EndHorizontal();
                else
                    GUILayout.EndVertical();
                before = first;
                after = next;
            };
            Frame();
            Assert.AreEqual(boxes, after - before - 1);
        }

        [Test]
        public void AnAreaWithContentDrawsWithTheNoneStyle()
        {
            GUIContent content = new GUIContent("area");
            Rect seen = new Rect();
            GUIProbe.Draw = () =>
            {
                GUILayout.BeginArea(new Rect(10, 20, 100, 50), content);
                if (Event.current.type == EventType.Repaint)
                    seen = GUILayoutUtility.current.topGroup.rect;
                Assert.AreSame(GUIStyle.none, GUILayoutUtility.current.topGroup.style);
                GUILayout.EndArea();
            };
            Frame();
            Assert.AreEqual(new Rect(10, 20, 100, 50), seen);
        }

        [Test]
        public void APasswordFieldIsMeasuredWithTheSkinsTextField()
        {
            GUIStyle tall = Plain();
            tall.fixedHeight = 90;
            float skinHeight = 0, height = 0;
            GUIProbe.Draw = () =>
            {
                GUILayout.PasswordField("abc", '*');
                GUILayout.PasswordField("abc", '*', tall);
                if (Event.current.type == EventType.Layout)
                {
                    List<GUILayoutEntry> entries = GUILayoutUtility.current.topGroup.entries;
                    skinHeight = entries[entries.Count - 2].minHeight;
                    height = entries[entries.Count - 1].minHeight;
                }
            };
            Frame();
            Assert.Greater(skinHeight, 0f);
            Assert.AreEqual(skinHeight, height, "not the style's 90");
        }

        // count of contents; the cells' measuring styles by name
        [TestCase(1, "base")]
        [TestCase(2, "mid right")]
        [TestCase(3, "left mid right")]
        [TestCase(4, "left left mid right")]
        public void ToolbarCellsAreMeasuredWithTheirPositionsStyles(int count, string expected)
        {
            GUIStyle b = Named("base", 1, 2), l = Named("left", 3, 4), m = Named("mid", 5, 6), r = Named("right", 7, 8);
            var contents = new GUIContent[count];
            for (int i = 0; i < count; ++i)
                contents[i] = new GUIContent("x");
            var used = new List<GUIStyle>();
            Vector2 size = GUILayout.MeasureToolbar(contents, b, l, m, r, used);
            Assert.AreEqual(expected, string.Join(" ", used.ConvertAll(s => s.name).ToArray()));
            // The margins: the first cell's left, between cells the larger of the facing margins,
            // the last cell's right.
            float widest = 0;
            foreach (GUIStyle s in used)
                widest = Math.Max(widest, s.CalcSize(contents[0]).x);
            float[] margins = {1 + 2, 3 + 7 + 8, 3 + 5 + 7 + 8, 3 + 5 + 5 + 7 + 8};
            Assert.AreEqual(widest * count + margins[count - 1], size.x, 0.001f);
        }

        static GUIStyle Named(string name, int marginLeft, int marginRight)
        {
            GUIStyle s = GUILayoutEntryTests.Style(marginLeft, marginRight, 0, 0);
            s.name = name;
            return s;
        }

        [Test]
        public void AClickInsideAnAreaLeavesTheClipStackBalanced()
        {
            GUIStyle style = Plain();
            bool clicked = false;
            var unbalanced = new List<string>();
            GUIProbe.Draw = () =>
            {
                GUILayoutGroup top = GUILayoutUtility.current.topGroup;
                Rect clip = GUIClip.visibleRect;
                GUILayout.BeginArea(new Rect(0, 0, 200, 100));
                clicked |= GUILayout.Button("in the area", style, GUILayout.Width(100), GUILayout.Height(30));
                EventType type = Event.current.type;
                GUILayout.EndArea();
                if (!ReferenceEquals(top, GUILayoutUtility.current.topGroup) || clip != GUIClip.visibleRect)
                    unbalanced.Add(type.ToString());
            };
            using (var log = new GUILogCapture())
            {
                Frame(0, 10, 10, 1, 10, 10);
                for (int i = 0; i < 100; ++i)
                    Frame();
                Assert.IsTrue(clicked);
                CollectionAssert.IsEmpty(unbalanced, "group or clip left open");
                Assert.AreEqual(0, log.Containing("GUIClips"), string.Join("\n", log.messages.ToArray()));
            }
        }

        [Test]
        public void AWindowOutsideTheLayoutEventOnlyRewindsItsTopGroup()
        {
            GUIStyle style = Plain();
            var seen = new List<string>();
            GUIProbe.Draw = () =>
            {
                GUILayout.Window(7, new Rect(10, 10, 200, 100), id =>
                {
                    GUILayoutGroup g = GUILayoutUtility.current.topGroup;
                    seen.Add(Event.current.type + " " + g.cursor + " " + g.forWindow + " " + g.windowID);
                    GUILayout.Label("text", style);
                }, "title", style);
            };
            Frame();
            Frame();
            CollectionAssert.Contains(seen, "Layout 0 True 7");
            CollectionAssert.Contains(seen, "Repaint 0 True 7");
        }

        // Forty controls of every kind in a window: the same IDs in every event of a frame, the
        // same rectangles once placed, and a click on the thirtieth reaches it.
        [Test]
        public void AMenuOfFortyControlsAsksTheSameIDsAndRectanglesInEveryEvent()
        {
            GUIStyle style = Plain();
            var ids = new Dictionary<EventType, List<int>>();
            var rects = new Dictionary<EventType, List<Rect>>();
            string text = "";
            bool toggle = false;
            int mode = 0, world = 0, clicks = 0;
            GUIProbe.Draw = () =>
            {
                EventType type = Event.current.type;
                var seenIDs = new List<int>();
                var seenRects = new List<Rect>();
                GUILayout.BeginArea(new Rect(0, 0, 320, 2000));
                for (int i = 0; i < 40; ++i)
                {
                    switch (i % 5)
                    {
                        case 0:
                            if (GUILayout.Button("b" + i, style, GUILayout.Height(20)) && i == 29)
                                ++clicks;
                            break;
                        case 1: GUILayout.Label("l" + i, style, GUILayout.Height(20)); break;
                        case 2: toggle = GUILayout.Toggle(toggle, "t", style, GUILayout.Height(20)); break;
                        case 3: text = GUILayout.TextField(text, style, GUILayout.Height(20)); break;
                        default:
                            if (i == 29)
                            {
                                if (GUILayout.Button("thirtieth", style, GUILayout.Height(20)))
                                    ++clicks;
                            }
                            else if (i % 2 == 0)
                                mode = GUILayout.Toolbar(mode, new[] {"a", "b", "c"}, style, GUILayout.Height(20));
                            else
                                world = GUILayout.SelectionGrid(world, new[] {"1", "2", "3", "4"}, 2, style, GUILayout.Height(20));
                            break;
                    }
                    seenIDs.Add(GUIUtility.GetControlID(FocusType.Passive));
                    seenRects.Add(GUILayoutUtility.GetLastRect());
                }
                GUILayout.EndArea();
                ids[type] = seenIDs;
                rects[type] = seenRects;
            };
            Frame();
            Rect target = rects[EventType.Repaint][29];
            ids.Clear();
            rects.Clear();
            Frame(0, target.center.x, target.center.y, 1, target.center.x, target.center.y);
            Assert.AreEqual(1, clicks, "the thirtieth control took the click");
            Assert.AreEqual(ids[EventType.Layout], ids[EventType.Repaint], "repaint: IDs");
            // The press and the release are used by the thirtieth control: the controls after it
            // see a used event (no IDs, placeholder rectangles) but still ask in their turn.
            foreach (EventType type in new[] {EventType.MouseDown, EventType.MouseUp})
            {
                Assert.IsTrue(ids.ContainsKey(type), type.ToString());
                Assert.AreEqual(ids[EventType.Layout].GetRange(0, 29), ids[type].GetRange(0, 29), type + ": IDs");
                Assert.AreEqual(rects[EventType.Repaint].GetRange(0, 29), rects[type].GetRange(0, 29), type + ": rectangles");
                Assert.AreEqual(40, ids[type].Count);
            }
        }

        // The overloads with both a maximum length and a style edit multi-line text.
        [TestCase(true)]
        [TestCase(false)]
        public void TheLayoutTextFieldWithLengthAndStyleIsMultiLine(bool withStyle)
        {
            GUIStyle style = Plain();
            int id = 0;
            bool multiline = false;
            GUIProbe.Draw = () =>
            {
                id = GUIUtility.GetControlID(FocusType.Passive) + 1;
                if (withStyle)
                    GUILayout.TextField("x", 5, style);
                else
                    GUILayout.TextField("x", 5);
                multiline = ((TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id)).multiline;
            };
            Frame();
            Assert.AreEqual(withStyle, multiline);
        }

        [Test]
        public void ExpandWidthFalseStoresZero()
        {
            GUILayoutOption option = GUILayout.ExpandWidth(false);
            Assert.AreEqual(GUILayoutOption.Kind.StretchWidth, option.kind);
            Assert.AreEqual(0, option.value);
            Assert.AreEqual(1, GUILayout.ExpandHeight(true).value);
            Assert.AreEqual(20f, GUILayout.Width(20).value);
        }
    }
}
