using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Two-component vector with the layout of Vector2f. Formulas round to float at every store
    // (component, named local, argument, result), as the runtime evaluates in double precision.
    public struct Vector2
    {
        public float x;
        public float y;

        private const string kIndexMessage = "Invalid Vector2 index!";
        private const string kPattern = "({0:F1}, {1:F1})";
        private const string kFormattedPattern = "({0}, {1})";

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
        }

        public void Set(float new_x, float new_y)
        {
            x = new_x;
            y = new_y;
        }

        public static Vector2 Lerp(Vector2 a, Vector2 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        }

        public static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
        {
            Vector2 delta = target - current;
            float length = delta.magnitude;
            if (maxDistanceDelta >= length || length == 0f)
                return target;
            return current + delta / length * maxDistanceDelta;
        }

        public static Vector2 Scale(Vector2 a, Vector2 b) { return new Vector2(a.x * b.x, a.y * b.y); }

        public void Scale(Vector2 scale)
        {
            x *= scale.x;
            y *= scale.y;
        }

        public void Normalize()
        {
            float length = magnitude;
            if (length > 1E-05f)
                this = this / length;
            else
                this = new Vector2(0f, 0f);
        }

        public Vector2 normalized
        {
            get
            {
                Vector2 result = new Vector2(x, y);
                result.Normalize();
                return result;
            }
        }

        public override string ToString()
        {
            return EngineStringFormat.Format(kPattern, new object[] {x, y});
        }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kFormattedPattern, new object[] {x.ToString(format), y.ToString(format)});
        }

        public override int GetHashCode() { return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2); }

        public override bool Equals(object other)
        {
            if (!(other is Vector2))
                return false;
            Vector2 v = (Vector2)other;
            return x.Equals(v.x) && y.Equals(v.y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Dot(Vector2 lhs, Vector2 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y; }

        public float magnitude { get { return Mathf.Sqrt(x * x + y * y); } }
        public float sqrMagnitude { get { return x * x + y * y; } }

        public static float Angle(Vector2 from, Vector2 to)
        {
            float d = Dot(from.normalized, to.normalized);
            float c = Mathf.Clamp(d, -1f, 1f);
            return Mathf.Acos(c) * 57.29578f;
        }

        public static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude; }

        public static Vector2 ClampMagnitude(Vector2 vector, float maxLength)
        {
            if (vector.sqrMagnitude > maxLength * maxLength)
                return vector.normalized * maxLength;
            return vector;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float SqrMagnitude(Vector2 a) { return a.x * a.x + a.y * a.y; }
        public float SqrMagnitude() { return x * x + y * y; }

        public static Vector2 Min(Vector2 lhs, Vector2 rhs) { return new Vector2(Mathf.Min(lhs.x, rhs.x), Mathf.Min(lhs.y, rhs.y)); }
        public static Vector2 Max(Vector2 lhs, Vector2 rhs) { return new Vector2(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y)); }

        public static Vector2 zero { get { return new Vector2(0f, 0f); } }
        public static Vector2 one { get { return new Vector2(1f, 1f); } }
        public static Vector2 up { get { return new Vector2(0f, 1f); } }
        public static Vector2 right { get { return new Vector2(1f, 0f); } }

        // Inlined: Mono inlines a body above 20 bytes of IL only when asked, and the call (the
        // arguments and the result copied through registers and the stack) costs more than the
        // arithmetic. Each operator updates its by-value copy of an operand in place: a new
        // value through the constructor costs the JIT a zeroed temporary and another copy.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator +(Vector2 a, Vector2 b) { a.x += b.x; a.y += b.y; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator -(Vector2 a, Vector2 b) { a.x -= b.x; a.y -= b.y; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator -(Vector2 a) { a.x = -a.x; a.y = -a.y; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator *(Vector2 a, float d) { a.x *= d; a.y *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator *(float d, Vector2 a) { a.x *= d; a.y *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator /(Vector2 a, float d) { a.x /= d; a.y /= d; return a; }

        // Tolerant: the squared length of the difference against 9.99999944e-11; NaN makes both false.
        public static bool operator ==(Vector2 lhs, Vector2 rhs) { return SqrMagnitude(lhs - rhs) < 9.99999944E-11f; }
        public static bool operator !=(Vector2 lhs, Vector2 rhs) { return SqrMagnitude(lhs - rhs) >= 9.99999944E-11f; }

        public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }
        public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0f); }
    }
}
