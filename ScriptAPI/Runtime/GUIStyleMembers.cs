using System;

namespace VorelEngine
{
    // Where a style puts the image relative to the text.
    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3
    }

    // What happens to text wider than the content area.
    public enum TextClipping
    {
        Overflow = 0,
        Clip = 1
    }

    public sealed partial class GUIStyleState
    {
        // The script-side reference to the background, so the texture stays loaded while the
        // state shows it.
#pragma warning disable 0414
        private Texture2D m_Background;
#pragma warning restore 0414

        public Texture2D background
        {
            get { return GetBackgroundInternal(); }
            set { SetBackgroundInternal(value); m_Background = value; }
        }

        public Color textColor
        {
            get { Color value; INTERNAL_get_textColor(out value); return value; }
            set { INTERNAL_set_textColor(ref value); }
        }

        // Refreshes the cached background from the native record (after a load or a copy).
        internal void RefreshBackground()
        {
            m_Background = GetBackgroundInternal();
        }
    }

    public sealed partial class RectOffset
    {
        public RectOffset(int left, int right, int top, int bottom)
        {
            Init();
            this.left = left;
            this.right = right;
            this.top = top;
            this.bottom = bottom;
        }

        // The rectangle grown by the offsets.
        public Rect Add(Rect rect)
        {
            return INTERNAL_CALL_Add(this, ref rect);
        }

        // The rectangle shrunk by the offsets.
        public Rect Remove(Rect rect)
        {
            return INTERNAL_CALL_Remove(this, ref rect);
        }

        public override string ToString()
        {
            return EngineStringFormat.Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", left, right, top, bottom);
        }
    }

    // State and offset handles are made once per slot and borrow the style's record; assigning one
    // copies the given record into the slot.
    public sealed partial class GUIStyle
    {
        private GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
        private RectOffset m_Border, m_Padding, m_Margin, m_Overflow;
#pragma warning disable 0414 // keeps the font loaded while the style uses it
        private Font m_FontInternal;
#pragma warning restore 0414

        private static GUIStyle s_None;

        public static bool showKeyboardFocus = true;

        public GUIStyle(GUIStyle other)
        {
            if (other == null)
                throw new NullReferenceException("The style to copy is null.");
            InitCopy(other);
        }

        public static GUIStyle none
        {
            get { return s_None ?? (s_None = new GUIStyle()); }
        }

        private GUIStyleState State(ref GUIStyleState slot, int index)
        {
            return slot ?? (slot = new GUIStyleState(this, GetStyleStatePtr(index)));
        }

        private void AssignState(ref GUIStyleState slot, int index, GUIStyleState value)
        {
            State(ref slot, index);
            AssignStyleState(index, value.m_Ptr);
            slot.RefreshBackground();
        }

        private RectOffset Offset(ref RectOffset slot, int index)
        {
            return slot ?? (slot = new RectOffset(this, GetRectOffsetPtr(index)));
        }

        public GUIStyleState normal { get { return State(ref m_Normal, 0); } set { AssignState(ref m_Normal, 0, value); } }
        public GUIStyleState hover { get { return State(ref m_Hover, 1); } set { AssignState(ref m_Hover, 1, value); } }
        public GUIStyleState active { get { return State(ref m_Active, 2); } set { AssignState(ref m_Active, 2, value); } }
        public GUIStyleState focused { get { return State(ref m_Focused, 3); } set { AssignState(ref m_Focused, 3, value); } }
        public GUIStyleState onNormal { get { return State(ref m_OnNormal, 4); } set { AssignState(ref m_OnNormal, 4, value); } }
        public GUIStyleState onHover { get { return State(ref m_OnHover, 5); } set { AssignState(ref m_OnHover, 5, value); } }
        public GUIStyleState onActive { get { return State(ref m_OnActive, 6); } set { AssignState(ref m_OnActive, 6, value); } }
        public GUIStyleState onFocused { get { return State(ref m_OnFocused, 7); } set { AssignState(ref m_OnFocused, 7, value); } }

        public RectOffset border { get { return Offset(ref m_Border, 0); } set { AssignRectOffset(0, value.m_Ptr); } }
        public RectOffset margin { get { return Offset(ref m_Margin, 1); } set { AssignRectOffset(1, value.m_Ptr); } }
        public RectOffset padding { get { return Offset(ref m_Padding, 2); } set { AssignRectOffset(2, value.m_Ptr); } }
        public RectOffset overflow { get { return Offset(ref m_Overflow, 3); } set { AssignRectOffset(3, value.m_Ptr); } }

        public Vector2 contentOffset
        {
            get { Vector2 value; INTERNAL_get_contentOffset(out value); return value; }
            set { INTERNAL_set_contentOffset(ref value); }
        }

        internal Vector2 Internal_clipOffset
        {
            get { Vector2 value; INTERNAL_get_Internal_clipOffset(out value); return value; }
            set { INTERNAL_set_Internal_clipOffset(ref value); }
        }

        public Font font
        {
            get { return GetFontInternal(); }
            set { SetFontInternal(value); m_FontInternal = value; }
        }

        public float lineHeight
        {
            get { return Mathf.Round(Internal_GetLineHeight(m_Ptr)); }
        }

        public bool isHeightDependantOnWidth
        {
            get { return fixedHeight == 0 && wordWrap && imagePosition != ImagePosition.ImageOnly; }
        }

        // Refreshes the script-side references of the font and the eight backgrounds from the
        // native record (skins call it when they are enabled).
        internal void CreateObjectReferences()
        {
            m_FontInternal = GetFontInternal();
            normal.RefreshBackground();
            hover.RefreshBackground();
            active.RefreshBackground();
            focused.RefreshBackground();
            onNormal.RefreshBackground();
            onHover.RefreshBackground();
            onActive.RefreshBackground();
            onFocused.RefreshBackground();
        }

        // ---- drawing ----

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.none, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.Temp(text), isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.Temp(image), isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.isHover = isHover ? 1 : 0;
            arguments.isActive = isActive ? 1 : 0;
            arguments.on = on ? 1 : 0;
            arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref arguments);
        }

        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // Hover, active and focus looks worked out natively from the control ID.
        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            if (content == null)
            {
                Debug.LogError("Style.Draw may not be called with GUIContent that is null.");
                return;
            }
            INTERNAL_CALL_Internal_Draw2(m_Ptr, ref position, content, controlID, on);
        }

        internal void DrawPrefixLabel(Rect position, GUIContent content, int controlID)
        {
            if (content == null)
            {
                Debug.LogError("Style.DrawPrefixLabel may not be called with GUIContent that is null.");
                return;
            }
            INTERNAL_CALL_Internal_DrawPrefixLabel(m_Ptr, ref position, content, controlID, false);
        }

        // The cursor colour of this moment: the skin's cursor colour in the visible half of a
        // blink cycle, transparent in the other (always visible with a speed of 0).
        private static Color CursorColor(GUISettings settings)
        {
            float speed = settings.cursorFlashSpeed;
            double t = Time.realtimeSinceStartup - Internal_GetCursorFlashOffset();
            if (speed == 0 || (t % speed) / speed < 0.5)
                return settings.cursorColor;
            return new Color(0, 0, 0, 0);
        }

        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            Event e = Event.current;
            if (e == null || e.type != EventType.Repaint)
                return;
            Color cursorColor = CursorColor(GUISettings.OfCurrentSkin);
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content, character, ref cursorColor);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        internal void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                            int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            GUISettings settings = GUISettings.OfCurrentSkin;
            Event e = Event.current;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CursorColor(settings);
            arguments.selectionColor = settings.selectionColor;
            arguments.isHover = e != null && position.Contains(e.mousePosition) ? 1 : 0;
            arguments.isActive = controlID == GUIUtility.hotControl ? 1 : 0;
            arguments.on = 0;
            arguments.hasKeyboardFocus = controlID == GUIUtility.keyboardControl && showKeyboardFocus ? 1 : 0;
            arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
            Internal_DrawWithTextSelection(content, ref arguments);
        }

        // ---- measuring ----

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content, out size);
            return size;
        }

        // A content size with the padding around it, each side rounded up; a fixed size wins.
        public Vector2 CalcScreenSize(Vector2 contentSize)
        {
            RectOffset pad = padding;
            return new Vector2(fixedWidth != 0 ? fixedWidth : Mathf.Ceil(contentSize.x + pad.left + pad.right),
                               fixedHeight != 0 ? fixedHeight : Mathf.Ceil(contentSize.y + pad.top + pad.bottom));
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return Internal_CalcHeight(m_Ptr, content, width);
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content, out minWidth, out maxWidth);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content, cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content, ref cursorPixelPosition);
        }

        internal int GetNumCharactersThatFitWithinWidth(string text, float width)
        {
            return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width);
        }

        // A style by name from the current skin.
        public static implicit operator GUIStyle(string str)
        {
            if (GUISkin.current == null)
            {
                Debug.LogError("Unable to use a named GUIStyle without a current skin. Most likely you need to move your GUIStyle initialization code to OnGUI");
                return GUISkin.error;
            }
            return GUISkin.current.GetStyle(str);
        }

        public override string ToString()
        {
            return EngineStringFormat.Format("GUIStyle '{0}'", name);
        }
    }
}
