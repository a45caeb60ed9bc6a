using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Button grids measured by hand, toggles and password fields in passes of the player loop.
    [TestFixture]
    public class GUIButtonGridTests : GUIProbeFixture
    {
        static readonly GUIStyle s_Plain = GUILayoutEntryTests.Style(0, 0, 0, 0);

        static Rect[] Cells(Rect position, int count, int xCount)
        {
            int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
            return GUI.CalcButtonRects(position, count, xCount, position.width / xCount, position.height / rows,
                                       s_Plain, s_Plain, s_Plain, s_Plain, false);
        }

        [Test]
        public void AToolbarSplitsItsRectangleIntoEqualCells()
        {
            Assert.AreEqual(new[] {new Rect(0, 0, 100, 20), new Rect(100, 0, 100, 20), new Rect(200, 0, 100, 20)},
                            Cells(new Rect(0, 0, 300, 20), 3, 3));
        }

        [Test]
        public void FiveCellsInTwoColumnsMakeThreeRowsWithOneLeftInTheLast()
        {
            Rect[] cells = Cells(new Rect(0, 0, 200, 90), 5, 2);
            Assert.AreEqual(5, cells.Length);
            Assert.AreEqual(new Rect(0, 30, 100, 30), cells[2]);
            Assert.AreEqual(new Rect(0, 60, 100, 30), cells[4], "alone at the left of the third row");
        }

        [Test]
        public void CellEdgesAreRoundedAndTheWidthFollowsTheRoundedEdges()
        {
            Rect[] cells = GUI.CalcButtonRects(new Rect(10.6f, 0, 40, 20), 1, 1, 20, 20, s_Plain, s_Plain, s_Plain, s_Plain, false);
            Assert.AreEqual(new Rect(11, 0, 20, 20), cells[0], "31 - 11");
        }

        [Test]
        public void MarginsSpaceTheCellsAndTheRows()
        {
            GUIStyle spaced = GUILayoutEntryTests.Style(4, 6, 2, 8);
            Assert.AreEqual(0, GUI.CalcTotalHorizontalSpacing(1, spaced, spaced, spaced, spaced));
            Assert.AreEqual(6, GUI.CalcTotalHorizontalSpacing(2, spaced, spaced, spaced, spaced));
            Assert.AreEqual(18, GUI.CalcTotalHorizontalSpacing(4, spaced, spaced, spaced, spaced));
            Rect[] cells = GUI.CalcButtonRects(new Rect(0, 0, 0, 0), 3, 2, 10, 10, spaced, spaced, spaced, spaced, false);
            Assert.AreEqual(new Rect(16, 0, 10, 10), cells[1]);
            Assert.AreEqual(new Rect(0, 18, 10, 10), cells[2]);
        }

        // point x, y; expected cell
        [TestCase(150f, 10f, 1)]    // inside the middle cell
        [TestCase(100f, 10f, 1)]    // a cell's left edge belongs to it
        [TestCase(-50f, 10f, 0)]    // nearest: the first
        [TestCase(400f, -30f, 2)]   // nearest: the last
        [TestCase(100f, 30f, 0)]    // on the edge between two cells below them: the lower index
        public void ThePointPicksTheCellUnderItOrTheNearest(float x, float y, int expected)
        {
            Rect[] cells = Cells(new Rect(0, 0, 300, 20), 3, 3);
            Assert.AreEqual(expected, GUI.GetButtonGridMouseSelection(cells, new Vector2(x, y), true));
        }

        [Test]
        public void WithoutNearestAPointOutsideFindsNoCell()
        {
            Assert.AreEqual(-1, GUI.GetButtonGridMouseSelection(Cells(new Rect(0, 0, 300, 20), 3, 3), new Vector2(10, 40), false));
        }

        [Test]
        public void AReleaseOutsideAPressedGridReturnsTheNearestCellAndSetsChanged()
        {
            int selected = 0;
            bool changed = false;
            GUIProbe.Draw = () =>
            {
                GUI.changed = false;
                selected = GUI.Toolbar(new Rect(0, 0, 300, 20), selected, new[] {"a", "b", "c"}, s_Plain);
                changed |= GUI.changed;
            };
            Frame(0, 50, 10);
            Assert.AreNotEqual(0, GUIUtility.hotControl, "the press holds the grid");
            Assert.IsFalse(changed);
            Frame(1, 280, 90);
            Assert.AreEqual(2, selected);
            Assert.IsTrue(changed);
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        [Test]
        public void AGridWithoutColumnsWarnsAndKeepsItsSelection()
        {
            int selected = 3;
            using (var log = new GUILogCapture())
            {
                GUIProbe.Draw = () => selected = GUI.SelectionGrid(new Rect(0, 0, 100, 20), selected, new[] {"a"}, 0, s_Plain);
                Frame();
                Assert.AreEqual(3, selected);
                Assert.Greater(log.Count(LogType.Warning), 0);
            }
        }

        static GUIStyle Named(string name)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            return style;
        }

        [Test]
        public void ToolbarCellsTakeTheSkinsEndStylesByName()
        {
            GUISkin cells = ScriptableObject.CreateInstance<GUISkin>();
            cells.customStyles = new[] {Named("cell left"), Named("cell right"), Named("end mid")};
            GUIStyle first = null, middle = null, last = null;
            GUIStyle cell = Named("cell"), end = Named("end"), none = Named("no such style");
            var found = new List<GUIStyle>();
            GUIProbe.Draw = () =>
            {
                GUI.skin = cells;
                found.Clear();
                foreach (GUIStyle s in new[] {cell, end, none})
                {
                    GUIStyle style = s;
                    GUI.FindStyles(ref style, out first, out middle, out last, GUI.kFirstCellSuffix, GUI.kMiddleCellSuffix,
                                   GUI.kLastCellSuffix);
                    found.AddRange(new[] {first, middle, last});
                }
            };
            Frame();
            string[] names = found.ConvertAll(f => f.name).ToArray();
            Assert.AreEqual(new[] {"cell left", "cell", "cell right", "end mid", "end mid", "end mid",
                                   "no such style", "no such style", "no such style"}, names);
            VorelEngine.Object.DestroyImmediate(cells);
        }

        [Test]
        public void AToggleWithKeyboardControlFlipsOnSpace()
        {
            bool value = false, changed = false;
            GUIProbe.Draw = () =>
            {
                Rect r = new Rect(0, 0, 50, 20);
                int id = GUIUtility.GetControlID(GUI.s_ToggleHint, FocusType.Native, r);
                if (Event.current.type != EventType.Repaint)
                    return;
                GUIUtility.keyboardControl = id;
                Event saved = Event.current;
                Event.current = Event.KeyboardEvent("space");
                try
                {
                    GUI.changed = false;
                    value = GUI.Toggle(r, id, value, GUIContent.none, s_Plain);
                    changed = GUI.changed;
                    Assert.AreEqual(EventType.Used, Event.current.rawType);
                }
                finally
                {
                    Event.current = saved;
                    GUIUtility.keyboardControl = 0;
                }
            };
            Frame();
            Assert.IsTrue(value);
            Assert.IsTrue(changed);
        }

        [Test]
        public void APasswordIsShownMaskedOnlyWhereItIsDrawnOrPressed()
        {
            var seen = new List<string>();
            GUIProbe.Draw = () => seen.Add(Event.current.type + " " + GUI.PasswordDisplayText("abc", '*'));
            Frame(0, 500, 500);
            CollectionAssert.Contains(seen, "Layout abc");
            CollectionAssert.Contains(seen, "MouseDown ***");
            CollectionAssert.Contains(seen, "Repaint ***");
        }
    }

    // Text fields over the keyboard stand-in, which input-script lines drive.
    [TestFixture]
    public class GUITextFieldTests : GUIProbeFixture
    {
        static readonly Rect kFirst = new Rect(0, 0, 100, 20), kSecond = new Rect(0, 40, 100, 20);

        [SetUp]
        public void Begin()
        {
            KeyboardCalls.BeginKeyboard();
            m_First = m_Second = "";
            m_Changes = 0;
            m_EditingSeen = false;
        }

        [TearDown]
        public void End()
        {
            // The editors stay in the state cache under the same IDs for the next test.
            GUIProbe.Draw = () =>
            {
                EditorOf(m_FirstID).onScreenKeyboard = null;
                if (m_SecondID != 0)
                    EditorOf(m_SecondID).onScreenKeyboard = null;
            };
            Frame();
            m_SecondID = 0;
            KeyboardCalls.EndKeyboard();
            GUI.hotTextField = -1;
            GUIUtility.keyboardControl = 0;
        }

        string m_First = "", m_Second = "";
        int m_Changes, m_FirstID, m_SecondID;
        bool m_EditingSeen;

        void Fields(Func<Rect, string, string> first, Func<Rect, string, string> second = null)
        {
            GUIProbe.Draw = () =>
            {
                GUI.changed = false;
                m_FirstID = GUIUtility.GetControlID(FocusType.Passive) + 1;
                m_First = first(kFirst, m_First);
                if (second != null)
                {
                    m_SecondID = GUIUtility.GetControlID(FocusType.Passive) + 1;
                    m_Second = second(kSecond, m_Second);
                }
                if (GUI.changed)
                    ++m_Changes;
                m_EditingSeen |= GUIUtility.textFieldInput;
            };
        }

        static TextEditor EditorOf(int id)
        {
            return (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
        }

        void Touch(Rect r)
        {
            Frame(0, r.x + 5, r.y + 5);
            KeyboardCalls.Pass();
        }

        [TestCase(false, false)]
        [TestCase(true, false)]
        [TestCase(false, true)]
        public void ATouchOpensTheKeyboardWithTheFieldsTextAndKind(bool multiline, bool secure)
        {
            m_First = "old";
            if (secure)
                Fields((r, t) => GUI.PasswordField(r, t, '*'));
            else if (multiline)
                Fields((r, t) => GUI.TextArea(r, t));
            else
                Fields((r, t) => GUI.TextField(r, t));
            Frame();
            Touch(kFirst);
            int type;
            bool isSecure, isMultiline;
            string text, placeholder;
            Assert.IsTrue(KeyboardCalls.Shown(out type, out isSecure, out isMultiline, out text, out placeholder));
            Assert.AreEqual("old", text);
            Assert.AreEqual(secure, isSecure);
            Assert.AreEqual(multiline, isMultiline);
            Assert.AreEqual(m_FirstID, GUIUtility.keyboardControl);
            Assert.AreEqual(m_FirstID, GUI.hotTextField);
        }

        [Test]
        public void TypingAndDonePutTheTextInTheFieldAndChangeItOnce()
        {
            Fields((r, t) => GUI.TextField(r, t));
            Frame();
            Touch(kFirst);
            m_Changes = 0;
            KeyboardCalls.Run("text \"north\"\n");
            Frame();
            Assert.AreEqual("north", m_First, "shown while typing");
            Assert.AreEqual(0, m_Changes);
            KeyboardCalls.Run("keyboard-done\n");
            Frame();
            Frame();
            Assert.AreEqual("north", m_First);
            Assert.AreEqual(1, m_Changes);
            Assert.IsNull(EditorOf(m_FirstID).onScreenKeyboard);
        }

        [Test]
        public void CancelLeavesTheText()
        {
            m_First = "south";
            Fields((r, t) => GUI.TextField(r, t));
            Frame();
            Touch(kFirst);
            KeyboardCalls.Run("text \"north\"\nkeyboard-cancel\n");
            Frame();
            Assert.AreEqual("south", m_First);
        }

        [Test]
        public void ATouchOnASecondFieldTakesTheKeyboardOver()
        {
            Fields((r, t) => GUI.TextField(r, t), (r, t) => GUI.TextField(r, t));
            Frame();
            Touch(kFirst);
            Assert.IsNotNull(EditorOf(m_FirstID).onScreenKeyboard);
            Touch(kSecond);
            Assert.IsNull(EditorOf(m_FirstID).onScreenKeyboard);
            Assert.IsNotNull(EditorOf(m_SecondID).onScreenKeyboard);
            Assert.AreEqual(m_SecondID, GUI.hotTextField);
            Assert.AreEqual(m_SecondID, GUIUtility.keyboardControl);
        }

        [Test]
        public void TheMaximumLengthCutsTheTypedTextAndKeepsSurrogatePairsWhole()
        {
            Fields((r, t) => GUI.TextField(r, t, 4));
            Frame();
            Touch(kFirst);
            KeyboardCalls.Run("text \"nor\ud83d\ude00th\"\nkeyboard-done\n");
            Frame();
            Assert.AreEqual("nor", m_First, "the pair at 3..4 does not fit");
            m_First = "a much longer name";
            Frame();
            Assert.AreEqual("a mu", m_First, "a script's text is cut too");
        }

        [Test]
        public void TextFieldInputIsOnWhileAFieldEdits()
        {
            Fields((r, t) => GUI.TextField(r, t));
            Frame();
            Assert.IsFalse(m_EditingSeen);
            Touch(kFirst);
            Frame();
            Assert.IsTrue(m_EditingSeen);
        }

        [Test]
        public void FocusControlByNameGivesTheFieldKeyboardControlAndFocus()
        {
            bool focus = false;
            GUIProbe.Draw = () =>
            {
                m_FirstID = GUIUtility.GetControlID(FocusType.Passive) + 1;
                GUI.SetNextControlName("world name");
                m_First = GUI.TextField(kFirst, m_First);
                if (focus)
                    GUI.FocusControl("world name");
            };
            m_First = "Amberfall";
            Frame();
            Assert.AreNotEqual(m_FirstID, GUIUtility.keyboardControl);
            focus = true;
            Frame();
            Frame();
            Assert.AreEqual(m_FirstID, GUIUtility.keyboardControl);
            TextEditor editor = EditorOf(m_FirstID);
            Assert.IsTrue(editor.hasFocus);
            Assert.AreEqual(new[] {0, 9}, new[] {editor.cursorIndex, editor.selectIndex}, "one line: all selected");
            Assert.AreEqual("world name", NameOfFocused());
        }

        string NameOfFocused()
        {
            string name = null;
            GUIProbe.Draw = () => name = GUI.GetNameOfFocusedControl();
            Frame();
            return name;
        }

        // The overloads with both a maximum length and a style edit the other kind of text than
        // their names say; kept as the controls have always behaved.
        [TestCase(0, true)]
        [TestCase(1, false)]
        [TestCase(2, false)]
        [TestCase(3, true)]
        public void TheLengthAndStyleOverloadsKeepTheirMultiLineChoice(int overload, bool multiline)
        {
            GUIStyle style = GUILayoutEntryTests.Style(0, 0, 0, 0);
            switch (overload)
            {
                case 0: Fields((r, t) => GUI.TextField(r, t, 10, style)); break;
                case 1: Fields((r, t) => GUI.TextField(r, t, style)); break;
                case 2: Fields((r, t) => GUI.TextArea(r, t, 10, style)); break;
                default: Fields((r, t) => GUI.TextArea(r, t, style)); break;
            }
            Frame();
            Touch(kFirst);
            Assert.AreEqual(multiline, EditorOf(m_FirstID).multiline);
        }
    }
}
