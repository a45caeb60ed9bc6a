using System;
using Tarnholm.Tiles;

namespace Tarnholm.Utils
{
    /// <summary>
    /// Every offset with components in -32..32, grouped by Manhattan distance 0..96 (each group in
    /// x, then y, then z ascending order), so that rules can search rings around a cell without
    /// allocating. Built on the first <see cref="Get"/> and kept for the process; main thread only.
    /// </summary>
    public static class TileOffsetTable
    {
        public const int Range = 32;
        public const int MaxDistance = 3 * Range;

        static TilePosition[][] table;

        public static int ManhattanDistance(TilePosition a, TilePosition b)
        {
            return Math.Abs(a.x - b.x) + Math.Abs(a.y - b.y) + Math.Abs(a.z - b.z);
        }

        /// <summary>The offsets at Manhattan distance d; d outside 0..96 is an index error.</summary>
        public static TilePosition[] Get(int distance)
        {
            if (table == null)
                table = Build();
            return table[distance];
        }

        static TilePosition[][] Build()
        {
            var counts = new int[MaxDistance + 1];
            for (int x = -Range; x <= Range; x++)
                for (int y = -Range; y <= Range; y++)
                    for (int z = -Range; z <= Range; z++)
                        counts[Math.Abs(x) + Math.Abs(y) + Math.Abs(z)]++;
            var result = new TilePosition[MaxDistance + 1][];
            for (int d = 0; d <= MaxDistance; d++)
                result[d] = new TilePosition[counts[d]];
            var filled = new int[MaxDistance + 1];
            for (int x = -Range; x <= Range; x++)
                for (int y = -Range; y <= Range; y++)
                    for (int z = -Range; z <= Range; z++)
                    {
                        int d = Math.Abs(x) + Math.Abs(y) + Math.Abs(z);
                        result[d][filled[d]++] = new TilePosition(x, y, z);
                    }
            return result;
        }
    }
}
