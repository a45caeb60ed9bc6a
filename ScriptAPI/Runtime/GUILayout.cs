using System;

namespace VorelEngine
{
    // The controls of GUI laid out automatically: each call asks the layout for the rectangle of a
    // new entry (recorded in the layout event, placed in the later ones) and draws the control there.
    // A script makes the same calls in every event of a pass.
    public class GUILayout
    {
        // The texts sliders and scroll bars are measured with.
        static readonly string s_HorizontalSample = "mmmmm", s_VerticalSliderSample = "m\nm\nm",
            s_VerticalScrollbarSample = "m\nm\nm\nm";
        internal const string kHorizontalBarSuffix = "HorizontalScrollbar", kVerticalBarSuffix = "VerticalScrollbar";

        static GUISkin skin { get { return GUI.skin; } }

        // ---- Label ----

        public static void Label(Texture image, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(image), skin.label, options); }
        public static void Label(Texture image, GUIStyle style, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(image), style, options); }
        public static void Label(string text, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(text), skin.label, options); }
        public static void Label(string text, GUIStyle style, params GUILayoutOption[] options) { DoLabel(GUIContent.Temp(text), style, options); }
        public static void Label(GUIContent content, params GUILayoutOption[] options) { DoLabel(content, skin.label, options); }
        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { DoLabel(content, style, options); }

        static void DoLabel(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(content, style, options);
            GUI.Label(r, content, style);
        }

        // ---- Box ----

        public static void Box(Texture image, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(image), skin.box, options); }
        public static void Box(Texture image, GUIStyle style, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(image), style, options); }
        public static void Box(string text, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(text), skin.box, options); }
        public static void Box(string text, GUIStyle style, params GUILayoutOption[] options) { DoBox(GUIContent.Temp(text), style, options); }
        public static void Box(GUIContent content, params GUILayoutOption[] options) { DoBox(content, skin.box, options); }
        public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { DoBox(content, style, options); }

        static void DoBox(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(content, style, options);
            GUI.Box(r, content, style);
        }

        // ---- Button ----

        public static bool Button(Texture image, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(image), skin.button, options); }
        public static bool Button(Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(image), style, options); }
        public static bool Button(string text, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(text), skin.button, options); }
        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options) { return DoButton(GUIContent.Temp(text), style, options); }
        public static bool Button(GUIContent content, params GUILayoutOption[] options) { return DoButton(content, skin.button, options); }
        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoButton(content, style, options); }

        static bool DoButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(content, style, options);
            return GUI.Button(r, content, style);
        }

        // ---- RepeatButton ----

        public static bool RepeatButton(Texture image, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(image), skin.button, options); }
        public static bool RepeatButton(Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(image), style, options); }
        public static bool RepeatButton(string text, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(text), skin.button, options); }
        public static bool RepeatButton(string text, GUIStyle style, params GUILayoutOption[] options) { return DoRepeatButton(GUIContent.Temp(text), style, options); }
        public static bool RepeatButton(GUIContent content, params GUILayoutOption[] options) { return DoRepeatButton(content, skin.button, options); }
        public static bool RepeatButton(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoRepeatButton(content, style, options); }

        static bool DoRepeatButton(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(content, style, options);
            return GUI.RepeatButton(r, content, style);
        }

        // ---- Toggle ----

        public static bool Toggle(bool value, Texture image, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(image), skin.toggle, options); }
        public static bool Toggle(bool value, Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(image), style, options); }
        public static bool Toggle(bool value, string text, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(text), skin.toggle, options); }
        public static bool Toggle(bool value, string text, GUIStyle style, params GUILayoutOption[] options) { return DoToggle(value, GUIContent.Temp(text), style, options); }
        public static bool Toggle(bool value, GUIContent content, params GUILayoutOption[] options) { return DoToggle(value, content, skin.toggle, options); }
        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoToggle(value, content, style, options); }

        static bool DoToggle(bool value, GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(content, style, options);
            return GUI.Toggle(r, value, content, style);
        }

        // ---- text fields ----

        public static string TextField(string text, params GUILayoutOption[] options) { return DoTextField(text, -1, false, skin.textField, options); }
        public static string TextField(string text, int maxLength, params GUILayoutOption[] options) { return DoTextField(text, maxLength, false, skin.textField, options); }
        public static string TextField(string text, GUIStyle style, params GUILayoutOption[] options) { return DoTextField(text, -1, false, style, options); }
        // Edits multi-line text, as the overload with both a maximum length and a style always has.
        public static string TextField(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options) { return DoTextField(text, maxLength, true, style, options); }

        public static string TextArea(string text, params GUILayoutOption[] options) { return DoTextField(text, -1, true, skin.textArea, options); }
        public static string TextArea(string text, int maxLength, params GUILayoutOption[] options) { return DoTextField(text, maxLength, true, skin.textArea, options); }
        public static string TextArea(string text, GUIStyle style, params GUILayoutOption[] options) { return DoTextField(text, -1, true, style, options); }
        public static string TextArea(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options) { return DoTextField(text, maxLength, true, style, options); }

        // Measured with the text being composed by the input method while the field has the keyboard.
        static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style, GUILayoutOption[] options)
        {
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            GUIContent content = GUIContent.Temp(text);
            bool focused = GUIUtility.keyboardControl == id;
            if (focused)
                content.text = text + Input.compositionString;
            Rect r = GUILayoutUtility.GetRect(content, style, options);
            if (focused)
                content.text = text;
            GUI.DoTextField(r, id, content, multiline, maxLength, style, null, '\0');
            return content.text;
        }

        public static string PasswordField(string password, char maskChar, params GUILayoutOption[] options) { return DoPasswordField(password, maskChar, -1, skin.textField, options); }
        public static string PasswordField(string password, char maskChar, int maxLength, params GUILayoutOption[] options) { return DoPasswordField(password, maskChar, maxLength, skin.textField, options); }
        public static string PasswordField(string password, char maskChar, GUIStyle style, params GUILayoutOption[] options) { return DoPasswordField(password, maskChar, -1, style, options); }
        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style, params GUILayoutOption[] options) { return DoPasswordField(password, maskChar, maxLength, style, options); }

        // Always measured with the skin's text field, whatever style it is drawn with.
        static string DoPasswordField(string password, char maskChar, int maxLength, GUIStyle style, GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(GUI.PasswordDisplayText(password, maskChar));
            Rect r = GUILayoutUtility.GetRect(content, skin.textField, options);
            return GUI.PasswordField(r, password, maskChar, maxLength, style);
        }

        // ---- toolbars and selection grids ----

        public static int Toolbar(int selected, string[] texts, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(texts), skin.button, options); }
        public static int Toolbar(int selected, Texture[] images, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(images), skin.button, options); }
        public static int Toolbar(int selected, GUIContent[] content, params GUILayoutOption[] options) { return Toolbar(selected, content, skin.button, options); }
        public static int Toolbar(int selected, string[] texts, GUIStyle style, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(texts), style, options); }
        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params GUILayoutOption[] options) { return Toolbar(selected, GUIContent.Temp(images), style, options); }

        // As wide as its widest cell times the count, plus the margins between the cells.
        public static int Toolbar(int selected, GUIContent[] contents, GUIStyle style, params GUILayoutOption[] options)
        {
            GUIStyle first, middle, last;
            GUI.FindStyles(ref style, out first, out middle, out last, GUI.kFirstCellSuffix, GUI.kMiddleCellSuffix, GUI.kLastCellSuffix);
            Vector2 size = MeasureToolbar(contents, style, first, middle, last);
            Rect r = GUILayoutUtility.GetRect(size.x, size.y, style, options);
            return GUI.Toolbar(r, selected, contents, style);
        }

        // (width with margins, height) of a toolbar's contents; measuredWith, when given, receives
        // the style each cell was measured with.
        internal static Vector2 MeasureToolbar(GUIContent[] contents, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last,
                                               System.Collections.Generic.List<GUIStyle> measuredWith = null)
        {
            int n = contents == null ? 0 : contents.Length;
            GUIStyle current = style, next = style, end = style;
            if (n > 1)
            {
                current = first;
                next = middle;
                end = last;
            }
            float margins = current.margin.left;
            Vector2 size = Vector2.zero;
            for (int i = 0; i < n; ++i)
            {
                if (i == n - 2)
                {
                    current = next;
                    next = end;
                }
                if (i == n - 1)
                    current = end;
                Vector2 measured = current.CalcSize(contents[i]);
                if (measuredWith != null)
                    measuredWith.Add(current);
                size.x = Math.Max(size.x, measured.x);
                size.y = Math.Max(size.y, measured.y);
                if (i == n - 1)
                    margins += current.margin.right;
                else
                    margins += Math.Max(current.margin.right, next.margin.left);
            }
            return new Vector2(size.x * n + margins, size.y);
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(texts), xCount, skin.button, options); }
        public static int SelectionGrid(int selected, Texture[] images, int xCount, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(images), xCount, skin.button, options); }
        public static int SelectionGrid(int selected, GUIContent[] content, int xCount, params GUILayoutOption[] options) { return SelectionGrid(selected, content, xCount, skin.button, options); }
        public static int SelectionGrid(int selected, string[] texts, int xCount, GUIStyle style, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(texts), xCount, style, options); }
        public static int SelectionGrid(int selected, Texture[] images, int xCount, GUIStyle style, params GUILayoutOption[] options) { return SelectionGrid(selected, GUIContent.Temp(images), xCount, style, options); }

        public static int SelectionGrid(int selected, GUIContent[] contents, int xCount, GUIStyle style, params GUILayoutOption[] options)
        {
            Rect r = GUILayoutGridEntry.GetGridRect(contents, xCount, style, options);
            return GUI.SelectionGrid(r, selected, contents, xCount, style);
        }

        // ---- sliders and scroll bars ----

        public static float HorizontalSlider(float value, float leftValue, float rightValue, params GUILayoutOption[] options)
        {
            return HorizontalSlider(value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb, options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
                                             params GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(GUIContent.Temp(s_HorizontalSample), slider, options);
            return GUI.HorizontalSlider(r, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, params GUILayoutOption[] options)
        {
            return VerticalSlider(value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb, options);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb,
                                           params GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(GUIContent.Temp(s_VerticalSliderSample), slider, options);
            return GUI.VerticalSlider(r, value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, params GUILayoutOption[] options)
        {
            return HorizontalScrollbar(value, size, leftValue, rightValue, skin.horizontalScrollbar, options);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, GUIStyle style,
                                                params GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(GUIContent.Temp(s_HorizontalSample), style, options);
            return GUI.HorizontalScrollbar(r, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue, params GUILayoutOption[] options)
        {
            return VerticalScrollbar(value, size, topValue, bottomValue, skin.verticalScrollbar, options);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue, GUIStyle style,
                                              params GUILayoutOption[] options)
        {
            Rect r = GUILayoutUtility.GetRect(GUIContent.Temp(s_VerticalScrollbarSample), style, options);
            return GUI.VerticalScrollbar(r, value, size, topValue, bottomValue, style);
        }

        // ---- space ----

        // A fixed extent along the stacking axis of the group it is in, nothing across it.
        public static void Space(float pixels)
        {
            GUIUtility.CheckGUIDepth();
            if (GUILayoutUtility.current.topGroup.vertical)
                GUILayoutUtility.GetRect(0, pixels, GUILayoutUtility.spacerStyle, Height(pixels));
            else
                GUILayoutUtility.GetRect(pixels, 0, GUILayoutUtility.spacerStyle, Width(pixels));
        }

        // Weight 10000 against an expanding control's 1: it takes nearly all the leftover space.
        public static void FlexibleSpace()
        {
            GUIUtility.CheckGUIDepth();
            GUILayoutOption option = GUILayoutUtility.current.topGroup.vertical
                ? new GUILayoutOption(GUILayoutOption.Kind.StretchHeight, 10000)
                : new GUILayoutOption(GUILayoutOption.Kind.StretchWidth, 10000);
            GUILayoutUtility.GetRect(0, 0, GUILayoutUtility.spacerStyle, option);
        }

        // ---- groups ----

        public static void BeginHorizontal(params GUILayoutOption[] options) { BeginHorizontal(GUIContent.none, GUIStyle.none, options); }
        public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options) { BeginHorizontal(GUIContent.none, style, options); }
        public static void BeginHorizontal(string text, GUIStyle style, params GUILayoutOption[] options) { BeginHorizontal(GUIContent.Temp(text), style, options); }
        public static void BeginHorizontal(Texture image, GUIStyle style, params GUILayoutOption[] options) { BeginHorizontal(GUIContent.Temp(image), style, options); }

        public static void BeginHorizontal(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
            g.vertical = false;
            if (style != GUIStyle.none || content != GUIContent.none)
                GUI.Box(g.rect, content, style);
        }

        public static void EndHorizontal() { GUILayoutUtility.EndLayoutGroup(); }

        public static void BeginVertical(params GUILayoutOption[] options) { BeginVertical(GUIContent.none, GUIStyle.none, options); }
        public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options) { BeginVertical(GUIContent.none, style, options); }
        public static void BeginVertical(string text, GUIStyle style, params GUILayoutOption[] options) { BeginVertical(GUIContent.Temp(text), style, options); }
        public static void BeginVertical(Texture image, GUIStyle style, params GUILayoutOption[] options) { BeginVertical(GUIContent.Temp(image), style, options); }

        // Draws its box only with a real style: a content alone is not drawn.
        public static void BeginVertical(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
            g.vertical = true;
            if (style != GUIStyle.none)
                GUI.Box(g.rect, content, style);
        }

        public static void EndVertical() { GUILayoutUtility.EndLayoutGroup(); }

        // ---- areas ----

        public static void BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent.none, GUIStyle.none); }
        public static void BeginArea(Rect screenRect, string text) { BeginArea(screenRect, GUIContent.Temp(text), GUIStyle.none); }
        public static void BeginArea(Rect screenRect, Texture image) { BeginArea(screenRect, GUIContent.Temp(image), GUIStyle.none); }
        public static void BeginArea(Rect screenRect, GUIContent content) { BeginArea(screenRect, content, GUIStyle.none); }
        public static void BeginArea(Rect screenRect, GUIStyle style) { BeginArea(screenRect, GUIContent.none, style); }
        public static void BeginArea(Rect screenRect, string text, GUIStyle style) { BeginArea(screenRect, GUIContent.Temp(text), style); }
        public static void BeginArea(Rect screenRect, Texture image, GUIStyle style) { BeginArea(screenRect, GUIContent.Temp(image), style); }

        public static void BeginArea(Rect screenRect, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckGUIDepth();
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutArea(style, typeof(GUILayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                g.resetOrigin = true;
                g.minWidth = g.maxWidth = screenRect.width;
                g.minHeight = g.maxHeight = screenRect.height;
                g.rect = Rect.MinMaxRect(screenRect.xMin, screenRect.yMin, g.rect.xMax, g.rect.yMax);
            }
            GUI.BeginGroup(g.rect, content, style);
        }

        // Pops in every event, used ones included: BeginArea pushed a group and a clip in each.
        public static void EndArea()
        {
            GUIUtility.CheckGUIDepth();
            GUILayoutUtility.current.groupStack.Pop();
            GUILayoutUtility.current.topGroup = (GUILayoutGroup)GUILayoutUtility.current.groupStack.Peek();
            GUI.EndGroup();
        }

        // ---- scroll views ----

        public static Vector2 BeginScrollView(Vector2 scrollPosition, params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, skin.horizontalScrollbar,
                                   skin.verticalScrollbar, skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
        {
            return BeginScrollView(scrollPosition, style, null);
        }

        // The bar styles are the style's name with the bar suffixes, else the skin's bars.
        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style, params GUILayoutOption[] options)
        {
            string name = style.name;
            GUISkin current = skin;
            GUIStyle vertical = current.FindStyle(name + kVerticalBarSuffix) ?? current.verticalScrollbar;
            GUIStyle horizontal = current.FindStyle(name + kHorizontalBarSuffix) ?? current.horizontalScrollbar;
            return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              params GUILayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                                   verticalScrollbar, skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background,
                                              params GUILayoutOption[] options)
        {
            GUIUtility.CheckGUIDepth();
            GUILayoutScrollGroup g =
                (GUILayoutScrollGroup)GUILayoutUtility.BeginLayoutGroup(background, null, typeof(GUILayoutScrollGroup));
            if (Event.current.type == EventType.Layout)
            {
                g.resetOrigin = true;
                g.vertical = true;
                g.stretchWidth = 1;
                g.stretchHeight = 1;
                g.verticalBarStyle = verticalScrollbar;
                g.horizontalBarStyle = horizontalScrollbar;
                g.showsVerticalBar = alwaysShowVertical;
                g.showsHorizontalBar = alwaysShowHorizontal;
                g.ApplyOptions(options);
            }
            return GUI.BeginScrollView(g.rect, scrollPosition, new Rect(0, 0, g.clientWidth, g.clientHeight),
                                       alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                       background);
        }

        public static void EndScrollView() { EndScrollView(true); }

        public static void EndScrollView(bool handleScrollWheel)
        {
            GUILayoutUtility.EndLayoutGroup();
            GUI.EndScrollView(handleScrollWheel);
        }

        // ---- windows ----

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, params GUILayoutOption[] options) { return DoWindow(id, screenRect, func, GUIContent.Temp(text), skin.window, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, params GUILayoutOption[] options) { return DoWindow(id, screenRect, func, GUIContent.Temp(image), skin.window, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, params GUILayoutOption[] options) { return DoWindow(id, screenRect, func, content, skin.window, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style, params GUILayoutOption[] options) { return DoWindow(id, screenRect, func, GUIContent.Temp(text), style, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, GUIStyle style, params GUILayoutOption[] options) { return DoWindow(id, screenRect, func, GUIContent.Temp(image), style, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoWindow(id, screenRect, func, content, style, options); }

        static Rect DoWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style,
                             GUILayoutOption[] options)
        {
            GUIUtility.CheckGUIDepth();
            WindowLayoutCallback callback = new WindowLayoutCallback(func, screenRect, content, options, style);
            return GUI.Window(id, screenRect, callback.Run, content, style);
        }

        // Lays the window's contents out in its top group before the script's function runs.
        sealed class WindowLayoutCallback
        {
            readonly GUI.WindowFunction function;
            readonly Rect screenRect;
            readonly GUILayoutOption[] options;
            readonly GUIStyle style;

            public WindowLayoutCallback(GUI.WindowFunction function, Rect screenRect, GUIContent content,
                                        GUILayoutOption[] options, GUIStyle style)
            {
                this.function = function;
                this.screenRect = screenRect;
                this.options = options;
                this.style = style;
            }

            public void Run(int windowID)
            {
                GUILayoutGroup g = GUILayoutUtility.current.topGroup;
                if (Event.current.type == EventType.Layout)
                {
                    g.resetOrigin = true;
                    g.rect = screenRect;
                    if (options != null)
                        g.ApplyOptions(options);
                    g.forWindow = true;
                    g.windowID = windowID;
                    g.style = style;
                }
                else
                    g.cursor = 0;
                if (function != null)
                    function(windowID);
            }
        }

        // ---- layout options ----

        public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Kind.FixedWidth, width); }
        public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Kind.FixedHeight, height); }
        public static GUILayoutOption MinWidth(float minWidth) { return new GUILayoutOption(GUILayoutOption.Kind.MinWidth, minWidth); }
        public static GUILayoutOption MaxWidth(float maxWidth) { return new GUILayoutOption(GUILayoutOption.Kind.MaxWidth, maxWidth); }
        public static GUILayoutOption MinHeight(float minHeight) { return new GUILayoutOption(GUILayoutOption.Kind.MinHeight, minHeight); }
        public static GUILayoutOption MaxHeight(float maxHeight) { return new GUILayoutOption(GUILayoutOption.Kind.MaxHeight, maxHeight); }
        public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Kind.StretchWidth, expand ? 1 : 0); }
        public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Kind.StretchHeight, expand ? 1 : 0); }
    }
}
