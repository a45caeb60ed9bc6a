using System;
using System.Runtime.InteropServices;

namespace Tarnholm.IO
{
    /// <summary>The few entry points of the system zlib that the gzip stream needs.</summary>
    static class ZlibNative
    {
        const string Library = "libz.so.1";

        public const int Z_OK = 0;
        public const int Z_STREAM_END = 1;
        public const int Z_NEED_DICT = 2;
        public const int Z_BUF_ERROR = -5;
        public const int Z_NO_FLUSH = 0;
        public const int Z_FINISH = 4;
        public const int Z_DEFLATED = 8;
        public const int Z_DEFAULT_STRATEGY = 0;
        /// <summary>15-bit window plus 16: write and accept only the gzip wrapper.</summary>
        public const int GzipWindowBits = 15 + 16;
        public const int DefaultMemLevel = 8;

        /// <summary>
        /// zlib's z_stream on an LP64 system (uLong is pointer-sized). It lives in native memory for its
        /// whole life: zlib keeps a pointer back to it and checks it on every call.
        /// </summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct ZStream
        {
            public IntPtr next_in;
            public uint avail_in;
            public IntPtr total_in;
            public IntPtr next_out;
            public uint avail_out;
            public IntPtr total_out;
            public IntPtr msg;
            public IntPtr state;
            public IntPtr zalloc;
            public IntPtr zfree;
            public IntPtr opaque;
            public int data_type;
            public IntPtr adler;
            public IntPtr reserved;
        }

        public static readonly int StreamSize = Marshal.SizeOf(typeof(ZStream));
        public static readonly int NextInOffset = (int)Marshal.OffsetOf(typeof(ZStream), "next_in");
        public static readonly int AvailInOffset = (int)Marshal.OffsetOf(typeof(ZStream), "avail_in");
        public static readonly int NextOutOffset = (int)Marshal.OffsetOf(typeof(ZStream), "next_out");
        public static readonly int AvailOutOffset = (int)Marshal.OffsetOf(typeof(ZStream), "avail_out");
        public static readonly int MsgOffset = (int)Marshal.OffsetOf(typeof(ZStream), "msg");

        [DllImport(Library, EntryPoint = "zlibVersion")]
        static extern IntPtr zlibVersionNative();

        public static readonly string Version = Marshal.PtrToStringAnsi(zlibVersionNative());

        [DllImport(Library, CharSet = CharSet.Ansi, BestFitMapping = false)]
        public static extern int deflateInit2_(IntPtr strm, int level, int method, int windowBits, int memLevel,
            int strategy, string version, int streamSize);

        [DllImport(Library)]
        public static extern int deflate(IntPtr strm, int flush);

        [DllImport(Library)]
        public static extern int deflateEnd(IntPtr strm);

        [DllImport(Library, CharSet = CharSet.Ansi, BestFitMapping = false)]
        public static extern int inflateInit2_(IntPtr strm, int windowBits, string version, int streamSize);

        [DllImport(Library)]
        public static extern int inflate(IntPtr strm, int flush);

        [DllImport(Library)]
        public static extern int inflateEnd(IntPtr strm);
    }
}
