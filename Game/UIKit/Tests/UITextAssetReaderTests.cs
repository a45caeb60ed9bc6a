using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UITextAssetReaderTests
    {
        static UITextAssetReader Reader(string text) { return new UITextAssetReader(Encoding.UTF8.GetBytes(text)); }

        static List<string> Lines(UITextAssetReader reader, bool skipEmpty)
        {
            var lines = new List<string>();
            for (string line = reader.ReadLine(skipEmpty); line != null; line = reader.ReadLine(skipEmpty))
                lines.Add(line);
            return lines;
        }

        static string[] Record(UITextAssetReader reader)
        {
            UIList<string> fields = reader.ReadRecord();
            if (fields == null)
                return null;
            var copy = new string[fields.count];
            Array.Copy(fields.items, copy, fields.count);
            return copy;
        }

        [TestCase("a\r\n\r\nb", true, new[] { "a", "b" })]
        // Every CR and every LF ends a line: each CR LF gives its line and then an empty one.
        [TestCase("a\r\n\r\nb", false, new[] { "a", "", "", "", "b" })]
        [TestCase("one\ntwo", true, new[] { "one", "two" })]
        [TestCase("one\rtwo\r", true, new[] { "one", "two" })]
        [TestCase("\t\x01  lead\n", true, new[] { "  lead" })]
        [TestCase("", true, new string[0])]
        public void LinesEndAtLineFeedsAndCarriageReturns(string text, bool skipEmpty, string[] expected)
        {
            UITextAssetReader reader = Reader(text);
            CollectionAssert.AreEqual(expected, Lines(reader, skipEmpty));
            Assert.IsNull(reader.ReadLine(skipEmpty), "past the end");
            Assert.IsFalse(reader.HasMore());
        }

        [Test]
        public void AReaderOverNothingReadsNothing()
        {
            var reader = new UITextAssetReader((byte[])null);
            Assert.IsFalse(reader.HasMore());
            Assert.IsNull(reader.ReadLine());
            Assert.IsNull(reader.ReadRecord());
            Assert.AreEqual(0, reader.ReadKeyValues().Count);
        }

        [Test]
        public void InvalidUtf8BecomesReplacementCharacters()
        {
            var reader = new UITextAssetReader(new byte[] { (byte)'a', 0xC3, (byte)'b', 0xFF, (byte)'\n', (byte)'c' });
            CollectionAssert.AreEqual(new[] { "a\uFFFDb\uFFFD", "c" }, Lines(reader, true));
        }

        [Test]
        public void KeyValuesSplitAtTheFirstSignAndSkipComments()
        {
            var values = Reader("name = Tarn = Holm\n=x\nx=\n// c = d\n  spaced  =  out  \nmulti = a\\nb\nname2=v\nname2=later\n")
                             .ReadKeyValues();
            CollectionAssert.AreEquivalent(new[] { "name", "spaced", "multi", "name2" }, values.Keys);
            Assert.AreEqual("Tarn = Holm", values["name"]);
            Assert.AreEqual("out", values["spaced"]);
            Assert.AreEqual("a\nb", values["multi"]);
            Assert.AreEqual("later", values["name2"], "a repeated key keeps the later line");
        }

        [Test]
        public void AByteOrderMarkStaysInTheFirstLineButNotInTheFirstKey()
        {
            byte[] bytes = { 0xEF, 0xBB, 0xBF, (byte)'H', (byte)'i', (byte)' ', (byte)'=', (byte)' ', (byte)'x' };
            Assert.AreEqual("\uFEFFHi = x", new UITextAssetReader(bytes).ReadLine());
            Dictionary<string, string> values = new UITextAssetReader(bytes).ReadKeyValues();
            Assert.IsTrue(values.ContainsKey("Hi"));
            Assert.AreEqual("x", values["Hi"]);
        }

        [Test]
        public void ATextAssetIsReadFromACopyOfItsBytes()
        {
            var asset = (TextAsset)Resources.Load("tests/bom", typeof(TextAsset));
            var reader = new UITextAssetReader(asset);
            reader.bytes[3] = (byte)'J';
            Assert.AreEqual((byte)'H', asset.bytes[3], "the asset's own bytes are untouched");
            Dictionary<string, string> values = new UITextAssetReader(asset).ReadKeyValues();
            CollectionAssert.AreEquivalent(new[] { "Hello", "Start" }, values.Keys);
            Assert.AreEqual("Hallo", values["Hello"]);
        }

        [TestCase("a,b,c", new[] { "a", "b", "c" })]
        [TestCase("a,,c", new[] { "a", "", "c" })]
        [TestCase("a,b,", new[] { "a", "b" })]
        [TestCase("\"x, y\",z", new[] { "x, y", "z" })]
        [TestCase("\"say \"\"hi\"\"\"", new[] { "say \"hi\"" })]
        [TestCase("\"say \"\"hi\"\"\",z", new[] { "say \"hi\"", "z" })]
        [TestCase("\"a\nb\",c", new[] { "a\nb", "c" })]
        [TestCase("x,\"\nb\"", new[] { "x", "\nb" })]
        [TestCase("\"a\n\nb\"", new[] { "a\n\nb" })]
        [TestCase("k,line\\nbreak", new[] { "k", "line\nbreak" })]
        [TestCase("\"a\n\"\"b\"\"\nc\",d", new[] { "a\n\"b\"\nc", "d" })]
        [TestCase("\"a,\nb,\nc\"", new[] { "a,\nb,\nc" })]
        [TestCase("x,\"a\nb\"y,z", new[] { "x", "a\nb", "a\nb\"y", "z" })]
        [TestCase("\"a\nb\\nc\",\"d\ne\"", new[] { "a\nb\nc", "d\ne" })]
        [TestCase("\"a\n\"\"\"", new[] { "a\n\"" })]
        [TestCase("\"open,\n", null)]
        [TestCase("\"never closed", null)]
        public void RecordsSplitAtCommasOutsideQuotes(string text, string[] expected)
        {
            string[] fields = Record(Reader(text));
            if (expected == null)
                Assert.IsNull(fields);
            else
                CollectionAssert.AreEqual(expected, fields);
        }

        // A quoted field over 40,000 lines, closed and left open: each new line is scanned once
        // (the whole field at every line took over 20 s; the bound of 5 s holds on a loaded machine).
        [TestCase(true)]
        [TestCase(false)]
        public void AQuotedFieldOverManyLinesReadsInLinearTime(bool closed)
        {
            const int kLines = 40000;
            var text = new StringBuilder("k,\"");
            for (int i = 0; i < kLines; ++i)
                text.Append(i == 0 ? "" : "\n").Append("line ").Append(i).Append(", \"\"q\"\"");
            if (closed)
                text.Append("\",tail\nnext");
            UITextAssetReader reader = Reader(text.ToString());
            var clock = System.Diagnostics.Stopwatch.StartNew();
            string[] fields = Record(reader);
            long elapsed = clock.ElapsedMilliseconds;
            Assert.Less(elapsed, 5000, "linear in the field's length");
            if (!closed)
            {
                Assert.IsNull(fields);
                return;
            }
            Assert.AreEqual(3, fields.Length);
            Assert.AreEqual("k", fields[0]);
            string[] lines = fields[1].Split('\n');
            Assert.AreEqual(kLines, lines.Length);
            Assert.AreEqual("line 39999, \"q\"", lines[kLines - 1]);
            Assert.AreEqual("tail", fields[2]);
            CollectionAssert.AreEqual(new[] { "next" }, Record(reader));
        }

        [Test]
        public void EveryRecordRefillsOneSharedList()
        {
            UITextAssetReader reader = Reader("a,b\n\nc\n");
            UIList<string> first = reader.ReadRecord();
            Assert.AreEqual(2, first.count);
            UIList<string> second = new UITextAssetReader(Encoding.UTF8.GetBytes("x")).ReadRecord();
            Assert.AreSame(first, second);
            UIList<string> third = reader.ReadRecord();
            Assert.AreSame(first, third);
            Assert.AreEqual(1, third.count);
            Assert.AreEqual("c", third[0]);
            Assert.IsNull(reader.ReadRecord());
        }

        [Test]
        public void AThousandColumnsReadAsOneRecord()
        {
            var text = new StringBuilder();
            for (int i = 0; i < 1000; ++i)
                text.Append(i == 0 ? "" : ",").Append("c").Append(i);
            string[] fields = Record(Reader(text + "\r\nnext"));
            Assert.AreEqual(1000, fields.Length);
            Assert.AreEqual("c999", fields[999]);
        }

        // The rows Python's csv module wrote (Tests/Oracle/csv_records.py) read back field for field;
        // a row that ends in an empty field loses it (a trailing comma adds no field).
        [Test]
        public void RecordsWrittenByPythonsCsvModuleReadBackFieldForField()
        {
            string folder = Path.Combine(Path.GetDirectoryName(typeof(UITextAssetReaderTests).Assembly.Location), "../../UIKitOracle");
            var reader = new UITextAssetReader(File.ReadAllBytes(Path.Combine(folder, "records.csv")));
            string[] rows = File.ReadAllLines(Path.Combine(folder, "records.txt"));
            Assert.AreEqual(200, rows.Length);
            int dropped = 0;
            for (int r = 0; r < rows.Length; ++r)
            {
                var expected = new List<string>();
                foreach (string word in rows[r].Split('\t'))
                    expected.Add(Encoding.UTF8.GetString(Convert.FromBase64String(word)));
                if (expected.Count > 1 && expected[expected.Count - 1].Length == 0)
                {
                    expected.RemoveAt(expected.Count - 1);
                    ++dropped;
                }
                CollectionAssert.AreEqual(expected, Record(reader), "row " + r);
            }
            Assert.IsNull(reader.ReadRecord());
            Assert.Greater(dropped, 0, "the reference holds rows ending in an empty field");
        }
    }
}
