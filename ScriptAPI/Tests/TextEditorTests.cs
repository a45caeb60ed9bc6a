using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The text editor on its own, measuring with a plain style made here.
    [TestFixture]
    public class TextEditorTests
    {
        static TextEditor Editor(string text, int cursor, int select, bool multiline = true)
        {
            TextEditor editor = new TextEditor();
            editor.style = GUILayoutEntryTests.Style(0, 0, 0, 0);
            editor.position = new Rect(0, 0, 200, 60);
            editor.multiline = multiline;
            editor.content.text = text;
            editor.cursorIndex = cursor;
            editor.selectIndex = select;
            return editor;
        }

        // operation, text, C, S before; C, S after
        [TestCase(TextEditor.TextEditOp.MoveLeft, "ab", 2, 0, 0, 0)]
        [TestCase(TextEditor.TextEditOp.MoveRight, "ab", 2, 0, 2, 2)]
        [TestCase(TextEditor.TextEditOp.MoveRight, "ab", 0, 2, 2, 2)]
        [TestCase(TextEditor.TextEditOp.MoveLineStart, "ab\ncd", 3, 3, 3, 3)]
        [TestCase(TextEditor.TextEditOp.MoveLineStart, "ab\ncd", 5, 5, 3, 3)]
        [TestCase(TextEditor.TextEditOp.MoveLineEnd, "ab\ncd", 0, 0, 2, 2)]
        [TestCase(TextEditor.TextEditOp.MoveParagraphForward, "ab\ncd\nef", 0, 0, 2, 2)]
        [TestCase(TextEditor.TextEditOp.MoveParagraphBackward, "ab\ncd\nef", 7, 7, 6, 6)]
        [TestCase(TextEditor.TextEditOp.MoveWordLeft, "foo bar", 6, 6, 4, 4)]
        [TestCase(TextEditor.TextEditOp.MoveWordRight, "foo bar", 1, 1, 3, 3)]
        [TestCase(TextEditor.TextEditOp.MoveToStartOfNextWord, "foo  bar", 0, 0, 5, 5)]
        [TestCase(TextEditor.TextEditOp.MoveToEndOfPreviousWord, "foo  bar", 8, 8, 5, 5)]
        [TestCase(TextEditor.TextEditOp.SelectAll, "abc", 1, 1, 0, 3)]
        [TestCase(TextEditor.TextEditOp.SelectNone, "abc", 1, 3, 1, 1)]
        [TestCase(TextEditor.TextEditOp.SelectWordRight, "foo bar", 0, 2, 2, 2)]
        [TestCase(TextEditor.TextEditOp.SelectParagraphForward, "ab\ncd\nef", 0, 1, 1, 1)]
        public void MovesAndSelections(TextEditor.TextEditOp op, string text, int c, int s, int c2, int s2)
        {
            TextEditor editor = Editor(text, c, s);
            Assert.IsFalse(editor.PerformOperation(op), "no text edit");
            Assert.AreEqual(new[] {c2, s2}, new[] {editor.cursorIndex, editor.selectIndex});
            Assert.AreEqual(text, editor.content.text);
        }

        // function, text, start, expected
        [TestCase("next", "foo  bar", 0, 5)]
        [TestCase("next", "foo  bar", 3, 5)]
        [TestCase("next", "a\tb", 1, 2)]
        [TestCase("next", "a,,b", 1, 3)]
        [TestCase("next", "ab", 2, 2)]
        [TestCase("previous", "foo  bar", 8, 5)]
        [TestCase("previous", "foo  bar", 5, 0)]
        [TestCase("previous", "it's", 4, 0)]
        [TestCase("previous", "", 0, 0)]
        [TestCase("forwards", "ab,cd", 1, 2)]
        [TestCase("backwards", "ab,cd", 1, 0)]
        [TestCase("backwards", "ab,cd", 4, 3)]
        [TestCase("forwards", "ab,cd", 3, 5)]
        [TestCase("forwards", "ab,cd", 5, 5)]
        public void WordSearches(string function, string text, int start, int expected)
        {
            TextEditor editor = Editor(text, 0, 0);
            int found;
            if (function == "next")
                found = editor.FindStartOfNextWord(start);
            else if (function == "previous")
                found = editor.FindEndOfPreviousWord(start);
            else
                found = editor.FindEndOfClassification(start, function == "forwards" ? 1 : -1);
            Assert.AreEqual(expected, found);
        }

        // text, C, S: the edit, whether it changed the text, the text and C, S after
        [TestCase("ab\ncd", 3, 3, TextEditor.TextEditOp.DeleteLineBack, false, "ab\ncd", 3, 3)]
        [TestCase("ab\ncd", 5, 5, TextEditor.TextEditOp.DeleteLineBack, true, "ab\n", 3, 3)]
        [TestCase("ab", 0, 0, TextEditor.TextEditOp.Backspace, false, "ab", 0, 0)]
        [TestCase("ab", 2, 2, TextEditor.TextEditOp.Backspace, true, "a", 1, 1)]
        [TestCase("ab", 2, 2, TextEditor.TextEditOp.Delete, false, "ab", 2, 2)]
        [TestCase("abc", 1, 1, TextEditor.TextEditOp.Delete, true, "ac", 1, 1)]
        [TestCase("abcd", 3, 1, TextEditor.TextEditOp.Delete, true, "ad", 1, 1)]
        [TestCase("foo bar", 7, 7, TextEditor.TextEditOp.DeleteWordBack, true, "foo ", 4, 4)]
        [TestCase("foo bar", 0, 0, TextEditor.TextEditOp.DeleteWordForward, true, "bar", 0, 0)]
        [TestCase("", 0, 0, TextEditor.TextEditOp.DeleteWordForward, false, "", 0, 0)]
        public void Edits(string text, int c, int s, TextEditor.TextEditOp op, bool changed, string after, int c2, int s2)
        {
            TextEditor editor = Editor(text, c, s);
            Assert.AreEqual(changed, editor.PerformOperation(op));
            Assert.AreEqual(after, editor.content.text);
            Assert.AreEqual(new[] {c2, s2}, new[] {editor.cursorIndex, editor.selectIndex});
        }

        [Test]
        public void UpAndDownStartFromTheFarAndTheNearEndOfTheSelection()
        {
            const string text = "abcdef\nghijkl\nmnopqr";
            foreach (bool down in new[] {false, true})
            {
                TextEditor plain = Editor(text, down ? 2 : 9, down ? 2 : 9);
                plain.PerformOperation(down ? TextEditor.TextEditOp.MoveDown : TextEditor.TextEditOp.MoveUp);
                foreach (int[] selection in new[] {new[] {2, 9}, new[] {9, 2}})
                {
                    TextEditor editor = Editor(text, selection[0], selection[1]);
                    editor.PerformOperation(down ? TextEditor.TextEditOp.MoveDown : TextEditor.TextEditOp.MoveUp);
                    Assert.AreEqual(plain.cursorIndex, editor.cursorIndex, down ? "down from 2" : "up from 9");
                    Assert.AreEqual(editor.cursorIndex, editor.selectIndex);
                }
                Assert.AreEqual(down ? 9 : 2, plain.cursorIndex, "one line away, same column");
            }
        }

        [Test]
        public void SelectingTheCurrentWordAtTheEndSelectsTheLastRun()
        {
            TextEditor editor = Editor("ab,cd", 5, 5);
            editor.SelectCurrentWord();
            Assert.AreEqual(new[] {5, 3}, new[] {editor.cursorIndex, editor.selectIndex});
            Assert.AreEqual("cd", editor.SelectedText);
            TextEditor empty = Editor("", 0, 0);
            empty.SelectCurrentWord();
            Assert.IsFalse(empty.hasSelection);
        }

        [TestCase(false, 0, 4)]
        [TestCase(true, 0, 0)]
        public void FocusSelectsAllOnOneLineAndNothingOnSeveral(bool multiline, int c, int s)
        {
            TextEditor editor = Editor("name", 2, 2, multiline);
            editor.OnFocus();
            Assert.IsTrue(editor.hasFocus);
            Assert.AreEqual(new[] {c, s}, new[] {editor.cursorIndex, editor.selectIndex});
        }

        // A triple click at 0 or 1, then a drag forwards by paragraphs: the anchor is the text start.
        [TestCase(0)]
        [TestCase(1)]
        public void AParagraphDragFromTheFirstLineAnchorsAtTheStart(int click)
        {
            TextEditor editor = Editor("ab\ncd\nef", click, click);
            editor.MouseDragSelectsWholeWords(true);
            editor.DoubleClickSnap(TextEditor.DoubleClickSnapping.Paragraphs);
            editor.SelectToPosition(new Vector2(190, 50));
            Assert.AreEqual(0, editor.selectIndex);
            Assert.AreEqual(8, editor.cursorIndex, "to the end of the last paragraph");
        }

        [Test]
        public void AParagraphDragBackFromTheTextEndStaysInTheText()
        {
            TextEditor editor = Editor("ab\ncd", 5, 5);
            editor.MouseDragSelectsWholeWords(true);
            editor.DoubleClickSnap(TextEditor.DoubleClickSnapping.Paragraphs);
            editor.SelectToPosition(new Vector2(0, 0));
            Assert.AreEqual(new[] {0, 2}, new[] {editor.cursorIndex, editor.selectIndex});
        }

        [Test]
        public void KeyEventsMatchWhateverTheCapsLockAndKeepTheirModifiers()
        {
            TextEditor editor = Editor("abc", 3, 3);
            Event left = Event.KeyboardEvent("left");
            left.capsLock = true;
            EventModifiers before = left.modifiers;
            Assert.IsTrue(editor.HandleKeyEvent(left));
            Assert.AreEqual(2, editor.cursorIndex);
            Assert.AreEqual(before, left.modifiers);
            Assert.IsFalse(editor.HandleKeyEvent(Event.KeyboardEvent("f7")), "no binding");
            Assert.IsFalse(editor.HandleKeyEvent(null));
            Event unknown = Event.KeyboardEvent("a");
            unknown.keyCode = (KeyCode)4095;
            Assert.IsFalse(editor.HandleKeyEvent(unknown));
        }

        [Test]
        public void ATableBuiltWhileTheGUIIsDisabledStillMatchesOnceEnabled()
        {
            TextEditor.ResetKeyActions();
            TextEditor editor = Editor("abc", 3, 3);
            GUICalls.SetGUIEnabled(false);
            try
            {
                editor.HandleKeyEvent(Event.KeyboardEvent("backspace"));
            }
            finally
            {
                GUICalls.SetGUIEnabled(true);
            }
            editor.cursorIndex = editor.selectIndex = 3;
            editor.content.text = "abc";
            Assert.IsTrue(editor.HandleKeyEvent(Event.KeyboardEvent("backspace")));
            Assert.AreEqual("ab", editor.content.text);
            Assert.IsTrue(editor.HandleKeyEvent(Event.KeyboardEvent("^a")), "this player's group");
            Assert.AreEqual(new[] {0, 2}, new[] {editor.cursorIndex, editor.selectIndex});
        }

        [Test]
        public void TheBindingTableHoldsTheCommonAndThisPlayersGroup()
        {
            var bindings = TextEditor.Bindings;
            Assert.AreEqual(37, bindings.Count, "11 common + 26");
            var keys = new HashSet<string>();
            foreach (var b in bindings)
                Assert.IsTrue(keys.Add(b.Key), "key string used twice: " + b.Key);
        }

        [TestCase(8)]
        [TestCase(24)]
        [TestCase(46)]
        [TestCase(-1)]
        public void ReservedAndUnknownOperationsLogAndChangeNothing(int value)
        {
            TextEditor editor = Editor("abc", 1, 2);
            using (var log = new GUILogCapture())
            {
                Assert.IsFalse(editor.PerformOperation((TextEditor.TextEditOp)value));
                Assert.AreEqual(1, log.Containing("operation: " + value));
            }
            Assert.AreEqual(new[] {1, 2}, new[] {editor.cursorIndex, editor.selectIndex});
            Assert.AreEqual("abc", editor.content.text);
        }

        [Test]
        public void APasswordFieldNeverReachesTheCopyBuffer()
        {
            GUIUtility.systemCopyBuffer = "kept";
            TextEditor editor = Editor("secret", 0, 6);
            editor.isPasswordField = true;
            editor.Copy();
            Assert.AreEqual("kept", GUIUtility.systemCopyBuffer);
            Assert.IsFalse(editor.Cut());
            Assert.AreEqual("secret", editor.content.text);
        }

        [Test]
        public void CopyPasteReplacesTheSelectionAndUndoRestoresTheBackup()
        {
            TextEditor editor = Editor("north wind", 0, 5);
            editor.Copy();
            Assert.AreEqual("north", GUIUtility.systemCopyBuffer);
            editor.SaveBackup();
            editor.cursorIndex = 6;
            editor.selectIndex = 10;
            Assert.IsTrue(editor.Paste());
            Assert.AreEqual("north north", editor.content.text);
            Assert.AreEqual(new[] {11, 11}, new[] {editor.cursorIndex, editor.selectIndex});
            editor.Undo();
            Assert.AreEqual("north wind", editor.content.text);
            Assert.AreEqual(new[] {0, 5}, new[] {editor.cursorIndex, editor.selectIndex});
            GUIUtility.systemCopyBuffer = "";
            Assert.IsFalse(editor.Paste(), "an empty buffer changes nothing");
            Assert.IsFalse(editor.CanPaste());
        }

        [Test]
        public void ACopyThatSplitsASurrogatePairWritesAReplacementCharacter()
        {
            TextEditor editor = Editor("a\ud83d\ude00b", 0, 2);
            editor.Copy();
            Assert.AreEqual("a\ufffd", GUIUtility.systemCopyBuffer);
            editor.cursorIndex = 4;
            editor.selectIndex = 0;
            editor.Copy();
            Assert.AreEqual("a\ud83d\ude00b", GUIUtility.systemCopyBuffer, "a whole pair stays");
        }

        [Test]
        public void ADraggedSelectionMovesToTheDropCursor()
        {
            TextEditor editor = Editor("ab cd", 0, 2);
            editor.altCursorIndex = 5;
            editor.MoveSelectionToAltCursor();
            Assert.AreEqual(" cdab", editor.content.text);
            Assert.AreEqual(-1, editor.altCursorIndex);
        }

        // Random operations, keys, pointer moves and texts replaced behind the editor's back: no
        // exception, and both indices inside the text after every step.
        [Test]
        public void AFuzzOfOperationsKeepsTheIndicesInTheText()
        {
            var random = new System.Random(108);
            string[] texts = {"", "a", "foo  bar", "a\tb\nc", "\ud83d\ude00x\ud83d\ude00", "line one\nline two\n",
                              "\ud800 lone", "it's ok, \"yes\"\r\n\t"};
            var keys = new List<string>();
            foreach (var b in TextEditor.Bindings)
                keys.Add(b.Key);
            keys.Add("f3");
            keys.Add("x");
            var ops = new List<TextEditor.TextEditOp>();
            foreach (TextEditor.TextEditOp op in Enum.GetValues(typeof(TextEditor.TextEditOp)))
                ops.Add(op);
            TextEditor editor = Editor("start", 0, 0);
            for (int step = 0; step < 100000; ++step)
            {
                // A script may replace the text or set the indices before the editor's next call.
                int change = random.Next(6);
                if (change == 0)
                    editor.content.text = random.Next(8) == 0 ? null : texts[random.Next(texts.Length)];
                else if (change == 1)
                {
                    editor.cursorIndex = random.Next(-3, 30);
                    editor.selectIndex = random.Next(-3, 30);
                    editor.altCursorIndex = random.Next(-2, 30);
                    editor.doubleClickInitIndex = random.Next(-2, 30);
                }
                int kind = random.Next(8);
                Vector2 p = new Vector2(random.Next(-20, 220), random.Next(-20, 80));
                switch (kind)
                {
                    case 0:
                    case 1: editor.PerformOperation(ops[random.Next(ops.Count)]); break;
                    case 2: editor.HandleKeyEvent(Event.KeyboardEvent(keys[random.Next(keys.Count)])); break;
                    case 3:
                        switch (random.Next(4))
                        {
                            case 0: editor.MoveCursorToPosition(p); break;
                            case 1: editor.MoveAltCursorToPosition(p); break;
                            case 2: editor.IsOverSelection(p); break;
                            default:
                                editor.MouseDragSelectsWholeWords(random.Next(2) == 0);
                                editor.DoubleClickSnap((TextEditor.DoubleClickSnapping)random.Next(2));
                                break;
                        }
                        break;
                    case 4: editor.SelectToPosition(p); break;
                    case 5:
                        switch (random.Next(5))
                        {
                            case 0: editor.SelectCurrentWord(); break;
                            case 1: editor.SelectCurrentParagraph(); break;
                            case 2: editor.MoveSelectionToAltCursor(); break;
                            case 3: editor.ReplaceSelection(texts[random.Next(texts.Length)]); break;
                            default: editor.Insert((char)random.Next(0xD7FF, 0xE000)); break;
                        }
                        break;
                    case 6:
                        if (random.Next(2) == 0)
                            editor.Copy();
                        else
                            editor.Cut();
                        editor.Paste();
                        break;
                    default:
                        if (random.Next(2) == 0)
                            editor.SaveBackup();
                        else
                            editor.Undo();
                        Assert.IsNotNull(editor.SelectedText);
                        break;
                }
                int n = editor.content.text == null ? 0 : editor.content.text.Length;
                if (editor.cursorIndex < 0 || editor.cursorIndex > n || editor.selectIndex < 0 || editor.selectIndex > n ||
                    editor.altCursorIndex < -1 || editor.altCursorIndex > n)
                    Assert.Fail("step " + step + " (kind " + kind + "): C " + editor.cursorIndex + ", S " +
                                editor.selectIndex + ", alt " + editor.altCursorIndex + " in " + n);
            }
        }
    }
}
