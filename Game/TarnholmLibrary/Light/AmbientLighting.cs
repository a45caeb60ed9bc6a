using System;
using System.Runtime.CompilerServices;
using Tarnholm.Tiles;

namespace Tarnholm.Light
{
    /// <summary>
    /// The ambient (sky) level of every cell. The sky shines at 15 into the top layer; light travels
    /// straight up and down without loss and sideways with a loss of 1 per cell; opaque cells receive
    /// light but pass none on. The incremental operations keep the levels equal to what
    /// <see cref="InitializeAmbientLight"/> computes from scratch, touching only the cells around the
    /// change. Called by the tile store (after it has written the changed record) and once by the
    /// finishing step of world generation; main thread only, not re-entrant.
    /// </summary>
    public static class AmbientLighting
    {
        public const int SkyLevel = 15;

        /// <summary>x | y &lt;&lt; 16 | z &lt;&lt; 32: the cell key of external tools and logs.</summary>
        public static long MakeKey(int x, int y, int z)
        {
            return (long)((ulong)(uint)(x & 0xFFFF) | (ulong)(uint)(y & 0xFFFF) << 16 | (ulong)(uint)z << 32);
        }

        public static TilePosition DecodeKey(long key)
        {
            return new TilePosition((int)(key & 0xFFFF), (int)((key >> 16) & 0xFFFF), (int)(key >> 32));
        }

        /// <summary>
        /// Computes every cell's ambient level from scratch: sky columns down to and including their
        /// first opaque cell are 15, the rest is filled sideways from them.
        /// </summary>
        public static unsafe void InitializeAmbientLight(TileManager store)
        {
            int sizeX = store.sizeX, sizeY = store.sizeY, sizeZ = store.sizeZ, bitsX = store.bitsX, zShift = store.zShift;
            int layerCells = sizeX * sizeZ;
            long strideZ = 4L << zShift;
            bool record = store.ReportsChanges;
            LightWork work = store.lightWork;
            // Layer by layer from the top: a column stays open until its first opaque cell. Once no
            // column is open the layers below are only darkened.
            var open = new bool[layerCells];
            for (int c = 0; c < open.Length; c++)
                open[c] = true;
            int openCount = layerCells;
            fixed (Tile* cells = store.tiles)
            fixed (bool* columns = open)
            {
                byte* b = (byte*)cells;
                for (int y = sizeY - 1; y >= 0; y--)
                {
                    for (int z = 0; z < sizeZ; z++)
                    {
                        byte* row = b + ((long)(y << bitsX | z << zShift) << 2);
                        bool* column = columns + (z << bitsX);
                        for (int x = 0; x < sizeX; x++)
                        {
                            byte* c = row + (x << 2);
                            int before = c[1];
                            int lit = column[x] ? AmbientLighting.SkyLevel : 0;
                            c[1] = (byte)((before & 0xF0) | lit);
                            if (lit != 0 && (c[2] & Tile.OpaqueBit) != 0)
                            {
                                column[x] = false;
                                openCount--;
                            }
                            if (record && (before & 0x0F) != lit)
                                work.AddChanged((y << bitsX | z << zShift) + x);
                        }
                    }
                    if (openCount == layerCells)
                        continue;
                    // Seeds: open sky cells beside a cell the sky does not reach.
                    for (int z = 0; z < sizeZ; z++)
                    {
                        int first = y << bitsX | z << zShift;
                        byte* row = b + ((long)first << 2);
                        for (int x = 0; x < sizeX; x++)
                        {
                            byte* c = row + (x << 2);
                            if ((c[1] & 0x0F) == 0 || (c[2] & Tile.OpaqueBit) != 0)
                                continue;
                            if ((x > 0 && (c[-4 + 1] & 0x0F) == 0) || (x < sizeX - 1 && (c[4 + 1] & 0x0F) == 0) ||
                                (z > 0 && ((c - strideZ)[1] & 0x0F) == 0) || (z < sizeZ - 1 && ((c + strideZ)[1] & 0x0F) == 0))
                                work.Push(SkyLevel, first + x);
                        }
                    }
                    if (openCount == 0)
                    {
                        // Everything below is dark until the fill reaches it.
                        for (int yy = y - 1; yy >= 0; yy--)
                            for (int z = 0; z < sizeZ; z++)
                            {
                                int first = yy << bitsX | z << zShift;
                                byte* row = b + ((long)first << 2);
                                for (int x = 0; x < sizeX; x++)
                                {
                                    byte* c = row + (x << 2);
                                    int before = c[1];
                                    if ((before & 0x0F) == 0)
                                        continue;
                                    c[1] = (byte)(before & 0xF0);
                                    if (record)
                                        work.AddChanged(first + x);
                                }
                            }
                        break;
                    }
                }
            }
            PropagateAmbientLight(store);
        }

