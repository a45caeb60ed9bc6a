using System;
using System.Runtime.CompilerServices;
using Tarnholm.Rules;
using Tarnholm.Tiles;

namespace Tarnholm.Utils
{
    /// <summary>
    /// Conversions between float space and tile space (the cell (x, y, z) is the unit cube centred on
    /// (x, y, z)), the six faces, and the ray cast through the tile grid used for the cross-hair.
    /// Faces: 0 +z, 1 -z, 2 bottom, 3 top, 4 +x, 5 -x.
    /// </summary>
    public static class TileUtils
    {
        public const float TileSize = 1f;

        static readonly TilePosition[] faceOffsets =
        {
            new TilePosition(0, 0, 1),
            new TilePosition(0, 0, -1),
            new TilePosition(0, -1, 0),
            new TilePosition(0, 1, 0),
            new TilePosition(1, 0, 0),
            new TilePosition(-1, 0, 0),
        };

        static readonly int[] oppositeFaces = { 1, 0, 3, 2, 5, 4 };

        public static Vector3 TileToVector3(TilePosition p)
        {
            return new Vector3(p.x * TileSize, p.y * TileSize, p.z * TileSize);
        }

        public static Vector3 TileToVector3(int x, int y, int z)
        {
            return new Vector3(x * TileSize, y * TileSize, z * TileSize);
        }

        /// <summary>Each component rounded to the nearest cell, halves to the even neighbour.</summary>
        public static TilePosition RoundToTilePosition(Vector3 v)
        {
            return new TilePosition(RoundToInt(v.x), RoundToInt(v.y), RoundToInt(v.z));
        }

        static readonly bool UnitCells = TileSize == 1f;
        const double RoundingBias = 6755399441055744.0;

        /// <summary>The nearest whole cell, halves to the even neighbour (as <see cref="Math.Round(double)"/>).</summary>

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int RoundToInt(float value)
        {
            // With cells one unit wide the division is exact and left out.
            double v = UnitCells ? value : (double)value / TileSize;
            // Inside this range the call is left out (a falling tile rounds its position several times a
            // step): added to 1.5 * 2^52, where doubles are one apart, v is rounded by the addition
            // itself, halves to even, and taking the bias off again is exact. No branch on the
            // fraction, which is as good as random for falling tiles. NaN and the rest take the call.
            if (v > -1e9 && v < 1e9)
                return (int)(v + RoundingBias - RoundingBias);
            return (int)Math.Round(v);
        }

        public static float IntToFloat(int value)
        {
            return value * TileSize;
        }

        /// <summary>The outward normal of a face (the offset to the neighbour across it); (0, 0, 0) for another number.</summary>
        public static TilePosition FaceOffset(int face)
        {
            return (uint)face < 6u ? faceOffsets[face] : new TilePosition(0, 0, 0);
        }

        /// <summary>The face on the other side; 5 for a number that is not a face.</summary>
        public static int OppositeFace(int face)
        {
            return (uint)face < 6u ? oppositeFaces[face] : 5;
        }

        /// <summary>
        /// Walks the ray from boundary to boundary of the grid and returns the first non-empty tile
        /// within maxDistance (world units for a unit direction). With filterNonSolid, non-solid tiles
        /// are passed unless skipNonSolid is false and they have an Activated rule. A zero or non-finite
        /// direction, or a non-finite origin, hits nothing. Never returns null.
        /// </summary>
        public static TileHitInfo RaycastTiles(TileManager store, Vector3 origin, Vector3 direction, float maxDistance,
            bool filterNonSolid, bool skipNonSolid)
        {
            var result = new TileHitInfo();
            if (!(maxDistance > 0f) || !IsFinite(origin) || !IsFinite(direction) ||
                (direction.x == 0f && direction.y == 0f && direction.z == 0f))
                return result;

            // Every step crosses one boundary, and a ray crosses at most three per unit of length.
            // Past the far side of the world no cell can be hit, which bounds even an endless ray.
            double cx = origin.x - store.SizeX * 0.5, cy = origin.y - store.SizeY * 0.5, cz = origin.z - store.SizeZ * 0.5;
            double reach = Math.Sqrt(cx * cx + cy * cy + cz * cz) +
                           Math.Sqrt((double)store.SizeX * store.SizeX + (double)store.SizeY * store.SizeY +
                                     (double)store.SizeZ * store.SizeZ);
            long maxSteps = 3L * ((long)Math.Min(maxDistance, reach) + 2) + 8;

            Vector3 p = origin;
            for (long step = 0; step < maxSteps; step++)
            {
                // Distance, along the direction, to the next boundary on each axis; an axis the ray does
                // not move along never reaches one.
                float tx = AxisStep(p.x, direction.x);
                float ty = AxisStep(p.y, direction.y);
                float tz = AxisStep(p.z, direction.z);
                int axis = 0;
                float tMin = tx;
                if (ty < tMin) { axis = 1; tMin = ty; }
                if (tz < tMin) { axis = 2; tMin = tz; }

                p = p + direction * tMin;
                Vector3 travelled = p - origin;
                if (travelled.GetMagnitude() >= maxDistance)
                    return result;

                Vector3 probe = p;
                float sign = Math.Sign(direction[axis]);
                probe[axis] = probe[axis] + 0.25f * sign;
                TilePosition q = RoundToTilePosition(probe);
                p = p + (direction * TileSize) * 0.0001f;

                if (!store.IsValidTile(q.x, q.y, q.z))
                    continue;
                byte type = store.GetTileType(q.x, q.y, q.z);
                if (type == 0)
                    continue;
                if (filterNonSolid && !store.IsTileSolid(q.x, q.y, q.z) &&
                    (skipNonSolid || store.GetDefinition(type).FindRule(RuleTrigger.Activated) == null))
                    continue;

                result.hit = true;
                result.position = q;
                result.face = EntryFace(axis, sign > 0f);
                result.tile = store.GetTile(q.x, q.y, q.z);
                return result;
            }
            return result;
        }

        static float AxisStep(float p, float d)
        {
            if (d == 0f)
                return float.PositiveInfinity;
            double boundary = Math.Round((double)p / TileSize) + 0.5 * Math.Sign(d);
            return (float)((boundary - p) / d);
        }

        static int EntryFace(int axis, bool positive)
        {
            switch (axis)
            {
                case 0: return positive ? 5 : 4;
                case 1: return positive ? 2 : 3;
                default: return positive ? 1 : 0;
            }
        }

        static bool IsFinite(Vector3 v)
        {
            return !float.IsNaN(v.x) && !float.IsInfinity(v.x) && !float.IsNaN(v.y) && !float.IsInfinity(v.y) &&
                   !float.IsNaN(v.z) && !float.IsInfinity(v.z);
        }
    }
}
