using System;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;

namespace VorelTests
{
    using VorelEngine;

    // The web-request figures of the test host's --bench mode, each beside its reference in the
    // same run: a form body against writing the same bytes into a memory stream, a download's text
    // against one bytes fetch and a UTF-8 decode, the URL encoder against the class library's, and
    // the header parser at sixteen times the lines against itself.
    public static class WebRequestBenchmarks
    {
        private static double Measure(string name, int count, Func<int, int> loop)
        {
            loop(2);
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            double us = watch.Elapsed.TotalMilliseconds * 1e3 / count;
            Console.WriteLine("{0,-40} {1,10:F1} us/call", name, us);
            return us;
        }

        public static void Run(string server)
        {
            var form = new WWWForm();
            for (int i = 0; i < 10; i++)
                form.AddField("field" + i, "value " + i);
            var binary = new byte[1 << 20];
            new System.Random(3).NextBytes(binary);
            form.AddBinaryData("payload", binary, "payload.bin");
            byte[] prepared = form.data;
            double body = Measure("WWWForm.data (10 fields, 1 MiB part)", 200, n =>
            {
                int s = 0;
                for (int i = 0; i < n; i++)
                    s += form.data.Length;
                return s;
            });
            double stream = Measure("the same bytes into a MemoryStream", 200, n =>
            {
                int s = 0;
                for (int i = 0; i < n; i++)
                    using (var memory = new MemoryStream(1024))
                    {
                        memory.Write(prepared, 0, prepared.Length);
                        s += memory.ToArray().Length;
                    }
                return s;
            });
            Console.WriteLine("{0,-40} {1,10:F2} x", "form body / memory stream", body / stream);

            if (server != null)
            {
                using (WWW www = new WWW(server + "/body?size=1048576"))
                {
                    DownloadCalls.PollUntilDone(www, 60);
                    double decoded = Measure("WWW.text of a 1 MiB download", 50, n =>
                    {
                        int s = 0;
                        for (int i = 0; i < n; i++)
                            s += www.text.Length;
                        return s;
                    });
                    double reference = Measure("bytes + Encoding.UTF8.GetString", 50, n =>
                    {
                        int s = 0;
                        for (int i = 0; i < n; i++)
                        {
                            byte[] bytes = www.bytes;
                            s += Encoding.UTF8.GetString(bytes).Length;
                        }
                        return s;
                    });
                    Console.WriteLine("{0,-40} {1,10:F2} x", "text / bytes and decode", decoded / reference);
                }
            }

            var mixed = new StringBuilder();
            var random = new System.Random(5);
            while (mixed.Length < (1 << 20))
                mixed.Append(random.Next(4) == 0 ? "ü €/" : "plain text ");
            string source = mixed.ToString();
            string encoded = WWWEncoder.URLEncode(source);
            Measure("WWWEncoder.URLEncode, 1 MiB mixed", 10, n => { int s = 0; for (int i = 0; i < n; i++) s += WWWEncoder.URLEncode(source).Length; return s; });
            Measure("WWWEncoder.URLDecode, 1 MiB mixed", 10, n => { int s = 0; for (int i = 0; i < n; i++) s += WWWEncoder.URLDecode(encoded).Length; return s; });
            Measure("Uri.EscapeDataString (reference)", 10, n =>
            {
                int s = 0;
                for (int i = 0; i < n; i++)
                    for (int start = 0; start < source.Length; start += 32000)
                        s += Uri.EscapeDataString(source.Substring(start, Math.Min(32000, source.Length - start))).Length;
                return s;
            });

            // The header parser is linear: sixteen times the lines take about sixteen times the
            // time (a quadratic parse would take 256 times).
            var lines = new StringBuilder();
            for (int i = 0; i < 1000; i++)
                lines.Append("X-Line-").Append(i).Append(": v").Append(i).Append('\n');
            string small = lines.ToString(), large = string.Concat(Enumerable.Repeat(small, 16));
            double smallParse = Measure("WWW.ParseHeaderString, 1,000 lines", 50, n => { int s = 0; for (int i = 0; i < n; i++) s += WWW.ParseHeaderString(small).Count; return s; });
            double largeParse = Measure("WWW.ParseHeaderString, 16,000 lines", 5, n => { int s = 0; for (int i = 0; i < n; i++) s += WWW.ParseHeaderString(large).Count; return s; });
            Console.WriteLine("{0,-40} {1,10:F2} x", "16,000 lines / 1,000 lines (16 linear)", largeParse / smallParse);
        }
    }
}
