using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum TextWrapMode
    {
        Wrap = 0,
        NoWrap = 1,
        Shrink = 2,
        Grow = 3,
        BestFit = 4
    }

    public struct UIVertex
    {
        public Vector3 position;
        public Color32 color;
        public Vector2 uv;
    }

    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }

    public struct UILineInfo
    {
        public int startCharIdx;
        public int height;
    }

    // Lays text out for scripts: vertices, one record per cursor position and one per line. The
    // native generator is owned through m_Ptr and freed by Dispose (or the finaliser).
    public sealed class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;

        public TextGenerator()
        {
            Init();
        }

        ~TextGenerator()
        {
            Dispose();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_Populate_Internal(TextGenerator self, string str, Font font, ref Color color, int fontSize, FontStyle style, bool richText, TextWrapMode wrapMode, TextAnchor anchor, ref Vector2 extents, ref Vector2 pivot);

        public extern Rect rectExtents
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int vertexCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetVerts(UIVertex[] vertices);

        public extern int characterCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetCharacters(UICharInfo[] characters);

        public extern int lineCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetLines(UILineInfo[] lines);
    }
}
