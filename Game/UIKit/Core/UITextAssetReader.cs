using System;
using System.Collections.Generic;
using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Reads UTF-8 text straight from the bytes of a text asset, one line at a time (the whole file
    // is never decoded at once): single lines, key = value dictionaries and comma-separated records
    // with quoted fields. Main thread only: every reader fills the one shared record list.
    public class UITextAssetReader
    {
        // Lines starting with it are skipped by ReadKeyValues.
        public const string kCommentPrefix = "//";
        // A backslash and an n in a value or record become a line feed; the same line feed joins
        // the physical lines of a quoted field.
        public const string kEscapedLineBreak = "\\n";
        public const string kLineBreak = "\n";
        // A doubled quote inside a quoted field stands for one quote.
        public const string kDoubledQuote = "\"\"";
        public const string kQuote = "\"";

        const char kByteOrderMark = '\uFEFF';

        public byte[] bytes;
        public int position;

        // Emptied and refilled by every ReadRecord: callers copy the fields they keep.
        static readonly UIList<string> s_Record = new UIList<string>();
        static readonly char[] s_EqualsSign = { '=' };

        public UITextAssetReader(byte[] data) { bytes = data; }

        public UITextAssetReader(TextAsset asset) { bytes = asset.bytes; }

        public bool HasMore() { return bytes != null && position < bytes.Length; }

        // The class library's UTF-8 decoding: invalid sequences become U+FFFD and a byte-order mark
        // stays in the text.
        public static string DecodeLine(byte[] data, int start, int count)
        {
            return Encoding.UTF8.GetString(data, start, count);
        }

        public string ReadLine() { return ReadLine(true); }

        // The next line without its terminator (LF or CR; CR LF gives an empty line after it when
        // empty lines are kept), or null at the end. Skipping empty lines also skips the control
        // bytes that lead a line.
        public string ReadLine(bool skipEmptyLines)
        {
            if (bytes == null)
                return null;
            int length = bytes.Length;
            if (skipEmptyLines)
                while (position < length && bytes[position] < 32)
                    ++position;
            if (position >= length)
            {
                position = length;
                return null;
            }
            int end = position;
            while (end < length && bytes[end] != 10 && bytes[end] != 13)
                ++end;
            string line = DecodeLine(bytes, position, end - position);
            position = end + 1;
            return line;
        }

        // Every "key = value" line outside comments: the line split at its first equals sign into
        // at most two non-empty parts, so the value may hold further signs and lines with nothing
        // on one side are ignored; a later line of a key replaces the earlier one. A byte-order
        // mark before the first key is dropped (trimming keeps it, and the key would never match).
        public Dictionary<string, string> ReadKeyValues()
        {
            var values = new Dictionary<string, string>();
            bool first = true;
            while (HasMore())
            {
                string line = ReadLine(true);
                if (line == null)
                    break;
                if (first)
                {
                    first = false;
                    if (line.Length > 0 && line[0] == kByteOrderMark)
                        line = line.Substring(1);
                }
                if (line.StartsWith(kCommentPrefix, StringComparison.Ordinal))
                    continue;
                string[] parts = line.Split(s_EqualsSign, 2, StringSplitOptions.RemoveEmptyEntries);
                if (parts.Length != 2)
                    continue;
                values[parts[0].Trim()] = parts[1].Trim().Replace(kEscapedLineBreak, kLineBreak);
            }
            return values;
        }

        // The fields of the next comma-separated record, in the shared list, or null at the end
        // (also when a quoted field is still open at the end). A quoted field may hold commas,
        // doubled quotes (one quote each) and line breaks (its physical lines joined by a line
        // feed); a trailing comma adds no empty field.
        public UIList<string> ReadRecord()
        {
            UIList<string> fields = s_Record;
            fields.Clear();
            // The record's text so far: the physical lines of an open quoted field are appended
            // once and only the new line is scanned, so a field over many lines reads in linear time.
            StringBuilder joined = s_Joined;
            joined.Length = 0;
            string segment = "";
            bool insideQuotes = false;
            bool continued = false;
            int wordStart = 0;
            while (HasMore())
            {
                if (insideQuotes)
                {
                    string next = ReadLine(false);
                    if (next == null)
                        return null;
                    if (!continued)
                    {
                        joined.Length = 0;
                        joined.Append(segment);
                        continued = true;
                    }
                    segment = kLineBreak + next.Replace(kEscapedLineBreak, kLineBreak);
                }
                else
                {
                    string line = ReadLine(true);
                    if (line == null)
                        return null;
                    segment = line.Replace(kEscapedLineBreak, kLineBreak);
                    continued = false;
                    wordStart = 0;
                }
                // Positions count from the record's start; the segment begins at offset.
                int offset = continued ? joined.Length : 0;
                if (continued)
                    joined.Append(segment);
                int length = offset + segment.Length;
                for (int i = offset; i < length; ++i)
                {
                    char c = segment[i - offset];
                    if (c == ',')
                    {
                        if (!insideQuotes)
                        {
                            fields.Add(Slice(segment, offset, continued, wordStart, i - wordStart));
                            wordStart = i + 1;
                        }
                    }
                    else if (c == '"')
                    {
                        if (!insideQuotes)
                        {
                            wordStart = i + 1;
                            insideQuotes = true;
                        }
                        else if (i + 1 >= length)
                        {
                            fields.Add(Unquote(Slice(segment, offset, continued, wordStart, i - wordStart)));
                            return fields;
                        }
                        else if (segment[i + 1 - offset] == '"')
                            ++i;
                        else
                        {
                            fields.Add(Unquote(Slice(segment, offset, continued, wordStart, i - wordStart)));
                            insideQuotes = false;
                            if (segment[i + 1 - offset] == ',')
                            {
                                ++i;
                                wordStart = i + 1;
                            }
                        }
                    }
                }
                // A quoted field opened at the very end of the line goes on with the next line.
                if (insideQuotes)
                    continue;
                if (wordStart < length)
                    fields.Add(Slice(segment, offset, continued, wordStart, length - wordStart));
                return fields;
            }
            return null;
        }

        static readonly StringBuilder s_Joined = new StringBuilder();

        // count characters from start of the record: from the one line itself, or from the joined
        // lines once a quoted field went over a line break (a start before offset reaches back).
        static string Slice(string segment, int offset, bool continued, int start, int count)
        {
            if (!continued)
                return segment.Substring(start, count);
            if (start >= offset)
                return segment.Substring(start - offset, count);
            return s_Joined.ToString(start, count);
        }

        static string Unquote(string field)
        {
            return field.IndexOf('"') < 0 ? field : field.Replace(kDoubledQuote, kQuote);
        }
    }
}
