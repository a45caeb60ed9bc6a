using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Tarnholm.IO
{
    /// <summary>
    /// A gzip (RFC 1952) stream over the system zlib: one member written at a chosen compression
    /// level, or read with its CRC and length checked. Reading stops at the end of the member and
    /// reports a truncated or corrupt member as <see cref="InvalidDataException"/>. One thread at a time;
    /// dispose it to finish the member (compression) and release the native state.
    /// </summary>
    public sealed class GzipStream : Stream
    {
        const int BufferSize = 64 * 1024;

        readonly Stream baseStream;
        readonly bool compressing;
        readonly bool leaveOpen;
        readonly byte[] buffer = new byte[BufferSize];
        GCHandle bufferHandle;
        IntPtr zstream;
        // Decompression: bytes of buffer not yet given to zlib.
        int inputStart;
        int inputCount;
        bool endOfMember;
        bool finished;

        /// <summary>Compresses into baseStream at level (0-9; 1 is the fastest).</summary>
        public static GzipStream ForCompression(Stream baseStream, int level, bool leaveOpen)
        {
            return new GzipStream(baseStream, true, level, leaveOpen);
        }

        public static GzipStream ForDecompression(Stream baseStream, bool leaveOpen)
        {
            return new GzipStream(baseStream, false, 0, leaveOpen);
        }

        GzipStream(Stream baseStream, bool compressing, int level, bool leaveOpen)
        {
            if (baseStream == null)
                throw new ArgumentNullException("baseStream");
            if (compressing && (level < 0 || level > 9))
                throw new ArgumentOutOfRangeException("level");
            this.baseStream = baseStream;
            this.compressing = compressing;
            this.leaveOpen = leaveOpen;
            zstream = Marshal.AllocHGlobal(ZlibNative.StreamSize);
            for (int i = 0; i < ZlibNative.StreamSize; i++)
                Marshal.WriteByte(zstream, i, 0);
            int result = compressing
                ? ZlibNative.deflateInit2_(zstream, level, ZlibNative.Z_DEFLATED, ZlibNative.GzipWindowBits,
                    ZlibNative.DefaultMemLevel, ZlibNative.Z_DEFAULT_STRATEGY, ZlibNative.Version, ZlibNative.StreamSize)
                : ZlibNative.inflateInit2_(zstream, ZlibNative.GzipWindowBits, ZlibNative.Version, ZlibNative.StreamSize);
            if (result != ZlibNative.Z_OK)
            {
                Marshal.FreeHGlobal(zstream);
                zstream = IntPtr.Zero;
                throw new InvalidOperationException("zlib initialisation failed with code " + result);
            }
            bufferHandle = GCHandle.Alloc(buffer, GCHandleType.Pinned);
        }

        ~GzipStream()
        {
            Dispose(false);
        }

        /// <summary>True once the whole gzip member has been read and checked.</summary>
        public bool IsEndOfMember { get { return endOfMember; } }

        /// <summary>After the end of the member: whether any bytes follow it in the base stream.</summary>
        public bool HasTrailingData()
        {
            if (!endOfMember)
                throw new InvalidOperationException("the member has not been read to its end");
            return inputCount > 0 || baseStream.ReadByte() >= 0;
        }

        public override bool CanRead { get { return !compressing && zstream != IntPtr.Zero; } }
        public override bool CanWrite { get { return compressing && zstream != IntPtr.Zero; } }
        public override bool CanSeek { get { return false; } }
        public override long Length { get { throw new NotSupportedException(); } }
        public override long Position
        {
            get { throw new NotSupportedException(); }
            set { throw new NotSupportedException(); }
        }

        public override long Seek(long offset, SeekOrigin origin) { throw new NotSupportedException(); }
        public override void SetLength(long value) { throw new NotSupportedException(); }

        void CheckOpen()
        {
            if (zstream == IntPtr.Zero)
                throw new ObjectDisposedException("GzipStream");
        }

        static void CheckRange(byte[] data, int offset, int count)
        {
            if (data == null)
                throw new ArgumentNullException("data");
            if (offset < 0 || count < 0 || offset > data.Length - count)
                throw new ArgumentOutOfRangeException("count");
        }

        string ZlibMessage(int code)
        {
            IntPtr msg = Marshal.ReadIntPtr(zstream, ZlibNative.MsgOffset);
            return msg == IntPtr.Zero ? "zlib error " + code : Marshal.PtrToStringAnsi(msg);
        }

        void SetInput(IntPtr start, int count)
        {
            Marshal.WriteIntPtr(zstream, ZlibNative.NextInOffset, start);
            Marshal.WriteInt32(zstream, ZlibNative.AvailInOffset, count);
        }

        void SetOutput(IntPtr start, int count)
        {
            Marshal.WriteIntPtr(zstream, ZlibNative.NextOutOffset, start);
            Marshal.WriteInt32(zstream, ZlibNative.AvailOutOffset, count);
        }

        int AvailIn { get { return Marshal.ReadInt32(zstream, ZlibNative.AvailInOffset); } }
        int AvailOut { get { return Marshal.ReadInt32(zstream, ZlibNative.AvailOutOffset); } }

        // ---- compression ----

        public override void Write(byte[] data, int offset, int count)
        {
            CheckOpen();
            if (!compressing)
                throw new NotSupportedException("a decompressing stream cannot be written");
            CheckRange(data, offset, count);
            if (finished)
                throw new InvalidOperationException("the gzip member is already finished");
            if (count == 0)
                return;
            GCHandle handle = GCHandle.Alloc(data, GCHandleType.Pinned);
            try
            {
                SetInput(handle.AddrOfPinnedObject() + offset, count);
                while (AvailIn > 0)
                    Deflate(ZlibNative.Z_NO_FLUSH);
            }
            finally
            {
                SetInput(IntPtr.Zero, 0);
                handle.Free();
            }
        }

        int Deflate(int flush)
        {
            SetOutput(bufferHandle.AddrOfPinnedObject(), BufferSize);
            int result = ZlibNative.deflate(zstream, flush);
            if (result != ZlibNative.Z_OK && result != ZlibNative.Z_STREAM_END && result != ZlibNative.Z_BUF_ERROR)
                throw new IOException("deflate failed: " + ZlibMessage(result));
            int produced = BufferSize - AvailOut;
            if (produced > 0)
                baseStream.Write(buffer, 0, produced);
            return result;
        }

        /// <summary>Writes the rest of the compressed data and the gzip trailer; later writes fail.</summary>
        public void Finish()
        {
            CheckOpen();
            if (!compressing || finished)
                return;
            SetInput(IntPtr.Zero, 0);
            while (Deflate(ZlibNative.Z_FINISH) != ZlibNative.Z_STREAM_END)
            {
            }
            finished = true;
            baseStream.Flush();
        }

        public override void Flush()
        {
            if (compressing && zstream != IntPtr.Zero)
                baseStream.Flush();
        }

        // ---- decompression ----

        public override int Read(byte[] data, int offset, int count)
        {
            CheckOpen();
            if (compressing)
                throw new NotSupportedException("a compressing stream cannot be read");
            CheckRange(data, offset, count);
            if (count == 0 || endOfMember)
                return 0;
            GCHandle handle = GCHandle.Alloc(data, GCHandleType.Pinned);
            try
            {
                return Inflate(handle.AddrOfPinnedObject() + offset, count);
            }
            finally
            {
                handle.Free();
            }
        }

        /// <summary>
        /// <see cref="Read(byte[], int, int)"/> into count bytes of memory at target, which the caller
        /// keeps in place (pinned or native) for the call.
        /// </summary>
        public int Read(IntPtr target, int count)
        {
            CheckOpen();
            if (compressing)
                throw new NotSupportedException("a compressing stream cannot be read");
            if (target == IntPtr.Zero || count < 0)
                throw new ArgumentOutOfRangeException("count");
            if (count == 0 || endOfMember)
                return 0;
            return Inflate(target, count);
        }

        int Inflate(IntPtr target, int count)
        {
            try
            {
                while (true)
                {
                    if (inputCount == 0)
                    {
                        inputStart = 0;
                        inputCount = baseStream.Read(buffer, 0, BufferSize);
                        if (inputCount == 0)
                            throw new InvalidDataException("gzip data ends before the end of its member");
                    }
                    SetInput(bufferHandle.AddrOfPinnedObject() + inputStart, inputCount);
                    SetOutput(target, count);
                    int result = ZlibNative.inflate(zstream, ZlibNative.Z_NO_FLUSH);
                    int consumed = inputCount - AvailIn;
                    inputStart += consumed;
                    inputCount -= consumed;
                    int produced = count - AvailOut;
                    if (result == ZlibNative.Z_STREAM_END)
                        endOfMember = true;
                    else if (result != ZlibNative.Z_OK && result != ZlibNative.Z_BUF_ERROR)
                        throw new InvalidDataException("corrupt gzip data: " + ZlibMessage(result));
                    if (produced > 0 || endOfMember)
                        return produced;
                    if (consumed == 0 && inputCount > 0)
                        throw new InvalidDataException("corrupt gzip data: zlib made no progress");
                }
            }
            finally
            {
                if (zstream != IntPtr.Zero)
                    SetOutput(IntPtr.Zero, 0);
            }
        }

        protected override void Dispose(bool disposing)
        {
            if (zstream == IntPtr.Zero)
                return;
            try
            {
                if (disposing && compressing && !finished)
                    Finish();
            }
            finally
            {
                if (compressing)
                    ZlibNative.deflateEnd(zstream);
                else
                    ZlibNative.inflateEnd(zstream);
                Marshal.FreeHGlobal(zstream);
                zstream = IntPtr.Zero;
                if (bufferHandle.IsAllocated)
                    bufferHandle.Free();
                if (disposing && !leaveOpen)
                    baseStream.Dispose();
                base.Dispose(disposing);
            }
        }

        // ---- whole-buffer helpers ----

        /// <summary>One gzip member of data[offset, offset + count) at the given level.</summary>
        public static void Compress(byte[] data, int offset, int count, Stream destination, int level)
        {
            using (GzipStream gzip = ForCompression(destination, level, true))
            {
                gzip.Write(data, offset, count);
                gzip.Finish();
            }
        }

        /// <summary>
        /// Decompresses one gzip member that must hold exactly expectedLength bytes and must end where the
        /// source ends. The buffer grows with the data actually produced, so a lying length costs nothing.
        /// </summary>
        public static byte[] DecompressExactly(Stream source, int expectedLength)
        {
            if (expectedLength < 0)
                throw new InvalidDataException("negative payload length " + expectedLength);
            byte[] result = new byte[Math.Min(expectedLength, 1 << 20)];
            int filled = 0;
            using (GzipStream gzip = ForDecompression(source, true))
            {
                while (true)
                {
                    if (filled == result.Length)
                    {
                        if (filled == expectedLength)
                        {
                            // The member must end here: one more byte would exceed the declared length.
                            var probe = new byte[1];
                            if (gzip.Read(probe, 0, 1) != 0)
                                throw new InvalidDataException("payload is longer than its declared " + expectedLength + " bytes");
                            break;
                        }
                        Array.Resize(ref result, (int)Math.Min((long)expectedLength, 2L * result.Length));
                    }
                    int read = gzip.Read(result, filled, result.Length - filled);
                    if (read == 0)
                        throw new InvalidDataException("payload holds " + filled + " bytes, declared " + expectedLength);
                    filled += read;
                }
                if (gzip.HasTrailingData())
                    throw new InvalidDataException("data follows the gzip member");
            }
            return result;
        }
    }
}
