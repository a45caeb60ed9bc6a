using System.Runtime.CompilerServices;
using Tarnholm.Tiles;

namespace Tarnholm.Light
{
    /// <summary>
    /// The source level of every cell: the light of glowing tiles, losing 1 per step in every
    /// direction; opaque cells receive light but pass none on (an opaque light source keeps its own
    /// level and lights nothing). The incremental operations keep the levels equal to what
    /// <see cref="InitializeSourceLight"/> computes from scratch, touching only the cells around the
    /// change. Called by the tile store after it has written the changed record, and once by the
    /// finishing step of world generation; main thread only, not re-entrant.
    /// </summary>
    public static class SourceLighting
    {
        public const int MaxLevel = 15;

        /// <summary>x | y &lt;&lt; 16 | z &lt;&lt; 32: the cell key of external tools and logs.</summary>
        public static long MakeKey(int x, int y, int z)
        {
            return AmbientLighting.MakeKey(x, y, z);
        }

        public static TilePosition DecodeKey(long key)
        {
            return AmbientLighting.DecodeKey(key);
        }

        /// <summary>Computes every cell's source level from scratch from the light sources' own levels.</summary>
        public static void InitializeSourceLight(TileManager store)
        {
            Tile[] tiles = store.tiles;
            LightWork work = store.lightWork;
            for (int i = 0; i < tiles.Length; i++)
            {
                if ((tiles[i].flags & Tile.LightSourceBit) == 0)
                {
                    if ((tiles[i].light & 0xF0) != 0)
                        store.WriteSource(i, 0);
                    continue;
                }
                int level = store.EmissionOf(tiles[i]);
                store.WriteSource(i, level);
                if (level > 0)
                    work.Push(level, i);
            }
            PropagateSourceLight(store);
        }

        /// <summary>Raises the cell to at least <paramref name="level"/> and spreads its light.</summary>
        public static void AddSourceLight(TileManager store, int x, int y, int z, byte level)
        {
            int i = store.Index(x, y, z);
            int current = store.tiles[i].light >> 4;
            if (level > current)
            {
                store.WriteSource(i, level);
                current = level;
            }
            // An unlit cell that stays unlit spreads nothing.
            if (current == 0)
                return;
            store.lightWork.Push(current, i);
            PropagateSourceLight(store);
        }

        /// <summary>
        /// The cell passes or emits less than before (it became opaque or lost its light): darkens every
        /// cell whose level may have come through it, then refills that region from its lit border and
        /// from the light sources inside it, the cell's own present light included.
        /// </summary>
        public static void RemoveSourceLight(TileManager store, int x, int y, int z)
        {
            Tile[] tiles = store.tiles;
            LightWork work = store.lightWork;
            int start = store.Index(x, y, z);
            int startLevel = tiles[start].light >> 4;
            if (startLevel == 0 && store.EmissionOf(tiles[start]) == 0)
            {
                // No source light to take away and none to give (an opaque cell placed where no source
                // light reached): only the fill's bookkeeping, so that the reports stay those of a fill.
                if (store.ReportsChanges)
                {
                    work.BeginRefillOfDarkened();
                    work.EndFill();
                }
                store.ReportLightChanges();
                return;
            }
            work.ClearSeeds();
            if (startLevel > 0)
            {
                int sizeX = store.sizeX, sizeY = store.sizeY, sizeZ = store.sizeZ;
                int bitsX = store.bitsX, zShift = store.zShift;
                int strideY = 1 << bitsX, strideZ = 1 << zShift;
                store.WriteSource(start, 0);
                work.PushRemoved(start, startLevel);
                int m, lm;
                while (work.TryPopRemoved(out m, out lm))
                {
                    int mx = m & (sizeX - 1), my = (m >> bitsX) & (sizeY - 1), mz = m >> zShift;
                    // An opaque cell passed nothing on: it only needs light again from its neighbours.
                    if (m != start && (tiles[m].flags & Tile.OpaqueBit) != 0)
                    {
                        AmbientLighting.SeedNeighbours(tiles, work, m, mx, my, mz, sizeX, sizeY, sizeZ, strideY, strideZ, 0xF0);
                        continue;
                    }
                    if (mx > 0) Darken(store, tiles, work, m - 1, lm);
                    if (mx < sizeX - 1) Darken(store, tiles, work, m + 1, lm);
                    if (my > 0) Darken(store, tiles, work, m - strideY, lm);
                    if (my < sizeY - 1) Darken(store, tiles, work, m + strideY, lm);
                    if (mz > 0) Darken(store, tiles, work, m - strideZ, lm);
                    if (mz < sizeZ - 1) Darken(store, tiles, work, m + strideZ, lm);
                }
            }
            work.AddSeed(start);
            for (int k = 0; k < work.SeedCount; k++)
            {
                int s = work.SeedAt(k);
                int level = tiles[s].light >> 4;
                int emitted = store.EmissionOf(tiles[s]);
                if (emitted > level)
                {
                    store.WriteSource(s, emitted);
                    level = emitted;
                }
                if (level > 0)
                    work.Push(level, s);
            }
            work.ClearSeeds();
            if (store.ReportsChanges)
                work.BeginRefillOfDarkened();
            PropagateSourceLight(store);
        }

