using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // One cache folder of the bundle download cache, as Caching.index lists it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CacheIndex
    {
        public string name;
        public int bytesUsed;
        // Seconds since 1970.
        public int expires;
    }

    // A file kept in the bundle download cache.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CachedFile
    {
    }

    // The disk cache of downloaded asset bundles.
    public sealed partial class Caching
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanCache();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanNamedCache(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool DeleteFromCache(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetVersionFromCache(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsVersionCached(string url, int version);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool MarkAsUsed(string url, int version);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNoBackupFlag(string url, int version);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetNoBackupFlag(string url, int version);

        public static extern CacheIndex[] index { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceFree { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceOccupied { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern long maximumAvailableDiskSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int expirationDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool ready { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
