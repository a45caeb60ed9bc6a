using System;
using System.Collections.Generic;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// The tile store's dynamic tiles keyed by cell index. Its order is the one the store has always
    /// stepped and saved them in: entries live in slots, a removed entry's slot is reused by the next
    /// insertion (the most recently freed first), and the values run in slot order. A move keeps the
    /// entry's slot, so a falling tile keeps its place among the others. Main thread only.
    /// </summary>
    internal sealed class DynamicTileMap
    {
        const int Free = -1;
        // Cells per page of the lookup: a falling tile's cell and the one below share a page.
        const int PageBits = 10, PageMask = (1 << PageBits) - 1;

        // Per slot: the cell (Free when unused) and, for a free slot, the next free slot. The lookup
        // holds slot + 1 per cell (0: none) in pages made when a cell of theirs first gets a tile.
        int[] cells;
        int[] next;
        IDynamicTile[] values;
        int[][] pages = new int[0][];
        int used;
        int freeList = -1;
        int freeCount;

        public DynamicTileMap() : this(0)
        {
        }

        public DynamicTileMap(int capacity)
        {
            int size = 4;
            while (size < capacity)
                size <<= 1;
            cells = new int[size];
            next = new int[size];
            values = new IDynamicTile[size];
        }

        public int Count { get { return used - freeCount; } }

        int Find(int cell)
        {
            int p = cell >> PageBits;
            if (p >= pages.Length)
                return -1;
            int[] page = pages[p];
            return page == null ? -1 : page[cell & PageMask] - 1;
        }

        public bool TryGetValue(int cell, out IDynamicTile value)
        {
            int s = Find(cell);
            value = s >= 0 ? values[s] : null;
            return s >= 0;
        }

        public bool ContainsKey(int cell)
        {
            return Find(cell) >= 0;
        }

        /// <summary>Adds the entry; a cell that has one already is refused.</summary>
        public void Add(int cell, IDynamicTile value)
        {
            if (Find(cell) >= 0)
                throw new ArgumentException("the cell " + cell + " has a dynamic tile already");
            Insert(cell, value);
        }

        /// <summary>Replaces the cell's value in place, or adds an entry for it.</summary>
        public void Set(int cell, IDynamicTile value)
        {
            int s = Find(cell);
            if (s >= 0)
                values[s] = value;
            else
                Insert(cell, value);
        }

        void Insert(int cell, IDynamicTile value)
        {
            int s;
            if (freeCount > 0)
            {
                s = freeList;
                freeList = next[s];
                freeCount--;
            }
            else
            {
                if (used == cells.Length)
                    Grow();
                s = used++;
            }
            Link(s, cell);
            values[s] = value;
        }

        void Link(int s, int cell)
        {
            if (cell < 0)
                throw new ArgumentOutOfRangeException("cell");
            int p = cell >> PageBits;
            if (p >= pages.Length)
                Array.Resize(ref pages, Math.Max(p + 1, pages.Length * 2));
            int[] page = pages[p] ?? (pages[p] = new int[1 << PageBits]);
            page[cell & PageMask] = s + 1;
            cells[s] = cell;
        }

        void Unlink(int s)
        {
            int cell = cells[s];
            pages[cell >> PageBits][cell & PageMask] = 0;
        }

        public bool Remove(int cell)
        {
            int s = Find(cell);
            if (s < 0)
                return false;
            Unlink(s);
            cells[s] = Free;
            values[s] = null;
            next[s] = freeList;
            freeList = s;
            freeCount++;
            return true;
        }

        /// <summary>
        /// Moves the entry of cell from to cell to, in its slot; as a removal followed by setting the
        /// value of to. False when from has none.
        /// </summary>
        public bool Move(int from, int to, out IDynamicTile value)
        {
            int s = Find(from);
            if (s < 0)
            {
                value = null;
                return false;
            }
            value = values[s];
            if (Find(to) >= 0)
            {
                // The freed slot stays free: the value takes the existing entry of to.
                Remove(from);
                Set(to, value);
                return true;
            }
            Unlink(s);
            Link(s, to);
            return true;
        }

        void Grow()
        {
            int size = cells.Length * 2;
            Array.Resize(ref cells, size);
            Array.Resize(ref next, size);
            Array.Resize(ref values, size);
        }

        /// <summary>Appends the values in slot order.</summary>
        public void CopyValuesTo(List<IDynamicTile> into)
        {
            int count = Count;
            if (into.Capacity < into.Count + count)
                into.Capacity = into.Count + count;
            for (int s = 0; s < used; s++)
                if (cells[s] != Free)
                    into.Add(values[s]);
        }

        /// <summary>
        /// The values in slot order into the array (grown when short); returns how many. Runs of used
        /// slots are copied whole, with no per-element store check.
        /// </summary>
        public int CopyValuesTo(ref IDynamicTile[] into)
        {
            int count = Count;
            if (into.Length < count)
                into = new IDynamicTile[Math.Max(count, into.Length * 2)];
            int n = 0;
            for (int s = 0; s < used;)
            {
                if (cells[s] == Free)
                {
                    s++;
                    continue;
                }
                int run = s + 1;
                while (run < used && cells[run] != Free)
                    run++;
                Array.Copy(values, s, into, n, run - s);
                n += run - s;
                s = run;
            }
            return n;
        }

        /// <summary>The cells and values in slot order.</summary>
        public IEnumerable<KeyValuePair<int, IDynamicTile>> Entries()
        {
            for (int s = 0; s < used; s++)
                if (cells[s] != Free)
                    yield return new KeyValuePair<int, IDynamicTile>(cells[s], values[s]);
        }

        public void Clear()
        {
            Array.Clear(values, 0, used);
            pages = new int[0][];
            used = 0;
            freeList = -1;
            freeCount = 0;
        }
    }
}
