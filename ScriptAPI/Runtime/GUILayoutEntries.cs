using System;
using System.Collections.Generic;
using System.Text;

namespace VorelEngine
{
    // One constraint on a layout entry or group; the factories of the automatic-layout controls make
    // them. Sizes are boxed floats, flags and the spacing boxed integers.
    public sealed class GUILayoutOption
    {
        internal enum Kind
        {
            FixedWidth = 0,
            FixedHeight = 1,
            MinWidth = 2,
            MaxWidth = 3,
            MinHeight = 4,
            MaxHeight = 5,
            StretchWidth = 6,
            StretchHeight = 7,
            // 8 to 12 are numbered and act nowhere.
            Spacing = 13
        }

        internal readonly Kind kind;
        internal readonly object value;

        internal GUILayoutOption(Kind kind, object value)
        {
            this.kind = kind;
            this.value = value;
        }
    }

    // A control as automatic layout sees it: how small and large it may be, how strongly it grows
    // and the style whose margins separate it from its neighbours.
    internal class GUILayoutEntry
    {
        public float minWidth, maxWidth, minHeight, maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        public int stretchWidth, stretchHeight;
        private GUIStyle m_Style = GUIStyle.none;

        // Answered when there is nothing to answer.
        internal static readonly Rect placeholderRect = new Rect(0, 0, 1, 1);
        // The debug text's indentation.
        protected static int indent;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            Reset(minWidth, maxWidth, minHeight, maxHeight, style);
        }

        // The state of a new entry (a pooled entry starts over with it).
        internal void Reset(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            rect = new Rect(0, 0, 0, 0);
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style ?? GUIStyle.none;
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                              GUILayoutOption[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                AdoptStyle(value);
            }
        }

