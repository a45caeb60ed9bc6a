using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Text;
using System.Threading;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The managed half of downloads: response headers and text encodings against the loopback
    // server, header tables, URL escaping, the URL and Q encoders, and form bodies read back by the
    // server's own (standard library) parser.
    [TestFixture]
    public class WebRequestTests : LoopbackServerFixture
    {
        static string Hex(byte[] bytes)
        {
            return string.Concat(bytes.Select(b => b.ToString("x2")));
        }

        static byte[] Unhex(string hex)
        {
            var bytes = new byte[hex.Length / 2];
            for (int i = 0; i < bytes.Length; i++)
                bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
            return bytes;
        }

        // A download of /respond serving the headers (name, value pairs) and the body.
        WWW Respond(byte[] body, params string[] headers)
        {
            var query = new StringBuilder(m_Base + "/respond?hex=" + Hex(body));
            for (int i = 0; i + 1 < headers.Length; i += 2)
                query.Append("&header=").Append(Uri.EscapeDataString(headers[i] + ":" + headers[i + 1]));
            return Finished(new WWW(query.ToString()));
        }

        // ---- response headers ----

        public static readonly object[] HeaderTexts =
        {
            new object[] {"HTTP/1.1 200 OK\nContent-Type: text/plain\n", new[] {"STATUS", "HTTP/1.1 200 OK", "CONTENT-TYPE", "text/plain"}},
            new object[] {"Content-Type: a\r\nHTTP/1.1 200 OK\r\n", new[] {"CONTENT-TYPE", "a"}},
            new object[] {"X-A:b\nX-Empty: \nx-mixed: One  Two \n", new[] {"X-EMPTY", "", "X-MIXED", "One  Two "}},
            new object[] {"Set-Cookie: a=1\nset-cookie: b=2\n", new[] {"SET-COOKIE", "b=2"}},
            new object[] {"A: 1\rB: 2\r\nC: 3", new[] {"A", "1", "B", "2", "C", "3"}},
            new object[] {"", new string[0]},
        };

        [TestCaseSource("HeaderTexts")]
        public void HeaderTextParsesToTheDictionary(string text, string[] pairs)
        {
            Dictionary<string, string> headers = WWW.ParseHeaderString(text);
            var expected = new Dictionary<string, string>();
            for (int i = 0; i < pairs.Length; i += 2)
                expected[pairs[i]] = pairs[i + 1];
            CollectionAssert.AreEquivalent(expected, headers);
        }

        [Test]
        public void HeaderKeysAreTheSameUnderTheTurkishCulture()
        {
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
            try
            {
                Dictionary<string, string> headers = WWW.ParseHeaderString("title: x\ncontent-type: text/plain; charset=iso-8859-1\n");
                Assert.AreEqual("x", headers["TITLE"]);
                Assert.AreEqual("text/plain; charset=iso-8859-1", headers["CONTENT-TYPE"]);
                using (WWW www = Respond(new byte[] {0x63, 0x61, 0x66, 0xE9}, "content-type", "text/plain; CHARSET=iso-8859-1"))
                    Assert.AreEqual("café", www.text);
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
        }

        [Test]
        public void HostileHeaderTextStillParses()
        {
            Assert.Throws<ArgumentException>(() => WWW.ParseHeaderString(null));
            var big = new StringBuilder();
            for (int i = 0; i < 10000; i++)
                big.Append("X-Line-").Append(i).Append(": v").Append(i).Append('\n');
            big.Append("X-Big: ").Append('b', 1 << 20).Append('\n');
            big.Append(": : :\n::::\n\0\0: \0\nlone\rcr: yes\n");
            Dictionary<string, string> headers = WWW.ParseHeaderString(big.ToString());
            Assert.AreEqual("v9999", headers["X-LINE-9999"]);
            Assert.AreEqual(1 << 20, headers["X-BIG"].Length);
            Assert.AreEqual(": :", headers[""]);
            Assert.AreEqual("\0", headers["\0\0"]);
            Assert.AreEqual("yes", headers["CR"]);
        }

        [Test]
        public void HeadersAndTextWaitForTheTransferAndRepeatedHeadersKeepTheLast()
        {
            using (WWW www = new WWW("http://127.0.0.1:1/never"))
            {
                var headers = Assert.Throws<VorelException>(() => { var h = www.responseHeaders; });
                var text = Assert.Throws<VorelException>(() => { var t = www.text; });
                Assert.AreNotEqual(headers.Message, text.Message);
            }
            using (WWW www = Respond(Encoding.UTF8.GetBytes("body"), "Set-Cookie", "a=1", "Set-Cookie", "b=2", "Content-Type", "text/plain"))
            {
                Assert.AreEqual("body", www.text);
                Assert.AreEqual("b=2", www.responseHeaders["SET-COOKIE"]);
                Assert.AreEqual("body", www.data);
            }
        }

        // ---- text encodings ----

        static readonly byte[] CafeLatin1 = {0x63, 0x61, 0x66, 0xE9};
        static readonly byte[] CafeUtf8 = Encoding.UTF8.GetBytes("café");

        public static readonly object[] TextEncodings =
        {
            new object[] {"text/plain; charset=ISO-8859-1", CafeLatin1, "café", null},
            new object[] {"text/plain; CHARSET=\"iso-8859-1\"", CafeLatin1, "café", null},
            new object[] {"text/plain; charset='utf-8'", CafeUtf8, "café", null},
            new object[] {"text/plain; charset=\"ISO-8859-1\"; format=flowed", CafeLatin1, "caf\uFFFD", "ISO-8859-1\""},
            new object[] {"text/plain; charset=no-such", CafeUtf8, "café", "no-such"},
            new object[] {null, CafeUtf8, "café", null},
            new object[] {"text/plain; charset=", CafeUtf8, "café", "''"},
            new object[] {"text/plain; charset=\"' '\"", CafeUtf8, "café", "''"},
            new object[] {"text/plain; charset=" + new string('x', 10000), CafeUtf8, "café", "xxxx"},
        };

        [TestCaseSource("TextEncodings")]
        public void TextIsDecodedInTheCharsetOfItsContentType(string contentType, byte[] body, string text, string logged)
        {
            LifecycleCalls.StartLogCapture();
            using (WWW www = contentType == null ? Respond(body) : Respond(body, "Content-Type", contentType))
                Assert.AreEqual(text, www.text);
            // Mode -1: every entry heard, whatever its kind.
            Assert.AreEqual(logged == null ? 0 : 1, LifecycleCalls.CapturedLogCount("", -1), "log lines");
            if (logged != null)
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(logged, -1), "the log names the charset");
        }

        [Test]
        public void CachedDownloadsRefuseTheirTextWithTheReason()
        {
            using (WWW www = WWW.LoadCached(m_Base + "/body?size=10", 1))
            {
                // A cached download finishes through the frames that feed its stream.
                for (int i = 0; i < 20000 && !www.isDone; i++)
                {
                    DownloadCalls.PollConnections();
                    TestCalls.RunPlayerLoopFrames(1);
                    Thread.Sleep(1);
                }
                Assert.IsTrue(www.isDone, "the cached download did not finish");
                LifecycleCalls.StartLogCapture();
                Assert.IsNull(www.bytes);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("WWWCached data can only be accessed using the assetBundle property!", 1));
                var e = Assert.Throws<VorelException>(() => { var t = www.text; });
                StringAssert.Contains("assetBundle", e.Message);
            }
        }

        // ---- request headers ----

        [Test]
        public void HeaderTablesAreSentAsTheirStrings()
        {
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
            try
            {
                var table = new Hashtable {{"X-A", 1}, {2, 7.5}};
                using (Finished(new WWW(m_Base + "/echo", new byte[] {1}, table)))
                {
                    Assert.AreEqual("1", DownloadCalls.LastRequestHeader("X-A"));
                    Assert.AreEqual("7.5", DownloadCalls.LastRequestHeader("2"));
                }
                var dictionary = new Dictionary<string, string> {{"X-A", "1"}, {"2", "7.5"}};
                using (Finished(new WWW(m_Base + "/echo", new byte[] {1}, dictionary)))
                {
                    Assert.AreEqual("1", DownloadCalls.LastRequestHeader("X-A"));
                    Assert.AreEqual("7.5", DownloadCalls.LastRequestHeader("2"));
                }
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
            Assert.AreEqual(new[] {"X-A", "1"}, WWW.FlattenHeaders(new Hashtable {{"X-A", 1}}));
            Assert.AreEqual(0, WWW.FlattenHeaders(new Hashtable()).Length);
            Assert.AreEqual(0, WWW.FlattenHeaders(new Dictionary<string, string>()).Length);
            Assert.IsNull(WWW.FlattenHeaders((Hashtable)null));
            Assert.IsNull(WWW.FlattenHeaders((Dictionary<string, string>)null));
        }

        [Test]
        public void TextureFromURLAnswersThePlaceholderAtOnce()
        {
            Texture2D texture = WWW.TextureFromURL("http://127.0.0.1:1/never");
            Assert.IsNotNull(texture);
            Assert.AreEqual(8, texture.width);
        }

        // ---- URL escaping and the encoders ----

        [Test]
        public void EscapingURLs()
        {
            Assert.IsNull(WWW.EscapeURL(null));
            Assert.AreEqual("", WWW.EscapeURL("", null));
            Assert.IsNull(WWW.EscapeURL("a", null));
            Assert.AreEqual("a+b%2f%c3%bc", WWW.EscapeURL("a b/ü"));
            Assert.IsNull(WWW.UnescapeURL(null));
            string plain = string.Concat("pla", "in");
            Assert.AreSame(plain, WWW.UnescapeURL(plain));
            Assert.AreEqual("a b/ü", WWW.UnescapeURL("a+b%2F%C3%BC"));
        }

        static string Ascii(byte[] bytes) { return Encoding.ASCII.GetString(bytes); }
        static byte[] Bytes(string ascii) { return Encoding.ASCII.GetBytes(ascii); }

        public static readonly object[] EncoderRows =
        {
            // what, encoded form of the text (URL), encoded form (Q)
            new object[] {"a b", "a+b", "a_b"},
            new object[] {"+", "%2b", "+"},
            new object[] {"=", "%3d", "=3D"},
            new object[] {"_", "_", "=5F"},
            new object[] {"\t\u007f", "%09%7f", "=09=7F"},
            new object[] {"%?", "%25%3f", "%=3F"},
            new object[] {"é", "%c3%a9", "=C3=A9"},
            new object[] {"x.y(z)", "x.y(z)", "x=2Ey=28z=29"},
        };

        [TestCaseSource("EncoderRows")]
        public void EncodersEscapeAsTheirTablesSay(string text, string url, string q)
        {
            Assert.AreEqual(url, WWWEncoder.URLEncode(text));
            Assert.AreEqual(q, WWWEncoder.QPEncode(text));
            Assert.AreEqual(text, WWWEncoder.URLDecode(url));
            Assert.AreEqual(text, WWWEncoder.QPDecode(q));
        }

        public static readonly object[] DecoderRows =
        {
            new object[] {"a+b+", "a b "},
            new object[] {"%G1", "?"},
            new object[] {"x%4", "x%4"},
            new object[] {"%41%", "A%"},
            new object[] {"%%%", "?"},
            new object[] {"%%41", "?1"},
            new object[] {"é", "?"},
        };

        [TestCaseSource("DecoderRows")]
        public void URLDecodingNeverFails(string input, string output)
        {
            Assert.AreEqual(output, WWWEncoder.URLDecode(input));
        }

        [Test]
        public void SmallEncoderPieces()
        {
            Assert.AreEqual(" ", Ascii(WWWEncoder.QPDecode(Bytes("_"))));
            Assert.IsFalse(WWWEncoder.SevenBitClean(new byte[] {0x41, 0x09}));
            Assert.IsFalse(WWWEncoder.SevenBitClean(new byte[] {0x7F}));
            Assert.IsTrue(WWWEncoder.SevenBitClean(new byte[0]));
            Assert.IsTrue(WWWEncoder.SevenBitClean(" ~"));
            Assert.AreEqual("9f", Ascii(WWWEncoder.ByteToHex(0x9F, Bytes("0123456789abcdef"))));
            Assert.AreEqual(0xAB, WWWEncoder.HexToByte(Bytes("xaB"), 1));
            Assert.IsTrue(WWWEncoder.ByteArrayContains(Bytes("abc"), (byte)'c'));
            Assert.IsFalse(WWWEncoder.ByteArrayContains(Bytes("abc"), (byte)'d'));
            // Decoding is never longer than its input.
            string pluses = new string('+', 1 << 20);
            Assert.AreEqual(new string(' ', 1 << 20), WWWEncoder.URLDecode(pluses));
        }

        static string RandomText(System.Random random)
        {
            var text = new StringBuilder();
            int length = random.Next(0, 24);
            for (int i = 0; i < length; i++)
            {
                int codePoint;
                switch (random.Next(4))
                {
                    case 0: codePoint = random.Next(0, 0x80); break;
                    case 1: codePoint = random.Next(0x80, 0x800); break;
                    case 2: codePoint = random.Next(0x800, 0xD800); break;
                    default: codePoint = random.Next(0x10000, 0x110000); break;
                }
                text.Append(char.ConvertFromUtf32(codePoint));
            }
            return text.ToString();
        }

        [Test]
        public void EncodeThenDecodeIsTheIdentityAndAgreesWithTheServer()
        {
            var random = new System.Random(1234);
            var texts = new List<string>();
            for (int i = 0; i < 10000; i++)
            {
                string text = RandomText(random);
                Assert.AreEqual(text, WWWEncoder.URLDecode(WWWEncoder.URLEncode(text)), "URL, text " + i);
                Assert.AreEqual(text, WWWEncoder.QPDecode(WWWEncoder.QPEncode(text)), "Q, text " + i);
                if (i < 1000)
                    texts.Add(text);
            }
            // The server reads a URL-encoded post with urllib.parse (unquote_plus).
            string body = string.Join("&", texts.Select(t => "v=" + WWWEncoder.URLEncode(t)).ToArray());
            var headers = new Dictionary<string, string> {{"Content-Type", "application/x-www-form-urlencoded"}};
            using (WWW www = Finished(new WWW(m_Base + "/form", Encoding.ASCII.GetBytes(body), headers)))
            {
                string[] lines = www.text.TrimEnd('\n').Split('\n');
                Assert.AreEqual(texts.Count, lines.Length);
                for (int i = 0; i < texts.Count; i++)
                {
                    string echoed = Encoding.UTF8.GetString(Unhex(lines[i].Split(' ')[3]));
                    Assert.AreEqual(echoed, WWWEncoder.URLDecode(WWWEncoder.URLEncode(texts[i])), "text " + i);
                    Assert.AreEqual(texts[i], echoed, "text " + i);
                }
            }
        }

        // ---- forms ----

        struct Part
        {
            public string name, fileName, type;
            public byte[] bytes;
        }

        // The parts of the form as the server's parser reads them.
        List<Part> Posted(WWWForm form)
        {
            var parts = new List<Part>();
            using (WWW www = Finished(new WWW(m_Base + "/form", form)))
            {
                Assert.IsNull(www.error);
                foreach (string line in www.text.TrimEnd('\n').Split('\n'))
                {
                    if (line == "")
                        continue;
                    string[] fields = line.Split(' ');
                    parts.Add(new Part {
                        name = Encoding.UTF8.GetString(Unhex(fields[0])),
                        fileName = fields[1] == "-" ? null : Encoding.UTF8.GetString(Unhex(fields[1])),
                        type = Encoding.UTF8.GetString(Unhex(fields[2])),
                        bytes = Unhex(fields[3]),
                    });
                }
            }
            return parts;
        }

        static readonly byte[] Png9 = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};

        static WWWForm TextForm()
        {
            var form = new WWWForm();
            form.AddField("a", "1");
            form.AddField("b c", "x&y");
            form.AddField("n", 42);
            return form;
        }

        static void IsText(Part part, string name, string value)
        {
            Assert.AreEqual(name, part.name);
            Assert.AreEqual(value, Encoding.UTF8.GetString(part.bytes), name);
        }

        [Test]
        public void TextFormsPostURLEncodedPairs()
        {
            WWWForm form = TextForm();
            Assert.AreEqual("application/x-www-form-urlencoded", form.headers["Content-Type"]);
            List<Part> parts = Posted(form);
            Assert.AreEqual(3, parts.Count);
            IsText(parts[0], "a", "1");
            IsText(parts[1], "b c", "x&y");
            IsText(parts[2], "n", "42");
            Assert.AreEqual("application/x-www-form-urlencoded", parts[0].type, "the type the server saw");
            Assert.AreEqual(0, new WWWForm().data.Length);
        }

        [Test]
        public void ABinaryPartMakesTheWholeFormMultipart()
        {
            WWWForm form = TextForm();
            Assert.AreEqual("application/x-www-form-urlencoded", form.headers["Content-Type"], "before the binary part");
            form.AddBinaryData("img", Png9);
            string type = (string)form.headers["Content-Type"];
            Assert.AreEqual(1, form.headers.Count);
            StringAssert.StartsWith("multipart/form-data; boundary=\"", type);
            string boundary = type.Substring("multipart/form-data; boundary=\"".Length).TrimEnd('"');
            Assert.AreEqual(40, boundary.Length);
            Assert.IsTrue(boundary.All(char.IsLetterOrDigit), boundary);
            Assert.AreEqual(type, form.headers["Content-Type"], "the boundary is the form's own");

            List<Part> parts = Posted(form);
            Assert.AreEqual(4, parts.Count);
            IsText(parts[0], "a", "1");
            IsText(parts[1], "b c", "x&y");
            IsText(parts[2], "n", "42");
            for (int i = 0; i < 3; i++)
            {
                Assert.AreEqual("text/plain; charset=\"utf-8\"", parts[i].type);
                Assert.IsNull(parts[i].fileName);
            }
            Assert.AreEqual("img", parts[3].name);
            Assert.AreEqual("img.png", parts[3].fileName);
            Assert.AreEqual("image/png", parts[3].type);
            CollectionAssert.AreEqual(Png9, parts[3].bytes);
        }

        public static readonly object[] BinaryParts =
        {
            // the part added, then the file name and type the server sees
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("raw", Png9.Take(8).ToArray())), "raw", "raw.dat", "application/octet-stream"},
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("f", new byte[] {1, 2}, "x.bin", "application/x-test")), "f", "x.bin", "application/x-test"},
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("q", new byte[] {3}, "a\"b\\c.txt")), "q", "a\"b\\c.txt", "application/octet-stream"},
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("l", new byte[] {4}, "line\r\nX-Injected: 1")), "l", "line\r\nX-Injected: 1", "application/octet-stream"},
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("größe", new byte[] {5}, "ü.png")), "größe", "ü.png", "application/octet-stream"},
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("a=?b", new byte[] {6}, "=?x?=")), "a=?b", "=?x?=", "application/octet-stream"},
            new object[] {new Action<WWWForm>(f => f.AddBinaryData("say \"hi\"", new byte[] {7})), "say \"hi\"", "say \"hi\".dat", "application/octet-stream"},
        };

        [TestCaseSource("BinaryParts")]
        public void BinaryPartsReachTheParserWithTheirNames(Action<WWWForm> add, string name, string fileName, string type)
        {
            var form = new WWWForm();
            add(form);
            List<Part> parts = Posted(form);
            Assert.AreEqual(1, parts.Count);
            Assert.AreEqual(name, parts[0].name);
            Assert.AreEqual(fileName, parts[0].fileName);
            Assert.AreEqual(type, parts[0].type);
        }

        [Test]
        public void FieldNamesThatNeedEncodedWordsComeBackExactly()
        {
            var form = new WWWForm();
            foreach (string name in new[] {"größe", "a=?b", "say \"hi\"", "back\\slash", "plain"})
                form.AddField(name, "v");
            form.AddBinaryData("bin", new byte[] {1});
            List<Part> parts = Posted(form);
            Assert.AreEqual(new[] {"größe", "a=?b", "say \"hi\"", "back\\slash", "plain", "bin"}, parts.Select(p => p.name).ToArray());
            Assert.IsTrue(Encoding.ASCII.GetString(form.data).Contains("name=\"plain\""), "a plain name is written as it is");
        }

        [Test]
        public void BadFormInputIsRefusedWholeAtItsPoint()
        {
            var form = new WWWForm();
            Assert.Throws<ArgumentException>(() => form.AddBinaryData("t", new byte[] {1}, "f", "text/plain\r\nX-Injected: 1"));
            Assert.Throws<ArgumentException>(() => form.AddBinaryData("t", new byte[] {1}, "f", "text/\u0001"));
            Assert.AreEqual("application/x-www-form-urlencoded", form.headers["Content-Type"], "a refused part adds nothing");
            Assert.Throws<NullReferenceException>(() => form.AddBinaryData("t", null));
            Assert.Throws<ArgumentNullException>(() => form.AddField("t", (string)null));
            Assert.Throws<NullReferenceException>(() => form.AddField("t", "v", null));
            Assert.AreEqual(0, form.data.Length, "no part was half added");
            form.AddField(null, "v");
            Assert.Throws<ArgumentNullException>(() => { var d = form.data; }, "a null name fails when the body is built");
        }

        [Test]
        public void FormsLeaveTheSharedRandomSequenceAlone()
        {
            VorelEngine.Random.seed = 7;
            int[] plain = Enumerable.Range(0, 20).Select(i => VorelEngine.Random.Range(0, 1000000)).ToArray();
            VorelEngine.Random.seed = 7;
            for (int i = 0; i < 10; i++)
                new WWWForm().AddBinaryData("f", new byte[] {1});
            int[] withForms = Enumerable.Range(0, 20).Select(i => VorelEngine.Random.Range(0, 1000000)).ToArray();
            Assert.AreEqual(plain, withForms);
        }
    }
}
