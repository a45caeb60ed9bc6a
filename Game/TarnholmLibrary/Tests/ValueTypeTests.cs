using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class ValueTypeTests
    {
        [TestCase(1, 2, 3, 197121)]
        [TestCase(-1, 0, 0, -1)]
        [TestCase(0, 0, 0, 0)]
        public void TilePositionHashIsAnOrOfShiftedComponents(int x, int y, int z, int hash)
        {
            Assert.AreEqual(hash, new TilePosition(x, y, z).GetHashCode());
        }

        [Test]
        public void TilePositionArithmeticAndEquality()
        {
            var p = new TilePosition(3, -4, 12);
            Assert.AreEqual(13, p.Length);
            Assert.AreEqual(169, p.SquaredLength);
            Assert.AreEqual(11, p.SumComponents());
            Assert.AreEqual(new TilePosition(4, -2, 15), p + new TilePosition(1, 2, 3));
            Assert.AreEqual(new TilePosition(2, -6, 9), p - new TilePosition(1, 2, 3));
            Assert.AreEqual(new TilePosition(6, -8, 24), p * 2);
            Assert.AreEqual(new TilePosition(3, -8, 36), p * new TilePosition(1, 2, 3));
            Assert.IsTrue(p.Equals(3, -4, 12));
            Assert.IsFalse(p.Equals((object)null));
            Assert.IsFalse(p.Equals((object)"3, -4, 12"));
            Assert.IsTrue(p != new TilePosition(3, -4, 11));
            Assert.AreEqual(-4, p[1]);
            Assert.AreEqual(0, p[7]);
            p[2] = 5;
            p[9] = 100;
            Assert.AreEqual(new TilePosition(3, -4, 5), p);
            Assert.AreEqual(1, new TilePosition(1, 1, 1).Length, "truncated toward zero");
        }

        [Test]
        public void ColorFromThreeChannelsHasAlphaZeroAndScalingKeepsIt()
        {
            var c = new Color(0.2f, 0.4f, 0.6f);
            Assert.AreEqual(0f, c.a);
            Color d = c * 2f;
            Assert.AreEqual(new Color(0.4f, 0.8f, 1.2f, 0f), d);
            Assert.AreEqual(0.5f, (new Color(1f, 1f, 1f, 0.5f) * 3f).a);
            Assert.IsFalse(c.Equals(null));
            Assert.AreEqual(new Color(1, 2, 3, 4).GetHashCode(), new Color(1, 2, 3, 4).GetHashCode());
        }

        [Test]
        public void VectorMagnitudeAndIndexer()
        {
            var v = new Vector3(3f, 4f, 12f);
            Assert.AreEqual(13f, v.GetMagnitude());
            Assert.AreEqual(1f, v.normalized.GetMagnitude(), 1e-6);
            Assert.AreEqual(0f, v[3]);
            Assert.IsNaN(new Vector3(0, 0, 0).normalized.x);
        }

        [TestCase(0.5f, 1.5f, -0.5f, 0, 2, 0)]
        [TestCase(2.5f, -1.5f, 0.49f, 2, -2, 0)]
        [TestCase(-2.51f, 7.5f, 3.0f, -3, 8, 3)]
        public void RoundingGoesHalfToEven(float x, float y, float z, int rx, int ry, int rz)
        {
            Assert.AreEqual(new TilePosition(rx, ry, rz), TileUtils.RoundToTilePosition(new Vector3(x, y, z)));
        }

        // The rounding that falling tiles run every step must agree with Math.Round everywhere: halves,
        // the floats right beside them, negative values, large values and the ones outside int's reach.
        [Test]
        public void RoundingAgreesWithMathRound()
        {
            var values = new List<float> { 0f, -0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 1e9f, -1e9f, 3e9f, -3e9f,
                16777215.5f, 8388607.5f, -8388607.5f, 123456.5f, -123457.5f, 0.49999997f, -0.49999997f };
            var random = new RandomSource(17);
            for (int k = 0; k < 20000; k++)
                values.Add((float)((random.NextDouble() - 0.5) * Math.Pow(2, random.NextInt(0, 31))));
            for (int k = -300; k <= 300; k++)
            {
                float half = k + 0.5f;
                values.Add(half);
                values.Add(BitConverter.ToSingle(BitConverter.GetBytes(BitConverter.ToInt32(BitConverter.GetBytes(half), 0) + 1), 0));
                values.Add(BitConverter.ToSingle(BitConverter.GetBytes(BitConverter.ToInt32(BitConverter.GetBytes(half), 0) - 1), 0));
            }
            foreach (float v in values)
                Assert.AreEqual((int)Math.Round((double)v), TileUtils.RoundToInt(v), "rounding " + v.ToString("R"));
        }

        [TestCase(0, 0, 0, 1, 1)]
        [TestCase(1, 0, 0, -1, 0)]
        [TestCase(2, 0, -1, 0, 3)]
        [TestCase(3, 0, 1, 0, 2)]
        [TestCase(4, 1, 0, 0, 5)]
        [TestCase(5, -1, 0, 0, 4)]
        [TestCase(7, 0, 0, 0, 5)]
        [TestCase(-1, 0, 0, 0, 5)]
        public void FaceTables(int face, int ox, int oy, int oz, int opposite)
        {
            Assert.AreEqual(new TilePosition(ox, oy, oz), TileUtils.FaceOffset(face));
            Assert.AreEqual(opposite, TileUtils.OppositeFace(face));
        }

        [TestCase(0, 1)]
        [TestCase(1, 6)]
        [TestCase(2, 18)]
        [TestCase(32, 4098)] // the whole octahedron shell, 4 d^2 + 2, still inside the cube
        [TestCase(95, 24)]
        [TestCase(96, 8)]
        public void OffsetTableSizes(int distance, int expectedCount)
        {
            TilePosition[] ring = TileOffsetTable.Get(distance);
            Assert.AreEqual(expectedCount, ring.Length);
            var zero = new TilePosition(0, 0, 0);
            for (int i = 0; i < ring.Length; i++)
            {
                Assert.AreEqual(distance, TileOffsetTable.ManhattanDistance(ring[i], zero));
                if (i > 0)
                    Assert.Less(Order(ring[i - 1]), Order(ring[i]), "x, then y, then z ascending");
            }
        }

        [Test]
        public void OffsetTableCoversTheCubeOnceInOrder()
        {
            CollectionAssert.AreEqual(new[]
            {
                new TilePosition(-1, 0, 0), new TilePosition(0, -1, 0), new TilePosition(0, 0, -1),
                new TilePosition(0, 0, 1), new TilePosition(0, 1, 0), new TilePosition(1, 0, 0),
            }, TileOffsetTable.Get(1));
            int total = 0;
            for (int d = 0; d <= 96; d++)
                total += TileOffsetTable.Get(d).Length;
            Assert.AreEqual(65 * 65 * 65, total);
            Assert.Throws<IndexOutOfRangeException>(() => TileOffsetTable.Get(97));
            Assert.Throws<IndexOutOfRangeException>(() => TileOffsetTable.Get(-1));
        }

        static long Order(TilePosition p)
        {
            return ((long)(p.x + 32) * 65 + (p.y + 32)) * 65 + (p.z + 32);
        }

        [Test]
        public void BinaryEncodingsAreLittleEndian()
        {
            var stream = new MemoryStream();
            var writer = new BinaryWriter(stream);
            BinaryStreamUtils.WriteTilePosition(writer, new TilePosition(1, -2, 0x01020304));
            BinaryStreamUtils.WriteVector3(writer, new Vector3(1f, -0.5f, 2.25f));
            BinaryStreamUtils.WriteColor(writer, new Color(0.25f, 0.5f, 0.75f, 1f));
            writer.Flush();
            byte[] bytes = stream.ToArray();
            Assert.AreEqual(40, bytes.Length);
            CollectionAssert.AreEqual(new byte[] { 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1 },
                new ArraySegment<byte>(bytes, 0, 12));
            CollectionAssert.AreEqual(new byte[] { 0, 0, 0x80, 0x3F }, new ArraySegment<byte>(bytes, 12, 4));

            var reader = new BinaryReader(new MemoryStream(bytes));
            Assert.AreEqual(new TilePosition(1, -2, 0x01020304), BinaryStreamUtils.ReadTilePosition(reader));
            Vector3 v = BinaryStreamUtils.ReadVector3(reader);
            Assert.AreEqual(new[] { 1f, -0.5f, 2.25f }, new[] { v.x, v.y, v.z });
            Assert.AreEqual(new Color(0.25f, 0.5f, 0.75f, 1f), BinaryStreamUtils.ReadColor(reader));
        }

        [Test]
        public void RandomSourceRanges()
        {
            var random = new RandomSource(7);
            Assert.AreEqual(5, random.NextInt(5, 6));
            Assert.AreEqual(5, random.NextInt(5, 5));
            Assert.AreEqual(5, random.NextInt(5, 2), "an empty range gives its minimum");
            for (int i = 0; i < 100; i++)
            {
                int v = random.NextInt(-3, 4);
                Assert.That(v >= -3 && v < 4);
                Assert.That(random.NextInt(10) < 10);
                double d = random.NextDouble();
                Assert.That(d >= 0.0 && d < 1.0);
            }
        }

        [Test]
        public void ClockSeededSourcesMadeTogetherDrawDifferentNumbers()
        {
            // Made within one millisecond, as successive generators of one frame make theirs.
            var sources = new RandomSource[4];
            for (int i = 0; i < sources.Length; i++)
                sources[i] = new RandomSource();
            var firstDraws = new HashSet<string>();
            foreach (RandomSource source in sources)
                firstDraws.Add(source.NextInt() + "," + source.NextInt() + "," + source.NextInt());
            Assert.AreEqual(sources.Length, firstDraws.Count);
        }
    }
}