        // A neighbour darker than the removed cell may owe its level to it and is darkened too (a
        // light source among them is kept as a seed, to shine again); a neighbour at least as bright
        // keeps its light and seeds the refill.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static void Darken(TileManager store, Tile[] tiles, LightWork work, int n, int removedLevel)
        {
            int level = tiles[n].light >> 4;
            if (level == 0)
                return;
            if (level < removedLevel)
            {
                store.WriteSource(n, 0);
                work.PushRemoved(n, level);
                if ((tiles[n].flags & Tile.LightSourceBit) != 0)
                    work.AddSeed(n);
            }
            else
            {
                work.AddSeed(n);
            }
        }

        /// <summary>Spreads the light of the queued cells until nothing brightens any more.</summary>
        public static unsafe void PropagateSourceLight(TileManager store)
        {
            LightWork work = store.lightWork;
            int[] queued = work.bucketCounts;
            int any = 0;
            for (int level = MaxLevel; level > 1; level--)
                any |= queued[level];
            if (any == 0)
            {
                // Nothing to spread (an opaque cell placed where no source light reached): the fill's
                // end without its set-up, which is a method of its own for its many locals.
                queued[1] = 0;
                work.EndFill();
                store.ReportLightChanges();
                return;
            }
            SpreadQueued(store, work);
        }

