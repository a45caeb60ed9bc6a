using System;
using System.Collections.Generic;
using System.Text;

namespace VorelEngine
{
    // An entry holding children stacked vertically or horizontally. Measuring goes bottom-up (all
    // widths, then their placing, then heights and theirs); the space a group gets is shared by
    // minimum sizes, then towards the maxima, then by stretch weights, with neighbouring margins
    // collapsed into one gap. Replaying hands the children's rectangles out through the cursor.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public RectOffset groupMargin = new RectOffset();
        public bool vertical = true;
        public bool resetOrigin = false;
        public float spacing;
        public bool forWindow = false;
        public int windowID = -1;
        public int cursor;
        public int stretchCountX = 100, stretchCountY = 100;
        public bool widthOptionGiven, heightOptionGiven;
        public float childrenMinWidth = 100, childrenMaxWidth = 100, childrenMinHeight = 100, childrenMaxHeight = 100;

        public GUILayoutGroup()
            : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        // The state of a new plain group (a pooled group starts over with it).
        internal void ResetGroup()
        {
            entries.Clear();
            vertical = true;
            resetOrigin = false;
            spacing = 0;
            forWindow = false;
            windowID = -1;
            cursor = 0;
            stretchCountX = stretchCountY = 100;
            widthOptionGiven = heightOptionGiven = false;
            childrenMinWidth = childrenMaxWidth = childrenMinHeight = childrenMaxHeight = 100;
            Reset(0, 0, 0, 0, GUIStyle.none);
        }

        public GUILayoutGroup(GUIStyle style, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            if (options != null)
                ApplyOptions(options);
            RectOffset styleMargin = this.style.margin;
            groupMargin.left = styleMargin.left;
            groupMargin.right = styleMargin.right;
            groupMargin.top = styleMargin.top;
            groupMargin.bottom = styleMargin.bottom;
        }

        public override RectOffset margin { get { return groupMargin; } }

