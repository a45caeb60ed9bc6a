using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace VorelEngine
{
    // The managed half of a download: request-header tables flattened for the native start call,
    // the response-header text parsed into a dictionary, the body decoded as text in the charset
    // its content type names, and URL escaping.
    public sealed partial class WWW
    {
        // What the platform's transfers record: one "Name: value" line per header; a status line,
        // when one is recorded, comes first.
        private const string kStatusPrefix = "HTTP/";
        private const string kStatusKey = "STATUS";
        private const string kHeaderSeparator = ": ";
        private const string kContentTypeKey = "CONTENT-TYPE";
        private const string kCharsetMarker = "charset";

        // Name, value pairs in the table's order; null for a null table.
        public static string[] FlattenHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            var flat = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    flat[i++] = entries.Key.ToString();
                    flat[i++] = entries.Value.ToString();
                }
            }
            finally
            {
                var disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flat;
        }

        public static string[] FlattenHeaders(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            var flat = new string[headers.Count * 2];
            int i = 0;
            using (Dictionary<string, string>.Enumerator entries = headers.GetEnumerator())
            {
                while (entries.MoveNext())
                {
                    flat[i++] = entries.Current.Key;
                    flat[i++] = entries.Current.Value;
                }
            }
            return flat;
        }

        // Header names upper-cased (by the invariant culture's rules, so the keys are the same
        // under every culture), values untrimmed; a repeated header keeps its last value. A first
        // line that starts with the status prefix is kept whole under "STATUS"; a line without the
        // separator is dropped.
        public static Dictionary<string, string> ParseHeaderString(string input)
        {
            if (input == null)
                throw new ArgumentException("The header text to parse is null");
            var headers = new Dictionary<string, string>();
            var reader = new StringReader(input);
            int lineNumber = 0;
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                if (lineNumber++ == 0 && line.StartsWith(kStatusPrefix, StringComparison.Ordinal))
                {
                    headers[kStatusKey] = line;
                    continue;
                }
                int separator = line.IndexOf(kHeaderSeparator, StringComparison.Ordinal);
                if (separator == -1)
                    continue;
                headers[line.Substring(0, separator).ToUpperInvariant()] = line.Substring(separator + kHeaderSeparator.Length);
            }
            return headers;
        }

        // Parsed afresh on every read; only once the transfer is done.
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new VorelException("WWW is not finished downloading yet: its response headers are read once isDone is true");
                return ParseHeaderString(responseHeadersString);
            }
        }

        // The body decoded in the charset of its content type (UTF-8 when it names none the class
        // library knows); only once the transfer is done. The body is fetched once.
        public string text
        {
            get
            {
                if (!isDone)
                    throw new VorelException("WWW is not finished downloading yet: its text is read once isDone is true");
                Encoding encoding = ChooseTextEncoding();
                byte[] body = bytes;
                if (body == null)
                    throw new VorelException("This WWW is a cached download: its data is read through the assetBundle property, not as text");
                return encoding.GetString(body, 0, body.Length);
            }
        }

        public string data
        {
            get { return text; }
        }

        // The encoding of protocol texts (separators, labels, media types) in forms and encoders.
        public static Encoding defaultEncoding
        {
            get { return Encoding.ASCII; }
        }

        internal Encoding ChooseTextEncoding()
        {
            string contentType;
            if (!responseHeaders.TryGetValue(kContentTypeKey, out contentType))
                return Encoding.UTF8;
            int marker = contentType.IndexOf(kCharsetMarker, StringComparison.OrdinalIgnoreCase);
            if (marker == -1)
                return Encoding.UTF8;
            int equals = contentType.IndexOf('=', marker);
            if (equals == -1)
                return Encoding.UTF8;
            string name = contentType.Substring(equals + 1).Trim().Trim('\'', '"').Trim();
            int semicolon = name.IndexOf(';');
            if (semicolon != -1)
                name = name.Substring(0, semicolon);
            try
            {
                return Encoding.GetEncoding(name);
            }
            catch (Exception)
            {
                Debug.Log("Unsupported text encoding '" + name + "' in the response's content type; the text is read as UTF-8");
                return Encoding.UTF8;
            }
        }

        public static string EscapeURL(string s)
        {
            return EscapeURL(s, Encoding.UTF8);
        }

        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            if (e == null)
                return null;
            return WWWEncoder.URLEncode(s, e);
        }

        public static string UnescapeURL(string s)
        {
            return UnescapeURL(s, Encoding.UTF8);
        }

        // Text without '%' or '+' is answered as it is (the same object).
        public static string UnescapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
                return s;
            return WWWEncoder.URLDecode(s, e);
        }
    }
}
