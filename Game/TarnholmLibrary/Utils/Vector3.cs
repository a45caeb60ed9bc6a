using System;
using System.Globalization;

namespace Tarnholm.Utils
{
    /// <summary>
    /// The library's own float vector (the library depends on nothing but the class library).
    /// World space and tile space coincide: the cell (x, y, z) is the unit cube centred on (x, y, z).
    /// </summary>
    public struct Vector3
    {
        public float x;
        public float y;
        public float z;

        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        /// <summary>Axis 0, 1, 2 is x, y, z; any other axis reads 0 and ignores writes.</summary>
        public float this[int axis]
        {
            get
            {
                switch (axis)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    default: return 0f;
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

        public float GetMagnitude()
        {
            return (float)Math.Sqrt((double)x * x + (double)y * y + (double)z * z);
        }

        /// <summary>The vector scaled to length 1; the zero vector gives non-finite components.</summary>
        public Vector3 normalized
        {
            get { return this * (1f / GetMagnitude()); }
        }

        public static Vector3 operator +(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
        }

        public static Vector3 operator -(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
        }

        public static Vector3 operator *(Vector3 a, float factor)
        {
            return new Vector3(a.x * factor, a.y * factor, a.z * factor);
        }

        public override string ToString()
        {
            return "(" + x.ToString(CultureInfo.InvariantCulture) + ", " + y.ToString(CultureInfo.InvariantCulture)
                + ", " + z.ToString(CultureInfo.InvariantCulture) + ")";
        }
    }
}
