using System;
using System.IO;
using System.Text;

namespace Tarnholm.IO
{
    /// <summary>
    /// A little-endian binary reader over an in-memory image (or a payload inflated as it is read) that
    /// refuses a string longer than the bytes that remain before allocating anything for it, and rejects
    /// invalid UTF-8. Counts read by callers can be checked against <see cref="Remaining"/>.
    /// </summary>
    public sealed class BoundedBinaryReader : BinaryReader
    {
        static readonly UTF8Encoding StrictUtf8 = new UTF8Encoding(false, true);

        readonly Stream stream;

        public BoundedBinaryReader(MemoryStream stream) : base(stream, StrictUtf8)
        {
            this.stream = stream;
        }

        public BoundedBinaryReader(PayloadStream stream) : base(stream, StrictUtf8)
        {
            this.stream = stream;
        }

        public long Remaining { get { return stream.Length - stream.Position; } }

        public override string ReadString()
        {
            int length = Read7BitEncodedInt();
            if (length < 0 || length > Remaining)
                throw new InvalidDataException("a string of " + length + " bytes exceeds the " + Remaining + " bytes left");
            byte[] bytes = ReadBytes(length);
            try
            {
                return StrictUtf8.GetString(bytes);
            }
            catch (DecoderFallbackException e)
            {
                throw new InvalidDataException("a string is not valid UTF-8", e);
            }
        }

        /// <summary>A non-negative count of items of at least minBytesEach bytes that must fit what remains.</summary>
        public int ReadCount(int minBytesEach, string what)
        {
            int count = ReadInt32();
            if (count < 0 || (minBytesEach > 0 && count > Remaining / minBytesEach))
                throw new InvalidDataException(what + " count " + count + " does not fit the " + Remaining + " bytes left");
            return count;
        }
    }
}
