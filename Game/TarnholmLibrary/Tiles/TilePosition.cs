using System;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// Integer coordinates of a cell (or of a sector, or an offset between cells). Immutable in use;
    /// the indexer's setter exists for local copies that walk one axis.
    /// </summary>
    public struct TilePosition : IEquatable<TilePosition>
    {
        public int x;
        public int y;
        public int z;

        public TilePosition(int x, int y, int z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        /// <summary>Axis 0, 1, 2 is x, y, z; any other axis reads 0 and ignores writes.</summary>
        public int this[int axis]
        {
            get
            {
                switch (axis)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    default: return 0;
                }
            }
            set
            {
                switch (axis)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                }
            }
        }

        /// <summary>Euclidean length truncated toward zero.</summary>
        public int Length
        {
            get { return (int)Math.Sqrt((double)(x * x + y * y + z * z)); }
        }

        public int SquaredLength
        {
            get { return x * x + y * y + z * z; }
        }

        public int SumComponents()
        {
            return x + y + z;
        }

        public TilePosition Add(TilePosition other)
        {
            return new TilePosition(x + other.x, y + other.y, z + other.z);
        }

        public TilePosition Scale(int factor)
        {
            return new TilePosition(x * factor, y * factor, z * factor);
        }

        public TilePosition MultiplyComponents(TilePosition other)
        {
            return new TilePosition(x * other.x, y * other.y, z * other.z);
        }

        public bool Equals(int ox, int oy, int oz)
        {
            return x == ox && y == oy && z == oz;
        }

        public bool Equals(TilePosition other)
        {
            return x == other.x && y == other.y && z == other.z;
        }

        public override bool Equals(object obj)
        {
            return obj is TilePosition && Equals((TilePosition)obj);
        }

        /// <summary>Cheap and stable: x | y &lt;&lt; 8 | z &lt;&lt; 16 (negative or large values collide).</summary>
        public override int GetHashCode()
        {
            return x | (y << 8) | (z << 16);
        }

        public override string ToString()
        {
            // Invariant digits: the text must not depend on the device's culture.
            return x.ToString(System.Globalization.CultureInfo.InvariantCulture) + ", "
                + y.ToString(System.Globalization.CultureInfo.InvariantCulture) + ", "
                + z.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        public static TilePosition operator +(TilePosition a, TilePosition b)
        {
            return new TilePosition(a.x + b.x, a.y + b.y, a.z + b.z);
        }

        public static TilePosition operator -(TilePosition a, TilePosition b)
        {
            return new TilePosition(a.x - b.x, a.y - b.y, a.z - b.z);
        }

        public static TilePosition operator *(TilePosition a, int factor)
        {
            return a.Scale(factor);
        }

        public static TilePosition operator *(TilePosition a, TilePosition b)
        {
            return a.MultiplyComponents(b);
        }

        public static bool operator ==(TilePosition a, TilePosition b)
        {
            return a.x == b.x && a.y == b.y && a.z == b.z;
        }

        public static bool operator !=(TilePosition a, TilePosition b)
        {
            return !(a == b);
        }
    }
}
