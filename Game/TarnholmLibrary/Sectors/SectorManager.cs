using System;
using System.Collections.Generic;
using System.Diagnostics;
using Tarnholm.Tiles;
using Tarnholm.Utils;
using System.Runtime.CompilerServices;

namespace Tarnholm.Sectors
{
    /// <summary>
    /// Owns the grid of sectors, turns cell changes into rebuild requests and works the rebuild and
    /// relight queues once per frame, nearest to the local player first, within a small budget: at
    /// least <see cref="MinPassesPerFrame"/> passes, and more while <see cref="FrameBudgetMilliseconds"/>
    /// last. Each pass rebuilds one sector and relights one. Main thread only.
    /// </summary>
    public sealed class SectorManager
    {
        public const int MinPassesPerFrame = 8;
        public const double FrameBudgetMilliseconds = 10.0;

        ISectorWorld world;
        Sector[] sectors;
        // Per sector index, 1 while its rebuild is queued (its rebuildQueued flag, kept beside the
        // grid so that the change reports test it without reading the sector).
        byte[] rebuildFlags;
        List<Sector> rebuildQueue = new List<Sector>();
        List<Sector> relightQueue = new List<Sector>();
        int countX, countY, countZ;
        int sectorBitsX, sectorBitsY, sectorBitsZ;
        int sectorZShift;
        bool rebuildSorted;
        bool relightSorted;
        TilePosition viewerPosition;
        readonly Comparison<Sector> compare;
        readonly long budgetTicks = (long)(Stopwatch.Frequency * FrameBudgetMilliseconds / 1000.0);
        Func<long> clock = Stopwatch.GetTimestamp;

        /// <summary>The time source of the frame budget, in <see cref="Stopwatch"/> ticks; a test may drive it.</summary>
        public Func<long> Clock
        {
            get { return clock; }
            set { clock = value ?? Stopwatch.GetTimestamp; }
        }

        public SectorManager(ISectorWorld world)
        {
            this.world = world;
            compare = CompareSectors;
        }

        public int CountX { get { return countX; } }
        public int CountY { get { return countY; } }
        public int CountZ { get { return countZ; } }
        public int RebuildQueueCount { get { return rebuildQueue.Count; } }
        public int RelightQueueCount { get { return relightQueue.Count; } }

        /// <summary>The local player's tile position at the last <see cref="Update"/>.</summary>
        public TilePosition ViewerPosition { get { return viewerPosition; } }

        /// <summary>
        /// Builds the grid for the allocated tile store, every sector waiting for its first rebuild,
        /// created x outer, z middle, y from the top layer down.
        /// </summary>
        public void CreateSectors()
        {
            TileManager tiles = world.TileManager;
            if (tiles == null || !tiles.IsAllocated)
                throw new InvalidOperationException("sectors need an allocated tile store");
            sectorBitsX = tiles.BitsX - Sector.Shift;
            sectorBitsY = tiles.BitsY - Sector.Shift;
            sectorBitsZ = tiles.BitsZ - Sector.Shift;
            sectorZShift = sectorBitsX + sectorBitsY;
            countX = 1 << sectorBitsX;
            countY = 1 << sectorBitsY;
            countZ = 1 << sectorBitsZ;
            sectors = new Sector[countX * countY * countZ];
            rebuildFlags = new byte[sectors.Length];
            kindMarks = null;
            rebuildQueue.Clear();
            relightQueue.Clear();
            for (int sx = 0; sx < countX; sx++)
                for (int sz = 0; sz < countZ; sz++)
                    for (int sy = countY - 1; sy >= 0; sy--)
                        CreateSector(sx, sy, sz, false);
        }