        public virtual RectOffset margin { get { return style.margin; } }

        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            for (int i = 0; i < options.Length; ++i)
            {
                GUILayoutOption option = options[i];
                switch (option.kind)
                {
                    case GUILayoutOption.Kind.FixedWidth:
                        minWidth = maxWidth = Size(option);
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Kind.FixedHeight:
                        minHeight = maxHeight = Size(option);
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Kind.MinWidth:
                        minWidth = Size(option);
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case GUILayoutOption.Kind.MaxWidth:
                        maxWidth = Size(option);
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Kind.MinHeight:
                        minHeight = Size(option);
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case GUILayoutOption.Kind.MaxHeight:
                        maxHeight = Size(option);
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Kind.StretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUILayoutOption.Kind.StretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        // A size option's value; NaN and negative sizes count as 0 (a wrong boxed type raises
        // InvalidCastException).
        private static float Size(GUILayoutOption option)
        {
            float value = (float)option.value;
            return value > 0 ? value : 0;
        }

        // A style stretches on an axis only when it has no fixed size there.
        protected virtual void AdoptStyle(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
            m_Style = style;
        }

        public virtual void PlaceVertically(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void PlaceHorizontally(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void CalcHeight()
        {
        }

        public virtual void CalcWidth()
        {
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            text.Append(' ', indent);
            text.Append(style != null ? style.name : "<null>").Append(' ').Append(GetType().Name);
            text.Append(EngineStringFormat.Format(" ({0}-{1}, {2}-{3})", rect.x, rect.x + rect.width, rect.y, rect.y + rect.height));
            text.Append("   -   W: ").Append(minWidth).Append('-').Append(maxWidth).Append(stretchWidth != 0 ? "+" : "");
            text.Append(", H: ").Append(minHeight).Append('-').Append(maxHeight).Append(stretchHeight != 0 ? "+" : "");
            return text.ToString();
        }
    }

    // An entry whose height follows its width (width / aspect). Aspect 0 sets no constraint: the
    // entry keeps the heights its options gave it.
    internal sealed class GUILayoutAspectEntry : GUILayoutEntry
    {
        public float aspect;

        public GUILayoutAspectEntry(float aspect, GUILayoutOption[] options)
            : base(0, 0, 0, 0, GUIStyle.none)
        {
            this.aspect = aspect;
            ApplyOptions(options);
        }

        public override void CalcHeight()
        {
            if (aspect == 0)
                return;
            minHeight = maxHeight = rect.width / aspect;
        }
    }

    // A grid of equal cells (selection grids): its sizes come from the cells' measures, the cells'
    // margins and the options.
    internal sealed class GUILayoutGridEntry : GUILayoutEntry
    {
        public int count, columns;
        public float minCellWidth = -1, maxCellWidth = -1, minCellHeight = -1, maxCellHeight = -1;

        public int rows { get { return columns > 0 ? (count + columns - 1) / columns : 0; } }

        public GUILayoutGridEntry(GUIContent[] contents, int columns, GUIStyle buttonStyle, GUILayoutOption[] options)
            : base(0, 0, 0, 0, GUIStyle.none)
        {
            count = contents != null ? contents.Length : 0;
            this.columns = columns;
            AdoptStyle(buttonStyle ?? GUIStyle.none);
            buttonStyle = style;
            ApplyOptions(options);
            // No columns (or fewer than one) or no cells: the option sizes stay.
            if (columns <= 0 || count == 0)
                return;
            RectOffset cellMargin = buttonStyle.margin;
            float hSpacing = (columns - 1) * Math.Max(cellMargin.left, cellMargin.right);
            float vSpacing = (rows - 1) * Math.Max(cellMargin.top, cellMargin.bottom);
            if (buttonStyle.fixedWidth != 0)
                minCellWidth = maxCellWidth = buttonStyle.fixedWidth;
            if (buttonStyle.fixedHeight != 0)
                minCellHeight = maxCellHeight = buttonStyle.fixedHeight;
            if (minCellWidth == -1)
            {
                if (minWidth != 0)
                    minCellWidth = (minWidth - hSpacing) / columns;
                if (maxWidth != 0)
                    maxCellWidth = (maxWidth - hSpacing) / columns;
            }
            if (minCellHeight == -1)
            {
                if (minHeight != 0)
                    minCellHeight = (minHeight - vSpacing) / rows;
                if (maxHeight != 0)
                    maxCellHeight = (maxHeight - vSpacing) / rows;
            }
            if (minCellWidth == -1 || maxCellWidth == -1 || minCellHeight == -1 || maxCellHeight == -1)
            {
                float w = 0, h = 0;
                for (int i = 0; i < contents.Length; ++i)
                {
                    Vector2 size = buttonStyle.CalcSize(contents[i]);
                    w = Math.Max(w, size.x);
                    h = Math.Max(h, size.y);
                }
                if (minCellWidth == -1)
                    minCellWidth = maxCellWidth != -1 ? Math.Min(w, maxCellWidth) : w;
                if (maxCellWidth == -1)
                    maxCellWidth = minCellWidth != -1 ? Math.Max(w, minCellWidth) : w;
                if (minCellHeight == -1)
                    minCellHeight = maxCellHeight != -1 ? Math.Min(h, maxCellHeight) : h;
                if (maxCellHeight == -1)
                {
                    // The measured height does not enter the maximum: it follows the minimum.
                    if (minCellHeight != -1)
                        maxHeight = Math.Max(maxHeight, minCellHeight);
                    maxCellHeight = maxHeight;
                }
            }
            minWidth = minCellWidth * columns + hSpacing;
            maxWidth = maxCellWidth * columns + hSpacing;
            minHeight = minCellHeight * rows + vSpacing;
            maxHeight = maxCellHeight * rows + vSpacing;
        }

        // Records a grid entry in the layout event and answers its rectangle in the later ones.
        internal static Rect GetGridRect(GUIContent[] contents, int columns, GUIStyle style, GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    GUILayoutUtility.current.topGroup.AddEntry(new GUILayoutGridEntry(contents, columns, style, options));
                    return new Rect(0, 0, 0, 0);
                case EventType.Used:
                    return placeholderRect;
                default:
                    return GUILayoutUtility.current.topGroup.NextEntry().rect;
            }
        }
    }

    // An entry whose height is measured from the width it gets (word-wrapped text).
    internal sealed class GUILayoutWordWrapEntry : GUILayoutEntry
    {
        public GUIContent content;
        // The heights the options fixed (0: none).
        public float optionMinHeight, optionMaxHeight;

        public GUILayoutWordWrapEntry(GUIStyle style, GUIContent content, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            this.content = new GUIContent(content);
            ApplyOptions(options);
            optionMinHeight = minHeight;
            optionMaxHeight = maxHeight;
        }

        public override void CalcWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float measuredMin, measuredMax;
            style.CalcMinMaxWidth(content, out measuredMin, out measuredMax);
            if (minWidth == 0)
                minWidth = measuredMin;
            if (maxWidth == 0)
                maxWidth = measuredMax;
        }

        public override void CalcHeight()
        {
            if (optionMinHeight != 0 && optionMaxHeight != 0)
                return;
            float h = style.CalcHeight(content, rect.width);
            minHeight = optionMinHeight != 0 ? optionMinHeight : h;
            maxHeight = optionMaxHeight != 0 ? optionMaxHeight : h;
        }
    }
}

namespace VorelEngineInternal
{
    // A last-in-first-out stack of object references (open scroll views, open layout groups).
    internal sealed class ObjectStack
    {
        private readonly System.Collections.Generic.Stack<object> m_Items = new System.Collections.Generic.Stack<object>();

        public int Count { get { return m_Items.Count; } }
        public void Push(object item) { m_Items.Push(item); }
        // Empty: InvalidOperationException from the stack.
        public object Pop() { return m_Items.Pop(); }
        public object Peek() { return m_Items.Peek(); }
        public void Clear() { m_Items.Clear(); }
    }
}