        /// <summary>Raises the cell to at least <paramref name="level"/> and spreads its light.</summary>
        public static unsafe void AddAmbientLight(TileManager store, int x, int y, int z, byte level)
        {
            int i = store.Index(x, y, z);
            int current = store.tiles[i].light & 0x0F;
            if (level > current)
            {
                store.WriteAmbient(i, level);
                current = level;
            }
            // An unlit cell that stays unlit spreads nothing.
            if (current == 0)
                return;
            // The fill would work this cell first (the buckets are empty between light operations):
            // it is worked here, and the fill runs only when it queued a cell that passes light on.
            if (SpreadFirst(store, i, current))
                PropagateAmbientLight(store);
            else
            {
                store.lightWork.EndFill();
                store.ReportLightChanges();
            }
        }

        // Works cell i, lit at level and clear, as PropagateAmbientLight works an entry: raises the side
        // neighbours darker than level - 1 and the cells above and below darker than level, noting
        // them as changed in the same order, and queues those of them that are clear. Returns whether
        // it queued any (an opaque cell raised passes nothing on, so the fill would pass over it).
        static unsafe bool SpreadFirst(TileManager store, int i, int level)
        {
            LightWork work = store.lightWork;
            bool record = store.ReportsChanges;
            int xMask = store.sizeX - 1, yBits = (store.sizeY - 1) << store.bitsX;
            int strideY = 1 << store.bitsX, strideZ = 1 << store.zShift, lastPlane = (store.sizeZ - 1) << store.zShift;
            int side = level - 1;
            int queued = 0;
            fixed (Tile* cells = store.tiles)
            {
                // The light byte of the cell's record (ambient level in the low nibble); flags follow it.
                byte* c = (byte*)cells + ((long)i << 2) + 1;
                byte* n = null;
                if (side > 0)
                {
                    if ((i & xMask) != 0 && ((n = c - 4)[0] & 0x0F) < side)
                        queued |= Raise(work, record, n, i - 1, side);
                    if ((i & xMask) != xMask && ((n = c + 4)[0] & 0x0F) < side)
                        queued |= Raise(work, record, n, i + 1, side);
                    if (i >= strideZ && ((n = c - ((long)strideZ << 2))[0] & 0x0F) < side)
                        queued |= Raise(work, record, n, i - strideZ, side);
                    if (i < lastPlane && ((n = c + ((long)strideZ << 2))[0] & 0x0F) < side)
                        queued |= Raise(work, record, n, i + strideZ, side);
                }
                if ((i & yBits) != 0 && ((n = c - ((long)strideY << 2))[0] & 0x0F) < level)
                    queued |= Raise(work, record, n, i - strideY, level);
                if ((i & yBits) != yBits && ((n = c + ((long)strideY << 2))[0] & 0x0F) < level)
                    queued |= Raise(work, record, n, i + strideY, level);
            }
            return queued != 0;
        }

        // Raises the cell whose light byte is at n to level, notes it and queues it when it is clear;
        // returns 1 when queued.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static unsafe int Raise(LightWork work, bool record, byte* n, int cell, int level)
        {
            n[0] = (byte)((n[0] & 0xF0) | level);
            if (record)
                work.AddChanged(cell);
            if ((n[1] & Tile.OpaqueBit) != 0)
                return 0;
            work.Push(level, cell);
            return 1;
        }