        /// <summary>Makes the sector; rebuilds it at once or queues its first rebuild.</summary>
        public Sector CreateSector(int sx, int sy, int sz, bool rebuildNow)
        {
            CheckSector(sx, sy, sz);
            var sector = new Sector(world, new TilePosition(sx, sy, sz),
                new TilePosition(sx << Sector.Shift, sy << Sector.Shift, sz << Sector.Shift));
            sectors[SectorIndex(sx, sy, sz)] = sector;
            if (rebuildNow)
            {
                sector.Rebuild();
            }
            else
            {
                // Flagged like any queued sector, so that a later request does not queue it twice.
                sector.rebuildQueued = true;
                rebuildQueue.Add(sector);
                rebuildSorted = false;
            }
            rebuildFlags[SectorIndex(sx, sy, sz)] = (byte)(sector.rebuildQueued ? 1 : 0);
            return sector;
        }

        int SectorIndex(int sx, int sy, int sz)
        {
            return sx | sy << sectorBitsX | sz << sectorZShift;
        }

        void CheckSector(int sx, int sy, int sz)
        {
            if ((uint)sx >= (uint)countX || (uint)sy >= (uint)countY || (uint)sz >= (uint)countZ)
                throw new ArgumentOutOfRangeException("sector", string.Format(System.Globalization.CultureInfo.InvariantCulture,
                    "sector ({0}, {1}, {2}) lies outside the grid of {3} x {4} x {5}", sx, sy, sz, countX, countY, countZ));
        }

        public Sector GetSector(int sx, int sy, int sz)
        {
            CheckSector(sx, sy, sz);
            return sectors[SectorIndex(sx, sy, sz)];
        }

        public Sector GetSectorAtTile(int x, int y, int z)
        {
            return GetSector(x >> Sector.Shift, y >> Sector.Shift, z >> Sector.Shift);
        }

        /// <summary>
        /// Queues the cell's sector for rebuild and, per axis, the face neighbour whose geometry touches
        /// the cell when it lies on the sector's low or high face.
        /// </summary>
        public void QueueTileChanged(int x, int y, int z)
        {
            if (sectors == null)
                return;
            CheckSector(x >> Sector.Shift, y >> Sector.Shift, z >> Sector.Shift);
            QueueCellChanged(x, y, z);
        }

        /// <summary><see cref="QueueTileChanged"/> for a cell the caller knows to lie inside the world.</summary>
        // Inlined: every edit and light report of the store calls it, and its sectors are mostly queued.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal void QueueCellChanged(int x, int y, int z)
        {
            if (sectors == null)
                return;
            int sx = x >> Sector.Shift, sy = y >> Sector.Shift, sz = z >> Sector.Shift;
            // Sectors queued already are passed over here, without a call: a changed cell's sectors
            // mostly are, by the light report of the same change.
            byte[] queued = rebuildFlags;
            int index = sx | sy << sectorBitsX | sz << sectorZShift;
            if (queued[index] == 0) QueueRebuildAt(index);
            const int last = Sector.Size - 1;
            int lx = x & last, ly = y & last, lz = z & last;
            if (lx == 0 && sx > 0) { if (queued[index - 1] == 0) QueueRebuildAt(index - 1); }
            else if (lx == last && sx < countX - 1) { if (queued[index + 1] == 0) QueueRebuildAt(index + 1); }
            int rowStep = 1 << sectorBitsX, planeStep = 1 << sectorZShift;
            if (ly == 0 && sy > 0) { if (queued[index - rowStep] == 0) QueueRebuildAt(index - rowStep); }
            else if (ly == last && sy < countY - 1) { if (queued[index + rowStep] == 0) QueueRebuildAt(index + rowStep); }
            if (lz == 0 && sz > 0) { if (queued[index - planeStep] == 0) QueueRebuildAt(index - planeStep); }
            else if (lz == last && sz < countZ - 1) { if (queued[index + planeStep] == 0) QueueRebuildAt(index + planeStep); }
        }

