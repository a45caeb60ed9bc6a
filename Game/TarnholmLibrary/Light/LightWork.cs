using System;
using System.Runtime.CompilerServices;

namespace Tarnholm.Light
{
    /// <summary>
    /// Work lists of the light fills, owned by one tile store and reused by every call, so that a
    /// light change allocates nothing once the lists have grown. Cells are kept by cell index. The
    /// fills work on the arrays directly (taking them into locals and storing them back) and make
    /// room before they push: <see cref="Reserve"/>. Not re-entrant: a light operation never starts
    /// another one.
    /// </summary>
    sealed class LightWork
    {
        // Bucket queue of the refill: bucket L holds cells whose level was raised to L. Levels only
        // fall along a fill, so draining from 15 down visits every cell at its final level once.
        internal readonly int[][] buckets = new int[16][];
        internal readonly int[] bucketCounts = new int[16];

        // Darkened cells still to be expanded, with the level they had before.
        internal int[] removed = new int[256];
        internal byte[] removedLevels = new byte[256];
        internal int removedCount;

        // Cells found at the border of a darkened region (they keep their light and seed the refill),
        // and light sources met inside it.
        internal int[] seeds = new int[256];
        internal int seedCount;

        // Cells whose level changed during the running operation, reported together at its end while
        // the store reports changes.
        internal int[] changed = new int[256];
        internal int changedCount;
        // Where the sky fill writes its changed cells while nothing is reported.
        internal readonly int[] skyScratch = new int[6 * AmbientLighting.SkyChunk];

        // The changed cells the sector report needs to see: a subsequence of the changed cells, in
        // their order, that keeps every cell whose sectors and sector borders (its kind) no cell before
        // it shares. They are the first kindPrefix changed cells (taken whole without a copy, as
        // long as nothing was left out before them), then kindCells[0, kindCount). The changed cells
        // from covered on are not in it yet; they are taken whole.
        internal int[] kindCells = new int[256];
        internal int kindCount;
        internal int kindPrefix;
        internal int covered;
        // Set for a refill after darkening: light only falls when a cell blocks or emits less, so the
        // refill raises only darkened cells, which are among the changed cells before it. Its own
        // changes are then left out of the kind cells.
        internal bool refillOfDarkened;

        public LightWork()
        {
            for (int i = 0; i < buckets.Length; i++)
                buckets[i] = new int[64];
        }

        /// <summary>An array with room for at least extra more items after the first count.</summary>
        internal static int[] Reserve(int[] items, int count, int extra)
        {
            if (count + extra <= items.Length)
                return items;
            int[] grown = new int[Math.Max(items.Length * 2, count + extra)];
            Array.Copy(items, grown, count);
            return grown;
        }

        // The pushes are inlined into the fills; growing, which is rare, is a call of its own.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Push(int level, int cell)
        {
            int n = bucketCounts[level];
            int[] bucket = buckets[level];
            if (n == bucket.Length)
                bucket = GrowBucket(level);
            bucket[n] = cell;
            bucketCounts[level] = n + 1;
        }

        internal int[] GrowBucket(int level)
        {
            int[] bucket = buckets[level];
            Array.Resize(ref bucket, bucket.Length * 2);
            buckets[level] = bucket;
            return bucket;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void PushRemoved(int cell, int level)
        {
            if (removedCount == removed.Length)
                GrowRemoved();
            removed[removedCount] = cell;
            removedLevels[removedCount] = (byte)level;
            removedCount++;
        }

        void GrowRemoved()
        {
            Array.Resize(ref removed, removedCount * 2);
            Array.Resize(ref removedLevels, removedCount * 2);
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

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void AddSeed(int cell)
        {
            if (seedCount == seeds.Length)
                GrowSeeds();
            seeds[seedCount++] = cell;
        }

        void GrowSeeds()
        {
            Array.Resize(ref seeds, seedCount * 2);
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

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void AddChanged(int cell)
        {
            if (changedCount == changed.Length)
                Grow();
            changed[changedCount++] = cell;
        }

        /// <summary>Adds count cells of items from start on to the changed cells.</summary>
        public void AddChanged(int[] items, int start, int count)
        {
            int[] into = Reserve(changed, changedCount, count);
            int at = changedCount;
            // A few cells are cheaper to copy one by one than through a block copy's checks.
            if (count <= 16)
                for (int k = 0; k < count; k++)
                    into[at + k] = items[start + k];
            else
                Buffer.BlockCopy(items, start * sizeof(int), into, at * sizeof(int), count * sizeof(int));
            changed = into;
            changedCount = at + count;
        }

        /// <summary>Takes the changed cells not covered yet into the kind cells whole.</summary>
        public void CoverChanged()
        {
            int n = changedCount - covered;
            if (n <= 0)
                return;
            if (kindCount == 0 && kindPrefix > 0 && kindPrefix == covered)
            {
                kindPrefix = covered = changedCount;
                return;
            }
            kindCells = Reserve(kindCells, kindCount, n);
            Buffer.BlockCopy(changed, covered * sizeof(int), kindCells, kindCount * sizeof(int), n * sizeof(int));
            kindCount += n;
            covered = changedCount;
        }

        /// <summary>
        /// The cells the sectors must hear of: the kind cells when a fill left out some changed cells,
        /// else the changed cells themselves; count is set to their number.
        /// </summary>
        public int[] CellsForSectors(out int count)
        {
            if (covered == 0)
            {
                count = changedCount;
                return changed;
            }
            CoverChanged();
            if (kindCount == 0)
            {
                count = kindPrefix;
                return changed;
            }
            TakePrefix();
            count = kindCount;
            return kindCells;
        }

        /// <summary><see cref="CoverChanged"/>, then every kind cell in kindCells, for a fill that appends more.</summary>
        public void CoverChangedForNoting()
        {
            CoverChanged();
            TakePrefix();
        }

        // Moves the kind cells of the changed list's prefix in front of kindCells.
        void TakePrefix()
        {
            if (kindPrefix == 0)
                return;
            kindCells = Reserve(kindCells, kindCount, kindPrefix);
            Array.Copy(kindCells, 0, kindCells, kindPrefix, kindCount);
            Array.Copy(changed, 0, kindCells, 0, kindPrefix);
            kindCount += kindPrefix;
            kindPrefix = 0;
        }

        /// <summary>Forgets the changed cells once reported.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void ClearChanged()
        {
            changedCount = 0;
            kindCount = 0;
            kindPrefix = 0;
            covered = 0;
        }

        /// <summary>Marks the changed cells up to now as covered and the fill about to run as a refill of darkened cells.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void BeginRefillOfDarkened()
        {
            // Nothing left out yet: the kind cells are the changed cells so far, taken without a copy.
            if (kindCount == 0 && kindPrefix == covered)
                kindPrefix = covered = changedCount;
            else
                CoverChanged();
            refillOfDarkened = true;
        }

        /// <summary>Ends a fill: a refill of darkened cells leaves its changes out of the kind cells.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void EndFill()
        {
            if (refillOfDarkened)
            {
                covered = changedCount;
                refillOfDarkened = false;
            }
        }

        void Grow()
        {
            Array.Resize(ref changed, changedCount * 2);
        }
    }
}