        public override void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            for (int i = 0; i < options.Length; ++i)
            {
                switch (options[i].kind)
                {
                    case GUILayoutOption.Kind.FixedWidth:
                    case GUILayoutOption.Kind.MinWidth:
                    case GUILayoutOption.Kind.MaxWidth:
                        widthOptionGiven = true;
                        break;
                    case GUILayoutOption.Kind.FixedHeight:
                    case GUILayoutOption.Kind.MinHeight:
                    case GUILayoutOption.Kind.MaxHeight:
                        heightOptionGiven = true;
                        break;
                    case GUILayoutOption.Kind.Spacing:
                        spacing = (int)options[i].value;
                        break;
                }
            }
        }

        protected override void AdoptStyle(GUIStyle style)
        {
            base.AdoptStyle(style);
            RectOffset styleMargin = style.margin;
            groupMargin.left = styleMargin.left;
            groupMargin.right = styleMargin.right;
            groupMargin.top = styleMargin.top;
            groupMargin.bottom = styleMargin.bottom;
        }

        public void AddEntry(GUILayoutEntry entry)
        {
            entries.Add(entry);
        }

        public void RewindCursor()
        {
            cursor = 0;
        }

        public GUILayoutEntry NextEntry()
        {
            if (cursor >= entries.Count)
                throw RanOut();
            return entries[cursor++];
        }

        public Rect PeekNextRect()
        {
            if (cursor >= entries.Count)
                throw RanOut();
            return entries[cursor].rect;
        }

        // The rectangle of the child handed out last.
        public Rect LastRect()
        {
            if (cursor == 0)
            {
                Debug.LogError("You cannot call GetLast immediately after beginning a group.");
                return placeholderRect;
            }
            return entries[cursor - 1].rect;
        }

        private ArgumentException RanOut()
        {
            Event current = Event.current;
            return new ArgumentException("Getting control " + cursor + "'s position in a group with only " + entries.Count +
                                         " controls when doing " + (current != null ? current.rawType.ToString() : "no event") +
                                         "\nAborting");
        }

        private bool IsPlain { get { return ReferenceEquals(style, GUIStyle.none); } }

        private static bool IsSpace(GUILayoutEntry entry)
        {
            return ReferenceEquals(entry.style, GUILayoutUtility.s_SpacerStyle);
        }

        public override void CalcWidth()
        {
            RectOffset pad = style.padding;
            if (entries.Count == 0)
            {
                minWidth = maxWidth = pad.horizontal;
                return;
            }
            childrenMinWidth = childrenMaxWidth = 0;
            stretchCountX = 0;
            int left = 0, right = 0;
            bool first = true;
            if (vertical)
            {
                for (int i = 0; i < entries.Count; ++i)
                {
                    GUILayoutEntry child = entries[i];
                    child.CalcWidth();
                    if (!IsSpace(child))
                    {
                        RectOffset m = child.margin;
                        if (first)
                        {
                            left = m.left;
                            right = m.right;
                            first = false;
                        }
                        else
                        {
                            left = Math.Min(m.left, left);
                            right = Math.Min(m.right, right);
                        }
                        childrenMinWidth = Math.Max(child.minWidth + m.horizontal, childrenMinWidth);
                        childrenMaxWidth = Math.Max(child.maxWidth + m.horizontal, childrenMaxWidth);
                    }
                    stretchCountX += child.stretchWidth;
                }
                childrenMinWidth -= left + right;
                childrenMaxWidth -= left + right;
            }
            else
            {
                int lastRight = 0;
                for (int i = 0; i < entries.Count; ++i)
                {
                    GUILayoutEntry child = entries[i];
                    child.CalcWidth();
                    if (IsSpace(child))
                    {
                        childrenMinWidth += child.minWidth;
                        childrenMaxWidth += child.maxWidth;
                    }
                    else
                    {
                        RectOffset m = child.margin;
                        int gap;
                        if (first)
                        {
                            gap = 0;
                            first = false;
                        }
                        else
                        {
                            gap = Math.Max(m.left, lastRight);
                        }
                        childrenMinWidth += child.minWidth + spacing + gap;
                        childrenMaxWidth += child.maxWidth + spacing + gap;
                        lastRight = m.right;
                    }
                    stretchCountX += child.stretchWidth;
                }
                childrenMinWidth -= spacing;
                childrenMaxWidth -= spacing;
                left = entries[0].margin.left;
                right = lastRight;
            }
            float padLeft, padRight;
            if (IsPlain && !heightOptionGiven)
            {
                groupMargin.left = left;
                groupMargin.right = right;
                padLeft = padRight = 0;
            }
            else
            {
                padLeft = Math.Max(pad.left, left);
                padRight = Math.Max(pad.right, right);
            }
            minWidth = Math.Max(minWidth, childrenMinWidth + padLeft + padRight);
            if (maxWidth == 0)
            {
                stretchWidth += stretchCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = childrenMaxWidth + padLeft + padRight;
            }
            else
            {
                stretchWidth = 0;
            }
            maxWidth = Math.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0)
            {
                maxWidth = minWidth = style.fixedWidth;
                stretchWidth = 0;
            }
        }

        public override void CalcHeight()
        {
            RectOffset pad = style.padding;
            if (entries.Count == 0)
            {
                maxHeight = minHeight = pad.vertical;
                return;
            }
            childrenMinHeight = childrenMaxHeight = 0;
            stretchCountY = 0;
            int top = 0, bottom = 0;
            bool first = true;
            if (!vertical)
            {
                for (int i = 0; i < entries.Count; ++i)
                {
                    GUILayoutEntry child = entries[i];
                    child.CalcHeight();
                    if (!IsSpace(child))
                    {
                        RectOffset m = child.margin;
                        if (first)
                        {
                            top = m.top;
                            bottom = m.bottom;
                            first = false;
                        }
                        else
                        {
                            top = Math.Min(m.top, top);
                            bottom = Math.Min(m.bottom, bottom);
                        }
                        childrenMinHeight = Math.Max(child.minHeight, childrenMinHeight);
                        childrenMaxHeight = Math.Max(child.maxHeight, childrenMaxHeight);
                    }
                    stretchCountY += child.stretchHeight;
                }
            }
            else
            {
                int lastBottom = 0;
                for (int i = 0; i < entries.Count; ++i)
                {
                    GUILayoutEntry child = entries[i];
                    child.CalcHeight();
                    if (IsSpace(child))
                    {
                        childrenMinHeight += child.minHeight;
                        childrenMaxHeight += child.maxHeight;
                    }
                    else
                    {
                        RectOffset m = child.margin;
                        int gap;
                        if (first)
                        {
                            gap = 0;
                            first = false;
                        }
                        else
                        {
                            gap = Math.Max(lastBottom, m.top);
                        }
                        childrenMinHeight += child.minHeight + spacing + gap;
                        childrenMaxHeight += child.maxHeight + spacing + gap;
                        lastBottom = m.bottom;
                    }
                    stretchCountY += child.stretchHeight;
                }
                childrenMinHeight -= spacing;
                childrenMaxHeight -= spacing;
                top = entries[0].margin.top;
                bottom = lastBottom;
            }
            float padTop, padBottom;
            if (IsPlain && !widthOptionGiven)
            {
                groupMargin.top = top;
                groupMargin.bottom = bottom;
                padTop = padBottom = 0;
            }
            else
            {
                padTop = Math.Max(pad.top, top);
                padBottom = Math.Max(pad.bottom, bottom);
            }
            minHeight = Math.Max(minHeight, childrenMinHeight + padTop + padBottom);
            if (maxHeight == 0)
            {
                stretchHeight += stretchCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = childrenMaxHeight + padTop + padBottom;
            }
            else
            {
                stretchHeight = 0;
            }
            maxHeight = Math.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0)
            {
                maxHeight = minHeight = style.fixedHeight;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            int count = entries.Count;
            if (resetOrigin)
                x = 0;
            RectOffset pad = style.padding;
            if (vertical)
            {
                if (!IsPlain)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        GUILayoutEntry child = entries[i];
                        RectOffset m = child.margin;
                        float l = Math.Max(m.left, pad.left);
                        float r = Math.Max(m.right, pad.right);
                        float childWidth = width - r - l;
                        if (child.stretchWidth == 0)
                            childWidth = Mathf.Clamp(childWidth, child.minWidth, child.maxWidth);
                        child.PlaceHorizontally(x + l, childWidth);
                    }
                }
                else
                {
                    float x0 = x - groupMargin.left;
                    float w0 = width + groupMargin.horizontal;
                    for (int i = 0; i < count; ++i)
                    {
                        GUILayoutEntry child = entries[i];
                        RectOffset m = child.margin;
                        float childWidth = w0 - m.horizontal;
                        if (child.stretchWidth == 0)
                            childWidth = Mathf.Clamp(childWidth, child.minWidth, child.maxWidth);
                        child.PlaceHorizontally(x0 + m.left, childWidth);
                    }
                }
                return;
            }
            if (!IsPlain)
            {
                float padLeft = pad.left, padRight = pad.right;
                if (count > 0)
                {
                    padLeft = Math.Max(padLeft, entries[0].margin.left);
                    padRight = Math.Max(padRight, entries[count - 1].margin.right);
                }
                x += padLeft;
                width -= padLeft + padRight;
            }
            float inner = width - spacing * (count - 1);
            float t = 0;
            if (childrenMinWidth != childrenMaxWidth)
                t = Mathf.Clamp((inner - childrenMinWidth) / (childrenMaxWidth - childrenMinWidth), 0, 1);
            float extra = 0;
            if (inner > childrenMaxWidth && stretchCountX > 0)
                extra = (inner - childrenMaxWidth) / stretchCountX;
            int lastRight = 0;
            bool first = true;
            for (int i = 0; i < count; ++i)
            {
                GUILayoutEntry child = entries[i];
                float w = Mathf.Lerp(child.minWidth, child.maxWidth, t) + extra * child.stretchWidth;
                if (!IsSpace(child))
                {
                    RectOffset m = child.margin;
                    int l = m.left;
                    if (first)
                    {
                        l = 0;
                        first = false;
                    }
                    x += Math.Max(l, lastRight);
                    lastRight = m.right;
                }
                child.PlaceHorizontally(Mathf.Round(x), Mathf.Round(w));
                x += w + spacing;
            }
        }

        public override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            int count = entries.Count;
            if (count == 0)
                return;
            if (resetOrigin)
                y = 0;
            RectOffset pad = style.padding;
            if (!vertical)
            {
                bool plain = IsPlain;
                float y0 = y - groupMargin.top;
                float h0 = height + groupMargin.vertical;
                for (int i = 0; i < count; ++i)
                {
                    GUILayoutEntry child = entries[i];
                    RectOffset m = child.margin;
                    float childY, childHeight;
                    if (!plain)
                    {
                        float tp = Math.Max(m.top, pad.top);
                        float bt = Math.Max(m.bottom, pad.bottom);
                        childY = y + tp;
                        childHeight = height - bt - tp;
                    }
                    else
                    {
                        childY = y0 + m.top;
                        childHeight = h0 - m.vertical;
                    }
                    if (child.stretchHeight == 0)
                        childHeight = Mathf.Clamp(childHeight, child.minHeight, child.maxHeight);
                    child.PlaceVertically(childY, childHeight);
                }
                return;
            }
            if (!IsPlain)
            {
                float padTop = Math.Max(pad.top, entries[0].margin.top);
                float padBottom = Math.Max(pad.bottom, entries[count - 1].margin.bottom);
                y += padTop;
                height -= padTop + padBottom;
            }
            float inner = height - spacing * (count - 1);
            float t = 0;
            if (childrenMinHeight != childrenMaxHeight)
                t = Mathf.Clamp((inner - childrenMinHeight) / (childrenMaxHeight - childrenMinHeight), 0, 1);
            float extra = 0;
            if (inner > childrenMaxHeight && stretchCountY > 0)
                extra = (inner - childrenMaxHeight) / stretchCountY;
            int lastBottom = 0;
            bool first = true;
            for (int i = 0; i < count; ++i)
            {
                GUILayoutEntry child = entries[i];
                float h = Mathf.Lerp(child.minHeight, child.maxHeight, t) + extra * child.stretchHeight;
                if (!IsSpace(child))
                {
                    RectOffset m = child.margin;
                    int top = m.top;
                    if (first)
                    {
                        top = 0;
                        first = false;
                    }
                    y += Math.Max(top, lastBottom);
                    lastBottom = m.bottom;
                }
                child.PlaceVertically(Mathf.Round(y), Mathf.Round(h));
                y += h + spacing;
            }
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder(base.ToString());
            text.Append(" {").Append(childrenMinWidth).Append('\n');
            indent += 4;
            for (int i = 0; i < entries.Count; ++i)
                text.Append(entries[i].ToString()).Append('\n');
            indent -= 4;
            text.Append(' ', indent).Append('}');
            return text.ToString();
        }
    }

    // The group of an automatic-layout scroll view: measures its content without limits, makes
    // room for the scroll bars and reports the content area's size.
    internal sealed class GUILayoutScrollGroup : GUILayoutGroup
    {
        public GUIStyle horizontalBarStyle = null, verticalBarStyle = null;
        public float contentMinWidth, contentMaxWidth, contentMinHeight, contentMaxHeight;
        public float clientWidth, clientHeight;
        public bool scrollsHorizontally = true, scrollsVertically = true;
        public bool showsHorizontalBar, showsVerticalBar = false;

        // A bar without a style takes no room.
        private GUIStyle HorizontalBar { get { return horizontalBarStyle ?? GUIStyle.none; } }
        private GUIStyle VerticalBar { get { return verticalBarStyle ?? GUIStyle.none; } }

        public override void CalcWidth()
        {
            float givenMin = minWidth, givenMax = maxWidth;
            if (scrollsHorizontally)
            {
                minWidth = 0;
                maxWidth = 0;
            }
            base.CalcWidth();
            contentMinWidth = minWidth;
            contentMaxWidth = maxWidth;
            if (!scrollsHorizontally)
                return;
            if (minWidth > 32)
                minWidth = 32;
            if (givenMin != 0)
                minWidth = givenMin;
            if (givenMax != 0)
            {
                maxWidth = givenMax;
                stretchWidth = 0;
            }
        }

        public override void CalcHeight()
        {
            float givenMin = minHeight, givenMax = maxHeight;
            if (scrollsVertically)
            {
                minHeight = 0;
                maxHeight = 0;
            }
            base.CalcHeight();
            contentMinHeight = minHeight;
            contentMaxHeight = maxHeight;
            if (showsHorizontalBar)
            {
                float bar = HorizontalBar.fixedHeight + HorizontalBar.margin.top;
                minHeight += bar;
                maxHeight += bar;
            }
            if (!scrollsVertically)
                return;
            if (minHeight > 32)
                minHeight = 32;
            if (givenMin != 0)
                minHeight = givenMin;
            if (givenMax != 0)
            {
                maxHeight = givenMax;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            float w = width;
            if (showsVerticalBar)
                w -= VerticalBar.fixedWidth + VerticalBar.margin.left;
            if (scrollsHorizontally && w < contentMinWidth)
            {
                showsHorizontalBar = true;
                minWidth = contentMinWidth;
                maxWidth = contentMaxWidth;
                base.PlaceHorizontally(x, contentMinWidth);
                clientWidth = contentMinWidth;
            }
            else
            {
                showsHorizontalBar = false;
                if (scrollsHorizontally)
                {
                    minWidth = contentMinWidth;
                    maxWidth = contentMaxWidth;
                }
                base.PlaceHorizontally(x, w);
                clientWidth = w;
            }
            rect.width = width;
        }

        public override void PlaceVertically(float y, float height)
        {
            float h = height;
            if (showsHorizontalBar)
                h -= HorizontalBar.fixedHeight + HorizontalBar.margin.top;
            if (scrollsVertically && h < contentMinHeight)
            {
                if (!showsHorizontalBar && !showsVerticalBar)
                {
                    // A vertical bar is needed after the widths were settled: the narrower content
                    // may be taller.
                    float fullWidth = rect.width;
                    clientWidth = rect.width - VerticalBar.fixedWidth - VerticalBar.margin.left;
                    if (clientWidth < contentMinWidth)
                        clientWidth = contentMinWidth;
                    PlaceHorizontally(rect.x, clientWidth);
                    CalcHeight();
                    rect.width = fullWidth;
                }
                float keptMin = minHeight, keptMax = maxHeight;
                minHeight = contentMinHeight;
                maxHeight = contentMaxHeight;
                base.PlaceVertically(y, contentMinHeight);
                minHeight = keptMin;
                maxHeight = keptMax;
                clientHeight = contentMinHeight;
            }
            else
            {
                if (scrollsVertically)
                {
                    minHeight = contentMinHeight;
                    maxHeight = contentMaxHeight;
                }
                base.PlaceVertically(y, h);
                clientHeight = h;
            }
            rect.height = height;
        }
    }
}