        // Per sector and kind of border cell (inside, first or last on each axis): 1 while the running
        // QueueTilesChanged has passed a cell of that kind on, 0 otherwise. The mark of cell index i is
        // lowMarks[i & lowMask] + highMarks[i >> markSplit], 27 per sector and 9, 3 and 1 per axis's
        // border kind, where the split lies between x and y or between y and z, whichever keeps both
        // tables small (at most 2^18 entries for the largest world).
        byte[] kindMarks;
        int[] lowMarks, highMarks;
        int markSplit;
        // Per sector, the batch that last queued it: within a batch no sector leaves the queue, so a
        // second request would change nothing.
        int[] sectorMarks;
        int[] firstOfKind;
        int batch;
        const int SmallBatch = 16;

        /// <summary>
        /// <see cref="QueueTileChanged"/> for many cells given by cell index (x | y &lt;&lt; bitsX |
        /// z &lt;&lt; (bitsX + bitsY)); cells of one sector that lie on the same borders queue the same
        /// sectors, so only the first of them is passed on. Throws for a cell outside the world, before
        /// anything is queued.
        /// </summary>
        public void QueueTilesChanged(int[] cells, int count)
        {
            if (cells == null)
                throw new ArgumentNullException("cells");
            if ((uint)count > (uint)cells.Length)
                throw new ArgumentOutOfRangeException("count");
            if (sectors == null)
                return;
            TileManager tiles = world.TileManager;
            uint cellCount = (uint)1 << (tiles.BitsX + tiles.BitsY + tiles.BitsZ);
            for (int k = 0; k < count; k++)
                if ((uint)cells[k] >= cellCount)
                    throw new ArgumentOutOfRangeException("cells", "cell index " + cells[k] + " lies outside the world");
            QueueCellsInside(cells, count);
        }

        /// <summary>
        /// <see cref="QueueTilesChanged"/> for cells the caller knows to lie inside the world: the
        /// lighting's change lists, which hold only indexes of the store's own cells.
        /// </summary>
        internal unsafe void QueueCellsInside(int[] cells, int count)
        {
            if (sectors == null || count == 0)
                return;
            Debug.Assert((uint)count <= (uint)cells.Length);
            // Made for the grid CreateSectors built last.
            if (kindMarks == null)
                MakeMarks(world.TileManager);
            int bitsX = cellBitsX, zShift = cellZShift;
            int xMask = cellXMask, yMask = cellYMask;
            // One or two cells (an edit in open land) go straight to the sectors, which pass over a
            // request while queued.
            if (count <= 2)
            {
                for (int k = 0; k < count; k++)
                {
                    int i = cells[k];
                    QueueCellChanged(i & xMask, (i >> bitsX) & yMask, i >> zShift);
                }
                return;
            }
            // Light changes mostly fall where earlier ones queued every sector already.
            if (AllQueuedAround(cells, count))
                return;
            if (++batch == int.MaxValue)
            {
                Array.Clear(sectorMarks, 0, sectorMarks.Length);
                batch = 1;
            }
            int current = batch;
            // A few cells go straight to the sectors: the batch marks drop what a cell of the same kind
            // queued already, in the same order.
            if (count <= SmallBatch)
            {
                for (int k = 0; k < count; k++)
                {
                    int i = cells[k];
                    QueueChangedInBatch(i & xMask, (i >> bitsX) & yMask, i >> zShift, current);
                }
                return;
            }
            if (firstOfKind == null || firstOfKind.Length < count)
                firstOfKind = new int[Math.Max(count, 256)];
            int found, split = markSplit, lowMask = (1 << split) - 1;
            fixed (int* cell = cells, low = lowMarks, high = highMarks, first = firstOfKind)
            fixed (byte* mark = kindMarks)
            {
                found = (int)(NoteFirstOfEachKind(first, mark, cell, cell + count, low, high, lowMask, split) - first);
                // Unmarked again for the next call: the kinds seen are exactly those of the cells noted.
                for (int f = 0; f < found; f++)
                {
                    int i = first[f];
                    mark[low[i & lowMask] + high[i >> split]] = 0;
                }
            }
            for (int f = 0; f < found; f++)
            {
                int i = firstOfKind[f];
                QueueChangedInBatch(i & xMask, (i >> bitsX) & yMask, i >> zShift, current);
            }
        }

