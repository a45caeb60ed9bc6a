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

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            if (store.GetTickCount() % period != 0)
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
            if (store.IsValidTile(x, y - 1, z))
            {
                byte below = store.GetTileType(x, y - 1, z);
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
            int target;
            if (store.IsValidTile(x, y + 1, z) && store.GetTileType(x, y + 1, z) == liquid)
            {
                target = 1;
            }
            else
            {
                int lowest = int.MaxValue;
                for (int d = 0; d < 4; d++)
                {
                    int nx = x + DirX[d], nz = z + DirZ[d];
                    if (!store.IsValidTile(nx, y, nz))
                        continue;
                    Tile neighbour = store.GetTile(nx, y, nz);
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
            int best = maxSpread;
            var distance = new int[4];
            for (int d = 0; d < 4; d++)
            {
                distance[d] = DropDistance(store, liquid, x, y, z, DirX[d], DirZ[d]);
                if (distance[d] < best)
                    best = distance[d];
            }
            for (int d = 0; d < 4; d++)
            {
                if (best < maxSpread && distance[d] != best)
                    continue;
                int nx = x + DirX[d], nz = z + DirZ[d];
                if (store.IsValidTile(nx, y, nz) && store.GetTileType(nx, y, nz) == 0)
                    Place(store, liquid, level + 1, nx, y, nz);
            }
        }

        // Steps to the nearest cell in one direction under which the liquid could fall; maxSpread when none.
        int DropDistance(TileManager store, byte liquid, int x, int y, int z, int dx, int dz)
        {
            for (int i = 1; i < maxSpread; i++)
            {
                int cx = x + dx * i, cz = z + dz * i;
                if (!store.IsValidTile(cx, y, cz))
                    break;
                Tile walked = store.GetTile(cx, y, cz);
                if (walked.type != 0 && walked.type != liquid)
                    break;
                if (walked.type == liquid && walked.GetExtra() == 0)
                    break;
                if (store.IsValidTile(cx, y - 1, cz))
                {
                    byte below = store.GetTileType(cx, y - 1, cz);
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
