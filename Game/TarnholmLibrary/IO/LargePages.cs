using System;
using System.Runtime.InteropServices;

namespace Tarnholm.IO
{
    /// <summary>
    /// Asks the system to back a large, freshly allocated array with large memory pages where it can
    /// (Linux: madvise MADV_HUGEPAGE over the array's 2 MiB-aligned interior). The tile store's records
    /// are read a page or more apart (a column's cells lie a z step apart), so with small pages nearly
    /// every such read misses the address translation cache, and a fresh store takes one page fault
    /// per 4 KiB. Only advice: where the call is missing or refused, nothing changes.
    /// </summary>
    static class LargePages
    {
        const int MadviseHugePage = 14;
        const long LargePageSize = 2L << 20;
        /// <summary>Arrays below this size are left alone: they span too few large pages to matter.</summary>
        public const long MinimumBytes = 4 * LargePageSize;

        static bool unavailable = Environment.OSVersion.Platform != PlatformID.Unix;

        [DllImport("libc", EntryPoint = "madvise")]
        static extern int Madvise(IntPtr address, UIntPtr length, int advice);

        /// <summary>Advises large pages for the bytes of a pinned array at start; false when nothing was advised.</summary>
        public static bool Advise(IntPtr start, long bytes)
        {
            if (unavailable || bytes < MinimumBytes)
                return false;
            long first = ((long)start + LargePageSize - 1) & ~(LargePageSize - 1);
            long end = ((long)start + bytes) & ~(LargePageSize - 1);
            if (end - first < LargePageSize)
                return false;
            try
            {
                return Madvise(new IntPtr(first), new UIntPtr((ulong)(end - first)), MadviseHugePage) == 0;
            }
            catch (DllNotFoundException)
            {
                unavailable = true;
            }
            catch (EntryPointNotFoundException)
            {
                unavailable = true;
            }
            return false;
        }
    }
}