        // Sectors AllQueuedAround looks at, at most, for a small batch; a larger one may have as many
        // looked at as it has cells (a flag costs less than a cell's pass through the marks).
        const int MostAround = 32;

        // True when every sector a cell of cells[0, count) can queue is known to be queued already. The
        // and and the or of the cell indices bound each coordinate from below and above (its bits are
        // a field of the index), so the sectors meeting that box grown by one cell on every side hold
        // every sector the cells queue. A box across a large power of two (cells on both sides of x =
        // 128, say) may span much of the grid; one of more sectors than the batch has cells is not
        // looked at.
        unsafe bool AllQueuedAround(int[] cells, int count)
        {
            long bounds;
            fixed (int* first = cells)
                bounds = AndAndOr(first, first + count);
            int all = (int)(bounds >> 32), any = (int)bounds;
            int xMask = cellXMask, yMask = cellYMask, zMask = (countZ << Sector.Shift) - 1;
            int bitsX = cellBitsX, zShift = cellZShift;
            int x0 = Math.Max((all & xMask) - 1, 0) >> Sector.Shift, x1 = Math.Min((any & xMask) + 1, xMask) >> Sector.Shift;
            int y0 = Math.Max(((all >> bitsX) & yMask) - 1, 0) >> Sector.Shift;
            int y1 = Math.Min(((any >> bitsX) & yMask) + 1, yMask) >> Sector.Shift;
            int z0 = Math.Max((all >> zShift) - 1, 0) >> Sector.Shift, z1 = Math.Min((any >> zShift) + 1, zMask) >> Sector.Shift;
            if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > Math.Max(count, MostAround))
                return false;
            byte[] queued = rebuildFlags;
            for (int sz = z0; sz <= z1; sz++)
                for (int sy = y0; sy <= y1; sy++)
                {
                    int row = sy << sectorBitsX | sz << sectorZShift;
                    for (int sx = x0; sx <= x1; sx++)
                        if (queued[row | sx] == 0)
                            return false;
                }
            return true;
        }

        // The and of the cell indices of [cell, end) in the high half, their or in the low half. A
        // method of its own, with few values, so that the runtime keeps both in registers.
        static unsafe long AndAndOr(int* cell, int* end)
        {
            int all = -1, any = 0;
            for (; cell < end; cell++)
            {
                int i = *cell;
                all &= i;
                any |= i;
            }
            return (long)all << 32 | (uint)any;
        }

        // Writes to first, in order, each cell of [cell, end) whose kind is not marked yet, marking it;
        // returns the end of what it wrote. Cells of a flood are too irregular for a branch on "seen"
        // to be predicted, so each cell is written and the write position advances only for a new kind.
        // Few enough values for the runtime to keep in registers.
        static unsafe int* NoteFirstOfEachKind(int* first, byte* mark, int* cell, int* end, int* low, int* high, int lowMask, int split)
        {
            int* note = first;
            for (; cell < end; cell++)
            {
                int i = *cell;
                int at = low[i & lowMask] + high[i >> split];
                *note = i;
                note += 1 - mark[at];
                mark[at] = 1;
            }
            return note;
        }