        /// <summary>
        /// The cell no longer passes light as it did (it became opaque): darkens every cell whose level
        /// may have come through it, then refills that region from its lit border.
        /// </summary>
        public static unsafe void RemoveAmbientLight(TileManager store, int x, int y, int z)
        {
            Tile[] tiles = store.tiles;
            int start = store.Index(x, y, z);
            int startLevel = tiles[start].light & 0x0F;
            if (startLevel == 0)
                return;
            LightWork work = store.lightWork;
            int xMask = store.sizeX - 1, yMask = store.sizeY - 1, zMax = store.sizeZ - 1;
            int bitsX = store.bitsX, zShift = store.zShift;
            int strideY = 1 << bitsX, strideZ = 1 << zShift;
            long rowBytes = (long)strideY << 2, planeBytes = (long)strideZ << 2;

            // The top layer sees the sky whatever it holds: it keeps 15 and is only expanded.
            bool top = y == yMask;
            if (!top)
                tiles[start].light &= 0xF0;
            // The work lists in locals, with room made before each cell is expanded (at most six
            // darkened and six seeds per cell), so that the pushes need no check.
            int[] removed = work.removed;
            byte[] removedLevels = work.removedLevels;
            int[] seeds = work.seeds;
            int removedCount = 1, seedCount = 0;
            removed[0] = start;
            removedLevels[0] = (byte)startLevel;
            // Records are 4 bytes: light at offset 1 (ambient level in the low nibble), flags at 2.
            fixed (Tile* cells = tiles)
            {
                byte* b = (byte*)cells + 1;
                // The darkened cells are expanded in the order darkened and stay listed, so that they
                // are recorded as changed in one piece at the end.
                for (int k = 0; k < removedCount; k++)
                {
                    if (removedCount + 6 > removed.Length)
                    {
                        work.removed = removed = LightWork.Reserve(removed, removedCount, 6);
                        var levels = new byte[removed.Length];
                        Buffer.BlockCopy(removedLevels, 0, levels, 0, removedCount);
                        work.removedLevels = removedLevels = levels;
                    }
                    if (seedCount + 6 > seeds.Length)
                        work.seeds = seeds = LightWork.Reserve(seeds, seedCount, 6);
                    int m = removed[k], lm = removedLevels[k];
                    int mx = m & xMask, my = (m >> bitsX) & yMask, mz = m >> zShift;
                    byte* c = b + ((long)m << 2);
                    // An opaque cell passed nothing on (the changed cell itself did until now), so no
                    // neighbour depends on it; but it must be lit again from its lit neighbours. Opaque
                    // neighbours are left out: the refill passes over them.
                    if (m != start && (c[1] & Tile.OpaqueBit) != 0)
                    {
                        if (mx > 0 && (c[-4] & 0x0F) != 0 && (c[-4 + 1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m - 1;
                        if (mx < xMask && (c[4] & 0x0F) != 0 && (c[4 + 1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m + 1;
                        if (my > 0 && (c[-rowBytes] & 0x0F) != 0 && (c[-rowBytes + 1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m - strideY;
                        if (my < yMask && (c[rowBytes] & 0x0F) != 0 && (c[rowBytes + 1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m + strideY;
                        if (mz > 0 && (c[-planeBytes] & 0x0F) != 0 && (c[-planeBytes + 1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m - strideZ;
                        if (mz < zMax && (c[planeBytes] & 0x0F) != 0 && (c[planeBytes + 1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m + strideZ;
                        continue;
                    }
                    // A lit neighbour that the darkened cell offered `side` (sideways) or its own level
                    // (up and down) may owe its level to it when not above the offer: it is darkened
                    // too. A brighter one keeps its light and seeds the refill (an opaque one passes
                    // nothing on and is left out). Sky light (15) never comes from below.
                    int side = lm - 1, level;
                    byte* n;
                    if (mx > 0 && (level = (n = c - 4)[0] & 0x0F) != 0)
                    {
                        if (level <= side) { n[0] &= 0xF0; removed[removedCount] = m - 1; removedLevels[removedCount++] = (byte)level; }
                        else if ((n[1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m - 1;
                    }
                    if (mx < xMask && (level = (n = c + 4)[0] & 0x0F) != 0)
                    {
                        if (level <= side) { n[0] &= 0xF0; removed[removedCount] = m + 1; removedLevels[removedCount++] = (byte)level; }
                        else if ((n[1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m + 1;
                    }
                    if (mz > 0 && (level = (n = c - planeBytes)[0] & 0x0F) != 0)
                    {
                        if (level <= side) { n[0] &= 0xF0; removed[removedCount] = m - strideZ; removedLevels[removedCount++] = (byte)level; }
                        else if ((n[1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m - strideZ;
                    }
                    if (mz < zMax && (level = (n = c + planeBytes)[0] & 0x0F) != 0)
                    {
                        if (level <= side) { n[0] &= 0xF0; removed[removedCount] = m + strideZ; removedLevels[removedCount++] = (byte)level; }
                        else if ((n[1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m + strideZ;
                    }
                    if (my > 0 && (level = (n = c - rowBytes)[0] & 0x0F) != 0)
                    {
                        if (level <= lm) { n[0] &= 0xF0; removed[removedCount] = m - strideY; removedLevels[removedCount++] = (byte)level; }
                        else if ((n[1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m - strideY;
                    }
                    if (my < yMask && (level = (n = c + rowBytes)[0] & 0x0F) != 0)
                    {
                        if (level <= lm && level != SkyLevel) { n[0] &= 0xF0; removed[removedCount] = m + strideY; removedLevels[removedCount++] = (byte)level; }
                        else if ((n[1] & Tile.OpaqueBit) == 0) seeds[seedCount++] = m + strideY;
                    }
                }
                if (store.ReportsChanges)
                    work.AddChanged(removed, top ? 1 : 0, removedCount - (top ? 1 : 0));
                // The seeds still lit start the refill, each in the bucket of its level.
                int[][] buckets = work.buckets;
                int[] counts = work.bucketCounts;
                for (int k = 0; k < seedCount; k++)
                {
                    int s = seeds[k];
                    int level = b[(long)s << 2] & 0x0F;
                    if (level == 0)
                        continue;
                    int[] bucket = buckets[level];
                    int count = counts[level];
                    if (count == bucket.Length)
                        bucket = work.GrowBucket(level);
                    bucket[count] = s;
                    counts[level] = count + 1;
                }
            }
            work.removedCount = 0;
            work.seedCount = 0;
            if (store.ReportsChanges)
                work.BeginRefillOfDarkened();
            PropagateAmbientLight(store);
        }

        // Seeds the refill with every lit face neighbour of cell m; mask selects the light nibble.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static void SeedNeighbours(Tile[] tiles, LightWork work, int m, int mx, int my, int mz,
            int sizeX, int sizeY, int sizeZ, int strideY, int strideZ, int mask)
        {
            if (mx > 0 && (tiles[m - 1].light & mask) != 0) work.AddSeed(m - 1);
            if (mx < sizeX - 1 && (tiles[m + 1].light & mask) != 0) work.AddSeed(m + 1);
            if (my > 0 && (tiles[m - strideY].light & mask) != 0) work.AddSeed(m - strideY);
            if (my < sizeY - 1 && (tiles[m + strideY].light & mask) != 0) work.AddSeed(m + strideY);
            if (mz > 0 && (tiles[m - strideZ].light & mask) != 0) work.AddSeed(m - strideZ);
            if (mz < sizeZ - 1 && (tiles[m + strideZ].light & mask) != 0) work.AddSeed(m + strideZ);
        }

        // A lit neighbour n of a darkened cell that offered it `offered` may owe its level to that
        // cell when its level is not above the offer; it is darkened too. A brighter one keeps its
        // light and seeds the refill. Sky light (15) never comes from below.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static void Darken(Tile[] tiles, LightWork work, int n, int offered, bool above)
        {
            int level = tiles[n].light & 0x0F;
            if (level == 0)
                return;
            if (level <= offered && !(above && level == SkyLevel))
            {
                tiles[n].light &= 0xF0;
                work.PushRemoved(n, level);
            }
            else
            {
                work.AddSeed(n);
            }
        }

        /// <summary>Spreads the light of the queued cells until nothing brightens any more.</summary>
        public static unsafe void PropagateAmbientLight(TileManager store)
        {
            LightWork work = store.lightWork;
            bool record = store.ReportsChanges;
            int[][] buckets = work.buckets;
            int[] counts = work.bucketCounts;
            int[] changed = work.changed;
            int changedCount = work.changedCount;
            // Without reports the changed cells are written to a scratch list, from its start on for
            // every chunk, so that the fill writes them without a test.
            int[] scratch = work.skyScratch;
            var box = new LightBox(store);
            fixed (Tile* cells = store.tiles)
            {
                // The light byte of each record (ambient level in the low nibble); the flags follow it.
                byte* b = (byte*)cells + 1;
                for (int level = SkyLevel; level > 0; level--)
                {
                    int count = counts[level];
                    if (count == 0)
                        continue;
                    int side = level - 1;
                    int intoCount = counts[side];
                    // The entries are worked from the last, a chunk at a time with room made for what a
                    // chunk can push: each entry queues at most two cells at its own level (up and
                    // down) and four at the level below (sideways), and changes at most six.
                    while (count > 0)
                    {
                        int[] bucket = buckets[level];
                        if (count + SkyChunk + 1 > bucket.Length)
                            buckets[level] = bucket = LightWork.Reserve(bucket, count, SkyChunk + 1);
                        int[] into = buckets[side];
                        if (intoCount + 4 * SkyChunk > into.Length)
                            buckets[side] = into = LightWork.Reserve(into, intoCount, 4 * SkyChunk);
                        if (record && changedCount + 6 * SkyChunk > changed.Length)
                            changed = LightWork.Reserve(changed, changedCount, 6 * SkyChunk);
                        fixed (int* entries = bucket, pushed = into, notedAll = changed, notedNone = scratch)
                        {
                            int* noted = record ? notedAll + changedCount : notedNone;
                            box.into = pushed + intoCount;
                            box.note = noted;
                            count = (int)(SpreadSky(b, entries, entries + count, level, &box) - entries);
                            intoCount = (int)(box.into - pushed);
                            if (record)
                                changedCount += (int)(box.note - noted);
                        }
                    }
                    counts[level] = 0;
                    counts[side] = intoCount;
                }
            }
            counts[0] = 0;
            work.changed = changed;
            work.changedCount = changedCount;
            work.EndFill();
            store.ReportLightChanges();
        }

        internal const int SkyChunk = 256;

        // Works at most SkyChunk entries of the bucket of level, from its top (end) down to entries,
        // each still lit at level and not opaque: raises each side neighbour darker than level - 1 to
        // it (pushed at box->into) and the cells above and below darker than level to level (pushed
        // back on the bucket), noting every raised cell at box->note. An opaque cell is raised and noted but not
        // pushed: it passes nothing on, so the fill would pass over it. Returns the bucket's new top.
        // The box's edges are told from the index bits.
        static unsafe int* SpreadSky(byte* b, int* entries, int* top, int level, LightBox* box)
        {
            int side = level - 1;
            int xMask = box->xMask, yBits = box->yBits, strideY = box->strideY, strideZ = box->strideZ;
            int lastPlane = box->lastPlane;
            int* into = box->into;
            int* note = box->note;
            for (int left = SkyChunk; left > 0 && top > entries; left--)
            {
                int i = *--top;
                byte* c = b + ((long)i << 2);
                if ((c[0] & 0x0F) == level && (c[1] & Tile.OpaqueBit) == 0)
                {
                    byte* n;
                    if (side > 0)
                    {
                        if ((i & xMask) != 0 && ((n = c - 4)[0] & 0x0F) < side)
                        {
                            n[0] = (byte)((n[0] & 0xF0) | side);
                            *into = i - 1;
                            into += ~n[1] & Tile.OpaqueBit;
                            *note++ = i - 1;
                        }
                        if ((i & xMask) != xMask && ((n = c + 4)[0] & 0x0F) < side)
                        {
                            n[0] = (byte)((n[0] & 0xF0) | side);
                            *into = i + 1;
                            into += ~n[1] & Tile.OpaqueBit;
                            *note++ = i + 1;
                        }
                        if (i >= strideZ && ((n = c - ((long)strideZ << 2))[0] & 0x0F) < side)
                        {
                            n[0] = (byte)((n[0] & 0xF0) | side);
                            *into = i - strideZ;
                            into += ~n[1] & Tile.OpaqueBit;
                            *note++ = i - strideZ;
                        }
                        if (i < lastPlane && ((n = c + ((long)strideZ << 2))[0] & 0x0F) < side)
                        {
                            n[0] = (byte)((n[0] & 0xF0) | side);
                            *into = i + strideZ;
                            into += ~n[1] & Tile.OpaqueBit;
                            *note++ = i + strideZ;
                        }
                    }
                    if ((i & yBits) != 0 && ((n = c - ((long)strideY << 2))[0] & 0x0F) < level)
                    {
                        n[0] = (byte)((n[0] & 0xF0) | level);
                        *top = i - strideY;
                        top += ~n[1] & Tile.OpaqueBit;
                        *note++ = i - strideY;
                    }
                    if ((i & yBits) != yBits && ((n = c + ((long)strideY << 2))[0] & 0x0F) < level)
                    {
                        n[0] = (byte)((n[0] & 0xF0) | level);
                        *top = i + strideY;
                        top += ~n[1] & Tile.OpaqueBit;
                        *note++ = i + strideY;
                    }
                }
            }
            box->into = into;
            box->note = note;
            return top;
        }
    }
}
