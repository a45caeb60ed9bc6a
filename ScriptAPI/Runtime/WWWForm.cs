using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace VorelEngine
{
    // The fields of an HTTP form post: text fields and binary parts. The body is URL-encoded
    // name=value pairs until the first binary part, then a multipart/form-data body (RFC 2046, the
    // form-data convention) with a boundary made once per form.
    public sealed class WWWForm
    {
        private readonly List<byte[]> formData = new List<byte[]>();
        private readonly List<string> fieldNames = new List<string>();
        private readonly List<string> fileNames = new List<string>();
        private readonly List<string> types = new List<string>();
        private readonly byte[] boundary = new byte[40];
        private bool containsFiles;

        // The boundaries come from a generator of the form class, not the engine's shared random
        // sequence: making a form does not move the game's own draws.
        private static readonly System.Random s_BoundaryDraws = new System.Random();

        private static readonly byte[] kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

        public WWWForm()
        {
            lock (s_BoundaryDraws)
            {
                for (int i = 0; i < boundary.Length; i++)
                {
                    int c = s_BoundaryDraws.Next(48, 110);
                    if (c > 57)
                        c += 7;
                    if (c > 90)
                        c += 6;
                    boundary[i] = (byte)c;
                }
            }
        }

        public void AddField(string fieldName, string value)
        {
            AddField(fieldName, value, Encoding.UTF8);
        }

        // The value's bytes in the encoding; its media type names the encoding.
        public void AddField(string fieldName, string value, Encoding e)
        {
            byte[] bytes = e.GetBytes(value);
            string type = "text/plain; charset=\"" + e.WebName + "\"";
            Append(fieldName, null, bytes, type);
        }

        public void AddField(string fieldName, int i)
        {
            AddField(fieldName, i.ToString());
        }

        public void AddBinaryData(string fieldName, byte[] contents)
        {
            AddBinaryData(fieldName, contents, null, null);
        }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryData(fieldName, contents, fileName, null);
        }

        // A binary part: PNG data (more than the 8 bytes of the signature) is named "<field>.png"
        // of type image/png by default, other data "<field>.dat", application/octet-stream. A media
        // type holding a control character is refused: it would start a header line of its own.
        public void AddBinaryData(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            bool png = contents.Length > 8;
            for (int i = 0; png && i < kPngSignature.Length; i++)
                png = contents[i] == kPngSignature[i];
            if (mimeType != null)
                foreach (char c in mimeType)
                    if (c < 0x20 || c == 0x7F)
                        throw new ArgumentException("The media type of a form part must not hold control characters (CR, LF, ...)", "mimeType");
            containsFiles = true;
            if (fileName == null)
                fileName = fieldName + (png ? ".png" : ".dat");
            if (mimeType == null)
                mimeType = png ? "image/png" : "application/octet-stream";
            Append(fieldName, fileName, contents, mimeType);
        }

        // The four lists grow together, so a refused part leaves none of them longer.
        private void Append(string fieldName, string fileName, byte[] contents, string type)
        {
            fieldNames.Add(fieldName);
            fileNames.Add(fileName);
            formData.Add(contents);
            types.Add(type);
        }

        // A new table on every read with the one header the post needs.
        public Hashtable headers
        {
            get
            {
                var table = new Hashtable();
                if (containsFiles)
                    table["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(boundary) + "\"";
                else
                    table["Content-Type"] = "application/x-www-form-urlencoded";
                return table;
            }
        }

        // A new body on every read.
        public byte[] data
        {
            get
            {
                Encoding ascii = WWW.defaultEncoding;
                // Room for the parts' bytes and their header lines up front: a large part would
                // otherwise be copied again when the closing delimiter outgrows the stream.
                long capacity = 1024;
                if (containsFiles)
                    foreach (byte[] part in formData)
                        capacity += part.Length + 256;
                using (var body = new MemoryStream((int)Math.Min(capacity, int.MaxValue)))
                {
                    if (containsFiles)
                    {
                        byte[] lineBreak = ascii.GetBytes("\r\n");
                        byte[] dashes = ascii.GetBytes("--");
                        byte[] contentType = ascii.GetBytes("Content-Type: ");
                        byte[] disposition = ascii.GetBytes("Content-disposition: form-data; name=\"");
                        byte[] quote = ascii.GetBytes("\"");
                        byte[] fileLabel = ascii.GetBytes("; filename=\"");
                        for (int i = 0; i < formData.Count; i++)
                        {
                            Write(body, lineBreak);
                            Write(body, dashes);
                            Write(body, boundary);
                            Write(body, lineBreak);
                            Write(body, contentType);
                            Write(body, Encoding.UTF8.GetBytes(types[i]));
                            Write(body, lineBreak);
                            Write(body, disposition);
                            Write(body, Encoding.UTF8.GetBytes(HeaderForm(fieldNames[i])));
                            Write(body, quote);
                            if (fileNames[i] != null)
                            {
                                Write(body, fileLabel);
                                Write(body, Encoding.UTF8.GetBytes(HeaderForm(fileNames[i])));
                                Write(body, quote);
                            }
                            Write(body, lineBreak);
                            Write(body, lineBreak);
                            Write(body, formData[i]);
                        }
                        Write(body, lineBreak);
                        Write(body, dashes);
                        Write(body, boundary);
                        Write(body, dashes);
                        Write(body, lineBreak);
                    }
                    else
                    {
                        byte[] pairSeparator = ascii.GetBytes("&");
                        byte[] valueSeparator = ascii.GetBytes("=");
                        for (int i = 0; i < formData.Count; i++)
                        {
                            if (i > 0)
                                Write(body, pairSeparator);
                            Write(body, WWWEncoder.URLEncode(Encoding.UTF8.GetBytes(fieldNames[i])));
                            Write(body, valueSeparator);
                            Write(body, WWWEncoder.URLEncode(formData[i]));
                        }
                    }
                    return body.ToArray();
                }
            }
        }

        private static void Write(MemoryStream stream, byte[] bytes)
        {
            stream.Write(bytes, 0, bytes.Length);
        }

        // A name as it goes into a quoted header parameter: unchanged when it is printable ASCII
        // that can neither end the quote nor open an encoded word, else an encoded word (RFC 2047,
        // Q encoding) that the receiver's header decoding turns back into the name.
        private static string HeaderForm(string name)
        {
            if (WWWEncoder.SevenBitClean(name, Encoding.UTF8) && name.IndexOf("=?", StringComparison.Ordinal) == -1 &&
                name.IndexOf('"') == -1 && name.IndexOf('\\') == -1)
                return name;
            return "=?" + Encoding.UTF8.HeaderName + "?Q?" + WWWEncoder.QPEncode(name, Encoding.UTF8) + "?=";
        }
    }

    // Byte-level URL encoding ('%' escapes, space as '+') and the Q encoding of encoded words ('='
    // escapes, space as '_'), their decoders and a seven-bit test. Decoding never fails: a bad
    // escape becomes '?', an escape cut short at the end is copied.
    public class WWWEncoder
    {
        private static readonly byte[] ucHexChars = WWW.defaultEncoding.GetBytes("0123456789ABCDEF");
        private static readonly byte[] lcHexChars = WWW.defaultEncoding.GetBytes("0123456789abcdef");
        private static readonly byte urlEscapeChar = (byte)'%';
        private static readonly byte urlSpace = (byte)'+';
        private static readonly byte[] urlForbidden = WWW.defaultEncoding.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
        private static readonly byte qpEscapeChar = (byte)'=';
        private static readonly byte qpSpace = (byte)'_';
        private static readonly byte[] qpForbidden = WWW.defaultEncoding.GetBytes("=_?\"\\()<>@,;:/[].");

        public static string URLEncode(string toEncode)
        {
            return URLEncode(toEncode, Encoding.UTF8);
        }

        public static string URLEncode(string toEncode, Encoding e)
        {
            return WWW.defaultEncoding.GetString(URLEncode(e.GetBytes(toEncode)));
        }

        public static byte[] URLEncode(byte[] toEncode)
        {
            return Encode(toEncode, urlEscapeChar, urlSpace, urlForbidden, false);
        }

        public static string QPEncode(string toEncode)
        {
            return QPEncode(toEncode, Encoding.UTF8);
        }

        public static string QPEncode(string toEncode, Encoding e)
        {
            return WWW.defaultEncoding.GetString(QPEncode(e.GetBytes(toEncode)));
        }

        public static byte[] QPEncode(byte[] toEncode)
        {
            return Encode(toEncode, qpEscapeChar, qpSpace, qpForbidden, true);
        }

        // Space becomes the space byte; control bytes, bytes above 0x7E and the forbidden ones an
        // escape with two digits of the table (upper case when uppercase is true).
        public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool uppercase)
        {
            byte[] digits = uppercase ? ucHexChars : lcHexChars;
            using (var output = new MemoryStream(input.Length * 2))
            {
                for (int i = 0; i < input.Length; i++)
                {
                    byte b = input[i];
                    if (b == 0x20)
                    {
                        output.WriteByte(space);
                    }
                    else if (b < 0x20 || b > 0x7E || ByteArrayContains(forbidden, b))
                    {
                        output.WriteByte(escapeChar);
                        output.WriteByte(digits[b >> 4]);
                        output.WriteByte(digits[b & 15]);
                    }
                    else
                    {
                        output.WriteByte(b);
                    }
                }
                return output.ToArray();
            }
        }

        public static byte[] ByteToHex(byte b, byte[] hexChars)
        {
            return new[] {hexChars[b >> 4], hexChars[b & 15]};
        }

        // The byte two digits at the offset write; '?' when either is not a hexadecimal digit.
        public static byte HexToByte(byte[] b, int offset)
        {
            byte result = 0;
            for (int i = offset; i < offset + 2; i++)
            {
                result = (byte)(result << 4);
                byte c = b[i];
                if (c >= '0' && c <= '9')
                    result += (byte)(c - '0');
                else if (c >= 'A' && c <= 'F')
                    result += (byte)(c - 'A' + 10);
                else if (c >= 'a' && c <= 'f')
                    result += (byte)(c - 'a' + 10);
                else
                    return 63;
            }
            return result;
        }

        public static bool ByteArrayContains(byte[] array, byte b)
        {
            return Array.IndexOf(array, b) != -1;
        }

        public static string URLDecode(string toDecode)
        {
            return URLDecode(toDecode, Encoding.UTF8);
        }

        // The text is read as ASCII (other characters become '?') before it is decoded.
        public static string URLDecode(string toDecode, Encoding e)
        {
            byte[] decoded = URLDecode(WWW.defaultEncoding.GetBytes(toDecode));
            return e.GetString(decoded, 0, decoded.Length);
        }

        public static byte[] URLDecode(byte[] toDecode)
        {
            return Decode(toDecode, urlEscapeChar, urlSpace);
        }

        public static string QPDecode(string toDecode)
        {
            return QPDecode(toDecode, Encoding.UTF8);
        }

        public static string QPDecode(string toDecode, Encoding e)
        {
            byte[] decoded = QPDecode(WWW.defaultEncoding.GetBytes(toDecode));
            return e.GetString(decoded, 0, decoded.Length);
        }

        public static byte[] QPDecode(byte[] toDecode)
        {
            return Decode(toDecode, qpEscapeChar, qpSpace);
        }

        public static byte[] Decode(byte[] input, byte escapeChar, byte space)
        {
            using (var output = new MemoryStream(input.Length))
            {
                for (int i = 0; i < input.Length; i++)
                {
                    byte b = input[i];
                    if (b == space)
                    {
                        output.WriteByte(0x20);
                    }
                    else if (b == escapeChar && i + 2 < input.Length)
                    {
                        output.WriteByte(HexToByte(input, i + 1));
                        i += 2;
                    }
                    else
                    {
                        output.WriteByte(b);
                    }
                }
                return output.ToArray();
            }
        }

        public static bool SevenBitClean(string s)
        {
            return SevenBitClean(s, Encoding.UTF8);
        }

        public static bool SevenBitClean(string s, Encoding e)
        {
            return SevenBitClean(e.GetBytes(s));
        }

        // Every byte printable ASCII (0x20 to 0x7E); true for no bytes.
        public static bool SevenBitClean(byte[] input)
        {
            for (int i = 0; i < input.Length; i++)
                if (input[i] < 0x20 || input[i] > 0x7E)
                    return false;
            return true;
        }
    }
}
