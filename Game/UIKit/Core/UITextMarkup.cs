using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Inline markup: tags in square brackets, compared as whole case-sensitive texts. "[-]" pops the
    // colour stack (never its last entry), "[RRGGBB]" pushes a colour with the current alpha, the
    // style switches set or clear bold, italic, underline, strike-through and the subscript mode,
    // and link tags are consumed without effect. Anything else in brackets is plain text.
    public static partial class UITextLayout
    {
        public const string kBoldOn = "[b]", kItalicOn = "[i]", kUnderlineOn = "[u]", kStrikeOn = "[s]";
        public const string kBoldOff = "[/b]", kItalicOff = "[/i]", kUnderlineOff = "[/u]", kStrikeOff = "[/s]";
        public const string kSubscriptOn = "[sub]", kSuperscriptOn = "[sup]";
        public const string kSubscriptOff = "[/sub]", kSuperscriptOff = "[/sup]";
        // The label widget searches for the same text to find where a link ends.
        public const string kLinkClose = "[/url]";
        const string kLinkOpen = "[url=";

        // Subscript modes.
        public const int kScriptOff = 0, kSubscript = 1, kSuperscript = 2;

        static bool TagAt(string text, int index, string tag)
        {
            return string.CompareOrdinal(text, index, tag, 0, tag.Length) == 0;
        }

        // Whether a tag starts at index; when one does, index is moved past it and its effect
        // applied to the stack (when given) and the style variables. False changes nothing.
        public static bool ParseMarkup(string text, ref int index, UIList<Color> stack, bool premultiply, ref int mode,
                                       ref bool bold, ref bool italic, ref bool underline, ref bool strike)
        {
            int length = text.Length;
            if (index + 3 > length || text[index] != '[')
                return false;

            if (text[index + 2] == ']')
            {
                if (text[index + 1] == '-')
                {
                    if (stack != null && stack.count > 1)
                        stack.RemoveAt(stack.count - 1);
                    index += 3;
                    return true;
                }
                if (SetStyle(text, ref index, kBoldOn, kItalicOn, kUnderlineOn, kStrikeOn, true, ref bold, ref italic, ref underline, ref strike))
                    return true;
            }

            if (index + 4 > length)
                return false;
            if (text[index + 3] == ']' &&
                SetStyle(text, ref index, kBoldOff, kItalicOff, kUnderlineOff, kStrikeOff, false, ref bold, ref italic, ref underline, ref strike))
                return true;

            if (index + 5 > length)
                return false;
            if (text[index + 4] == ']')
            {
                if (TagAt(text, index, kSubscriptOn))
                {
                    mode = kSubscript;
                    index += 5;
                    return true;
                }
                if (TagAt(text, index, kSuperscriptOn))
                {
                    mode = kSuperscript;
                    index += 5;
                    return true;
                }
            }

            if (index + 6 > length)
                return false;
            if (text[index + 5] == ']')
            {
                if (TagAt(text, index, kSubscriptOff) || TagAt(text, index, kSuperscriptOff))
                {
                    mode = kScriptOff;
                    index += 6;
                    return true;
                }
                if (TagAt(text, index, kLinkClose))
                {
                    index += 6;
                    return true;
                }
            }

            // A link tag runs to the first closing bracket; without one it is no link tag.
            if (TagAt(text, index, kLinkOpen))
            {
                int close = NextClosingBracket(text, index + 4);
                if (close >= 0)
                {
                    index = close + 1;
                    return true;
                }
            }

            if (index + 8 > length || text[index + 7] != ']')
                return false;
            Color c = ParseHexColor(text, index + 1);
            if (!IsFormattedAs(c, text, index + 1))
                return false;
            if (stack != null)
            {
                // An empty stack has no current alpha: the colour keeps its own.
                if (stack.count > 0)
                    c.a = stack.items[stack.count - 1].a;
                if (premultiply && c.a != 1f)
                    c = Color.Lerp(transparentColor, c, c.a);
                stack.Add(c);
            }
            index += 8;
            return true;
        }

        // The last search for a closing bracket: in text, from `s_BracketFrom`, the first one at
        // `s_BracketAt` (-1: none to the end). A walk meets link tags in order: every tag up to the
        // found bracket (or, without one, to the end) is answered from it, so a text of many
        // unclosed link tags is searched once, not once per tag.
        [System.ThreadStatic] static string s_BracketText;
        [System.ThreadStatic] static int s_BracketFrom, s_BracketAt;

        // The index of the first ']' at or after from, or -1.
        static int NextClosingBracket(string text, int from)
        {
            if (!ReferenceEquals(text, s_BracketText) || from < s_BracketFrom || (s_BracketAt >= 0 && from > s_BracketAt))
            {
                s_BracketText = text;
                s_BracketFrom = from;
                s_BracketAt = text.IndexOf(']', from);
            }
            return s_BracketAt;
        }

        // One of the four style tags of one length at index: its flag set to the value, index past it.
        static bool SetStyle(string text, ref int index, string boldTag, string italicTag, string underlineTag, string strikeTag,
                             bool value, ref bool bold, ref bool italic, ref bool underline, ref bool strike)
        {
            if (TagAt(text, index, boldTag))
                bold = value;
            else if (TagAt(text, index, italicTag))
                italic = value;
            else if (TagAt(text, index, underlineTag))
                underline = value;
            else if (TagAt(text, index, strikeTag))
                strike = value;
            else
                return false;
            index += boldTag.Length;
            return true;
        }

        // Whether FormatHexColor(c) equals the six characters at offset upper-cased, compared digit
        // by digit so that parsing a colour tag allocates nothing.
        static bool IsFormattedAs(Color c, string text, int offset)
        {
            int rgb = (UIMath.PackColor(c) >> 8) & 0xFFFFFF;
            for (int k = 0; k < 6; ++k)
            {
                char digit = UIMath.HexDigitChar((rgb >> (20 - 4 * k)) & 0xF);
                if (digit != char.ToUpperInvariant(text[offset + k]))
                    return false;
            }
            return true;
        }

        // Steps over one tag at index without applying it (no stack, throw-away style state).
        public static bool SkipMarkup(string text, ref int index)
        {
            int mode = kSubscript;
            bool bold = false, italic = false, underline = false, strike = false;
            return ParseMarkup(text, ref index, null, false, ref mode, ref bold, ref italic, ref underline, ref strike);
        }

        // The text without its recognised tags, whether or not markup is on; null stays null. A
        // text without tags is returned as it is.
        public static string RemoveMarkup(string text)
        {
            if (text == null)
                return null;
            StringBuilder kept = null;
            int copied = 0;
            for (int i = 0; i < text.Length;)
            {
                int end = i;
                if (text[i] == '[' && SkipMarkup(text, ref end))
                {
                    if (kept == null)
                        kept = new StringBuilder(text.Length);
                    kept.Append(text, copied, i - copied);
                    copied = i = end;
                }
                else
                    ++i;
            }
            if (kept == null)
                return text;
            kept.Append(text, copied, text.Length - copied);
            return kept.ToString();
        }

        // The colour of the six hexadecimal digits at offset, alpha 1; a character that is no digit
        // counts as 15. Fewer than six characters from offset raise IndexOutOfRangeException.
        public static Color ParseHexColor(string text, int offset)
        {
            const float kByteToUnit = 0.003921568859368563f;
            int r = (UIMath.HexDigitValue(text[offset]) << 4) | UIMath.HexDigitValue(text[offset + 1]);
            int g = (UIMath.HexDigitValue(text[offset + 2]) << 4) | UIMath.HexDigitValue(text[offset + 3]);
            int b = (UIMath.HexDigitValue(text[offset + 4]) << 4) | UIMath.HexDigitValue(text[offset + 5]);
            return new Color(r * kByteToUnit, g * kByteToUnit, b * kByteToUnit, 1f);
        }

        // Six upper-case hexadecimal digits of the colour's red, green and blue.
        public static string FormatHexColor(Color c)
        {
            return UIMath.FormatHex24((UIMath.PackColor(c) >> 8) & 0xFFFFFF);
        }
    }
}
