using System;
using System.Collections;
using System.Collections.Generic;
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

    // Every option of one text layout.
    public struct TextGenerationSettings
    {
        public Color color;
        public int fontSize;
        public FontStyle fontStyle;
        public bool richText;
        public TextAnchor textAnchor;
        public TextWrapMode wrapMode;
        public Vector2 extents;
        public Vector2 pivot;
        public Font font;

        // Equal when the colours' bytes are.
        private bool CompareColors(Color left, Color right)
        {
            object a = (Color32)left, b = (Color32)right;
            return a.Equals(b);
        }

        private bool CompareVector2(Vector2 left, Vector2 right)
        {
            return Mathf.Approximately(left.x, right.x) && Mathf.Approximately(left.y, right.y);
        }

        public bool Equals(TextGenerationSettings other)
        {
            return CompareColors(color, other.color) && fontSize == other.fontSize && fontStyle == other.fontStyle &&
                   richText == other.richText && textAnchor == other.textAnchor && wrapMode == other.wrapMode &&
                   CompareVector2(extents, other.extents) && CompareVector2(pivot, other.pivot) && font == other.font;
        }
    }

    // Lays text out for scripts: vertices, one record per cursor position and one per line. The
    // native generator is owned through m_Ptr and freed by Dispose (or the finaliser). The last
    // text and settings are remembered so that the same request again lays nothing out, and each
    // list is copied from the native result only on its first read after a layout.
    public sealed class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;
        private string m_LastString;
        private TextGenerationSettings m_LastSettings;
        private bool m_HasGenerated;
        private readonly BufferList<UIVertex> m_Verts;
        private readonly BufferList<UICharInfo> m_Characters;
        private readonly BufferList<UILineInfo> m_Lines;
        private bool m_CachedVerts;
        private bool m_CachedCharacters;
        private bool m_CachedLines;

        public TextGenerator() : this(50)
        {
        }

        public TextGenerator(int initialCapacity)
        {
            m_Verts = new BufferList<UIVertex>((initialCapacity + 1) * 4);
            m_Characters = new BufferList<UICharInfo>(initialCapacity + 1);
            m_Lines = new BufferList<UILineInfo>(20);
            Init();
        }

        // Font size, style and the fitting modes need a dynamic font; without one they are reset
        // with a warning.
        private TextGenerationSettings ValidatedSettings(TextGenerationSettings settings)
        {
            if (settings.font != null && settings.font.dynamic)
                return settings;
            if (settings.fontSize != 0 || settings.fontStyle != FontStyle.Normal)
            {
                Debug.LogWarning("Font size and style can only be set for dynamic fonts; the layout uses the font's own.");
                settings.fontSize = 0;
                settings.fontStyle = FontStyle.Normal;
            }
            if (settings.wrapMode == TextWrapMode.Shrink || settings.wrapMode == TextWrapMode.Grow || settings.wrapMode == TextWrapMode.BestFit)
            {
                Debug.LogWarning("Shrinking and growing to fit need a dynamic font; the layout wraps instead.");
                settings.wrapMode = TextWrapMode.Wrap;
            }
            return settings;
        }

        public void Invalidate()
        {
            m_HasGenerated = false;
        }

        public void Populate(string str, TextGenerationSettings settings)
        {
            if (m_HasGenerated && string.Equals(str, m_LastString) && settings.Equals(m_LastSettings))
                return;
            PopulateAlways(str, settings);
        }

        private void PopulateAlways(string str, TextGenerationSettings settings)
        {
            m_LastString = str;
            m_HasGenerated = true;
            m_CachedVerts = false;
            m_CachedCharacters = false;
            m_CachedLines = false;
            m_LastSettings = settings;
            TextGenerationSettings v = ValidatedSettings(settings);
            Populate_Internal(str, v.font, v.color, v.fontSize, v.fontStyle, v.richText, v.wrapMode, v.textAnchor, v.extents, v.pivot);
        }

        private void Populate_Internal(string str, Font font, Color color, int fontSize, FontStyle style, bool richText,
                                       TextWrapMode wrapMode, TextAnchor anchor, Vector2 extents, Vector2 pivot)
        {
            INTERNAL_CALL_Populate_Internal(this, str, font, ref color, fontSize, style, richText, wrapMode, anchor, ref extents, ref pivot);
        }

        public IList<UIVertex> verts
        {
            get
            {
                if (!m_CachedVerts)
                {
                    m_Verts.SetCount(vertexCount, false);
                    GetVerts(m_Verts.Buffer);
                    m_CachedVerts = true;
                }
                return m_Verts;
            }
        }

        public IList<UICharInfo> characters
        {
            get
            {
                if (!m_CachedCharacters)
                {
                    m_Characters.SetCount(characterCount, false);
                    GetCharacters(m_Characters.Buffer);
                    m_CachedCharacters = true;
                }
                return m_Characters;
            }
        }

        public IList<UILineInfo> lines
        {
            get
            {
                if (!m_CachedLines)
                {
                    m_Lines.SetCount(lineCount, false);
                    GetLines(m_Lines.Buffer);
                    m_CachedLines = true;
                }
                return m_Lines;
            }
        }

        public Vector2 rectExtentsSize
        {
            get
            {
                Rect r = rectExtents;
                return new Vector2(r.width, r.height);
            }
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

    // A list over an array the native side fills directly: its capacity is the array's length and
    // only the first Count elements are live. Read-only to its users, who cannot add or remove.
    public class BufferList<T> : IList<T>
    {
        private T[] m_Buffer;
        private int m_Count;

        public BufferList(int capacity)
        {
            m_Buffer = new T[capacity];
            m_Count = 0;
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }

        public T[] Buffer
        {
            get { return m_Buffer; }
        }

        private void CheckCount()
        {
            if (m_Buffer.Length < m_Count)
                throw new Exception("BufferList: the count exceeds the capacity");
        }

        public void Resize(int capacity, bool keepContents)
        {
            if (capacity == m_Buffer.Length)
                return;
            T[] buffer = new T[capacity];
            if (keepContents)
                Array.Copy(m_Buffer, buffer, Math.Min(m_Buffer.Length, capacity));
            m_Buffer = buffer;
            m_Count = Math.Min(capacity, m_Count);
            CheckCount();
        }

        public void SetCount(int count, bool keepContents)
        {
            EnsureCapacity(count, keepContents);
            m_Count = count;
        }

        public void SetCountKeepContents(int count) { SetCount(count, true); }

        public void SetCountDiscardContents(int count) { SetCount(count, false); }

        public void SetCapacityKeepContents(int capacity) { Resize(capacity, true); }

        public void SetCapacityDiscardContents(int capacity) { Resize(capacity, false); }

        public void Trim()
        {
            if (m_Count < m_Buffer.Length)
                Resize(m_Count, true);
        }

        // Doubles the capacity until the count fits, from at least 4 (doubling 0 never grows), and
        // takes exactly the count once doubling would pass the int range.
        public void EnsureCapacity(int count, bool keepContents)
        {
            int c = m_Buffer.Length;
            if (count <= c)
                return;
            c = Math.Max(c, 4);
            while (c < count)
            {
                if (c > int.MaxValue / 2)
                {
                    c = count;
                    break;
                }
                c *= 2;
            }
            Resize(c, keepContents);
        }

        public void EnsureCapacityKeepContents(int count) { EnsureCapacity(count, true); }

        public void EnsureCapacityDiscardContents(int count) { EnsureCapacity(count, false); }

        public void CopyFrom(IList<T> source)
        {
            int n = source.Count;
            SetCount(n, true);
            for (int i = 0; i < n; ++i)
                m_Buffer[i] = source[i];
            CheckCount();
        }

        public int Count
        {
            get { return m_Count; }
        }

        public int Capacity
        {
            get { return m_Buffer.Length; }
        }

        public bool IsReadOnly
        {
            get { return true; }
        }

        public IEnumerator<T> GetEnumerator()
        {
            for (int i = 0; i < m_Count; ++i)
                yield return m_Buffer[i];
        }

        public bool Contains(T item)
        {
            return IndexOf(item) != -1;
        }

        public int IndexOf(T item)
        {
            return Array.IndexOf(m_Buffer, item, 0, m_Count);
        }

        public T this[int index]
        {
            get
            {
                CheckIndex(index);
                return m_Buffer[index];
            }
            set
            {
                CheckIndex(index);
                m_Buffer[index] = value;
            }
        }

        private void CheckIndex(int index)
        {
            if (index < 0 || index >= m_Count)
                throw new IndexOutOfRangeException(EngineStringFormat.Format("Index {0} is outside the list's live elements", index));
        }

        public void CopyTo(T[] array, int start)
        {
            for (int i = start; i < m_Count; ++i)
                array[i] = m_Buffer[i];
        }

        public void Add(T item) { throw new NotSupportedException(); }

        public void Clear() { throw new NotSupportedException(); }

        public void Insert(int index, T item) { throw new NotSupportedException(); }

        public bool Remove(T item) { throw new NotSupportedException(); }

        public void RemoveAt(int index) { throw new NotSupportedException(); }
    }
}