        static unsafe void SpreadQueued(TileManager store, LightWork work)
        {
            var box = new LightBox(store);
            int[][] buckets = work.buckets;
            int[] counts = work.bucketCounts;
            // Each cell the fill raises is pushed once, into the bucket of its new level, behind the
            // seeds queued there before the fill, and only while the level above it is worked: after
            // that, the bucket's entries past its seeds are that level's changes, in the order written.
            bool record = store.ReportsChanges;
            // While recording, the sector report is given only the raised cells that may lie in other
            // sectors or on other sector borders than the cell that raised them (which was itself
            // raised before them), and every cell raised from a seed.
            // A bucket holds only seeds until the level above it is worked, which tells how many.
            int seedsLevel = -1, seedsThere = 0;
            bool covering = false;
            fixed (Tile* cells = store.tiles)
            {
                byte* b = (byte*)cells;
                for (int level = MaxLevel; level > 1; level--)
                {
                    int count = counts[level];
                    if (count == 0)
                        continue;
                    int[] bucket = buckets[level];
                    int next = level - 1;
                    int[] into = buckets[next];
                    int intoCount = counts[next];
                    int seeds = intoCount;
                    int ownSeeds = seedsLevel == level ? seedsThere : count;
                    seedsLevel = next;
                    seedsThere = seeds;
                    // The entries are worked from the last, a chunk at a time with room made for six
                    // pushes per entry, so that the pushes need no check.
                    while (count > 0)
                    {
                        int chunk = count < ChunkEntries ? count : ChunkEntries;
                        if (intoCount + 6 * chunk > into.Length)
                            buckets[next] = into = LightWork.Reserve(into, intoCount, 6 * chunk);
                        if (!record || work.refillOfDarkened)
                        {
                            fixed (int* entries = bucket, pushed = into)
                                intoCount = (int)(Spread(b, entries + count - chunk, chunk, pushed + intoCount, level, &box) - pushed);
                        }
                        else
                        {
                            if (!covering)
                            {
                                // The cells changed before the fill are taken whole.
                                work.CoverChangedForNoting();
                                covering = true;
                            }
                            int from = count - chunk;
                            int raised = from < ownSeeds ? (count < ownSeeds ? 0 : count - ownSeeds) : chunk;
                            int[] kinds = work.kindCells = LightWork.Reserve(work.kindCells, work.kindCount, 6 * chunk);
                            fixed (int* entries = bucket, pushed = into, noted = kinds)
                            {
                                int* end = pushed + intoCount;
                                int* note = noted + work.kindCount;
                                if (raised > 0)
                                {
                                    box.note = note;
                                    end = SpreadNoting(b, entries + count - raised, raised, end, level, &box);
                                    note = box.note;
                                }
                                if (raised < chunk)
                                {
                                    int* start = end;
                                    end = Spread(b, entries + from, chunk - raised, end, level, &box);
                                    for (int* p = start; p < end; p++)
                                        *note++ = *p;
                                }
                                intoCount = (int)(end - pushed);
                                work.kindCount = (int)(note - noted);
                            }
                        }
                        count -= chunk;
                    }
                    counts[level] = 0;
                    counts[next] = intoCount;
                    if (record && intoCount > seeds)
                    {
                        work.AddChanged(into, seeds, intoCount - seeds);
                        work.covered = work.changedCount;
                    }
                }
            }
            // Level 1 passes nothing on; its entries only need discarding.
            counts[1] = 0;
            work.EndFill();
            store.ReportLightChanges();
        }

        const int ChunkEntries = 4096;
        // A cell's place in its sector on one axis, from the cell's coordinate.
        const int SectorMask = (1 << Sectors.Sector.Shift) - 1;

        // Works the count entries from first on (the last first) that are still lit at level and not
        // opaque: raises each face neighbour darker than level - 1 to it and pushes it at push; returns
        // the end of the pushes. The box's edges are told from the index bits, and levels are compared
        // as the light byte (source level in the high nibble): few values, for the JIT's registers.
        static unsafe int* Spread(byte* b, int* first, int count, int* pushAt, int level, LightBox* box)
        {
            int levelHigh = level << 4, nextHigh = (level - 1) << 4;
            // A local rather than the parameter: the runtime keeps parameters it changes on the stack.
            int* push = pushAt;
            int xMask = box->xMask, yBits = box->yBits, strideY = box->strideY, strideZ = box->strideZ;
            int lastPlane = box->lastPlane;
            long rowBytes = (long)strideY << 2, planeBytes = (long)strideZ << 2;
            // Records are 4 bytes: light at offset 1, flags at 2.
            for (int* entry = first + count - 1; entry >= first; entry--)
            {
                int i = *entry;
                byte* c = b + ((long)i << 2) + 1;
                if ((c[0] & 0xF0) != levelHigh || (c[1] & Tile.OpaqueBit) != 0)
                    continue;
                // The neighbour's byte is read again rather than kept: a local would live on the stack.
                if ((i & xMask) != 0 && c[-4] < nextHigh)
                {
                    c[-4] = (byte)((c[-4] & 0x0F) | nextHigh);
                    *push++ = i - 1;
                }
                if ((i & xMask) != xMask && c[4] < nextHigh)
                {
                    c[4] = (byte)((c[4] & 0x0F) | nextHigh);
                    *push++ = i + 1;
                }
                if ((i & yBits) != 0 && c[-rowBytes] < nextHigh)
                {
                    c[-rowBytes] = (byte)((c[-rowBytes] & 0x0F) | nextHigh);
                    *push++ = i - strideY;
                }
                if ((i & yBits) != yBits && c[rowBytes] < nextHigh)
                {
                    c[rowBytes] = (byte)((c[rowBytes] & 0x0F) | nextHigh);
                    *push++ = i + strideY;
                }
                if (i >= strideZ && c[-planeBytes] < nextHigh)
                {
                    c[-planeBytes] = (byte)((c[-planeBytes] & 0x0F) | nextHigh);
                    *push++ = i - strideZ;
                }
                if (i < lastPlane && c[planeBytes] < nextHigh)
                {
                    c[planeBytes] = (byte)((c[planeBytes] & 0x0F) | nextHigh);
                    *push++ = i + strideZ;
                }
            }
            return push;
        }

