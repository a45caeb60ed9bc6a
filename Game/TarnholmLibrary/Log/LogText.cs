using System.Globalization;
using System.Text;

namespace Tarnholm.Log
{
    /// <summary>Text that came from outside (a network peer) made safe for one line of the log.</summary>
    public static class LogText
    {
        /// <summary>
        /// The text with backslashes doubled and control characters and line breaks written as escapes
        /// (\n, \r, \t, else \uXXXX), so it cannot start a line of its own.
        /// </summary>
        public static string Escape(string text)
        {
            if (text == null)
                return null;
            int i = 0;
            while (i < text.Length && !NeedsEscape(text[i]))
                i++;
            if (i == text.Length)
                return text;
            var escaped = new StringBuilder(text.Length + 16);
            escaped.Append(text, 0, i);
            for (; i < text.Length; i++)
            {
                char c = text[i];
                if (!NeedsEscape(c))
                {
                    escaped.Append(c);
                    continue;
                }
                switch (c)
                {
                    case '\\': escaped.Append("\\\\"); break;
                    case '\n': escaped.Append("\\n"); break;
                    case '\r': escaped.Append("\\r"); break;
                    case '\t': escaped.Append("\\t"); break;
                    default: escaped.Append("\\u").Append(((int)c).ToString("X4", CultureInfo.InvariantCulture)); break;
                }
            }
            return escaped.ToString();
        }

        // Control characters (C0, DEL, C1 with the next-line character) and the Unicode line and paragraph separators.
        static bool NeedsEscape(char c)
        {
            return c < ' ' || (c >= '\u007F' && c <= '\u009F') || c == '\u2028' || c == '\u2029' || c == '\\';
        }
    }
}
