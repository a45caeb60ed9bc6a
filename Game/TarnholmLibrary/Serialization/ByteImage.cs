using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Tarnholm.Serialization
{
    /// <summary>Reinterprets the bits of a float as an int and back, without unsafe code.</summary>
    [StructLayout(LayoutKind.Explicit)]
    struct FloatBits
    {
        [FieldOffset(0)] public float Float;
        [FieldOffset(0)] public int Int;
    }

    /// <summary>
    /// Growable little-endian byte buffer used to build tagged images; strings are a 7-bit-group
    /// UTF-8 byte count followed by the bytes.
    /// </summary>
    public sealed class ByteImageWriter
    {
        static readonly UTF8Encoding Utf8 = new UTF8Encoding(false, true);

        byte[] buffer;
        int length;

        public ByteImageWriter(int capacity = 256)
        {
            buffer = new byte[Math.Max(16, capacity)];
        }

        public int Length { get { return length; } }

        public byte[] ToArray()
        {
            var result = new byte[length];
            Buffer.BlockCopy(buffer, 0, result, 0, length);
            return result;
        }

        void Reserve(int extra)
        {
            if (length + extra <= buffer.Length)
                return;
            int size = buffer.Length * 2;
            while (size < length + extra)
                size *= 2;
            Array.Resize(ref buffer, size);
        }

        public void WriteByte(byte value)
        {
            Reserve(1);
            buffer[length++] = value;
        }

        public void WriteInt32(int value)
        {
            Reserve(4);
            buffer[length] = (byte)value;
            buffer[length + 1] = (byte)(value >> 8);
            buffer[length + 2] = (byte)(value >> 16);
            buffer[length + 3] = (byte)(value >> 24);
            length += 4;
        }

        public void WriteFloat(float value)
        {
            FloatBits bits = default(FloatBits);
            bits.Float = value;
            WriteInt32(bits.Int);
        }

        public void WriteBytes(byte[] data)
        {
            Reserve(data.Length);
            Buffer.BlockCopy(data, 0, buffer, length, data.Length);
            length += data.Length;
        }

        public void WriteString(string value)
        {
            int count = Utf8.GetByteCount(value);
            uint v = (uint)count;
            Reserve(5 + count);
            while (v >= 0x80)
            {
                buffer[length++] = (byte)(v | 0x80);
                v >>= 7;
            }
            buffer[length++] = (byte)v;
            length += Utf8.GetBytes(value, 0, value.Length, buffer, length);
        }
    }

    /// <summary>
    /// Bounded little-endian reader over a byte array. Every read checks the bytes that remain and
    /// fails with <see cref="TaggedFormatException"/>; lengths are checked before anything is allocated.
    /// </summary>
    public sealed class ByteImageReader
    {
        static readonly UTF8Encoding Utf8 = new UTF8Encoding(false, true);

        readonly byte[] data;
        readonly int end;
        int position;

        public ByteImageReader(byte[] data) : this(data, 0, data.Length)
        {
        }

        public ByteImageReader(byte[] data, int offset, int count)
        {
            if (data == null)
                throw new ArgumentNullException("data");
            if (offset < 0 || count < 0 || offset > data.Length - count)
                throw new ArgumentOutOfRangeException("count");
            this.data = data;
            position = offset;
            end = offset + count;
        }

        public int Remaining { get { return end - position; } }

        void Need(int count)
        {
            if (count > end - position)
                throw new TaggedFormatException("image truncated at byte " + position);
        }

        public byte ReadByte()
        {
            Need(1);
            return data[position++];
        }

        public int ReadInt32()
        {
            Need(4);
            int p = position;
            position += 4;
            return data[p] | data[p + 1] << 8 | data[p + 2] << 16 | data[p + 3] << 24;
        }

        public float ReadFloat()
        {
            FloatBits bits = default(FloatBits);
            bits.Int = ReadInt32();
            return bits.Float;
        }

        /// <summary>A count or length that must fit the remaining bytes at minBytesEach bytes per item.</summary>
        public int ReadCount(int minBytesEach, string what)
        {
            int count = ReadInt32();
            if (count < 0)
                throw new TaggedFormatException("negative " + what + " " + count);
            if (minBytesEach > 0 && count > Remaining / minBytesEach)
                throw new TaggedFormatException(what + " " + count + " exceeds the remaining " + Remaining + " bytes");
            return count;
        }

        public byte[] ReadBytes(int count)
        {
            Need(count);
            var result = new byte[count];
            Buffer.BlockCopy(data, position, result, 0, count);
            position += count;
            return result;
        }

        public string ReadString()
        {
            int count = 0;
            int shift = 0;
            while (true)
            {
                byte b = ReadByte();
                if (shift == 28 && (b & 0xF8) != 0)
                    throw new TaggedFormatException("string length out of range");
                count |= (b & 0x7F) << shift;
                if ((b & 0x80) == 0)
                    break;
                shift += 7;
            }
            Need(count);
            string result;
            try
            {
                result = Utf8.GetString(data, position, count);
            }
            catch (DecoderFallbackException e)
            {
                throw new TaggedFormatException("string at byte " + position + " is not valid UTF-8", e);
            }
            position += count;
            return result;
        }
    }
}
