using System;
using System.Collections.Generic;

namespace VorelEngine
{
    // The editing state of one text field: text, cursor (C) and anchor (S) of the selection, the
    // scroll that keeps the cursor visible, a one-step undo and a drop cursor. Indices are UTF-16
    // positions 0 .. length. Every operation that reads C or S first bounds them into the text, so
    // a script that replaced the text between events never makes an operation index outside it.
    public class TextEditor
    {
        public enum DoubleClickSnapping : byte { Words = 0, Paragraphs = 1 }

        public enum TextEditOp
        {
            MoveLeft, MoveRight, MoveUp, MoveDown, MoveLineStart, MoveLineEnd, MoveTextStart, MoveTextEnd,
            MoveGraphicalLineStart = 10, MoveGraphicalLineEnd, MoveWordLeft, MoveWordRight,
            MoveParagraphForward, MoveParagraphBackward, MoveToStartOfNextWord, MoveToEndOfPreviousWord,
            SelectLeft, SelectRight, SelectUp, SelectDown, SelectTextStart, SelectTextEnd,
            ExpandSelectGraphicalLineStart = 26, ExpandSelectGraphicalLineEnd,
            SelectGraphicalLineStart, SelectGraphicalLineEnd, SelectWordLeft, SelectWordRight,
            SelectToEndOfPreviousWord, SelectToStartOfNextWord, SelectParagraphBackward,
            SelectParagraphForward, Delete, Backspace, DeleteWordBack, DeleteWordForward, DeleteLineBack,
            Cut, Copy, Paste, SelectAll, SelectNone
        }

        internal enum CharacterClass { Letter = 0, Symbol = 1, Space = 3 }

        public TouchScreenKeyboard onScreenKeyboard;
        public GUIContent content = new GUIContent();
        public GUIStyle style = GUIStyle.none;
        public int cursorIndex;
        public int selectIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        public bool isPasswordField;
        public bool hasFocus;
        public Vector2 scrollOffset;
        public Vector2 graphicalCursorPos;
        public bool dragSelectsWholeWords;
        public int doubleClickInitIndex;
        public DoubleClickSnapping doubleClickSnap = DoubleClickSnapping.Words;
        public int altCursorIndex = -1;
        internal string oldText;
        internal int oldCursorIndex;
        internal int oldSelectIndex;
        bool justSelected;

        string text { get { return content.text ?? string.Empty; } set { content.text = value; } }
        int len { get { return text.Length; } }

        // Bounds C, S and the drop cursor into the current text.
        void Bound()
        {
            int n = len;
            if (cursorIndex < 0) cursorIndex = 0; else if (cursorIndex > n) cursorIndex = n;
            if (selectIndex < 0) selectIndex = 0; else if (selectIndex > n) selectIndex = n;
            if (altCursorIndex > n) altCursorIndex = n;
            else if (altCursorIndex < -1) altCursorIndex = -1;
        }

        // Replaces the text; the drop cursor stays inside what is left.
        void Edit(string edited)
        {
            text = edited;
            Bound();
        }

        static int Clamp(int value, int n) { return value < 0 ? 0 : value > n ? n : value; }

        // Focus and bookkeeping

        public void OnFocus()
        {
            if (multiline)
                cursorIndex = selectIndex = 0;
            else
                SelectAll();
            hasFocus = true;
        }

        public void OnLostFocus()
        {
            hasFocus = false;
            scrollOffset = Vector2.zero;
        }

        public void ClampPos()
        {
            int keyboard = GUIUtility.keyboardControl;
            if (hasFocus && controlID != keyboard)
                OnLostFocus();
            if (!hasFocus && controlID == keyboard)
                OnFocus();
            Bound();
        }

        void ClearCursorPos() { altCursorIndex = -1; }

        public void SaveBackup()
        {
            Bound();
            oldText = text;
            oldCursorIndex = cursorIndex;
            oldSelectIndex = selectIndex;
        }

        public void Undo()
        {
            content.text = oldText;
            cursorIndex = oldCursorIndex;
            selectIndex = oldSelectIndex;
            UpdateScrollOffset();
        }

        public bool hasSelection { get { return cursorIndex != selectIndex; } }

        public string SelectedText
        {
            get
            {
                Bound();
                if (cursorIndex == selectIndex)
                    return string.Empty;
                int a = Math.Min(cursorIndex, selectIndex), b = Math.Max(cursorIndex, selectIndex);
                return text.Substring(a, b - a);
            }
        }

        // Editing

        public bool DeleteSelection()
        {
            Bound();
            if (cursorIndex == selectIndex)
                return false;
            int a = Math.Min(cursorIndex, selectIndex), b = Math.Max(cursorIndex, selectIndex);
            Edit(text.Remove(a, b - a));
            cursorIndex = selectIndex = a;
            ClearCursorPos();
            return true;
        }

