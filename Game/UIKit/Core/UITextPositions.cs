using VorelEngine;

namespace Tarnholm.UIKit
{
    // Where the characters of a printed text lie: pen stops with the character index each stands
    // for (touch and click to index), the nearest stop to a point, and the caret and selection
    // quads of a range. The walk is the measuring pass's: same settings, same wrapping at
    // boxWidth, same line alignment; positions are in the printer's space (y 0 at the top of the
    // first line, lines lineStep lower).
    public static partial class UITextLayout
    {
        public const string kLineOverflowMessage = "Text line overflow";
        // Half the width of the caret quad, and the width of the mark of a selected line break.
        const float kCaretHalfWidth = 1f, kBreakMarkWidth = 2f;

        // Appends the start of every character (index i) and the end of every measured one
        // (index i + 1); skipped characters and tags add only their start.
        public static void BuildCharacterStops(string text, UIList<Vector3> verts, UIList<int> indices)
        {
            if (string.IsNullOrEmpty(text))
                text = kEmptyTextPlaceholder;
            RequestGlyphs(text);
            float half = requestedSize * sizeScale * 0.5f;
            bool aligning = lineAlignment != UITextAlignment.Left;
            float x = 0f, y = 0f;
            int prev = 0, lineStart = verts.count;
            for (int i = 0, length = text.Length; i < length; ++i)
            {
                char ch = text[i];
                verts.Add(new Vector3(x, -y - half, 0f));
                indices.Add(i);
                if (ch == '\n')
                {
                    if (aligning)
                    {
                        AlignLine(verts, lineStart, x - advanceSpacing);
                        lineStart = verts.count;
                    }
                    x = 0f;
                    y += lineStep;
                    prev = 0;
                    continue;
                }
                if (ch < ' ')
                {
                    prev = 0;
                    continue;
                }
                if (StepOverTag(text, ref i))
                    continue;
                UIFontSymbol symbol;
                float w = MeasureStep(text, i, length, prev, out symbol);
                if (w == 0f)
                    continue;
                w += advanceSpacing;
                if (RoundToPixel(x + w) > boxWidth)
                {
                    if (x == 0f)
                        return;
                    if (aligning && verts.count > lineStart)
                        AlignLine(verts, lineStart, x - advanceSpacing);
                    lineStart = verts.count;
                    x = w;
                    y += lineStep;
                }
                else
                    x += w;
                // A symbol ends after its last character (an index inside it would split it).
                int after = symbol != null ? i + symbol.GetMatchLength() : i + 1;
                verts.Add(new Vector3(x, -y - half, 0f));
                indices.Add(after);
                if (symbol != null)
                {
                    i = after - 1;
                    prev = 0;
                }
                else
                    prev = ch;
            }
            if (aligning && verts.count > lineStart)
                AlignLine(verts, lineStart, x - advanceSpacing);
        }

        // The nearest line first, then the nearest column; a full tie keeps the earlier vertex and
        // an empty list gives 0.
        public static int FindNearestVertex(UIList<Vector3> verts, Vector2 point)
        {
            int best = 0;
            float bestDy = float.MaxValue, bestDx = float.MaxValue;
            Vector3[] v = verts.items;
            for (int i = 0, n = verts.count; i < n; ++i)
            {
                float dy = Mathf.Abs(point.y - v[i].y);
                if (dy > bestDy)
                    continue;
                float dx = Mathf.Abs(point.x - v[i].x);
                if (dy < bestDy)
                {
                    best = i;
                    bestDy = dy;
                    bestDx = dx;
                }
                else if (dx < bestDx)
                {
                    best = i;
                    bestDx = dx;
                }
            }
            return best;
        }

        // The walk of BuildCaretAndSelection, kept in one place for its line-end steps.
        struct OverlayWalk
        {
            public UIList<Vector3> caret, highlight;
            public int caretFirst, highlightFirst, start, end;
            public bool caretDone, caretOnLine, highlighting;
            public Vector3 last0, last1;
        }

