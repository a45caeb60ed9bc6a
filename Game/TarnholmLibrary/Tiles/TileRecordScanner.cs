using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;
using Tarnholm.IO;

namespace Tarnholm.Tiles
{
    public partial class TileManager
    {
        // Records inflated at a time: 256 KiB, few enough hand-overs to the scanning thread.
        const int RecordBlock = 64 * 1024;
        // From this many cells on, the records are rewritten on a second thread while the next ones inflate.
        const int ScanThreadCells = 1 << 20;

        // Reads the cell records in index order into the cell array. Transient bits are never taken from
        // outside: the queued and destroying flags are cleared, and the dynamic flag is set again only
        // for the cells that have a dynamic tile. For the cells the record does not mark dynamic the
        // derived bits follow the current definitions as RefreshDefinitionFlags sets them; the marked
        // cells are collected, and with updating the cells whose type has update actions are marked in
        // a bit set in column order (bit z | y << bitsZ | x << (bitsZ + bitsY), the order
        // QueueAllUpdatingTiles queues them): one bit per cell instead of a list and its sorted copy.
        // The column tops are computed on the way: within a z slice y rises, so the last non-empty cell
        // met in a column is its highest. Records inflate straight into the cell array; in a large world
        // they are rewritten on a second thread, a block behind the inflation. The caller waits for the
        // scanner before it reads a cell and disposes it in any case.
        RecordScanner ReadRecords(BinaryReader reader, byte[] translation, bool[] updating)
        {
            if (!BitConverter.IsLittleEndian)
                throw new PlatformNotSupportedException("cell records are read as little-endian words");
            var payload = reader.BaseStream as PayloadStream;
            var scanner = new RecordScanner(this, translation, updating, payload != null && tiles.Length >= ScanThreadCells);
            try
            {
                scanner.Read(reader, payload);
                return scanner;
            }
            catch
            {
                scanner.Dispose();
                throw;
            }
        }

        /// <summary>Rewrites inflated cell records as described at <see cref="ReadRecords"/>.</summary>
        sealed unsafe class RecordScanner : IDisposable
        {
            const uint Transient = (uint)(Tile.UpdateQueuedBit | Tile.DestroyingBit) << 16 | (uint)Tile.DynamicBit << 24;
            const uint Derived = (uint)(Tile.OpaqueBit | Tile.LightSourceBit) << 16 | (uint)Tile.BurningBit << 24;

            readonly TileManager store;
            readonly byte[] translation;
            // Per type, the opaque and light-source bits of a placed and of a burning tile.
            readonly uint[] placed, burning;
            // Per saved type, the record bits the current definitions set (translated type, opaque and
            // light-source flags of a placed tile); per current type, whether it is non-empty (bit 0)
            // and has update actions (bit 1). Room for one row's marked records: where they lie in the
            // row and what was saved.
            readonly uint[] setBits = new uint[256], kinds = new uint[256];
            readonly int[] noted;
            readonly uint[] notedRecords;
            readonly List<int> markedDynamic = new List<int>();
            // The updating cells in column order, and how many there are.
            readonly ulong[] updatingBits;
            readonly bool collectsUpdating;
            int updatingCount;
            GCHandle[] pins;
            uint* records;
            byte* tops;
            uint* setPointer, kindPointer, notedRecordPointer;
            ulong* bitsPointer;
            int* notedPointer;
            int scanned;
            uint changed;

            // With a thread: the cells inflated so far, the end of the block the thread is rewriting
            // and where it has to stop, all under the gate.
            readonly object gate = new object();
            Thread thread;
            int inflated;
            int claimed;
            int limit = int.MaxValue;
            bool stop;
            Exception failure;

