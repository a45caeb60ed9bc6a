using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Tarnholm.IO
{
    /// <summary>
    /// The payload of a world image, inflated from its gzip member as it is read, so that loading never
    /// holds the whole payload in memory: reads stop at the declared length, a member that ends before
    /// it is <see cref="InvalidDataException"/>, and <see cref="Finish"/> checks that the member ends
    /// exactly there. Small reads are served from a buffer; once it is used up, large ones inflate
    /// straight into the caller's memory. <see cref="Length"/> is the declared length and <see cref="Position"/> the bytes
    /// read so far. One thread at a time; dispose it to release the native state.
    /// </summary>
    public sealed class PayloadStream : Stream
    {
        const int BufferSize = 64 * 1024;
        // With the buffer empty, a read of at least this much inflates straight into the caller's memory.
        const int DirectRead = 4 * 1024;

        readonly GzipStream gzip;
        readonly long length;
        long position;
        readonly byte[] buffer = new byte[BufferSize];
        int bufferStart;
        int bufferCount;

        /// <summary>Reads the gzip member that starts at the source's position; source stays open.</summary>
        public PayloadStream(Stream source, int declaredLength)
        {
            if (declaredLength < 0)
                throw new InvalidDataException("negative payload length " + declaredLength);
            gzip = GzipStream.ForDecompression(source, true);
            length = declaredLength;
        }

        public long Remaining { get { return length - position; } }

        public override bool CanRead { get { return true; } }
        public override bool CanSeek { get { return false; } }
        public override bool CanWrite { get { return false; } }
        public override long Length { get { return length; } }
        public override long Position
        {
            get { return position; }
            set { throw new NotSupportedException(); }
        }

        public override long Seek(long offset, SeekOrigin origin) { throw new NotSupportedException(); }
        public override void SetLength(long value) { throw new NotSupportedException(); }
        public override void Write(byte[] data, int offset, int count) { throw new NotSupportedException(); }
        public override void Flush() { }

        public override int Read(byte[] data, int offset, int count)
        {
            if (data == null)
                throw new ArgumentNullException("data");
            if (offset < 0 || count < 0 || offset > data.Length - count)
                throw new ArgumentOutOfRangeException("count");
            if (count > Remaining)
                count = (int)Remaining;
            if (count == 0)
                return 0;
            int done;
            if (bufferCount == 0 && count >= DirectRead)
            {
                done = gzip.Read(data, offset, count);
                if (done == 0)
                    throw Short();
            }
            else
            {
                if (bufferCount == 0)
                    Refill();
                done = Math.Min(count, bufferCount);
                Buffer.BlockCopy(buffer, bufferStart, data, offset, done);
                bufferStart += done;
                bufferCount -= done;
            }
            position += done;
            return done;
        }

        /// <summary>
        /// <see cref="Read(byte[], int, int)"/> into count bytes of memory at target, which the caller
        /// keeps in place for the call: a large read inflates straight into it.
        /// </summary>
        public int Read(IntPtr target, int count)
        {
            if (target == IntPtr.Zero || count < 0)
                throw new ArgumentOutOfRangeException("count");
            if (count > Remaining)
                count = (int)Remaining;
            if (count == 0)
                return 0;
            int done;
            if (bufferCount == 0 && count >= DirectRead)
            {
                done = gzip.Read(target, count);
                if (done == 0)
                    throw Short();
            }
            else
            {
                if (bufferCount == 0)
                    Refill();
                done = Math.Min(count, bufferCount);
                Marshal.Copy(buffer, bufferStart, target, done);
                bufferStart += done;
                bufferCount -= done;
            }
            position += done;
            return done;
        }

        public override int ReadByte()
        {
            if (Remaining == 0)
                return -1;
            if (bufferCount == 0)
                Refill();
            bufferCount--;
            position++;
            return buffer[bufferStart++];
        }

        // Inflates the next bytes, never past the declared length.
        void Refill()
        {
            bufferStart = 0;
            bufferCount = gzip.Read(buffer, 0, (int)Math.Min(BufferSize, Remaining));
            if (bufferCount == 0)
                throw Short();
        }

        InvalidDataException Short()
        {
            return new InvalidDataException("payload holds " + position + " bytes, declared " + length);
        }

        /// <summary>After the declared bytes: the gzip member must end with them, and nothing may follow it.</summary>
        public void Finish()
        {
            if (Remaining != 0)
                throw new InvalidDataException(Remaining + " bytes of the payload were not read");
            var probe = new byte[1];
            if (gzip.Read(probe, 0, 1) != 0)
                throw new InvalidDataException("payload is longer than its declared " + length + " bytes");
            if (gzip.HasTrailingData())
                throw new InvalidDataException("data follows the gzip member");
        }

        protected override void Dispose(bool disposing)
        {
            if (disposing)
                gzip.Dispose();
            base.Dispose(disposing);
        }
    }
}