        // Appends the caret quad (before character `end`) and one quad per selected run of each
        // line of [start, end) (swapped when start > end), plus a two-unit mark for a selected
        // line break. Either list may be null.
        public static void BuildCaretAndSelection(string text, int start, int end, UIList<Vector3> caret, UIList<Vector3> highlight)
        {
            if (string.IsNullOrEmpty(text))
                text = kEmptyTextPlaceholder;
            RequestGlyphs(text);
            int caretIndex = end;
            if (start > end)
            {
                int t = start;
                start = end;
                end = t;
            }
            float fs = requestedSize * sizeScale;
            bool aligning = lineAlignment != UITextAlignment.Left;
            var walk = new OverlayWalk { caret = caret, highlight = highlight, start = start, end = end,
                                         caretFirst = caret != null ? caret.count : 0,
                                         highlightFirst = highlight != null ? highlight.count : 0 };
            float x = 0f, y = 0f;
            int prev = 0, length = text.Length;
            for (int i = 0; i < length; ++i)
            {
                char ch = text[i];
                if (walk.caret != null && !walk.caretDone && caretIndex <= i)
                {
                    AddQuad(walk.caret, x - kCaretHalfWidth, -y - fs, x + kCaretHalfWidth, -y);
                    walk.caretDone = true;
                    walk.caretOnLine = true;
                }
                if (ch == '\n')
                {
                    EndOverlayLine(ref walk, i, x, y, fs, aligning, false);
                    x = 0f;
                    y += lineStep;
                    prev = 0;
                    continue;
                }
                if (ch < ' ')
                {
                    prev = 0;
                    continue;
                }
                if (StepOverTag(text, ref i))
                    continue;
                // A symbol's width stands at its first character; its further characters are
                // measured one by one.
                UIFontSymbol symbol;
                float w = MeasureStep(text, i, length, prev, out symbol);
                if (w == 0f)
                    continue;
                float left = x, right = x + w, low = -y - fs, high = -y;
                if (RoundToPixel(right + advanceSpacing) > boxWidth)
                {
                    if (x == 0f)
                        return;
                    EndOverlayLine(ref walk, i, x, y, fs, aligning, true);
                    left -= x;
                    right -= x;
                    low -= lineStep;
                    high -= lineStep;
                    x = 0f;
                    y += lineStep;
                }
                x += w + advanceSpacing;
                if (walk.highlight != null)
                {
                    if (i < start || i >= end)
                        CloseRun(ref walk);
                    else if (!walk.highlighting)
                    {
                        walk.highlighting = true;
                        walk.highlight.Add(new Vector3(left, low, 0f));
                        walk.highlight.Add(new Vector3(left, high, 0f));
                    }
                }
                walk.last0 = new Vector3(right, low, 0f);
                walk.last1 = new Vector3(right, high, 0f);
                prev = ch;
            }
            if (walk.caret != null)
            {
                if (!walk.caretDone)
                {
                    AddQuad(walk.caret, x - kCaretHalfWidth, -y - fs, x + kCaretHalfWidth, -y);
                    walk.caretOnLine = true;
                }
                if (walk.caretOnLine && aligning)
                    AlignLine(walk.caret, walk.caretFirst, x - advanceSpacing);
            }
            if (walk.highlight != null)
            {
                if (walk.highlighting)
                    CloseRun(ref walk);
                else if (start < length && end == length)
                    AddQuad(walk.highlight, x, -y - fs, x + kBreakMarkWidth, -y);
                if (aligning && walk.highlight.count > walk.highlightFirst)
                    AlignLine(walk.highlight, walk.highlightFirst, x - advanceSpacing);
            }
        }

        static void EndOverlayLine(ref OverlayWalk walk, int index, float x, float y, float fs, bool aligning, bool overflow)
        {
            if (walk.caretOnLine)
            {
                if (aligning)
                    AlignLine(walk.caret, walk.caretFirst, x - advanceSpacing);
                // Later lines add no caret.
                walk.caret = null;
                walk.caretOnLine = false;
            }
            if (walk.highlight == null)
                return;
            if (walk.highlighting)
                CloseRun(ref walk);
            else if (walk.start <= index && index < walk.end)
                AddQuad(walk.highlight, x, -y - fs, x + kBreakMarkWidth, -y);
            if (aligning && walk.highlight.count > walk.highlightFirst)
            {
                if (overflow)
                    Debug.Log(kLineOverflowMessage);
                AlignLine(walk.highlight, walk.highlightFirst, x - advanceSpacing);
                walk.highlightFirst = walk.highlight.count;
            }
        }

        static void CloseRun(ref OverlayWalk walk)
        {
            if (!walk.highlighting)
                return;
            walk.highlighting = false;
            walk.highlight.Add(walk.last1);
            walk.highlight.Add(walk.last0);
        }

        // Steps over a recognised tag at i (markup on), leaving i on its last character.
        static bool StepOverTag(string text, ref int i)
        {
            if (!markupOn || text[i] != '[')
                return false;
            int tagEnd = i;
            if (!SkipMarkup(text, ref tagEnd))
                return false;
            i = tagEnd - 1;
            return true;
        }

        // The width at i without spacing: the symbol starting there (symbols on), else the
        // character's glyph after the previous one; 0 for a character the font lacks.
        static float MeasureStep(string text, int i, int length, int prev, out UIFontSymbol symbol)
        {
            symbol = symbolsOn ? MatchSymbolAt(text, i, length) : null;
            return symbol != null ? symbol.advance * sizeScale : MeasureGlyph(text[i], prev);
        }

        // A quad in the printer's order: bottom-left, top-left, top-right, bottom-right.
        static void AddQuad(UIList<Vector3> list, float x0, float y0, float x1, float y1)
        {
            list.Add(new Vector3(x0, y0, 0f));
            list.Add(new Vector3(x0, y1, 0f));
            list.Add(new Vector3(x1, y1, 0f));
            list.Add(new Vector3(x1, y0, 0f));
        }
    }
}