            public RecordScanner(TileManager store, byte[] translation, bool[] updating, bool threaded)
            {
                this.store = store;
                this.translation = translation;
                store.DerivedFlags(out placed, out burning);
                for (int t = 0; t < 256; t++)
                {
                    byte type = translation[t];
                    setBits[t] = type | placed[type];
                    kinds[t] = (t != 0 ? 1u : 0u) | (updating != null && updating[t] ? 2u : 0u);
                }
                noted = new int[store.sizeX];
                notedRecords = new uint[store.sizeX];
                // Bits of an unused set are written to a one-word sink: the row loop stays branch-free.
                collectsUpdating = updating != null;
                updatingBits = new ulong[collectsUpdating ? (store.tiles.Length + 63) >> 6 : 1];
                Array.Clear(store.columnTops, 0, store.columnTops.Length);
                object[] pinned = { store.tiles, store.columnTops, setBits, kinds, noted, notedRecords, updatingBits };
                pins = new GCHandle[pinned.Length];
                for (int k = 0; k < pinned.Length; k++)
                    pins[k] = GCHandle.Alloc(pinned[k], GCHandleType.Pinned);
                records = (uint*)pins[0].AddrOfPinnedObject();
                tops = (byte*)pins[1].AddrOfPinnedObject();
                setPointer = (uint*)pins[2].AddrOfPinnedObject();
                kindPointer = (uint*)pins[3].AddrOfPinnedObject();
                notedPointer = (int*)pins[4].AddrOfPinnedObject();
                notedRecordPointer = (uint*)pins[5].AddrOfPinnedObject();
                bitsPointer = (ulong*)pins[6].AddrOfPinnedObject();
                if (threaded)
                {
                    try
                    {
                        thread = new Thread(Run) { IsBackground = true, Name = "tile record scan" };
                        thread.Start();
                    }
                    catch (OutOfMemoryException)
                    {
                        // No thread to be had: the records are rewritten as they inflate.
                        thread = null;
                    }
                }
            }

            /// <summary>The cells whose record was marked dynamic.</summary>
            public List<int> MarkedDynamic { get { return markedDynamic; } }

            public void Read(BinaryReader reader, PayloadStream payload)
            {
                int count = store.tiles.Length;
                byte[] staging = payload == null ? new byte[RecordBlock * 4] : null;
                for (int cell = 0; cell < count;)
                {
                    int n = Math.Min(RecordBlock, count - cell);
                    if (payload != null)
                        ReadFully(payload, (IntPtr)(records + cell), n * 4);
                    else
                    {
                        ReadFully(reader, staging, n * 4);
                        Marshal.Copy(staging, 0, (IntPtr)(records + cell), n * 4);
                    }
                    cell += n;
                    if (thread == null)
                        ScanTo(cell);
                    else
                        lock (gate)
                        {
                            inflated = cell;
                            Monitor.Pulse(gate);
                        }
                }
            }

            /// <summary>
            /// Once every record is inflated: rewrites the rest itself, after the thread's current block
            /// (the records inflated last are still in this thread's cache, and the other thread rewrites
            /// more slowly than zlib inflates); true when a derived bit differed from the saved one.
            /// </summary>
            public bool WaitScanned()
            {
                if (thread != null)
                {
                    lock (gate)
                    {
                        limit = claimed;
                        Monitor.PulseAll(gate);
                        while (scanned < limit && failure == null)
                            Monitor.Wait(gate);
                    }
                    thread.Join();
                    thread = null;
                }
                Rethrow();
                ScanTo(store.tiles.Length);
                return changed != 0;
            }

            /// <summary>
            /// The updating cells as a bit set in the order QueueAllUpdatingTiles queues them (see
            /// <see cref="ReadRecords"/>), with their count.
            /// </summary>
            public ulong[] WaitUpdating(out int count)
            {
                if (thread != null)
                {
                    thread.Join();
                    thread = null;
                }
                Rethrow();
                count = updatingCount;
                return updatingBits;
            }

            void Rethrow()
            {
                if (failure != null)
                    throw new InvalidOperationException("rewriting the cell records failed", failure);
            }

            // The second thread: rewrites what has been inflated.
            void Run()
            {
                try
                {
                    int count = store.tiles.Length;
                    while (true)
                    {
                        int end;
                        lock (gate)
                        {
                            while (inflated == scanned && !stop && scanned < limit)
                                Monitor.Wait(gate);
                            if (stop || scanned >= limit)
                                break;
                            // A block at a time, so that the reading thread can take over the rest.
                            end = Math.Min(Math.Min(inflated, limit), scanned + RecordBlock);
                            claimed = end;
                        }
                        ScanTo(end);
                        if (end == count)
                            break;
                    }
                    lock (gate)
                        Monitor.PulseAll(gate);
                }
                catch (Exception e)
                {
                    lock (gate)
                    {
                        failure = e;
                        Monitor.PulseAll(gate);
                    }
                }
            }

