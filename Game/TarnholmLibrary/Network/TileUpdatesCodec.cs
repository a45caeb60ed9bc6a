using System.Collections.Generic;
using Tarnholm.Tiles;

namespace Tarnholm.Network
{
    /// <summary>
    /// The TileUpdates payload: int32 count, then per entry int32 x, y, z and the tile as uint32, all
    /// little-endian. Decoding checks that the count matches the payload's length.
    /// </summary>
    public static class TileUpdatesCodec
    {
        public const int EntrySize = 16;

        public static byte[] Encode(TileManager tiles, List<TilePosition> positions, int start, int count)
        {
            var payload = new byte[4 + count * EntrySize];
            Put(payload, 0, count);
            int at = 4;
            for (int i = start; i < start + count; i++)
            {
                TilePosition p = positions[i];
                Put(payload, at, p.x);
                Put(payload, at + 4, p.y);
                Put(payload, at + 8, p.z);
                Put(payload, at + 12, (int)tiles.GetTile(p.x, p.y, p.z).ToUInt32());
                at += EntrySize;
            }
            return payload;
        }

        /// <summary>The entry count, after checking it against the payload's length.</summary>
        public static int ReadCount(byte[] payload)
        {
            if (payload.Length < 4)
                throw new NetworkException("a tile update message of " + payload.Length + " bytes has no count");
            int count = Get(payload, 0);
            if (count < 0 || (payload.Length - 4) / EntrySize != count || (payload.Length - 4) % EntrySize != 0)
                throw new NetworkException("a tile update message of " + payload.Length + " bytes cannot hold " + count + " entries");
            return count;
        }

        public static void ReadEntry(byte[] payload, int index, out TilePosition position, out Tile tile)
        {
            int at = 4 + index * EntrySize;
            position = new TilePosition(Get(payload, at), Get(payload, at + 4), Get(payload, at + 8));
            tile = Tile.FromUInt32((uint)Get(payload, at + 12));
        }

        static void Put(byte[] b, int at, int v)
        {
            b[at] = (byte)v;
            b[at + 1] = (byte)(v >> 8);
            b[at + 2] = (byte)(v >> 16);
            b[at + 3] = (byte)(v >> 24);
        }

        static int Get(byte[] b, int at)
        {
            return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24;
        }
    }
}
