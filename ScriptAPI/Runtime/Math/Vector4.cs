using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Four-component vector; also the matrix's column and row type and the colour's vector form.
    // Every stored value (component, local, argument, result) is a float; the arithmetic between
    // stores runs in double precision.
    public struct Vector4
    {
        public float x;
        public float y;
        public float z;
        public float w;

        private const string kIndexMessage = "Invalid Vector4 index!";
        private const string kPattern = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
        private const string kFormattedPattern = "({0}, {1}, {2}, {3})";

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Vector4(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = 0f;
        }

        public Vector4(float x, float y)
        {
            this.x = x;
            this.y = y;
            this.z = 0f;
            this.w = 0f;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    case 3: return w;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    case 3: w = value; break;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
        }

        public void Set(float newX, float newY, float newZ, float newW)
        {
            x = newX;
            y = newY;
            z = newZ;
            w = newW;
        }

        public static Vector4 zero { get { return new Vector4(0f, 0f, 0f, 0f); } }
        public static Vector4 one { get { return new Vector4(1f, 1f, 1f, 1f); } }

        public static Vector4 Lerp(Vector4 from, Vector4 to, float t)
        {
            t = Mathf.Clamp01(t);
            return new Vector4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                               from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t);
        }

        public static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta)
        {
            Vector4 a = target - current;
            float m = a.magnitude;
            if (m <= maxDistanceDelta || m == 0f)
                return target;
            return current + a / m * maxDistanceDelta;
        }

        public static Vector4 Scale(Vector4 a, Vector4 b) { return new Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }

        public void Scale(Vector4 scale)
        {
            x *= scale.x;
            y *= scale.y;
            z *= scale.z;
            w *= scale.w;
        }

        public static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
        public static Vector4 Project(Vector4 a, Vector4 b) { return b * Dot(a, b) / Dot(b, b); }
        public static float Distance(Vector4 a, Vector4 b) { return Magnitude(a - b); }
        public static float Magnitude(Vector4 a) { return Mathf.Sqrt(Dot(a, a)); }
        public float magnitude { get { return Mathf.Sqrt(Dot(this, this)); } }
        public static float SqrMagnitude(Vector4 a) { return Dot(a, a); }
        public float SqrMagnitude() { return Dot(this, this); }
        public float sqrMagnitude { get { return Dot(this, this); } }

        public static Vector4 Normalize(Vector4 a)
        {
            float m = Magnitude(a);
            if (m > 1E-05f)
                return a / m;
            return zero;
        }

        public void Normalize() { this = Normalize(this); }
        public Vector4 normalized { get { return Normalize(this); } }

        public static Vector4 Min(Vector4 a, Vector4 b)
        {
            return new Vector4(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Min(a.z, b.z), Mathf.Min(a.w, b.w));
        }

        public static Vector4 Max(Vector4 a, Vector4 b)
        {
            return new Vector4(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y), Mathf.Max(a.z, b.z), Mathf.Max(a.w, b.w));
        }

        // Inlined: Mono inlines a body above 20 bytes of IL only when asked, and the call (the
        // arguments and the result copied through registers and the stack) costs more than the
        // arithmetic. Each operator updates its by-value copy of an operand in place: a new
        // value through the constructor costs the JIT a zeroed temporary and another copy.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 operator +(Vector4 a, Vector4 b) { a.x += b.x; a.y += b.y; a.z += b.z; a.w += b.w; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 operator -(Vector4 a, Vector4 b) { a.x -= b.x; a.y -= b.y; a.z -= b.z; a.w -= b.w; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 operator -(Vector4 a) { a.x = -a.x; a.y = -a.y; a.z = -a.z; a.w = -a.w; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 operator *(Vector4 a, float d) { a.x *= d; a.y *= d; a.z *= d; a.w *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 operator *(float d, Vector4 a) { a.x *= d; a.y *= d; a.z *= d; a.w *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 operator /(Vector4 a, float d) { a.x /= d; a.y /= d; a.z /= d; a.w /= d; return a; }

        // Tolerant: the squared length of the difference below 9.99999944e-11 (one float step under
        // 1e-10). A NaN difference makes both operators false.
        public static bool operator ==(Vector4 lhs, Vector4 rhs) { return SqrMagnitude(lhs - rhs) < 9.99999944E-11f; }
        public static bool operator !=(Vector4 lhs, Vector4 rhs) { return SqrMagnitude(lhs - rhs) >= 9.99999944E-11f; }

        public static implicit operator Vector4(Vector3 v) { return new Vector4(v.x, v.y, v.z, 0f); }
        public static implicit operator Vector3(Vector4 v) { return new Vector3(v.x, v.y, v.z); }
        public static implicit operator Vector4(Vector2 v) { return new Vector4(v.x, v.y, 0f, 0f); }
        public static implicit operator Vector2(Vector4 v) { return new Vector2(v.x, v.y); }

        // Exact: component by component with the class library's float equality (NaN equals NaN).
        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            Vector4 v = (Vector4)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z) && w.Equals(v.w);
        }

        public override int GetHashCode()
        {
            return ValueBits.Of(x) ^ (ValueBits.Of(y) << 2) ^ (ValueBits.Of(z) >> 2) ^ (ValueBits.Of(w) >> 1);
        }

        public override string ToString() { return EngineStringFormat.Format(kPattern, new object[] { x, y, z, w }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kFormattedPattern,
                new object[] { x.ToString(format), y.ToString(format), z.ToString(format), w.ToString(format) });
        }
    }
}
