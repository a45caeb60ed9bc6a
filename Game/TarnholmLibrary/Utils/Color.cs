using System;
using System.Globalization;

namespace Tarnholm.Utils
{
    /// <summary>The library's float colour. A colour made from three channels has alpha 0.</summary>
    public struct Color : IEquatable<Color>
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b) : this(r, g, b, 0f)
        {
        }

        /// <summary>Scales r, g and b; alpha is kept.</summary>
        public static Color operator *(Color c, float factor)
        {
            return new Color(c.r * factor, c.g * factor, c.b * factor, c.a);
        }

        public static bool operator ==(Color p, Color q)
        {
            return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
        }

        public static bool operator !=(Color p, Color q)
        {
            return !(p == q);
        }

        public bool Equals(Color other)
        {
            return this == other;
        }

        public override bool Equals(object obj)
        {
            return obj is Color && this == (Color)obj;
        }

        public override int GetHashCode()
        {
            int h = r.GetHashCode();
            h = h * 31 + g.GetHashCode();
            h = h * 31 + b.GetHashCode();
            return h * 31 + a.GetHashCode();
        }

        public override string ToString()
        {
            return "(" + r.ToString(CultureInfo.InvariantCulture) + ", " + g.ToString(CultureInfo.InvariantCulture) + ", "
                + b.ToString(CultureInfo.InvariantCulture) + ", " + a.ToString(CultureInfo.InvariantCulture) + ")";
        }
    }
}
