using System;

namespace Tarnholm.Light
{
    /// <summary>
    /// Work lists of the light fills, owned by one tile store and reused by every call, so that a
    /// light change allocates nothing once the lists have grown. Cells are kept by cell index.
    /// Not re-entrant: a light operation never starts another one.
    /// </summary>
    sealed class LightWork
    {
        // Bucket queue of the refill: bucket L holds cells whose level was raised to L. Levels only
        // fall along a fill, so draining from 15 down visits every cell at its final level once.
        readonly int[][] buckets = new int[16][];
        readonly int[] bucketCounts = new int[16];

        // Darkened cells still to be expanded, with the level they had before.
        int[] removed = new int[256];
        byte[] removedLevels = new byte[256];
        int removedCount;

        // Cells found at the border of a darkened region (they keep their light and seed the refill),
        // and light sources met inside it.
        int[] seeds = new int[256];
        int seedCount;

        public LightWork()
        {
            for (int i = 0; i < buckets.Length; i++)
                buckets[i] = new int[64];
        }

        public void Push(int level, int cell)
        {
            int n = bucketCounts[level];
            int[] bucket = buckets[level];
            if (n == bucket.Length)
            {
                Array.Resize(ref bucket, n * 2);
                buckets[level] = bucket;
            }
            bucket[n] = cell;
            bucketCounts[level] = n + 1;
        }

        public bool TryPop(int level, out int cell)
        {
            int n = bucketCounts[level];
            if (n == 0)
            {
                cell = 0;
                return false;
            }
            n--;
            cell = buckets[level][n];
            bucketCounts[level] = n;
            return true;
        }

        public void PushRemoved(int cell, int level)
        {
            if (removedCount == removed.Length)
            {
                Array.Resize(ref removed, removedCount * 2);
                Array.Resize(ref removedLevels, removedCount * 2);
            }
            removed[removedCount] = cell;
            removedLevels[removedCount] = (byte)level;
            removedCount++;
        }

        public bool TryPopRemoved(out int cell, out int level)
        {
            if (removedCount == 0)
            {
                cell = 0;
                level = 0;
                return false;
            }
            removedCount--;
            cell = removed[removedCount];
            level = removedLevels[removedCount];
            return true;
        }

        public void AddSeed(int cell)
        {
            if (seedCount == seeds.Length)
                Array.Resize(ref seeds, seedCount * 2);
            seeds[seedCount++] = cell;
        }

        public int SeedCount { get { return seedCount; } }

        public int SeedAt(int k)
        {
            return seeds[k];
        }

        public void ClearSeeds()
        {
            seedCount = 0;
        }
    }
}
