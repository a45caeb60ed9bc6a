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

    public sealed partial class RectOffset
    {
        public extern int left
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int right
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int top
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int bottom
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int horizontal
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int vertical
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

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

        public extern int imagePosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int alignment
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool wordWrap
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int clipping
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_get_contentOffset(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_set_contentOffset(ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_get_Internal_clipOffset(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void INTERNAL_set_Internal_clipOffset(ref Vector2 value);

        public extern float fixedWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float fixedHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool stretchWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool stretchHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetLineHeight(IntPtr target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetFontInternal(Font value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Font GetFontInternal();

        public extern int fontSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int fontStyle
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool richText
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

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