            // Rewrites the records from the last scanned one up to end, row by row (y and z fixed), so
            // that each record's column top is one byte of a row of tops. The scanned count is published
            // under the gate when a thread waits for it.
            void ScanTo(int end)
            {
                int sizeX = store.sizeX, bitsX = store.bitsX, yMask = store.sizeY - 1, zShift = store.zShift;
                int cell = scanned;
                while (cell < end)
                {
                    int x = cell & (sizeX - 1);
                    int run = Math.Min(sizeX - x, end - cell);
                    ScanRow(cell, run, (cell >> bitsX) & yMask, cell >> zShift, x, tops + ((cell >> zShift) << bitsX) + x);
                    cell += run;
                }
                if (thread != null)
                    lock (gate)
                    {
                        scanned = cell;
                        Monitor.PulseAll(gate);
                    }
                else
                    scanned = cell;
            }

            // Rewrites run records of one row from cell first, at height y and depth z from x on; top
            // points at the first one's column top. The common record (neither dynamic nor burning) takes
            // its bits from the per-type table; the others are noted and rewritten after the row. Column
            // tops are written without branches; only the updating cells touch their set, whose words
            // lie far apart. The loop calls nothing, which keeps its values in registers. Along a row the updating bit keeps its place in the word and
            // moves by 2^(bitsZ + bitsY - 6) words per cell.
            void ScanRow(int first, int run, int y, int z, int x, byte* top)
            {
                const uint keep = ~(0xFFu | Transient | Derived);
                uint* row = records + first;
                uint* set = setPointer;
                uint* kind = kindPointer;
                int* notedAt = notedPointer;
                uint* notedSaved = notedRecordPointer;
                uint differs = 0;
                int marked = 0;
                int added = 0;
                int columnShift = store.bitsZ + store.bitsY;
                int bit = z | y << store.bitsZ | x << columnShift;
                bool sink = !collectsUpdating;
                ulong* word = bitsPointer + (sink ? 0 : bit >> 6);
                int shift = bit & 63;
                int stride = sink ? 0 : 1 << (columnShift - 6);
                for (int k = 0; k < run; k++)
                {
                    uint record = row[k];
                    uint result = (record & keep) | set[record & 0xFF];
                    // Marked records (dynamic or burning) are rare: they are noted for after the row.
                    if ((record & 3u << 24) != 0)
                    {
                        notedAt[marked] = k;
                        notedSaved[marked] = record;
                        marked++;
                    }
                    else
                        differs |= result ^ record;
                    row[k] = result;
                    uint what = kind[result & 0xFF];
                    // The top becomes y where the cell is not empty.
                    uint t = top[k];
                    top[k] = (byte)(t ^ ((t ^ (uint)y) & (0u - (what & 1u))));
                    // Most cells do not update: only theirs touch the set, whose words lie far apart.
                    if ((what & 2u) != 0)
                    {
                        word[(long)k * stride] |= 1ul << shift;
                        added++;
                    }
                }
                updatingCount += sink ? 0 : added;
                for (int m = 0; m < marked; m++)
                {
                    uint record = notedSaved[m];
                    uint result = Marked(record, first + notedAt[m]);
                    differs |= result ^ record;
                    row[notedAt[m]] = result;
                }
                changed |= differs & Derived;
            }

            // A record marked dynamic (collected; its bits are settled once the dynamic tiles are read) or
            // burning (an empty cell does not burn; a burning one is lit and passes light unless it glows).
            uint Marked(uint record, int cell)
            {
                uint type = translation[record & 0xFF];
                uint kept = (record & ~(Transient | 0xFFu)) | type;
                if ((record & (uint)Tile.DynamicBit << 24) != 0)
                {
                    markedDynamic.Add(cell);
                    return kept;
                }
                uint burns = type == 0 ? 0 : record & (uint)Tile.BurningBit << 24;
                return (kept & ~Derived) | burns | (burns != 0 ? burning[type] : placed[type]);
            }

            public void Dispose()
            {
                if (thread != null)
                {
                    lock (gate)
                    {
                        stop = true;
                        Monitor.PulseAll(gate);
                    }
                    thread.Join();
                    thread = null;
                }
                if (pins != null)
                {
                    foreach (GCHandle pin in pins)
                        pin.Free();
                    pins = null;
                }
            }
        }
    }
}
