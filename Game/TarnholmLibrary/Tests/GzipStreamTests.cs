using System;
using System.IO;
using NUnit.Framework;
using Tarnholm.IO;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class GzipStreamTests
    {
        static byte[] Sample(int length)
        {
            var data = new byte[length];
            var random = new Random(5);
            for (int i = 0; i < length; i++)
                data[i] = (byte)(i % 251 < 200 ? i / 97 : random.Next(256));
            return data;
        }

        static byte[] Compress(byte[] data)
        {
            var output = new MemoryStream();
            GzipStream.Compress(data, 0, data.Length, output, 1);
            return output.ToArray();
        }

        [TestCase(0)]
        [TestCase(1)]
        [TestCase(200000)]
        public void RoundTripAndTheSystemGzipAgrees(int length)
        {
            byte[] data = Sample(length);
            byte[] packed = Compress(data);
            Assert.AreEqual(0x1f, packed[0]);
            Assert.AreEqual(0x8b, packed[1]);
            Assert.AreEqual(4, packed[8], "extra flags name the fastest compression");
            CollectionAssert.AreEqual(data, GzipStream.DecompressExactly(new MemoryStream(packed), length));

            string dir = ExternalTools.NewScratchFolder();
            try
            {
                File.WriteAllBytes(Path.Combine(dir, "data.gz"), packed);
                ExternalTools.Run("gzip", "-t data.gz", dir);
                ExternalTools.Run("gzip", "-d data.gz", dir);
                CollectionAssert.AreEqual(data, File.ReadAllBytes(Path.Combine(dir, "data")));
            }
            finally
            {
                Directory.Delete(dir, true);
            }
        }

        [Test]
        public void WritesInManyPiecesGiveOneMember()
        {
            byte[] data = Sample(100000);
            var output = new MemoryStream();
            using (GzipStream gzip = GzipStream.ForCompression(output, 1, true))
            {
                for (int offset = 0; offset < data.Length; offset += 777)
                    gzip.Write(data, offset, Math.Min(777, data.Length - offset));
            }
            output.Position = 0;
            CollectionAssert.AreEqual(data, GzipStream.DecompressExactly(output, data.Length));
        }

        [Test]
        public void ALimitFromThePrefixRefusesBeforeTheRestIsInflated()
        {
            const int length = 64 << 20;
            var data = new byte[length];
            BitConverter.GetBytes(1000).CopyTo(data, 0);
            var source = new MemoryStream(Compress(data));
            int asked = 0;
            var e = Assert.Throws<InvalidDataException>(() => GzipStream.DecompressExactly(source, length, (bytes, count) =>
            {
                asked++;
                return count < 4 ? -1 : BitConverter.ToInt32(bytes, 0);
            }));
            StringAssert.Contains("1000", e.Message);
            Assert.AreEqual(1, asked);
            Assert.Less(source.Position, source.Length / 4, "most of the member is never read");

            byte[] small = Sample(300000);
            BitConverter.GetBytes(small.Length).CopyTo(small, 0);
            CollectionAssert.AreEqual(small, GzipStream.DecompressExactly(new MemoryStream(Compress(small)), small.Length,
                (bytes, count) => BitConverter.ToInt32(bytes, 0)));
        }

        static void ExpectInvalid(byte[] packed, int declared)
        {
            Assert.Throws<InvalidDataException>(() => GzipStream.DecompressExactly(new MemoryStream(packed), declared));
        }

        [Test]
        public void TruncatedMembersAreInvalidAtEveryCut()
        {
            byte[] packed = Compress(Sample(5000));
            for (int cut = 0; cut < packed.Length; cut++)
            {
                var part = new byte[cut];
                Array.Copy(packed, part, cut);
                ExpectInvalid(part, 5000);
            }
        }

        [TestCase(-1)]
        [TestCase(4999)]
        [TestCase(5001)]
        [TestCase(int.MaxValue)]
        public void DeclaredLengthMustMatchExactly(int declared)
        {
            ExpectInvalid(Compress(Sample(5000)), declared);
        }

        [Test]
        public void DamagedTrailerOrTrailingBytesAreInvalid()
        {
            byte[] packed = Compress(Sample(5000));
            byte[] crc = (byte[])packed.Clone();
            crc[crc.Length - 6] ^= 1;
            ExpectInvalid(crc, 5000);
            byte[] longer = new byte[packed.Length + 1];
            packed.CopyTo(longer, 0);
            ExpectInvalid(longer, 5000);
        }
    }
}
