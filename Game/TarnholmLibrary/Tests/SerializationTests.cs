using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using NUnit.Framework;
using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    public enum TestShade
    {
        Dark,
        Light,
    }

    public class TestLeaf : ISerializable
    {
        public int number = -7;
        public float scale = 1.5f;
        public bool flag = true;
        public byte small = 200;
        public Vector3 offset = new Vector3(1f, 2f, 3f);
        public TilePosition cell = new TilePosition(-1, 0, 65536);
        public int[] list = { 1, -1 };
        public byte[] blob = { 9 };
        public TestShade shade = TestShade.Light;

        public void Serialize(Serializer s)
        {
            s.SerializeInt(ref number, "number");
            s.SerializeFloat(ref scale, "scale");
            s.SerializeBool(ref flag, "flag");
            s.SerializeByte(ref small, "small");
            s.SerializeVector3(ref offset, "offset");
            s.SerializeTilePosition(ref cell, "cell");
            s.SerializeInts(ref list, "list");
            s.SerializeBytes(ref blob, "blob");
            s.SerializeEnum(ref shade, "shade");
        }
    }

    public class TestNode : ISerializable
    {
        public string name = "default";
        public string note = "kept";
        public TestNode[] children;
        public TestNode self;
        public TestLeaf first;
        public TestLeaf second;

        public virtual void Serialize(Serializer s)
        {
            s.SerializeString(ref name, "name");
            s.SerializeString(ref note, "note");
            s.SerializeObjectArray(ref children, "children");
            s.SerializeObject(ref self, "self");
            s.SerializeObject(ref first, "first");
            s.SerializeObject(ref second, "second");
        }
    }

    /// <summary>A record kind that may not take part in a cycle and checks its own fields.</summary>
    public class TestRule : ISerializable, IAcyclicRecord, IValidatedRecord
    {
        public TestRule inner;
        public int weight = 1;
        public TestHolder holder;

        public void Serialize(Serializer s)
        {
            s.SerializeObject(ref inner, "inner");
            s.SerializeInt(ref weight, "weight");
            s.SerializeObject(ref holder, "holder");
        }

        public void Validate()
        {
            if (weight < 0)
                throw new TaggedFormatException("negative weight");
        }
    }

    /// <summary>An ordinary record that owns a rule, as a tile definition owns its rules.</summary>
    public class TestHolder : ISerializable
    {
        public TestRule rule;

        public void Serialize(Serializer s)
        {
            s.SerializeObject(ref rule, "rule");
        }
    }

    [TestFixture]
    public class SerializationTests
    {
        [TestFixtureSetUp]
        public void Register()
        {
            Serializer.RegisterType(typeof(TestLeaf));
            Serializer.RegisterType(typeof(TestNode));
            Serializer.RegisterType(typeof(TestRule));
            Serializer.RegisterType(typeof(TestHolder));
        }

        // ---- building expected bytes by hand ----

        static IEnumerable<byte> B(params int[] bytes) { return bytes.Select(b => (byte)b); }
        static IEnumerable<byte> I(int v) { return BitConverter.GetBytes(v); }
        static IEnumerable<byte> F(float v) { return BitConverter.GetBytes(v); }
        static IEnumerable<byte> S(string text)
        {
            byte[] utf8 = Encoding.UTF8.GetBytes(text);
            return B(utf8.Length).Concat(utf8);
        }
        static IEnumerable<byte> Field(int tag, string name) { return B(tag).Concat(S(name)); }

        static TestNode SampleGraph()
        {
            var shared = new TestLeaf();
            var root = new TestNode { name = "top", note = null, children = new TestNode[0], first = shared, second = shared };
            root.self = root;
            return root;
        }

        static byte[] GoldenImage()
        {
            var leaf = new List<byte>();
            leaf.AddRange(I(1).Concat(S("TestLeaf")));
            leaf.AddRange(Field(0, "number").Concat(I(-7)));
            leaf.AddRange(Field(2, "scale").Concat(F(1.5f)));
            leaf.AddRange(Field(6, "flag").Concat(B(1)));
            leaf.AddRange(Field(1, "small").Concat(B(200)));
            leaf.AddRange(Field(4, "offset").Concat(F(1f)).Concat(F(2f)).Concat(F(3f)));
            leaf.AddRange(Field(5, "cell").Concat(I(-1)).Concat(I(0)).Concat(I(65536)));
            leaf.AddRange(Field(51, "list").Concat(I(2)).Concat(I(1)).Concat(I(-1)));
            leaf.AddRange(Field(50, "blob").Concat(I(1)).Concat(B(9)));
            leaf.AddRange(Field(3, "shade").Concat(S("Light")));
            leaf.Add(101);

            var image = new List<byte>();
            image.AddRange(B(100).Concat(S("root")));
            image.AddRange(I(0).Concat(S("TestNode")));
            image.AddRange(Field(3, "name").Concat(S("top")));
            image.AddRange(Field(200, "note"));
            image.AddRange(Field(80, "children").Concat(I(0)));
            image.AddRange(Field(100, "self").Concat(I(0)));
            image.AddRange(Field(100, "first").Concat(leaf));
            image.AddRange(Field(100, "second").Concat(I(1)));
            image.Add(101);
            return image.ToArray();
        }

        static T Read<T>(byte[] image) where T : class, ISerializable
        {
            return new Serializer(false).ReadRoot<T>(image);
        }

        [Test]
        public void GraphWithSharedAndSelfReferencesHasTheGoldenBytes()
        {
            byte[] image = new Serializer(true).WriteRoot(SampleGraph());
            CollectionAssert.AreEqual(GoldenImage(), image);
        }

        [Test]
        public void GoldenImageReadsBackIntoTheSameGraph()
        {
            var root = Read<TestNode>(GoldenImage());
            Assert.AreEqual("top", root.name);
            Assert.IsNull(root.note, "a null string overwrites the constructor's value");
            Assert.IsNotNull(root.children);
            Assert.AreEqual(0, root.children.Length);
            Assert.AreSame(root, root.self);
            Assert.AreSame(root.first, root.second);
            Assert.AreEqual(new TilePosition(-1, 0, 65536), root.first.cell);
            Assert.AreEqual(TestShade.Light, root.first.shade);
        }

        [Test]
        public void OneWriterStartsEveryImageAtIdZero()
        {
            var writer = new Serializer(true);
            CollectionAssert.AreEqual(writer.WriteRoot(SampleGraph()), writer.WriteRoot(SampleGraph()));
        }

        [Test]
        public void MissingFieldsKeepDefaultsAndExtraFieldsAreIgnored()
        {
            var image = new List<byte>();
            image.AddRange(B(100).Concat(S("root")).Concat(I(0)).Concat(S("TestLeaf")));
            image.AddRange(Field(0, "unknown").Concat(I(5)));
            image.AddRange(Field(0, "number").Concat(I(42)));
            image.Add(101);
            var leaf = Read<TestLeaf>(image.ToArray());
            Assert.AreEqual(42, leaf.number);
            Assert.AreEqual(1.5f, leaf.scale);
        }

        [Test]
        public void FirstByteOtherThanObjectGivesNull()
        {
            byte[] image = GoldenImage();
            image[0] = 7;
            Assert.IsNull(Read<TestNode>(image));
        }

        [Test]
        public void UnregisteredClassIsRefusedWhenWriting()
        {
            var ex = Assert.Throws<TaggedFormatException>(() => new Serializer(true).WriteRoot(new UnregisteredRecord()));
            StringAssert.Contains("UnregisteredRecord", ex.Message);
        }

        class UnregisteredRecord : ISerializable
        {
            public void Serialize(Serializer s) { }
        }

        [Test]
        public void IndependentReaderBuildsTheSameGraph()
        {
            string dir = ExternalTools.NewScratchFolder();
            try
            {
                File.WriteAllBytes(Path.Combine(dir, "graph.bin"), new Serializer(true).WriteRoot(SampleGraph()));
                string dump = ExternalTools.RunPython(TaggedReaderScript, "graph.bin", dir).Replace("\r", "");
                Assert.AreEqual(
                    "root -> #0\n" +
                    "#0 TestNode name='top' note=None children=[] self=@0 first=#1 second=@1\n" +
                    "#1 TestLeaf number=-7 scale=1.5 flag=True small=200 offset=(1.0, 2.0, 3.0) cell=(-1, 0, 65536) " +
                    "list=[1, -1] blob=b'\\t' shade='Light'\n", dump);
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }

        // An independent reader of the tagged format, written against the byte layout only.
        public const string TaggedReaderScript = @"
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 0
def take(n):
    global pos
    if pos + n > len(data): raise SystemExit('truncated')
    chunk = data[pos:pos + n]; pos += n; return chunk
def u8(): return take(1)[0]
def i32(): return struct.unpack('<i', take(4))[0]
def f32(): return struct.unpack('<f', take(4))[0]
def string():
    n = 0; shift = 0
    while True:
        b = u8(); n |= (b & 0x7f) << shift; shift += 7
        if b < 0x80: break
    return take(n).decode('utf-8')
bodies = {}
order = []
def body():
    oid = i32()
    if oid in bodies: return '@%d' % oid
    fields = []
    bodies[oid] = None
    tname = string()
    while True:
        tag = u8()
        if tag == 101: break
        name = string()
        fields.append((name, payload(tag)))
    bodies[oid] = (tname, fields); order.append(oid)
    return '#%d' % oid
def payload(tag):
    if tag == 0: return i32()
    if tag == 1: return u8()
    if tag == 2: return f32()
    if tag == 3: return repr(string())
    if tag == 4: return (f32(), f32(), f32())
    if tag == 5: return (i32(), i32(), i32())
    if tag == 6: return u8() != 0
    if tag == 50: return take(i32())
    if tag == 51: return [i32() for _ in range(i32())]
    if tag == 80:
        out = []
        for _ in range(i32()):
            m = u8()
            out.append(body() if m == 100 else None)
        return out
    if tag == 100: return body()
    if tag == 200: return None
    raise SystemExit('bad tag %d' % tag)
assert u8() == 100
root = string()
ref = body()
assert pos == len(data), 'trailing bytes'
print('%s -> %s' % (root, ref))
for oid in sorted(order):
    tname, fields = bodies[oid]
    print('#%d %s %s' % (oid, tname, ' '.join('%s=%s' % (n, str(v)) for n, v in fields)))
";

        // ---- bad input ----

        static IEnumerable<TestCaseData> Truncations()
        {
            int length = GoldenImage().Length;
            for (int cut = 0; cut < length; cut++)
                yield return new TestCaseData(cut).SetName("TruncatedImageIsAFormatError(" + cut + ")");
        }

        [TestCaseSource("Truncations")]
        public void TruncatedImageIsAFormatError(int cut)
        {
            byte[] image = GoldenImage().Take(cut).ToArray();
            Assert.Throws<TaggedFormatException>(() => Read<TestNode>(image));
        }

        [Test]
        public void RandomByteFlipsGiveAGraphOrAFormatError()
        {
            var random = new Random(1234);
            byte[] golden = GoldenImage();
            for (int round = 0; round < 2000; round++)
            {
                byte[] image = (byte[])golden.Clone();
                int flips = 1 + random.Next(3);
                for (int i = 0; i < flips; i++)
                    image[random.Next(image.Length)] ^= (byte)(1 << random.Next(8));
                try
                {
                    Read<TestNode>(image);
                }
                catch (TaggedFormatException)
                {
                }
            }
        }

        static byte[] LeafImage(IEnumerable<byte> fields)
        {
            return B(100).Concat(S("root")).Concat(I(0)).Concat(S("TestLeaf")).Concat(fields).Concat(B(101)).ToArray();
        }

        static IEnumerable<TestCaseData> MalformedImages()
        {
            foreach (int count in new[] { -1, int.MaxValue, 1 << 28 })
            {
                yield return new TestCaseData(LeafImage(Field(51, "list").Concat(I(count)))).SetName("IntArrayCount(" + count + ")");
                yield return new TestCaseData(LeafImage(Field(50, "blob").Concat(I(count)))).SetName("ByteArrayLength(" + count + ")");
                yield return new TestCaseData(LeafImage(Field(80, "objects").Concat(I(count)))).SetName("ObjectArrayCount(" + count + ")");
            }
            yield return new TestCaseData(LeafImage(Field(0, "number").Concat(B(0x7f, 0xff, 0xff)))).SetName("ShortInt");
            yield return new TestCaseData(LeafImage(B(0, 0xff, 0xff, 0xff, 0xff, 0x07))).SetName("NameLongerThanImage");
            yield return new TestCaseData(LeafImage(B(0, 0xff, 0xff, 0xff, 0xff, 0x7f))).SetName("NameLengthOverflow");
            yield return new TestCaseData(LeafImage(Field(0, "number").Concat(I(1)).Concat(Field(0, "number")).Concat(I(2)))).SetName("RepeatedField");
            yield return new TestCaseData(LeafImage(Field(7, "number").Concat(I(1)))).SetName("TagOutsideTable");
            yield return new TestCaseData(LeafImage(Field(80, "objects").Concat(I(1)).Concat(B(17)))).SetName("BadElementMarker");
            yield return new TestCaseData(LeafImage(Field(1, "number").Concat(B(1)))).SetName("ByteWhereIntExpected");
            yield return new TestCaseData(LeafImage(Field(3, "shade").Concat(S("999")))).SetName("EnumNumber");
            yield return new TestCaseData(LeafImage(Field(3, "shade").Concat(S("light")))).SetName("EnumOtherCase");
            yield return new TestCaseData(LeafImage(Field(200, "shade"))).SetName("EnumNull");
            yield return new TestCaseData(LeafImage(Field(3, "note").Concat(B(2, 0xc3, 0x28)))).SetName("InvalidUtf8");
            yield return new TestCaseData(B(100).Concat(S("root")).Concat(I(0)).Concat(S("NoSuchType")).Concat(B(101)).ToArray()).SetName("UnknownTypeName");
            yield return new TestCaseData(B(100).Concat(S("root")).Concat(I(0)).Concat(S("TestNode")).Concat(Field(100, "first")).Concat(I(0)).Concat(B(101)).ToArray()).SetName("WrongFieldClass");
            yield return new TestCaseData(GoldenImage().Concat(B(0)).ToArray()).SetName("TrailingByte");
        }

        [TestCaseSource("MalformedImages")]
        public void MalformedImageIsAFormatError(byte[] image)
        {
            Assert.Throws<TaggedFormatException>(() => Read<ISerializable>(image));
        }

        [Test]
        public void DeepNestingIsRefusedWithoutOverflowingTheStack()
        {
            const int levels = 100000;
            var image = new List<byte>(B(100).Concat(S("root")));
            for (int i = 0; i < levels; i++)
                image.AddRange(I(i).Concat(S("TestRule")).Concat(Field(100, "inner")));
            var ex = Assert.Throws<TaggedFormatException>(() => Read<TestRule>(image.ToArray()));
            StringAssert.Contains("deeper", ex.Message);
        }

        [Test]
        public void LongReferenceChainsAreRefusedWhileBinding()
        {
            // The wire order of fields need not be the binding order. The chain N(i).self = N(i-1) sits
            // in an array parsed first (shallow); "children" is bound before "self" and enters the
            // chain at its far end, so binding would recurse once per element.
            const int count = 5000;
            Func<bool, byte[]> build = enterAtEnd =>
            {
                var image = new List<byte>(B(100).Concat(S("root")).Concat(I(0)).Concat(S("TestNode")));
                image.AddRange(Field(100, "self").Concat(I(1)).Concat(S("TestNode")));
                image.AddRange(Field(80, "children").Concat(I(count)));
                for (int i = 2; i < count + 2; i++)
                {
                    image.AddRange(B(100).Concat(I(i)).Concat(S("TestNode")));
                    if (i > 2)
                        image.AddRange(Field(100, "self").Concat(I(i - 1)));
                    image.Add(101);
                }
                image.Add(101);
                image.AddRange(Field(80, "children").Concat(I(1)).Concat(B(100)).Concat(I(enterAtEnd ? count + 1 : 2)));
                image.Add(101);
                return image.ToArray();
            };
            Assert.IsNotNull(Read<TestNode>(build(false)), "the same chain entered at its start is fine");
            var ex = Assert.Throws<TaggedFormatException>(() => Read<TestNode>(build(true)));
            StringAssert.Contains("deeper", ex.Message);
        }

        [Test]
        public void RuleThatContainsItselfIsRefused()
        {
            var rule = new TestRule();
            rule.inner = new TestRule { inner = rule };
            byte[] image = new Serializer(true).WriteRoot(rule);
            var ex = Assert.Throws<TaggedFormatException>(() => Read<TestRule>(image));
            StringAssert.Contains("contain itself", ex.Message);
        }

        [Test]
        public void CycleThroughAnOrdinaryRecordIsASharedReference()
        {
            var holder = new TestHolder { rule = new TestRule() };
            holder.rule.inner = new TestRule { holder = holder };
            var copy = Read<TestHolder>(new Serializer(true).WriteRoot(holder));
            Assert.AreSame(copy, copy.rule.inner.holder);
        }

        [Test]
        public void RebuiltRecordsPassTheirOwnChecks()
        {
            byte[] image = new Serializer(true).WriteRoot(new TestRule { inner = new TestRule { weight = -3 } });
            var ex = Assert.Throws<TaggedFormatException>(() => Read<TestRule>(image));
            StringAssert.Contains("negative weight", ex.Message);
        }
    }
}