        // Spread, also noting at box->note each pushed cell that may queue a sector its raiser does not
        // (all others queue a part of what the raiser's cells queued before them): a step down an axis
        // from the first two places of a sector on it, or up from the last two.
        static unsafe int* SpreadNoting(byte* b, int* first, int count, int* pushAt, int level, LightBox* box)
        {
            int levelHigh = level << 4, nextHigh = (level - 1) << 4;
            // A local rather than the parameter: the runtime keeps parameters it changes on the stack.
            int* push = pushAt;
            int xMask = box->xMask, yBits = box->yBits, strideY = box->strideY, strideZ = box->strideZ;
            int lastPlane = box->lastPlane;
            // The row and plane steps are worked out where used, so that the push and note pointers stay
            // in registers.
            int* note = box->note;
            // Records are 4 bytes: light at offset 1, flags at 2.
            for (int* entry = first + count - 1; entry >= first; entry--)
            {
                int i = *entry;
                byte* c = b + ((long)i << 2) + 1;
                if ((c[0] & 0xF0) != levelHigh || (c[1] & Tile.OpaqueBit) != 0)
                    continue;
                // The neighbour's byte is read again rather than kept: a local would live on the stack.
                if ((i & xMask) != 0 && c[-4] < nextHigh)
                {
                    c[-4] = (byte)((c[-4] & 0x0F) | nextHigh);
                    *push++ = i - 1;
                    *note = i - 1;
                    note += (int)((uint)((i & SectorMask) - 2) >> 31);
                }
                if ((i & xMask) != xMask && c[4] < nextHigh)
                {
                    c[4] = (byte)((c[4] & 0x0F) | nextHigh);
                    *push++ = i + 1;
                    *note = i + 1;
                    note += (int)((uint)(((i + 2) & SectorMask) - 2) >> 31);
                }
                if ((i & yBits) != 0 && c[-((long)strideY << 2)] < nextHigh)
                {
                    c[-((long)strideY << 2)] = (byte)((c[-((long)strideY << 2)] & 0x0F) | nextHigh);
                    *push++ = i - strideY;
                    *note = i - strideY;
                    note += (int)((uint)(((i >> box->bitsX) & SectorMask) - 2) >> 31);
                }
                if ((i & yBits) != yBits && c[((long)strideY << 2)] < nextHigh)
                {
                    c[((long)strideY << 2)] = (byte)((c[((long)strideY << 2)] & 0x0F) | nextHigh);
                    *push++ = i + strideY;
                    *note = i + strideY;
                    note += (int)((uint)((((i >> box->bitsX) + 2) & SectorMask) - 2) >> 31);
                }
                if (i >= strideZ && c[-((long)strideZ << 2)] < nextHigh)
                {
                    c[-((long)strideZ << 2)] = (byte)((c[-((long)strideZ << 2)] & 0x0F) | nextHigh);
                    *push++ = i - strideZ;
                    *note = i - strideZ;
                    note += (int)((uint)(((i >> box->zShift) & SectorMask) - 2) >> 31);
                }
                if (i < lastPlane && c[((long)strideZ << 2)] < nextHigh)
                {
                    c[((long)strideZ << 2)] = (byte)((c[((long)strideZ << 2)] & 0x0F) | nextHigh);
                    *push++ = i + strideZ;
                    *note = i + strideZ;
                    note += (int)((uint)((((i >> box->zShift) + 2) & SectorMask) - 2) >> 31);
                }
            }
            box->note = note;
            return push;
        }
    }
}
