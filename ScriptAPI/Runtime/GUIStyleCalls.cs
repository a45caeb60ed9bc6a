using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // The arguments of a style draw: the native style, the rectangle and four flags (0 or 1).
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public IntPtr target;
        public Rect position;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
    }

    // The arguments of a draw with a text selection.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
        public int drawSelectionAsComposition;
    }

    public sealed partial class GUIStyleState
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetBackgroundInternal(Texture2D value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Texture2D GetBackgroundInternal();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_get_textColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_set_textColor(ref Color value);
    }

    // The field properties of offsets and styles try the raw call first; it answers false for an
    // object without its record (or before the class's layout is taken), and the regular call then
    // raises NullReferenceException "GetRef" (or takes the layout and answers). Inlined, so a
    // property costs the script one raw call.
    public sealed partial class RectOffset
    {
        public int left
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_left_Fast(out value) ? value : get_left(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_left_Fast(value)) set_left(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_left_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_left(RectOffset self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_left_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_left(RectOffset self, int value);

        public int right
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_right_Fast(out value) ? value : get_right(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_right_Fast(value)) set_right(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_right_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_right(RectOffset self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_right_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_right(RectOffset self, int value);

        public int top
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_top_Fast(out value) ? value : get_top(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_top_Fast(value)) set_top(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_top_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_top(RectOffset self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_top_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_top(RectOffset self, int value);

        public int bottom
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_bottom_Fast(out value) ? value : get_bottom(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_bottom_Fast(value)) set_bottom(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_bottom_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_bottom(RectOffset self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_bottom_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_bottom(RectOffset self, int value);

        public int horizontal
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_horizontal_Fast(out value) ? value : get_horizontal(this); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_horizontal_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_horizontal(RectOffset self);

        public int vertical
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_vertical_Fast(out value) ? value : get_vertical(this); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_vertical_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_vertical(RectOffset self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect INTERNAL_CALL_Add(RectOffset self, ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect INTERNAL_CALL_Remove(RectOffset self, ref Rect rect);
    }

    public sealed partial class GUIStyle
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void InitCopy(GUIStyle other);

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern IntPtr GetStyleStatePtr(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void AssignStyleState(int idx, IntPtr srcStyleState);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern IntPtr GetRectOffsetPtr(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void AssignRectOffset(int idx, IntPtr srcRectOffset);

        public ImagePosition imagePosition
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return (ImagePosition)(get_imagePosition_Fast(out value) ? value : get_imagePosition(this)); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_imagePosition_Fast((int)value)) set_imagePosition(this, (int)value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_imagePosition_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_imagePosition(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_imagePosition_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_imagePosition(GUIStyle self, int value);

        public TextAnchor alignment
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return (TextAnchor)(get_alignment_Fast(out value) ? value : get_alignment(this)); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_alignment_Fast((int)value)) set_alignment(this, (int)value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_alignment_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_alignment(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_alignment_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_alignment(GUIStyle self, int value);

        public bool wordWrap
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { bool value; return get_wordWrap_Fast(out value) ? value : get_wordWrap(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_wordWrap_Fast(value)) set_wordWrap(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_wordWrap_Fast(out bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool get_wordWrap(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_wordWrap_Fast(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_wordWrap(GUIStyle self, bool value);

        public TextClipping clipping
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return (TextClipping)(get_clipping_Fast(out value) ? value : get_clipping(this)); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_clipping_Fast((int)value)) set_clipping(this, (int)value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_clipping_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_clipping(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_clipping_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_clipping(GUIStyle self, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_get_contentOffset(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_set_contentOffset(ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_get_Internal_clipOffset(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_set_Internal_clipOffset(ref Vector2 value);

        public float fixedWidth
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { float value; return get_fixedWidth_Fast(out value) ? value : get_fixedWidth(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_fixedWidth_Fast(value)) set_fixedWidth(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_fixedWidth_Fast(out float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float get_fixedWidth(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_fixedWidth_Fast(float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_fixedWidth(GUIStyle self, float value);

        public float fixedHeight
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { float value; return get_fixedHeight_Fast(out value) ? value : get_fixedHeight(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_fixedHeight_Fast(value)) set_fixedHeight(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_fixedHeight_Fast(out float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float get_fixedHeight(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_fixedHeight_Fast(float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_fixedHeight(GUIStyle self, float value);

        public bool stretchWidth
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { bool value; return get_stretchWidth_Fast(out value) ? value : get_stretchWidth(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_stretchWidth_Fast(value)) set_stretchWidth(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_stretchWidth_Fast(out bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool get_stretchWidth(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_stretchWidth_Fast(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_stretchWidth(GUIStyle self, bool value);

        public bool stretchHeight
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { bool value; return get_stretchHeight_Fast(out value) ? value : get_stretchHeight(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_stretchHeight_Fast(value)) set_stretchHeight(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_stretchHeight_Fast(out bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool get_stretchHeight(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_stretchHeight_Fast(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_stretchHeight(GUIStyle self, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetLineHeight(IntPtr target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetFontInternal(Font value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Font GetFontInternal();

        public int fontSize
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return get_fontSize_Fast(out value) ? value : get_fontSize(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_fontSize_Fast(value)) set_fontSize(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_fontSize_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_fontSize(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_fontSize_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_fontSize(GUIStyle self, int value);

        public FontStyle fontStyle
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { int value; return (FontStyle)(get_fontStyle_Fast(out value) ? value : get_fontStyle(this)); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_fontStyle_Fast((int)value)) set_fontStyle(this, (int)value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_fontStyle_Fast(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int get_fontStyle(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_fontStyle_Fast(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_fontStyle(GUIStyle self, int value);

        public bool richText
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { bool value; return get_richText_Fast(out value) ? value : get_richText(this); }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set { if (!set_richText_Fast(value)) set_richText(this, value); }
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_richText_Fast(out bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool get_richText(GUIStyle self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool set_richText_Fast(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_richText(GUIStyle self, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Draw(GUIContent content, ref Internal_DrawArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_Draw2(IntPtr style, ref Rect position, GUIContent content, int controlID, bool on);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_DrawPrefixLabel(IntPtr style, ref Rect position, GUIContent content, int controlID, bool on);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashOffset();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, GUIContent content, int pos, ref Color cursorColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_DrawWithTextSelection(GUIContent content, ref Internal_DrawWithTextSelectionArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDefaultFont(Font font);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, GUIContent content, int cursorStringIndex, out Vector2 ret);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, GUIContent content, ref Vector2 cursorPixelPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int Internal_GetNumCharactersThatFitWithinWidth(IntPtr target, string text, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_CalcSize(IntPtr target, GUIContent content, out Vector2 ret);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_CalcHeight(IntPtr target, GUIContent content, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_CalcMinMaxWidth(IntPtr target, GUIContent content, out float minWidth, out float maxWidth);
    }
}
