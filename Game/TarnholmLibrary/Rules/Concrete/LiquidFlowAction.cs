using System;
using System.Globalization;
using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm.Rules
{
    /// <summary>
    /// Makes a liquid spread, as an update action of the liquid's type. The tile's extra value is its
    /// level: 0 a source, each step away one more. Every <see cref="period"/>-th tick a flowing tile
    /// moves its level toward one more than its lowest neighbour (1 under the same liquid) and dries up
    /// above <see cref="maxSpread"/>; then the liquid falls into an empty cell below, or runs toward the
    /// nearest drop within <see cref="maxSpread"/> cells, or on flat ground spreads to every side.
    /// </summary>
    public class LiquidFlowAction : RuleAction, IValidatedRecord
    {
        /// <summary>Levels up to maxSpread + 1 must fit the tile's 4-bit extra value.</summary>
        public const int MaxSpreadLimit = 14;

        // Horizontal directions in the order +x, -x, +z, -z.
        static readonly int[] DirX = { 1, -1, 0, 0 };
        static readonly int[] DirZ = { 0, 0, 1, -1 };

        public int maxSpread = 1;
        public int period = 1;

        public LiquidFlowAction()
        {
        }

        public LiquidFlowAction(int maxSpread, int period)
        {
            if (maxSpread < 1 || maxSpread > MaxSpreadLimit)
                throw new ArgumentOutOfRangeException("maxSpread", maxSpread, "Liquid spread out of range: " + maxSpread.ToString(CultureInfo.InvariantCulture));
            if (period < 1)
                throw new ArgumentOutOfRangeException("period", period, "Liquid flow period below 1: " + period.ToString(CultureInfo.InvariantCulture));
            this.maxSpread = maxSpread;
            this.period = period;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeInt(ref maxSpread, "maxSpread");
            serializer.SerializeInt(ref period, "period");
        }

        public void Validate()
        {
            if (maxSpread < 1 || maxSpread > MaxSpreadLimit || period < 1)
                throw new TaggedFormatException("liquid flow with spread " + maxSpread.ToString(CultureInfo.InvariantCulture) + " and period " + period.ToString(CultureInfo.InvariantCulture));
        }

        // The cells are read straight from the store's records: every position is checked against the
        // box first, and only the store's own operations write.
        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            // Every tick is a flow tick at period 1 (most liquids): no division then.
            if (period != 1 && store.GetTickCount() % period != 0)
            {
                store.QueueTileUpdate(x, y, z);
                return;
            }
            byte liquid = tile.type;
            int level = tile.GetExtra();
            if (level > 0)
                level = Settle(store, liquid, level, x, y, z);
            if (level > maxSpread)
            {
                store.SetTileType(x, y, z, 0);
                return;
            }
            if (y > 0)
            {
                byte below = store.tiles[store.Index(x, y - 1, z)].type;
                if (below == 0)
                {
                    Place(store, liquid, 1, x, y - 1, z);
                    return;
                }
                if (below == liquid)
                    return;
            }
            if (level >= maxSpread)
                return;
            Spread(store, liquid, level, x, y, z);
        }

        // Moves a flowing tile's level one step toward its target; maxSpread + 1 when nothing feeds it.
        int Settle(TileManager store, byte liquid, int level, int x, int y, int z)
        {
            Tile[] cells = store.tiles;
            int target;
            if (y + 1 < store.sizeY && cells[store.Index(x, y + 1, z)].type == liquid)
            {
                target = 1;
            }
            else
            {
                int lowest = int.MaxValue;
                for (int d = 0; d < 4; d++)
                {
                    int nx = x + DirX[d], nz = z + DirZ[d];
                    if ((uint)nx >= (uint)store.sizeX || (uint)nz >= (uint)store.sizeZ)
                        continue;
                    Tile neighbour = cells[store.Index(nx, y, nz)];
                    if (neighbour.type == liquid && neighbour.GetExtra() < lowest)
                        lowest = neighbour.GetExtra();
                }
                if (lowest == int.MaxValue)
                    return maxSpread + 1;
                target = lowest + 1;
            }
            int next = level;
            if (level < target)
                next = level + 1;
            else if (level > target && level >= 2)
                next = level - 1;
            if (next != level && next <= 15)
                store.SetTileExtra(x, y, z, (byte)next);
            return next;
        }

        void Spread(TileManager store, byte liquid, int level, int x, int y, int z)
        {
            // Only an empty side inside the box is ever filled: without one (the floor of a lake) the
            // distances, which only choose among the sides, are not needed.
            bool anyEmpty = false;
            for (int d = 0; d < 4 && !anyEmpty; d++)
            {
                int nx = x + DirX[d], nz = z + DirZ[d];
                anyEmpty = (uint)nx < (uint)store.sizeX && (uint)nz < (uint)store.sizeZ && store.tiles[store.Index(nx, y, nz)].type == 0;
            }
            if (!anyEmpty)
                return;
            // The four distances are taken before anything is placed.
            int d0 = DropDistance(store, liquid, x, y, z, 1, 0);
            int d1 = DropDistance(store, liquid, x, y, z, -1, 0);
            int d2 = DropDistance(store, liquid, x, y, z, 0, 1);
            int d3 = DropDistance(store, liquid, x, y, z, 0, -1);
            int best = Math.Min(Math.Min(maxSpread, Math.Min(d0, d1)), Math.Min(d2, d3));
            for (int d = 0; d < 4; d++)
            {
                int distance = d == 0 ? d0 : d == 1 ? d1 : d == 2 ? d2 : d3;
                if (best < maxSpread && distance != best)
                    continue;
                int nx = x + DirX[d], nz = z + DirZ[d];
                if ((uint)nx < (uint)store.sizeX && (uint)nz < (uint)store.sizeZ && store.tiles[store.Index(nx, y, nz)].type == 0)
                    Place(store, liquid, level + 1, nx, y, nz);
            }
        }

        // Steps to the nearest cell in one direction under which the liquid could fall; maxSpread when none.
        int DropDistance(TileManager store, byte liquid, int x, int y, int z, int dx, int dz)
        {
            Tile[] cells = store.tiles;
            for (int i = 1; i < maxSpread; i++)
            {
                int cx = x + dx * i, cz = z + dz * i;
                if ((uint)cx >= (uint)store.sizeX || (uint)cz >= (uint)store.sizeZ)
                    break;
                Tile walked = cells[store.Index(cx, y, cz)];
                if (walked.type != 0 && walked.type != liquid)
                    break;
                if (walked.type == liquid && walked.GetExtra() == 0)
                    break;
                if (y > 0)
                {
                    byte below = cells[store.Index(cx, y - 1, cz)].type;
                    if (below == 0 || below == liquid)
                        return i;
                }
            }
            return maxSpread;
        }

        static void Place(TileManager store, byte liquid, int level, int x, int y, int z)
        {
            store.SetTileType(x, y, z, liquid);
            store.SetTileExtra(x, y, z, (byte)level);
        }
    }
}