        // QueueTileChanged for a cell inside the world, skipping the sectors this batch queued already.
        // The sectors of the batch are marked in place, without a call for those marked already.
        void QueueChangedInBatch(int x, int y, int z, int current)
        {
            int sx = x >> Sector.Shift, sy = y >> Sector.Shift, sz = z >> Sector.Shift;
            int[] marks = sectorMarks;
            int index = sx | sy << sectorBitsX | sz << sectorZShift;
            if (marks[index] != current) QueueInBatch(index, current);
            const int last = Sector.Size - 1;
            int lx = x & last, ly = y & last, lz = z & last;
            if (lx == 0 && sx > 0) { if (marks[index - 1] != current) QueueInBatch(index - 1, current); }
            else if (lx == last && sx < countX - 1) { if (marks[index + 1] != current) QueueInBatch(index + 1, current); }
            int rowStep = 1 << sectorBitsX, planeStep = 1 << sectorZShift;
            if (ly == 0 && sy > 0) { if (marks[index - rowStep] != current) QueueInBatch(index - rowStep, current); }
            else if (ly == last && sy < countY - 1) { if (marks[index + rowStep] != current) QueueInBatch(index + rowStep, current); }
            if (lz == 0 && sz > 0) { if (marks[index - planeStep] != current) QueueInBatch(index - planeStep, current); }
            else if (lz == last && sz < countZ - 1) { if (marks[index + planeStep] != current) QueueInBatch(index + planeStep, current); }
        }

        void QueueInBatch(int index, int current)
        {
            sectorMarks[index] = current;
            if (rebuildFlags[index] == 0)
                QueueRebuildAt(index);
        }

        // The cell index's fields in the store the marks were made for.
        int cellBitsX, cellZShift, cellXMask, cellYMask;

        void MakeMarks(TileManager tiles)
        {
            cellBitsX = tiles.BitsX;
            cellZShift = tiles.BitsX + tiles.BitsY;
            cellXMask = tiles.SizeX - 1;
            cellYMask = tiles.SizeY - 1;
            kindMarks = new byte[sectors.Length * 27];
            sectorMarks = new int[sectors.Length];
            batch = 0;
            int[] ofX = AxisMarks(tiles.SizeX, 27, 9);
            int[] ofY = AxisMarks(tiles.SizeY, 27 << sectorBitsX, 3);
            int[] ofZ = AxisMarks(tiles.SizeZ, 27 << sectorZShift, 1);
            int bitsX = tiles.BitsX, bitsY = tiles.BitsY, bitsZ = tiles.BitsZ;
            // x | y below the split when that makes the larger of the two tables smaller.
            bool splitAboveY = Math.Max(bitsX + bitsY, bitsZ) < Math.Max(bitsX, bitsY + bitsZ);
            markSplit = splitAboveY ? bitsX + bitsY : bitsX;
            lowMarks = new int[1 << markSplit];
            highMarks = new int[1 << (bitsX + bitsY + bitsZ - markSplit)];
            int xMask = tiles.SizeX - 1, yMask = tiles.SizeY - 1;
            if (splitAboveY)
            {
                for (int i = 0; i < lowMarks.Length; i++)
                    lowMarks[i] = ofX[i & xMask] + ofY[i >> bitsX];
                for (int i = 0; i < highMarks.Length; i++)
                    highMarks[i] = ofZ[i];
            }
            else
            {
                for (int i = 0; i < lowMarks.Length; i++)
                    lowMarks[i] = ofX[i];
                for (int i = 0; i < highMarks.Length; i++)
                    highMarks[i] = ofY[i & yMask] + ofZ[i >> bitsY];
            }
        }

        // Per coordinate on one axis: its sector's share of the mark and its border kind's (0 inside, 1
        // first, 2 last in the sector).
        static int[] AxisMarks(int size, int perSector, int perKind)
        {
            const int last = Sector.Size - 1;
            var marks = new int[size];
            for (int c = 0; c < size; c++)
            {
                int inside = c & last;
                marks[c] = (c >> Sector.Shift) * perSector + (inside == 0 ? 1 : inside == last ? 2 : 0) * perKind;
            }
            return marks;
        }

        /// <summary>Queues a rebuild once; a pending relight of the sector is dropped (rebuild relights too).</summary>
        public void QueueRebuild(int sx, int sy, int sz)
        {
            CheckSector(sx, sy, sz);
            QueueRebuildAt(sx, sy, sz);
        }

        void QueueRebuildAt(int sx, int sy, int sz)
        {
            QueueRebuildAt(SectorIndex(sx, sy, sz));
        }

