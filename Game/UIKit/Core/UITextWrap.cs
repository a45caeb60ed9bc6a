using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Measuring, fitting and wrapping with the current settings. Widths are compared with the box
    // after rounding to whole pixels.
    public static partial class UITextLayout
    {
        // What Wrap lays out for a null or empty text (caret positions of empty inputs use it too).
        public const string kEmptyTextPlaceholder = " ";

        // Characters above this one (Chinese and Japanese) break anywhere; once one has appeared,
        // spaces no longer end words.
        const char kLastWordCharacter = (char)0x2FFF;

        // The printed size of the text wrapped at boxWidth: the widest line and the lines' height.
        public static Vector2 MeasureText(string text)
        {
            if (string.IsNullOrEmpty(text))
                return Vector2.zero;
            if (markupOn)
                text = RemoveMarkup(text);
            RequestGlyphs(text);
            OpenGlyphCache();
            try
            {
                return MeasureLines(text);
            }
            finally
            {
                CloseGlyphCache();
            }
        }

        static Vector2 MeasureLines(string text)
        {
            float x = 0f, y = 0f, maxX = 0f;
            int prev = 0;
            for (int i = 0, length = text.Length; i < length; ++i)
            {
                char ch = text[i];
                if (ch == '\n')
                {
                    if (x > maxX)
                        maxX = x;
                    x = 0f;
                    y += lineStep;
                    continue;
                }
                if (ch < ' ')
                    continue;
                UIFontSymbol symbol = symbolsOn ? MatchSymbolAt(text, i, length) : null;
                float w;
                if (symbol == null)
                {
                    w = MeasureGlyph(ch, prev);
                    if (w == 0f)
                        continue;
                    w += advanceSpacing;
                    prev = ch;
                }
                else
                {
                    w = advanceSpacing + symbol.advance * sizeScale;
                    i += symbol.GetMatchLength() - 1;
                    prev = 0;
                }
                if (RoundToPixel(x + w) > boxWidth)
                {
                    if (x > maxX)
                        maxX = x - advanceSpacing;
                    x = w;
                    y += lineStep;
                }
                else
                    x += w;
            }
            return new Vector2(x > maxX ? x - advanceSpacing : maxX, y + lineStep);
        }

        // The index of the first character of the longest tail of the text that fits boxWidth; 0
        // when all of it fits or the box is unusable. Tags count as characters. Characters without
        // a glyph take no width but keep their place, so that the result is a character index and
        // never falls inside a symbol.
        public static int FitTailStart(string text)
        {
            if (string.IsNullOrEmpty(text) || boxWidth < 1)
                return 0;
            RequestGlyphs(text);
            OpenGlyphCache();
            try
            {
                return FitTailStartOf(text);
            }
            finally
            {
                CloseGlyphCache();
            }
        }

        static int FitTailStartOf(string text)
        {
            UIList<float> widths = widthScratch;
            int prev = 0;
            for (int i = 0, length = text.Length; i < length; ++i)
            {
                UIFontSymbol symbol = symbolsOn ? MatchSymbolAt(text, i, length) : null;
                if (symbol != null)
                {
                    widths.Add(advanceSpacing + symbol.advance * sizeScale);
                    for (int k = symbol.GetMatchLength() - 1; k > 0; --k)
                        widths.Add(0f);
                    i += symbol.GetMatchLength() - 1;
                    prev = 0;
                    continue;
                }
                float w = MeasureGlyph(text[i], prev);
                widths.Add(w != 0f ? advanceSpacing + w : 0f);
                prev = text[i];
            }
            float remaining = boxWidth;
            int start = widths.count;
            while (start > 0 && remaining > 0f)
                remaining -= widths.items[--start];
            // The character that overflowed is left out, and with it the further characters of a
            // symbol (their widths are 0) and characters without a glyph that follow it.
            if (remaining < 0f)
            {
                ++start;
                while (start < widths.count && widths.items[start] == 0f)
                    ++start;
            }
            widths.Clear();
            return start;
        }

        // The tail of the text that fits boxWidth.
        public static string FitTail(string text)
        {
            int start = FitTailStart(text);
            return start == 0 ? text : text.Substring(start);
        }

        public static bool Wrap(string text, out string wrapped) { return Wrap(text, out wrapped, false); }

        // Breaks the text into the lines of the box (boxWidth, boxHeight, lineLimit): a word that
        // overflows a line holding earlier words moves to the next line, a word alone on a line is
        // cut where it overflows, and on the last allowed line the rest is cut off. True when the
        // whole text fits uncut. With keepCharacterCount the wrapped text has the input's length
        // (a space that ends a line becomes the line break, a cut adds nothing), so that positions
        // in it index the input.
        public static bool Wrap(string text, out string wrapped, bool keepCharacterCount)
        {
            if (boxWidth < 1 || boxHeight < 1 || lineStep < 1f)
            {
                wrapped = string.Empty;
                return false;
            }
            float height = lineLimit > 0 ? Mathf.Min(boxHeight, lineStep * lineLimit) : boxHeight;
            int maxLines = lineLimit > 0 ? lineLimit : 1000000;
            maxLines = Mathf.FloorToInt(Mathf.Min(maxLines, height / lineStep) + 0.01f);
            if (maxLines <= 0)
            {
                wrapped = string.Empty;
                return false;
            }
            if (string.IsNullOrEmpty(text))
                text = kEmptyTextPlaceholder;
            RequestGlyphs(text);
            OpenGlyphCache();
            try
            {
                return WrapLines(text, out wrapped, keepCharacterCount, maxLines);
            }
            finally
            {
                CloseGlyphCache();
            }
        }

        static bool WrapLines(string text, out string wrapped, bool keepCharacterCount, int maxLines)
        {
            int length = text.Length;
            var builder = new StringBuilder(length + (length >> 3) + 8);
            float remaining = boxWidth;
            int start = 0, lineCount = 1, prev = 0;
            bool lineIsEmpty = true, fits = true, eastern = false;
            int offset = 0;
            for (; offset < length; ++offset)
            {
                char ch = text[offset];
                if (ch > kLastWordCharacter)
                    eastern = true;

                if (ch == '\n')
                {
                    if (lineCount == maxLines)
                        break;
                    remaining = boxWidth;
                    if (start < offset)
                        builder.Append(text, start, offset - start + 1);
                    else
                        builder.Append(ch);
                    lineIsEmpty = true;
                    ++lineCount;
                    start = offset + 1;
                    prev = 0;
                    continue;
                }

                if (markupOn && ch == '[')
                {
                    int tagEnd = offset;
                    if (SkipMarkup(text, ref tagEnd))
                    {
                        offset = tagEnd - 1;
                        continue;
                    }
                }

                UIFontSymbol symbol = symbolsOn ? MatchSymbolAt(text, offset, length) : null;
                float gw;
                if (symbol != null)
                    gw = advanceSpacing + symbol.advance * sizeScale;
                else
                {
                    float w = MeasureGlyph(ch, prev);
                    if (w == 0f)
                        continue;
                    gw = advanceSpacing + w;
                }
                remaining -= gw;

                // A space ends the pending word: it goes to the output with its space, except on the
                // last allowed line when the space itself overflows.
                if (ch == ' ' && !eastern)
                {
                    if (prev == ' ')
                    {
                        builder.Append(' ');
                        start = offset + 1;
                    }
                    else if (start < offset)
                    {
                        int n = offset - start + 1;
                        if (lineCount == maxLines && remaining <= 0f)
                            --n;
                        builder.Append(text, start, n);
                        lineIsEmpty = false;
                        start = offset + 1;
                        prev = ' ';
                    }
                }

                if (RoundToPixel(remaining) < 0)
                {
                    if (lineIsEmpty || lineCount == maxLines)
                    {
                        // The word cannot move to a new line: cut it here.
                        if (offset > start)
                            builder.Append(text, start, offset - start);
                        if (ch != ' ' && !eastern)
                            fits = false;
                        if (lineCount++ == maxLines)
                        {
                            start = offset;
                            break;
                        }
                        EndLine(builder, keepCharacterCount);
                        lineIsEmpty = true;
                        if (ch == ' ')
                        {
                            start = offset + 1;
                            remaining = boxWidth;
                        }
                        else
                        {
                            start = offset;
                            remaining = boxWidth - gw;
                        }
                        prev = 0;
                    }
                    else
                    {
                        // The pending word is laid out again on the next line.
                        lineIsEmpty = true;
                        remaining = boxWidth;
                        offset = start - 1;
                        prev = 0;
                        if (lineCount++ == maxLines)
                            break;
                        EndLine(builder, keepCharacterCount);
                        continue;
                    }
                }
                else
                    prev = ch;

                if (symbol != null)
                {
                    offset += symbol.GetMatchLength() - 1;
                    prev = 0;
                }
            }
            if (start < offset)
                builder.Append(text, start, offset - start);
            wrapped = builder.ToString();
            return fits && (offset == length || lineCount <= Mathf.Min(lineLimit, maxLines));
        }

        static void EndLine(StringBuilder builder, bool keepCharacterCount)
        {
            if (keepCharacterCount)
                SpaceToLineBreak(builder);
            else
                TerminateLine(builder);
        }

        // A trailing space becomes a line break; otherwise a line break is appended. The first
        // character is never replaced.
        public static void TerminateLine(StringBuilder builder)
        {
            int last = builder.Length - 1;
            if (last > 0 && builder[last] == ' ')
                builder[last] = '\n';
            else
                builder.Append('\n');
        }

        // A trailing space becomes a line break; otherwise nothing. The first character is never
        // replaced.
        public static void SpaceToLineBreak(StringBuilder builder)
        {
            int last = builder.Length - 1;
            if (last > 0 && builder[last] == ' ')
                builder[last] = '\n';
        }
    }
}
