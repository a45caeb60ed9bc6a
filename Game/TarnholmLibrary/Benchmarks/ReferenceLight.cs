using System;
using Tarnholm.Tiles;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// The plain reference the light benchmarks measure the library against: one byte array of levels
    /// per kind of light, one array of opacity, and a breadth-first flood with one queue per level. The
    /// same rules as the library's lighting: sky light travels down and up without loss and sideways
    /// with a loss of 1, source light loses 1 per step, opaque cells receive light but pass none on.
    /// </summary>
    sealed class ReferenceLight
    {
        public readonly int bitsX, bitsY, bitsZ, sizeX, sizeY, sizeZ, zShift;
        public readonly byte[] sky;
        public readonly byte[] source;
        public readonly bool[] opaque;

        readonly int[][] queues = new int[16][];
        // The breadth-first queue of a source fill: every cell is queued at most once.
        readonly int[] fifo;
        readonly int[] counts = new int[16];
        int[] removed = new int[1024];
        byte[] removedLevels = new byte[1024];

        public ReferenceLight(int bitsX, int bitsY, int bitsZ)
        {
            this.bitsX = bitsX;
            this.bitsY = bitsY;
            this.bitsZ = bitsZ;
            sizeX = 1 << bitsX;
            sizeY = 1 << bitsY;
            sizeZ = 1 << bitsZ;
            zShift = bitsX + bitsY;
            int cells = 1 << (bitsX + bitsY + bitsZ);
            sky = new byte[cells];
            source = new byte[cells];
            opaque = new bool[cells];
            fifo = new int[cells];
            for (int l = 0; l < 16; l++)
                queues[l] = new int[1024];
        }

        /// <summary>Takes the opacity (and with levels, both light fields) of the store's cells.</summary>
        public void CopyFrom(TileManager store, bool levels)
        {
            for (int z = 0; z < sizeZ; z++)
                for (int y = 0; y < sizeY; y++)
                    for (int x = 0; x < sizeX; x++)
                    {
                        int i = x | y << bitsX | z << zShift;
                        Tile tile = store.GetTile(x, y, z);
                        opaque[i] = tile.IsOpaque();
                        if (levels)
                        {
                            sky[i] = tile.GetAmbientLight();
                            source[i] = tile.GetSourceLight();
                        }
                    }
        }

        /// <summary>The first cell whose levels differ from the store's, or null when all agree.</summary>
        public string Compare(TileManager store)
        {
            for (int z = 0; z < sizeZ; z++)
                for (int y = 0; y < sizeY; y++)
                    for (int x = 0; x < sizeX; x++)
                    {
                        int i = x | y << bitsX | z << zShift;
                        Tile tile = store.GetTile(x, y, z);
                        if (tile.GetAmbientLight() != sky[i] || tile.GetSourceLight() != source[i])
                            return "cell (" + x + ", " + y + ", " + z + "): library " + tile.GetAmbientLight() + "/" +
                                tile.GetSourceLight() + ", reference " + sky[i] + "/" + source[i];
                    }
            return null;
        }

        void Push(int level, int cell)
        {
            int n = counts[level];
            if (n == queues[level].Length)
                Array.Resize(ref queues[level], n * 2);
            queues[level][n] = cell;
            counts[level] = n + 1;
        }

        void PushRemoved(ref int count, int cell, int level)
        {
            if (count == removed.Length)
            {
                Array.Resize(ref removed, count * 2);
                Array.Resize(ref removedLevels, count * 2);
            }
            removed[count] = cell;
            removedLevels[count] = (byte)level;
            count++;
        }

        // ---- sky light ----

        public void SkyFromScratch()
        {
            Array.Clear(sky, 0, sky.Length);
            for (int z = 0; z < sizeZ; z++)
                for (int x = 0; x < sizeX; x++)
                    for (int y = sizeY - 1; y >= 0; y--)
                    {
                        int i = x | y << bitsX | z << zShift;
                        sky[i] = 15;
                        if (opaque[i])
                            break;
                    }
            int strideZ = 1 << zShift;
            for (int z = 0; z < sizeZ; z++)
                for (int y = 0; y < sizeY; y++)
                    for (int x = 0; x < sizeX; x++)
                    {
                        int i = x | y << bitsX | z << zShift;
                        if (sky[i] == 0 || opaque[i])
                            continue;
                        if ((x > 0 && sky[i - 1] == 0) || (x < sizeX - 1 && sky[i + 1] == 0) ||
                            (z > 0 && sky[i - strideZ] == 0) || (z < sizeZ - 1 && sky[i + strideZ] == 0))
                            Push(15, i);
                    }
            FloodSky();
        }

        void FloodSky()
        {
            int strideY = 1 << bitsX, strideZ = 1 << zShift;
            for (int level = 15; level > 0; level--)
            {
                int side = level - 1;
                while (counts[level] > 0)
                {
                    int i = queues[level][--counts[level]];
                    if (sky[i] != level || opaque[i])
                        continue;
                    int x = i & (sizeX - 1), y = (i >> bitsX) & (sizeY - 1), z = i >> zShift;
                    if (side > 0)
                    {
                        if (x > 0 && sky[i - 1] < side) { sky[i - 1] = (byte)side; Push(side, i - 1); }
                        if (x < sizeX - 1 && sky[i + 1] < side) { sky[i + 1] = (byte)side; Push(side, i + 1); }
                        if (z > 0 && sky[i - strideZ] < side) { sky[i - strideZ] = (byte)side; Push(side, i - strideZ); }
                        if (z < sizeZ - 1 && sky[i + strideZ] < side) { sky[i + strideZ] = (byte)side; Push(side, i + strideZ); }
                    }
                    if (y > 0 && sky[i - strideY] < level) { sky[i - strideY] = (byte)level; Push(level, i - strideY); }
                    if (y < sizeY - 1 && sky[i + strideY] < level) { sky[i + strideY] = (byte)level; Push(level, i + strideY); }
                }
            }
        }

        // Darkens every cell whose sky light may have come through cell i (now opaque), then refills.
        void RemoveSky(int i)
        {
            int start = i;
            int startLevel = sky[i];
            if (startLevel == 0)
                return;
            int strideY = 1 << bitsX, strideZ = 1 << zShift;
            if (((i >> bitsX) & (sizeY - 1)) != sizeY - 1)
                sky[i] = 0;
            int count = 0;
            PushRemoved(ref count, i, startLevel);
            while (count > 0)
            {
                count--;
                int m = removed[count], lm = removedLevels[count];
                int x = m & (sizeX - 1), y = (m >> bitsX) & (sizeY - 1), z = m >> zShift;
                if (m != start && opaque[m])
                {
                    // It passed nothing on: only light it again from its neighbours.
                    if (x > 0 && sky[m - 1] > 0) Push(sky[m - 1], m - 1);
                    if (x < sizeX - 1 && sky[m + 1] > 0) Push(sky[m + 1], m + 1);
                    if (y > 0 && sky[m - strideY] > 0) Push(sky[m - strideY], m - strideY);
                    if (y < sizeY - 1 && sky[m + strideY] > 0) Push(sky[m + strideY], m + strideY);
                    if (z > 0 && sky[m - strideZ] > 0) Push(sky[m - strideZ], m - strideZ);
                    if (z < sizeZ - 1 && sky[m + strideZ] > 0) Push(sky[m + strideZ], m + strideZ);
                    continue;
                }
                if (x > 0) DarkenSky(ref count, m - 1, lm - 1, false);
                if (x < sizeX - 1) DarkenSky(ref count, m + 1, lm - 1, false);
                if (z > 0) DarkenSky(ref count, m - strideZ, lm - 1, false);
                if (z < sizeZ - 1) DarkenSky(ref count, m + strideZ, lm - 1, false);
                if (y > 0) DarkenSky(ref count, m - strideY, lm, false);
                if (y < sizeY - 1) DarkenSky(ref count, m + strideY, lm, true);
            }
            FloodSky();
        }

        void DarkenSky(ref int count, int n, int offered, bool above)
        {
            int level = sky[n];
            if (level == 0)
                return;
            if (level <= offered && !(above && level == 15))
            {
                sky[n] = 0;
                PushRemoved(ref count, n, level);
            }
            else
                Push(level, n);
        }

        // ---- source light ----

        void FloodSource()
        {
            int strideY = 1 << bitsX, strideZ = 1 << zShift;
            for (int level = 15; level > 1; level--)
            {
                byte next = (byte)(level - 1);
                while (counts[level] > 0)
                {
                    int i = queues[level][--counts[level]];
                    if (source[i] != level || opaque[i])
                        continue;
                    int x = i & (sizeX - 1), y = (i >> bitsX) & (sizeY - 1), z = i >> zShift;
                    if (x > 0 && source[i - 1] < next) { source[i - 1] = next; Push(next, i - 1); }
                    if (x < sizeX - 1 && source[i + 1] < next) { source[i + 1] = next; Push(next, i + 1); }
                    if (y > 0 && source[i - strideY] < next) { source[i - strideY] = next; Push(next, i - strideY); }
                    if (y < sizeY - 1 && source[i + strideY] < next) { source[i + strideY] = next; Push(next, i + strideY); }
                    if (z > 0 && source[i - strideZ] < next) { source[i - strideZ] = next; Push(next, i - strideZ); }
                    if (z < sizeZ - 1 && source[i + strideZ] < next) { source[i + strideZ] = next; Push(next, i + strideZ); }
                }
            }
            counts[1] = 0;
        }

        /// <summary>
        /// A clear light source of the level appears in cell i: a breadth-first fill from it over the
        /// byte array, one first-in first-out queue, every array in a local. From a single seed the
        /// cells leave the queue nearest first, so each raised cell is raised once, to its final level.
        /// </summary>
        public void AddSource(int i, int level)
        {
            byte[] light = source;
            bool[] blocked = opaque;
            int[] queue = fifo;
            if (light[i] < level)
                light[i] = (byte)level;
            int xMask = sizeX - 1, yMask = sizeY - 1, zMax = sizeZ - 1, shift = bitsX, zs = zShift;
            int strideY = 1 << bitsX, strideZ = 1 << zShift;
            int head = 0, tail = 0;
            queue[tail++] = i;
            while (head < tail)
            {
                int c = queue[head++];
                int next = light[c] - 1;
                if (next <= 0 || blocked[c])
                    continue;
                byte b = (byte)next;
                int x = c & xMask, y = (c >> shift) & yMask, z = c >> zs;
                if (x > 0 && light[c - 1] < next) { light[c - 1] = b; queue[tail++] = c - 1; }
                if (x < xMask && light[c + 1] < next) { light[c + 1] = b; queue[tail++] = c + 1; }
                if (y > 0 && light[c - strideY] < next) { light[c - strideY] = b; queue[tail++] = c - strideY; }
                if (y < yMask && light[c + strideY] < next) { light[c + strideY] = b; queue[tail++] = c + strideY; }
                if (z > 0 && light[c - strideZ] < next) { light[c - strideZ] = b; queue[tail++] = c - strideZ; }
                if (z < zMax && light[c + strideZ] < next) { light[c + strideZ] = b; queue[tail++] = c + strideZ; }
            }
        }

        // Darkens every cell whose source light may have come through cell i, then refills (no source
        // lies in the darkened region in the benchmarks' worlds).
        void RemoveSource(int i)
        {
            int startLevel = source[i];
            if (startLevel == 0)
                return;
            int strideY = 1 << bitsX, strideZ = 1 << zShift;
            source[i] = 0;
            int count = 0;
            PushRemoved(ref count, i, startLevel);
            while (count > 0)
            {
                count--;
                int m = removed[count], lm = removedLevels[count];
                int x = m & (sizeX - 1), y = (m >> bitsX) & (sizeY - 1), z = m >> zShift;
                if (m != i && opaque[m])
                {
                    if (x > 0 && source[m - 1] > 0) Push(source[m - 1], m - 1);
                    if (x < sizeX - 1 && source[m + 1] > 0) Push(source[m + 1], m + 1);
                    if (y > 0 && source[m - strideY] > 0) Push(source[m - strideY], m - strideY);
                    if (y < sizeY - 1 && source[m + strideY] > 0) Push(source[m + strideY], m + strideY);
                    if (z > 0 && source[m - strideZ] > 0) Push(source[m - strideZ], m - strideZ);
                    if (z < sizeZ - 1 && source[m + strideZ] > 0) Push(source[m + strideZ], m + strideZ);
                    continue;
                }
                if (x > 0) DarkenSource(ref count, m - 1, lm);
                if (x < sizeX - 1) DarkenSource(ref count, m + 1, lm);
                if (y > 0) DarkenSource(ref count, m - strideY, lm);
                if (y < sizeY - 1) DarkenSource(ref count, m + strideY, lm);
                if (z > 0) DarkenSource(ref count, m - strideZ, lm);
                if (z < sizeZ - 1) DarkenSource(ref count, m + strideZ, lm);
            }
            FloodSource();
        }

        void DarkenSource(ref int count, int n, int removedLevel)
        {
            int level = source[n];
            if (level == 0)
                return;
            if (level < removedLevel)
            {
                source[n] = 0;
                PushRemoved(ref count, n, level);
            }
            else
                Push(level, n);
        }

        // ---- edits ----

        /// <summary>Cell i becomes opaque: both kinds of light are removed through it and refilled.</summary>
        public void PlaceOpaque(int i)
        {
            opaque[i] = true;
            RemoveSky(i);
            RemoveSource(i);
        }

        /// <summary>Cell i stops being opaque: the light it received spreads from it again.</summary>
        public void RemoveOpaque(int i)
        {
            opaque[i] = false;
            if (sky[i] > 0)
                Push(sky[i], i);
            FloodSky();
            if (source[i] > 0)
                Push(source[i], i);
            FloodSource();
        }
    }
}