        void QueueRebuildAt(int index)
        {
            QueueRebuild(sectors[index]);
        }

        void QueueRebuild(Sector sector)
        {
            if (sector.rebuildQueued)
                return;
            rebuildFlags[SectorIndex(sector.Position.x, sector.Position.y, sector.Position.z)] = 1;
            rebuildQueue.Add(sector);
            rebuildSorted = false;
            sector.rebuildQueued = true;
            if (sector.relightQueued)
            {
                sector.relightQueued = false;
                relightQueue.Remove(sector);
            }
        }

        /// <summary>Queues a relight once, unless a rebuild (which relights too) is pending.</summary>
        public void QueueRelight(int sx, int sy, int sz)
        {
            CheckSector(sx, sy, sz);
            QueueRelightAt(sectors[SectorIndex(sx, sy, sz)]);
        }

        void QueueRelightAt(Sector sector)
        {
            if (sector.relightQueued || sector.rebuildQueued)
                return;
            relightQueue.Add(sector);
            relightSorted = false;
            sector.relightQueued = true;
        }

        /// <summary>Queues every sector for relighting, x outer, z middle, y from the top down.</summary>
        public void QueueRelightAll()
        {
            for (int sx = 0; sx < countX; sx++)
                for (int sz = 0; sz < countZ; sz++)
                    for (int sy = countY - 1; sy >= 0; sy--)
                        QueueRelightAt(sectors[SectorIndex(sx, sy, sz)]);
        }

        /// <summary>Works the queues, nearest sectors first, within the frame's budget (dt is not used).</summary>
        public void Update(float dt)
        {
            if (sectors == null)
                return;
            long start = clock();
            Vector3 viewer;
            if (world.TryGetViewerPosition(out viewer))
                viewerPosition = TileUtils.RoundToTilePosition(viewer);
            if (!rebuildSorted)
            {
                rebuildQueue.Sort(compare);
                rebuildSorted = true;
            }
            if (!relightSorted)
            {
                relightQueue.Sort(compare);
                relightSorted = true;
            }
            int passes = 0;
            while ((rebuildQueue.Count > 0 || relightQueue.Count > 0) &&
                   (passes < MinPassesPerFrame || clock() - start < budgetTicks))
            {
                if (rebuildQueue.Count > 0)
                {
                    Sector sector = TakeLast(rebuildQueue);
                    sector.Rebuild();
                    sector.rebuildQueued = false;
                    rebuildFlags[SectorIndex(sector.Position.x, sector.Position.y, sector.Position.z)] = 0;
                }
                if (relightQueue.Count > 0)
                {
                    Sector sector = TakeLast(relightQueue);
                    sector.Relight();
                    sector.relightQueued = false;
                }
                passes++;
            }
        }

        static Sector TakeLast(List<Sector> queue)
        {
            int last = queue.Count - 1;
            Sector sector = queue[last];
            queue.RemoveAt(last);
            return sector;
        }

        /// <summary>
        /// Farther sectors first (the queues are worked from the end): by squared distance between the
        /// viewer and the sector's origin, descending.
        /// </summary>
        public int CompareSectors(Sector a, Sector b)
        {
            return DistanceSquared(b).CompareTo(DistanceSquared(a));
        }

        long DistanceSquared(Sector s)
        {
            long dx = s.Origin.x - viewerPosition.x;
            long dy = s.Origin.y - viewerPosition.y;
            long dz = s.Origin.z - viewerPosition.z;
            return dx * dx + dy * dy + dz * dz;
        }

        /// <summary>Ends the grid: sectors are detached without telling their listeners.</summary>
        public void Clear()
        {
            world = null;
            rebuildQueue = null;
            relightQueue = null;
            if (sectors != null)
                foreach (Sector sector in sectors)
                    if (sector != null)
                        sector.Detach();
            sectors = null;
        }
    }
}