        public void ReplaceSelection(string replace)
        {
            DeleteSelection();
            if (replace == null)
                replace = string.Empty;
            text = text.Insert(cursorIndex, replace);
            cursorIndex = selectIndex = cursorIndex + replace.Length;
            ClearCursorPos();
            UpdateScrollOffset();
        }

        public void Insert(char c) { ReplaceSelection(c.ToString()); }

        public bool Delete()
        {
            Bound();
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex >= len)
                return false;
            Edit(text.Remove(cursorIndex, 1));
            return true;
        }

        public bool Backspace()
        {
            Bound();
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex <= 0)
                return false;
            int at = cursorIndex - 1;
            Edit(text.Remove(at, 1));
            cursorIndex = selectIndex = at;
            ClearCursorPos();
            return true;
        }

        public bool DeleteWordBack()
        {
            Bound();
            if (hasSelection)
                return DeleteSelection();
            int p = FindEndOfPreviousWord(cursorIndex);
            if (p == cursorIndex)
                return false;
            int removed = cursorIndex - p;
            cursorIndex = selectIndex = p;
            Edit(text.Remove(p, removed));
            return true;
        }

        public bool DeleteWordForward()
        {
            Bound();
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex >= len)
                return false;
            int end = FindStartOfNextWord(cursorIndex);
            Edit(text.Remove(cursorIndex, end - cursorIndex));
            return true;
        }

        public bool DeleteLineBack()
        {
            Bound();
            if (hasSelection)
                return DeleteSelection();
            int p = cursorIndex > 0 ? text.LastIndexOf('\n', cursorIndex - 1) + 1 : 0;
            if (p == cursorIndex)
                return false;
            int removed = cursorIndex - p;
            cursorIndex = selectIndex = p;
            Edit(text.Remove(p, removed));
            return true;
        }

        public bool Cut()
        {
            Bound();
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public void Copy()
        {
            Bound();
            if (isPasswordField || !hasSelection)
                return;
            GUIUtility.systemCopyBuffer = WithoutLoneSurrogates(SelectedText);
        }

        // A selection may split a surrogate pair (or hold a lone one typed in): the copy buffer
        // takes only valid UTF-16, so each lone half becomes U+FFFD.
        static string WithoutLoneSurrogates(string t)
        {
            char[] chars = null;
            for (int i = 0; i < t.Length; ++i)
            {
                char c = t[i];
                if (char.IsHighSurrogate(c) && i + 1 < t.Length && char.IsLowSurrogate(t[i + 1]))
                {
                    ++i;
                    continue;
                }
                if (char.IsSurrogate(c))
                {
                    if (chars == null)
                        chars = t.ToCharArray();
                    chars[i] = '\uFFFD';
                }
            }
            return chars == null ? t : new string(chars);
        }

        public bool Paste()
        {
            Bound();
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        public bool CanPaste() { return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer); }

        public void MoveSelectionToAltCursor()
        {
            Bound();
            if (altCursorIndex == -1)
                return;
            int target = altCursorIndex;
            string moved = SelectedText;
            text = text.Insert(target, moved);
            if (target < cursorIndex)
            {
                cursorIndex += moved.Length;
                selectIndex += moved.Length;
            }
            DeleteSelection();
            // The insertion point moves left by what was removed before it.
            cursorIndex = selectIndex = Clamp(target, len);
            ClearCursorPos();
            UpdateScrollOffset();
        }

        // Character classes and word searches

        internal static CharacterClass ClassOf(char c)
        {
            if (char.IsWhiteSpace(c))
                return CharacterClass.Space;
            if (char.IsLetterOrDigit(c) || c == '\'')
                return CharacterClass.Letter;
            return CharacterClass.Symbol;
        }

        bool IsWordAt(string t, int i) { return ClassOf(t[i]) == CharacterClass.Letter; }

        internal int FindNextSeparator(int p)
        {
            string t = text;
            int n = t.Length;
            p = Clamp(p, n);
            while (p < n && !IsWordAt(t, p))
                ++p;
            while (p < n && IsWordAt(t, p))
                ++p;
            return p;
        }

        internal int FindPrevSeparator(int p)
        {
            string t = text;
            p = Clamp(p, t.Length) - 1;
            while (p > 0 && !IsWordAt(t, p))
                --p;
            while (p >= 0 && IsWordAt(t, p))
                --p;
            return p + 1;
        }

        public int FindStartOfNextWord(int p)
        {
            string t = text;
            int n = t.Length;
            p = Clamp(p, n);
            if (p == n)
                return n;
            char c = t[p];
            CharacterClass k = ClassOf(c);
            if (k != CharacterClass.Space)
            {
                ++p;
                while (p < n && ClassOf(t[p]) == k)
                    ++p;
            }
            else if (c == '\t' || c == '\n')
                return p + 1;
            if (p == n)
                return p;
            c = t[p];
            if (c == ' ')
            {
                while (p < n && char.IsWhiteSpace(t[p]))
                    ++p;
            }
            return p;
        }

        public int FindEndOfPreviousWord(int p)
        {
            string t = text;
            p = Clamp(p, t.Length);
            if (p == 0)
                return 0;
            --p;
            while (p > 0 && t[p] == ' ')
                --p;
            CharacterClass k = ClassOf(t[p]);
            if (k != CharacterClass.Space)
            {
                while (p > 0 && ClassOf(t[p - 1]) == k)
                    --p;
            }
            return p;
        }

        internal int FindEndOfClassification(int p, int direction)
        {
            string t = text;
            int n = t.Length;
            if (p < 0 || p >= n)
                return p;
            CharacterClass k = ClassOf(t[p]);
            for (;;)
            {
                p += direction;
                if (p < 0)
                    return 0;
                if (p >= n)
                    return n;
                if (ClassOf(t[p]) != k)
                    return direction == 1 ? p : p + 1;
            }
        }

        // Graphical lines

        Vector2 PixelOf(int index) { return style.GetCursorPixelPosition(position, content, index); }
        int IndexAt(Vector2 point) { return Clamp(style.GetCursorStringIndex(position, content, point), len); }

        void GrabGraphicalCursorPos() { graphicalCursorPos = PixelOf(cursorIndex); }

        int GetGraphicalLineStart(int p)
        {
            Vector2 point = PixelOf(p);
            point.x = 0;
            return IndexAt(point);
        }

        int GetGraphicalLineEnd(int p)
        {
            Vector2 point = PixelOf(p);
            point.x += 5000;
            return IndexAt(point);
        }

        Vector2 StepUp() { return new Vector2(graphicalCursorPos.x, graphicalCursorPos.y - 1); }
        Vector2 StepDown() { return new Vector2(graphicalCursorPos.x, graphicalCursorPos.y + style.lineHeight + 5); }

        int NextLineFeedFrom(int from)
        {
            string t = text;
            if (from >= t.Length)
                return t.Length;
            int i = t.IndexOf('\n', from);
            return i < 0 ? t.Length : i;
        }

        // (last line feed at or before `at`) + 1; 0 when none or at < 0.
        int ParagraphStartAfter(int at)
        {
            string t = text;
            if (at < 0 || t.Length == 0)
                return 0;
            return t.LastIndexOf('\n', Math.Min(at, t.Length - 1)) + 1;
        }

        int Smaller { get { return Math.Min(cursorIndex, selectIndex); } }
        int Larger { get { return Math.Max(cursorIndex, selectIndex); } }

        // Moves

        public void MoveLeft()
        {
            Bound();
            if (cursorIndex == selectIndex)
                cursorIndex = selectIndex = Math.Max(cursorIndex - 1, 0);
            else
                cursorIndex = selectIndex = Smaller;
            ClearCursorPos();
            UpdateScrollOffset();
        }

        public void MoveRight()
        {
            ClearCursorPos();
            Bound();
            if (cursorIndex == selectIndex)
            {
                cursorIndex = Math.Min(cursorIndex + 1, len);
                selectIndex = cursorIndex;
            }
            else
                cursorIndex = selectIndex = Larger;
            UpdateScrollOffset();
        }

        public void MoveUp()
        {
            Bound();
            cursorIndex = selectIndex = Larger;
            GrabGraphicalCursorPos();
            cursorIndex = selectIndex = IndexAt(StepUp());
            if (cursorIndex <= 0)
                ClearCursorPos();
            UpdateScrollOffset();
        }

        public void MoveDown()
        {
            Bound();
            cursorIndex = selectIndex = Smaller;
            GrabGraphicalCursorPos();
            cursorIndex = selectIndex = IndexAt(StepDown());
            if (cursorIndex == len)
                ClearCursorPos();
            UpdateScrollOffset();
        }

        public void MoveLineStart()
        {
            Bound();
            int from = Smaller;
            int i = from > 0 ? text.LastIndexOf('\n', from - 1) : -1;
            if (i >= 0)
            {
                cursorIndex = selectIndex = i + 1;
                return;
            }
            cursorIndex = selectIndex = 0;
            UpdateScrollOffset();
        }

        public void MoveLineEnd()
        {
            Bound();
            int from = Larger;
            int i = from < len ? text.IndexOf('\n', from) : -1;
            if (i >= 0)
            {
                cursorIndex = selectIndex = i;
                return;
            }
            cursorIndex = selectIndex = len;
            UpdateScrollOffset();
        }

        public void MoveGraphicalLineStart()
        {
            Bound();
            cursorIndex = selectIndex = GetGraphicalLineStart(Smaller);
            UpdateScrollOffset();
        }

        public void MoveGraphicalLineEnd()
        {
            Bound();
            cursorIndex = selectIndex = GetGraphicalLineEnd(Larger);
            UpdateScrollOffset();
        }

        public void MoveTextStart()
        {
            cursorIndex = selectIndex = 0;
            UpdateScrollOffset();
        }

        public void MoveTextEnd()
        {
            cursorIndex = selectIndex = len;
            UpdateScrollOffset();
        }

        public void MoveParagraphForward()
        {
            Bound();
            cursorIndex = Larger;
            if (cursorIndex < len)
                cursorIndex = selectIndex = NextLineFeedFrom(cursorIndex + 1);
            UpdateScrollOffset();
        }

        public void MoveParagraphBackward()
        {
            Bound();
            cursorIndex = Smaller;
            cursorIndex = selectIndex = cursorIndex >= 2 ? ParagraphStartAfter(cursorIndex - 2) : 0;
            UpdateScrollOffset();
        }

        public void MoveWordLeft()
        {
            Bound();
            cursorIndex = selectIndex = FindPrevSeparator(Smaller);
            UpdateScrollOffset();
        }

        public void MoveWordRight()
        {
            Bound();
            cursorIndex = selectIndex = FindNextSeparator(Larger);
            ClearCursorPos();
            UpdateScrollOffset();
        }

        public void MoveToStartOfNextWord()
        {
            ClearCursorPos();
            Bound();
            if (hasSelection)
            {
                MoveRight();
                return;
            }
            cursorIndex = selectIndex = FindStartOfNextWord(cursorIndex);
            UpdateScrollOffset();
        }

        public void MoveToEndOfPreviousWord()
        {
            ClearCursorPos();
            Bound();
            if (hasSelection)
            {
                MoveLeft();
                return;
            }
            cursorIndex = selectIndex = FindEndOfPreviousWord(cursorIndex);
            UpdateScrollOffset();
        }

        // Selection changes

        public void SelectLeft()
        {
            Bound();
            if (justSelected && selectIndex < cursorIndex)
                Swap();
            justSelected = false;
            cursorIndex = Math.Max(cursorIndex - 1, 0);
            UpdateScrollOffset();
        }

        public void SelectRight()
        {
            Bound();
            if (justSelected && cursorIndex < selectIndex)
                Swap();
            justSelected = false;
            cursorIndex = Math.Min(cursorIndex + 1, len);
            UpdateScrollOffset();
        }

        void Swap()
        {
            int t = cursorIndex;
            cursorIndex = selectIndex;
            selectIndex = t;
        }

        public void SelectUp()
        {
            Bound();
            GrabGraphicalCursorPos();
            cursorIndex = IndexAt(StepUp());
            UpdateScrollOffset();
        }

        public void SelectDown()
        {
            Bound();
            GrabGraphicalCursorPos();
            cursorIndex = IndexAt(StepDown());
            UpdateScrollOffset();
        }

        public void SelectTextStart()
        {
            Bound();
            cursorIndex = 0;
            UpdateScrollOffset();
        }

        public void SelectTextEnd()
        {
            Bound();
            cursorIndex = len;
            UpdateScrollOffset();
        }

        public void SelectGraphicalLineStart()
        {
            ClearCursorPos();
            Bound();
            cursorIndex = GetGraphicalLineStart(cursorIndex);
            UpdateScrollOffset();
        }

        public void SelectGraphicalLineEnd()
        {
            ClearCursorPos();
            Bound();
            cursorIndex = GetGraphicalLineEnd(cursorIndex);
            UpdateScrollOffset();
        }

        public void ExpandSelectGraphicalLineStart()
        {
            ClearCursorPos();
            Bound();
            if (cursorIndex < selectIndex)
                cursorIndex = GetGraphicalLineStart(cursorIndex);
            else
            {
                int old = cursorIndex;
                cursorIndex = GetGraphicalLineStart(selectIndex);
                selectIndex = old;
            }
            UpdateScrollOffset();
        }

        public void ExpandSelectGraphicalLineEnd()
        {
            ClearCursorPos();
            Bound();
            if (cursorIndex > selectIndex)
                cursorIndex = GetGraphicalLineEnd(cursorIndex);
            else
            {
                int old = cursorIndex;
                cursorIndex = GetGraphicalLineEnd(selectIndex);
                selectIndex = old;
            }
            UpdateScrollOffset();
        }

        public void SelectWordRight()
        {
            ClearCursorPos();
            Bound();
            int anchor = selectIndex;
            bool wasBeside = cursorIndex < selectIndex;
            selectIndex = cursorIndex;
            MoveWordRight();
            selectIndex = anchor;
            if (wasBeside)
                cursorIndex = Math.Min(cursorIndex, selectIndex);
            else
                UpdateScrollOffset();
        }

        public void SelectWordLeft()
        {
            ClearCursorPos();
            Bound();
            int anchor = selectIndex;
            bool wasBeside = cursorIndex > selectIndex;
            selectIndex = cursorIndex;
            MoveWordLeft();
            selectIndex = anchor;
            if (wasBeside)
                cursorIndex = Math.Max(cursorIndex, selectIndex);
            else
                UpdateScrollOffset();
        }

        public void SelectToStartOfNextWord()
        {
            ClearCursorPos();
            Bound();
            cursorIndex = FindStartOfNextWord(cursorIndex);
            UpdateScrollOffset();
        }

        public void SelectToEndOfPreviousWord()
        {
            ClearCursorPos();
            Bound();
            cursorIndex = FindEndOfPreviousWord(cursorIndex);
            UpdateScrollOffset();
        }

        public void SelectParagraphForward()
        {
            ClearCursorPos();
            Bound();
            bool wasBefore = cursorIndex < selectIndex;
            if (cursorIndex < len)
            {
                cursorIndex = NextLineFeedFrom(cursorIndex + 1);
                if (wasBefore && cursorIndex > selectIndex)
                    cursorIndex = selectIndex;
            }
            UpdateScrollOffset();
        }

        public void SelectParagraphBackward()
        {
            ClearCursorPos();
            Bound();
            bool wasAfter = cursorIndex > selectIndex;
            if (cursorIndex < 2)
                cursorIndex = selectIndex = 0;
            else
            {
                cursorIndex = ParagraphStartAfter(cursorIndex - 2);
                if (wasAfter && cursorIndex < selectIndex)
                    cursorIndex = selectIndex;
            }
            UpdateScrollOffset();
        }

        public void SelectAll()
        {
            cursorIndex = 0;
            selectIndex = len;
            ClearCursorPos();
        }

        public void SelectNone()
        {
            Bound();
            selectIndex = cursorIndex;
            ClearCursorPos();
        }

        public void SelectCurrentWord()
        {
            ClearCursorPos();
            Bound();
            selectIndex = cursorIndex;
            int n = len;
            if (n == 0)
                return;
            int p = Math.Min(cursorIndex, n - 1);
            cursorIndex = FindEndOfClassification(p, 1);
            selectIndex = FindEndOfClassification(p, -1);
            justSelected = true;
        }

        public void SelectCurrentParagraph()
        {
            ClearCursorPos();
            Bound();
            string t = text;
            if (cursorIndex < t.Length)
            {
                int i = t.IndexOf('\n', cursorIndex);
                cursorIndex = i < 0 ? t.Length : i + 1;
            }
            if (selectIndex != 0)
                selectIndex = ParagraphStartAfter(selectIndex - 1);
        }

        // Pointer operations

        int IndexUnder(Vector2 point) { return IndexAt(point + scrollOffset); }

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            selectIndex = IndexUnder(cursorPosition);
            Event e = Event.current;
            if (e == null || !e.shift)
                cursorIndex = selectIndex;
            ClampPos();
            UpdateScrollOffset();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            altCursorIndex = IndexUnder(cursorPosition);
            ClampPos();
            UpdateScrollOffset();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            Bound();
            int i = IndexUnder(cursorPosition);
            return i > Smaller && i < Larger;
        }

        public void MouseDragSelectsWholeWords(bool on)
        {
            Bound();
            dragSelectsWholeWords = on;
            doubleClickInitIndex = cursorIndex;
        }

        public void DoubleClickSnap(DoubleClickSnapping snapping) { doubleClickSnap = snapping; }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            Bound();
            int i = IndexUnder(cursorPosition);
            int n = len;
            int init = Clamp(doubleClickInitIndex, n);
            if (!dragSelectsWholeWords)
                cursorIndex = i;
            else if (doubleClickSnap == DoubleClickSnapping.Words)
            {
                if (i < init)
                {
                    cursorIndex = FindEndOfClassification(i, -1);
                    selectIndex = FindEndOfClassification(init, 1);
                }
                else
                {
                    if (i >= n)
                        i = n - 1;
                    cursorIndex = Clamp(FindEndOfClassification(i, 1), n);
                    selectIndex = Clamp(FindEndOfClassification(init - 1, -1), n);
                }
            }
            else if (i < init)
            {
                cursorIndex = i < 2 ? 0 : ParagraphStartAfter(i - 2);
                // The line feed at or before the start: the start is bounded into the text.
                selectIndex = n == 0 ? -1 : text.LastIndexOf('\n', Math.Min(init, n - 1));
                if (selectIndex < 0)
                    selectIndex = 0;
            }
            else
            {
                cursorIndex = i < n ? NextLineFeedFrom(i + 1) : n;
                if (i < n && cursorIndex < n)
                    cursorIndex += 1;
                selectIndex = init < 2 ? 0 : ParagraphStartAfter(init - 2);
            }
            Bound();
            UpdateScrollOffset();
        }

        // Scrolling and drawing

        public void UpdateScrollOffset()
        {
            Bound();
            GUIStyle s = style;
            double width = position.width, height = position.height;
            graphicalCursorPos = s.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, cursorIndex);
            RectOffset padding = s.padding;
            Rect view = padding.Remove(position);
            double textWidth = s.CalcSize(content).x;
            double textHeight = s.CalcHeight(content, position.width);
            double lineHeight = s.lineHeight;
            double x = scrollOffset.x, y = scrollOffset.y;
            double cx = graphicalCursorPos.x, cy = graphicalCursorPos.y;
            double viewWidth = view.width, viewHeight = view.height;
            if (textWidth < width)
                x = 0;
            else
            {
                if (x + viewWidth < cx + 1)
                    x = cx - viewWidth;
                if (cx < x + padding.left)
                    x = cx - padding.left;
            }
            if (textHeight < viewHeight)
                y = 0;
            else
            {
                if (y + viewHeight + padding.top < cy + lineHeight)
                    y = cy - viewHeight - padding.top + lineHeight;
                if (cy < y + padding.top)
                    y = cy - padding.top;
            }
            if (y > 0 && textHeight - y < viewHeight)
                y = textHeight - viewHeight - padding.top - padding.bottom;
            if (y < 0)
                y = 0;
            scrollOffset = new Vector2((float)x, (float)y);
        }

        public void DrawCursor(string newText)
        {
            Bound();
            string shown = content.text;
            if (newText == null)
                newText = string.Empty;
            int c = Clamp(cursorIndex, newText.Length), sel = Clamp(selectIndex, newText.Length);
            int k = c;
            string composition = Input.compositionString;
            bool composing = !string.IsNullOrEmpty(composition);
            if (composing)
            {
                content.text = newText.Substring(0, c) + composition + newText.Substring(sel);
                k += composition.Length;
            }
            else
                content.text = newText;
            GUIStyle s = style;
            graphicalCursorPos = s.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, k);
            Vector2 offset = s.contentOffset;
            s.contentOffset = offset - scrollOffset;
            s.Internal_clipOffset = scrollOffset;
            Input.compositionCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + s.lineHeight) - scrollOffset;
            if (composing)
                s.DrawWithTextSelection(position, content, controlID, c, c + composition.Length, true);
            else
                s.DrawWithTextSelection(position, content, controlID, c, sel);
            if (altCursorIndex != -1)
                s.DrawCursor(position, content, controlID, altCursorIndex);
            s.contentOffset = offset;
            s.Internal_clipOffset = Vector2.zero;
            content.text = shown;
        }

        // Keyboard

        // A binding's identity: the raw event type, the modifiers without caps lock, the key code
        // and the character. The raw type keeps a table built while the GUI is disabled (whose
        // filtered type reads Ignore) matching once it is enabled again.
        internal struct KeyBinding : IEquatable<KeyBinding>
        {
            public readonly int type, modifiers, keyCode, character;

            public KeyBinding(Event e)
            {
                type = (int)e.rawType;
                modifiers = (int)(e.modifiers & ~EventModifiers.CapsLock);
                keyCode = (int)e.keyCode;
                character = e.character;
            }

            public bool Equals(KeyBinding other)
            {
                return type == other.type && modifiers == other.modifiers && keyCode == other.keyCode &&
                    character == other.character;
            }

            public override bool Equals(object obj) { return obj is KeyBinding && Equals((KeyBinding)obj); }
            public override int GetHashCode() { return ((keyCode * 397 ^ modifiers) * 31 ^ character) * 7 ^ type; }
        }

        sealed class BindingComparer : IEqualityComparer<KeyBinding>
        {
            public bool Equals(KeyBinding a, KeyBinding b) { return a.Equals(b); }
            public int GetHashCode(KeyBinding b) { return b.GetHashCode(); }
        }

        static Dictionary<KeyBinding, TextEditOp> keyActions;
        static List<KeyValuePair<string, TextEditOp>> s_Bindings;

        // The bindings as entered, in order (key string, operation).
        internal static List<KeyValuePair<string, TextEditOp>> Bindings
        {
            get { InitKeyActions(); return new List<KeyValuePair<string, TextEditOp>>(s_Bindings); }
        }

        // Drops the table so that the next use builds it again (tests build it in a chosen state).
        internal static void ResetKeyActions()
        {
            keyActions = null;
            s_Bindings = null;
        }

        static void MapKey(string key, TextEditOp op)
        {
            s_Bindings.Add(new KeyValuePair<string, TextEditOp>(key, op));
            keyActions[new KeyBinding(Event.KeyboardEvent(key))] = op;
        }

        static void InitKeyActions()
        {
            if (keyActions != null)
                return;
            keyActions = new Dictionary<KeyBinding, TextEditOp>(64, new BindingComparer());
            s_Bindings = new List<KeyValuePair<string, TextEditOp>>(64);
            MapKey("left", TextEditOp.MoveLeft);
            MapKey("right", TextEditOp.MoveRight);
            MapKey("up", TextEditOp.MoveUp);
            MapKey("down", TextEditOp.MoveDown);
            MapKey("#left", TextEditOp.SelectLeft);
            MapKey("#right", TextEditOp.SelectRight);
            MapKey("#up", TextEditOp.SelectUp);
            MapKey("#down", TextEditOp.SelectDown);
            MapKey("delete", TextEditOp.Delete);
            MapKey("backspace", TextEditOp.Backspace);
            MapKey("#backspace", TextEditOp.Backspace);
            int platform = Application.platform;
            if (platform == 0 || platform == 1 || platform == 3 || platform == 4)
                MapCommandKeys();
            else
                MapControlKeys();
        }

        // The bindings of desktops whose shortcuts use the command key.
        static void MapCommandKeys()
        {
            MapKey("%left", TextEditOp.MoveGraphicalLineStart);
            MapKey("%right", TextEditOp.MoveGraphicalLineEnd);
            MapKey("&left", TextEditOp.MoveWordLeft);
            MapKey("&right", TextEditOp.MoveWordRight);
            MapKey("&up", TextEditOp.MoveParagraphBackward);
            MapKey("&down", TextEditOp.MoveParagraphForward);
            MapKey("^left", TextEditOp.MoveGraphicalLineStart);
            MapKey("^right", TextEditOp.MoveGraphicalLineEnd);
            MapKey("%up", TextEditOp.MoveTextStart);
            MapKey("%down", TextEditOp.MoveTextEnd);
            MapKey("#home", TextEditOp.SelectTextStart);
            MapKey("#end", TextEditOp.SelectTextEnd);
            MapKey("#%left", TextEditOp.ExpandSelectGraphicalLineStart);
            MapKey("#%right", TextEditOp.ExpandSelectGraphicalLineEnd);
            MapKey("#&up", TextEditOp.SelectParagraphBackward);
            MapKey("#&down", TextEditOp.SelectParagraphForward);
            MapKey("#&left", TextEditOp.SelectWordLeft);
            MapKey("#&right", TextEditOp.SelectWordRight);
            MapKey("#^up", TextEditOp.SelectParagraphBackward);
            MapKey("#^down", TextEditOp.SelectParagraphForward);
            MapKey("#^left", TextEditOp.ExpandSelectGraphicalLineStart);
            MapKey("#^right", TextEditOp.ExpandSelectGraphicalLineEnd);
            MapKey("#%up", TextEditOp.SelectTextStart);
            MapKey("#%down", TextEditOp.SelectTextEnd);
            MapKey("%a", TextEditOp.SelectAll);
            MapKey("%x", TextEditOp.Cut);
            MapKey("%c", TextEditOp.Copy);
            MapKey("%v", TextEditOp.Paste);
            MapKey("^d", TextEditOp.Delete);
            MapKey("^h", TextEditOp.Backspace);
            MapKey("^b", TextEditOp.MoveLeft);
            MapKey("^f", TextEditOp.MoveRight);
            MapKey("^a", TextEditOp.MoveLineStart);
            MapKey("^e", TextEditOp.MoveLineEnd);
            MapKey("&delete", TextEditOp.DeleteWordForward);
            MapKey("&backspace", TextEditOp.DeleteWordBack);
            MapKey("%backspace", TextEditOp.DeleteLineBack);
        }

        // The bindings of every other platform (this player's among them).
        static void MapControlKeys()
        {
            MapKey("home", TextEditOp.MoveGraphicalLineStart);
            MapKey("end", TextEditOp.MoveGraphicalLineEnd);
            MapKey("^left", TextEditOp.MoveWordLeft);
            MapKey("^right", TextEditOp.MoveWordRight);
            MapKey("%up", TextEditOp.MoveParagraphBackward);
            MapKey("%down", TextEditOp.MoveParagraphForward);
            MapKey("%left", TextEditOp.MoveToEndOfPreviousWord);
            MapKey("%right", TextEditOp.MoveToStartOfNextWord);
            MapKey("^up", TextEditOp.MoveParagraphBackward);
            MapKey("^down", TextEditOp.MoveParagraphForward);
            MapKey("#%left", TextEditOp.SelectToEndOfPreviousWord);
            MapKey("#%right", TextEditOp.SelectToStartOfNextWord);
            MapKey("#&up", TextEditOp.SelectParagraphBackward);
            MapKey("#&down", TextEditOp.SelectParagraphForward);
            MapKey("#home", TextEditOp.SelectGraphicalLineStart);
            MapKey("#end", TextEditOp.SelectGraphicalLineEnd);
            MapKey("^delete", TextEditOp.DeleteWordForward);
            MapKey("^backspace", TextEditOp.DeleteWordBack);
            MapKey("%backspace", TextEditOp.DeleteLineBack);
            MapKey("^a", TextEditOp.SelectAll);
            MapKey("^x", TextEditOp.Cut);
            MapKey("^c", TextEditOp.Copy);
            MapKey("^v", TextEditOp.Paste);
            MapKey("#delete", TextEditOp.Cut);
            MapKey("^insert", TextEditOp.Copy);
            MapKey("#insert", TextEditOp.Paste);
        }

        public bool HandleKeyEvent(Event e)
        {
            InitKeyActions();
            Bound();
            TextEditOp op;
            if (e == null || !keyActions.TryGetValue(new KeyBinding(e), out op))
                return false;
            PerformOperation(op);
            UpdateScrollOffset();
            return true;
        }

        // Runs one operation; true only for the edits that changed the text.
        public bool PerformOperation(TextEditOp operation)
        {
            Bound();
            switch (operation)
            {
                case TextEditOp.MoveLeft: MoveLeft(); break;
                case TextEditOp.MoveRight: MoveRight(); break;
                case TextEditOp.MoveUp: MoveUp(); break;
                case TextEditOp.MoveDown: MoveDown(); break;
                case TextEditOp.MoveLineStart: MoveLineStart(); break;
                case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
                case TextEditOp.MoveTextStart: MoveTextStart(); break;
                case TextEditOp.MoveTextEnd: MoveTextEnd(); break;
                case TextEditOp.MoveGraphicalLineStart: MoveGraphicalLineStart(); break;
                case TextEditOp.MoveGraphicalLineEnd: MoveGraphicalLineEnd(); break;
                case TextEditOp.MoveWordLeft: MoveWordLeft(); break;
                case TextEditOp.MoveWordRight: MoveWordRight(); break;
                case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
                case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
                case TextEditOp.MoveToStartOfNextWord: MoveToStartOfNextWord(); break;
                case TextEditOp.MoveToEndOfPreviousWord: MoveToEndOfPreviousWord(); break;
                case TextEditOp.SelectLeft: SelectLeft(); break;
                case TextEditOp.SelectRight: SelectRight(); break;
                case TextEditOp.SelectUp: SelectUp(); break;
                case TextEditOp.SelectDown: SelectDown(); break;
                case TextEditOp.SelectTextStart: SelectTextStart(); break;
                case TextEditOp.SelectTextEnd: SelectTextEnd(); break;
                case TextEditOp.ExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); break;
                case TextEditOp.ExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); break;
                case TextEditOp.SelectGraphicalLineStart: SelectGraphicalLineStart(); break;
                case TextEditOp.SelectGraphicalLineEnd: SelectGraphicalLineEnd(); break;
                case TextEditOp.SelectWordLeft: SelectWordLeft(); break;
                case TextEditOp.SelectWordRight: SelectWordRight(); break;
                case TextEditOp.SelectToEndOfPreviousWord: SelectToEndOfPreviousWord(); break;
                case TextEditOp.SelectToStartOfNextWord: SelectToStartOfNextWord(); break;
                case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
                case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
                case TextEditOp.Delete: return Delete();
                case TextEditOp.Backspace: return Backspace();
                case TextEditOp.DeleteWordBack: return DeleteWordBack();
                case TextEditOp.DeleteWordForward: return DeleteWordForward();
                case TextEditOp.DeleteLineBack: return DeleteLineBack();
                case TextEditOp.Cut: return Cut();
                case TextEditOp.Copy: Copy(); break;
                case TextEditOp.Paste: return Paste();
                case TextEditOp.SelectAll: SelectAll(); break;
                case TextEditOp.SelectNone: SelectNone(); break;
                default:
                    Debug.Log("Unimplemented text edit operation: " + (int)operation);
                    break;
            }
            return false;
        }
    }
}
