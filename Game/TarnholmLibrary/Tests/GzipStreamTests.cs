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
        public void APayloadStreamInflatesOnlyWhatIsRead()
        {
            var zeros = new byte[64 << 20];
            var source = new MemoryStream(Compress(zeros));
            using (var payload = new PayloadStream(source, zeros.Length))
            {
                var header = new byte[12];
                Assert.AreEqual(12, payload.Read(header, 0, 12));
                Assert.AreEqual(12, payload.Position);
                Assert.AreEqual(zeros.Length - 12, payload.Remaining);
                Assert.LessOrEqual(source.Position, 64 * 1024, "one input buffer, not the whole member");
                Assert.Less(64 * 1024, source.Length);
            }
        }

        [Test]
        public void APayloadStreamGivesTheDeclaredBytesAndChecksTheMemberEnd()
        {
            byte[] data = Sample(300000);
            byte[] packed = Compress(data);
            var read = new MemoryStream();
            using (var payload = new PayloadStream(new MemoryStream(packed), data.Length))
            {
                var chunk = new byte[100000];
                for (int size = 1; payload.Remaining > 0; size = size * 7 % 99991 + 1)
                {
                    int n = payload.Read(chunk, 0, size);
                    Assert.Greater(n, 0);
                    read.Write(chunk, 0, n);
                }
                Assert.AreEqual(-1, payload.ReadByte());
                Assert.AreEqual(0, payload.Read(chunk, 0, 10), "nothing past the declared length");
                payload.Finish();
            }
            CollectionAssert.AreEqual(data, read.ToArray());

            using (var longer = new PayloadStream(new MemoryStream(packed), data.Length - 1))
            {
                longer.Read(new byte[data.Length], 0, data.Length - 1);
                Assert.Throws<InvalidDataException>(() => longer.Finish(), "the member holds more than declared");
            }
            using (var shorter = new PayloadStream(new MemoryStream(packed), data.Length + 1))
                Assert.Throws<InvalidDataException>(() =>
                {
                    var all = new byte[data.Length + 1];
                    for (int done = 0; done < all.Length;)
                        done += shorter.Read(all, done, all.Length - done);
                });
            var trailing = new MemoryStream();
            trailing.Write(packed, 0, packed.Length);
            trailing.WriteByte(0);
            trailing.Position = 0;
            using (var followed = new PayloadStream(trailing, data.Length))
            {
                var all = new byte[data.Length];
                for (int done = 0; done < all.Length;)
                    done += followed.Read(all, done, all.Length - done);
                Assert.Throws<InvalidDataException>(() => followed.Finish(), "data follows the member");
            }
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
