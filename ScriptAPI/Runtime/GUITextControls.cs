using System;

namespace VorelEngine
{
    // The controls that edit a value: text fields (edited through the on-screen keyboard), password
    // fields, toggles, and the button grids behind toolbars and selection grids.
    public sealed partial class GUI
    {
        // ---- text fields ----

        // The control ID of the field that last opened the on-screen keyboard; -1 when none yet.
        internal static int hotTextField { get { return s_HotTextField; } set { s_HotTextField = value; } }

        public static string TextField(Rect position, string text) { return EditText(position, text, -1, false, skin.textField); }

        public static string TextField(Rect position, string text, int maxLength) { return EditText(position, text, maxLength, false, skin.textField); }

        public static string TextField(Rect position, string text, GUIStyle style) { return EditText(position, text, -1, false, style); }

        // Edits multi-line text, as the overload with both a maximum length and a style always has.
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style) { return EditText(position, text, maxLength, true, style); }

        // The string overloads: the text goes through the shared text temporary and comes back from it.
        static string EditText(Rect position, string text, int maxLength, bool multiline, GUIStyle style)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(FocusType.Keyboard, position), content, multiline, maxLength, style);
            return content.text;
        }

        internal static void TextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            GUIContent shared = GUIContent.Temp(content.text, content.image);
            DoTextField(position, GUIUtility.GetControlID(FocusType.Keyboard, position), shared, false, maxLength, style);
        }

        public static string TextArea(Rect position, string text) { return EditText(position, text, -1, true, skin.textArea); }

        public static string TextArea(Rect position, string text, int maxLength) { return EditText(position, text, maxLength, true, skin.textArea); }

        public static string TextArea(Rect position, string text, GUIStyle style) { return EditText(position, text, -1, true, style); }

        // Edits single-line text, as the overload with both a maximum length and a style always has.
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style) { return EditText(position, text, maxLength, false, style); }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            GUIContent content = GUIContent.Temp(PasswordDisplayText(password, maskChar));
            bool wasChanged = changed;
            changed = false;
            DoTextField(position, GUIUtility.GetControlID(FocusType.Keyboard), content, false, maxLength, style, password, maskChar);
            string result = changed ? content.text : password;
            changed = changed || wasChanged;
            return result;
        }

        // The mask repeated once per character while the field is drawn or pressed; the password
        // itself in every other event (layout measures the real text).
        internal static string PasswordDisplayText(string password, char maskChar)
        {
            if (password == null)
                password = string.Empty;
            EventType type = Event.current.type;
            if (type == EventType.Repaint || type == EventType.MouseDown)
                return string.Empty.PadRight(password.Length, maskChar);
            return password;
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style)
        {
            DoTextField(position, id, content, multiline, maxLength, style, null, '\0');
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText, char maskChar)
        {
            CutToLength(content, maxLength);
            GUIUtility.CheckGUIDepth();
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.ClampPos();
            Event e = Event.current;
            switch (e.type)
            {
                case EventType.MouseDown:
                    if (!position.Contains(e.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    if (hotTextField != -1 && hotTextField != id)
                    {
                        TextEditor other = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), hotTextField);
                        other.onScreenKeyboard = null;
                    }
                    hotTextField = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    editor.onScreenKeyboard = TouchScreenKeyboard.Open(secureText ?? content.text, TouchScreenKeyboardType.Default,
                                                                       true, multiline, secureText != null);
                    GUIUtility.textFieldInput = true;
                    e.Use();
                    break;
                case EventType.Repaint:
                    if (editor.onScreenKeyboard != null)
                    {
                        content.text = editor.onScreenKeyboard.text;
                        CutToLength(content, maxLength);
                        if (editor.onScreenKeyboard.done)
                        {
                            editor.onScreenKeyboard = null;
                            changed = true;
                        }
                        else
                            GUIUtility.textFieldInput = true; // the repaint cleared it at its start
                    }
                    string shown = content.text;
                    if (secureText != null)
                        content.text = PasswordDisplayText(shown, maskChar);
                    style.Draw(position, content, id, false);
                    content.text = shown;
                    break;
            }
        }

        // Text longer than the limit is cut; a cut that would split a surrogate pair keeps the
        // pair out (the keyboard may hand back any text).
        static void CutToLength(GUIContent content, int maxLength)
        {
            string text = content.text;
            if (maxLength < 0 || text == null || text.Length <= maxLength)
                return;
            int cut = maxLength;
            if (cut > 0 && char.IsHighSurrogate(text[cut - 1]) && char.IsLowSurrogate(text[cut]))
                --cut;
            content.text = text.Substring(0, cut);
        }

        // ---- toggles ----

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }

        // Flips on a click released inside or on space while it has keyboard control (natively).
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            return Toggle(position, GUIUtility.GetControlID(s_ToggleHint, FocusType.Native, position), value, content, style);
        }

        internal static bool Toggle(Rect position, int id, bool value, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, style.m_Ptr);
        }

        // ---- toolbars and selection grids ----

        internal const string kFirstCellSuffix = " left", kMiddleCellSuffix = " mid", kLastCellSuffix = " right";

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.Temp(texts), skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.Temp(images), skin.button); }
        public static int Toolbar(Rect position, int selected, GUIContent[] contents) { return Toolbar(position, selected, contents, skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(images), style); }

        // One row of cells, the first and last drawn with the style's end styles.
        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            FindStyles(ref style, out first, out middle, out last, kFirstCellSuffix, kMiddleCellSuffix, kLastCellSuffix);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, GUIContent[] content, int xCount) { return SelectionGrid(position, selected, content, xCount, null); }
        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, style); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, style); }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
        {
            if (style == null)
                style = skin.button;
            return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
        }

        internal static void FindStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle, out GUIStyle last,
                                        string firstSuffix, string middleSuffix, string lastSuffix)
        {
            if (style == null)
                style = skin.button;
            string name = style.name;
            GUISkin current = skin;
            middle = current.FindStyle(name + middleSuffix) ?? style;
            first = current.FindStyle(name + firstSuffix) ?? middle;
            last = current.FindStyle(name + lastSuffix) ?? middle;
        }

        internal static int CalcTotalHorizontalSpacing(int xCount, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (xCount < 2)
                return 0;
            RectOffset f = first.margin, l = last.margin;
            if (xCount == 2)
                return Math.Max(f.right, l.left);
            RectOffset m = middle.margin;
            return Math.Max(f.right, m.left) + Math.Max(m.right, l.left) + Math.Max(m.right, m.left) * (xCount - 3);
        }

        internal static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style,
                                         GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.CheckGUIDepth();
            int count = contents == null ? 0 : contents.Length;
            if (count == 0)
                return selected;
            if (xCount <= 0)
            {
                Debug.LogWarning("A button grid needs at least one cell per row (xCount " + xCount + ")");
                return selected;
            }
            int id = GUIUtility.GetControlID(s_ButtonGridHint, FocusType.Native, position);
            int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
            float horizontal = CalcTotalHorizontalSpacing(xCount, style, first, middle, last);
            float vertical = Math.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float width = (position.width - horizontal) / xCount;
            float height = (position.height - vertical) / rows;
            if (style.fixedWidth != 0)
                width = style.fixedWidth;
            if (style.fixedHeight != 0)
                height = style.fixedHeight;
            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        Rect[] cells = CalcButtonRects(position, count, xCount, width, height, style, first, middle, last, false);
                        if (GetButtonGridMouseSelection(cells, e.mousePosition, true) != -1)
                        {
                            GUIUtility.hotControl = id;
                            e.Use();
                        }
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        e.Use();
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        e.Use();
                        Rect[] cells = CalcButtonRects(position, count, xCount, width, height, style, first, middle, last, false);
                        int picked = GetButtonGridMouseSelection(cells, e.mousePosition, true);
                        changed = true;
                        return picked;
                    }
                    break;
                case EventType.Repaint:
                    DrawButtonGrid(position, id, selected, contents, count, xCount, width, height, style, first, middle, last);
                    break;
            }
            return selected;
        }

        static void DrawButtonGrid(Rect position, int id, int selected, GUIContent[] contents, int count, int xCount,
                                   float width, float height, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
            try
            {
                position = new Rect(0, 0, position.width, position.height);
                Rect[] cells = CalcButtonRects(position, count, xCount, width, height, style, first, middle, last, false);
                Vector2 mouse = Event.current.mousePosition;
                int hot = GUIUtility.hotControl;
                bool isHot = hot == id;
                int hovered = GetButtonGridMouseSelection(cells, mouse, isHot);
                if (position.Contains(mouse))
                    GUIUtility.mouseUsed = true;
                bool on = enabled;
                for (int i = 0; i < count; ++i)
                {
                    if (i == selected)
                        continue;
                    bool hover = i == hovered && (on || isHot) && (isHot || hot == 0);
                    CellStyle(i, count, style, first, middle, last).Draw(cells[i], contents[i], hover, isHot && on, false, false);
                }
                if (selected >= 0 && selected < count)
                {
                    bool hover = selected == hovered && (on || isHot) && (isHot || hot == 0);
                    CellStyle(selected, count, style, first, middle, last).Draw(cells[selected], contents[selected], hover, isHot, true, false);
                }
                if (hovered >= 0)
                    tooltip = contents[hovered].tooltip;
            }
            finally
            {
                GUIClip.Pop();
            }
        }

        static GUIStyle CellStyle(int i, int count, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (count == 1)
                return style;
            if (i == count - 1)
                return last;
            return i == 0 ? first : middle;
        }

        internal static Rect[] CalcButtonRects(Rect position, int count, int xCount, float width, float height, GUIStyle style,
                                               GUIStyle first, GUIStyle middle, GUIStyle last, bool addBorders)
        {
            Rect[] cells = new Rect[count];
            float x = position.x, y = position.y;
            int column = 0;
            GUIStyle left = count > 1 ? first : style;
            RectOffset leftMargin = left.margin;
            int rowSpacing = Math.Max(style.margin.top, style.margin.bottom);
            for (int i = 0; i < count; ++i)
            {
                Rect r = new Rect(x, y, width, height);
                if (addBorders)
                    r = leftMargin.Add(r);
                float roundedX = Mathf.Round(r.x);
                r.width = Mathf.Round(r.x + r.width) - roundedX;
                r.x = roundedX;
                cells[i] = r;
                GUIStyle neighbour = i == count - 2 ? last : middle;
                x += width + Math.Max(leftMargin.right, neighbour.margin.left);
                if (++column >= xCount)
                {
                    column = 0;
                    y += height + rowSpacing;
                    x = position.x;
                }
            }
            return cells;
        }

        internal static int GetButtonGridMouseSelection(Rect[] cells, Vector2 point, bool findNearest)
        {
            for (int i = 0; i < cells.Length; ++i)
            {
                Rect r = cells[i];
                if (point.x >= r.xMin && point.x < r.xMax && point.y >= r.yMin && point.y < r.yMax)
                    return i;
            }
            if (!findNearest)
                return -1;
            float best = 10000000f;
            int winner = -1;
            for (int i = 0; i < cells.Length; ++i)
            {
                Rect r = cells[i];
                float cx = Mathf.Clamp(point.x, r.xMin, r.xMax), cy = Mathf.Clamp(point.y, r.yMin, r.yMax);
                float dx = point.x - cx, dy = point.y - cy;
                float distance = dx * dx + dy * dy;
                if (distance < best)
                {
                    best = distance;
                    winner = i;
                }
            }
            return winner;
        }
    }
}
