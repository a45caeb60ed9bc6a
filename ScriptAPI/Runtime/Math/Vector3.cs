using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Three-component vector with the layout of Vector3f. Formulas round to float at every store
    // (component, named local, argument, result), as the runtime evaluates in double precision.
    // Serializable, so the class library's formatters can store collections of vectors.
    [Serializable]
    public struct Vector3
    {
        public float x;
        public float y;
        public float z;

        private const string kIndexMessage = "Invalid Vector3 index!";
        private const string kPattern = "({0:F1}, {1:F1}, {2:F1})";
        private const string kFormattedPattern = "({0}, {1}, {2})";

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Vector3(float x, float y)
        {
            this.x = x;
            this.y = y;
            z = 0f;
        }

        public float this[int index]
        {
            get
            {
                if ((uint)index >= 3u)
                    throw new IndexOutOfRangeException(kIndexMessage);
                return index == 0 ? x : index == 1 ? y : z;
            }
            set
            {
                if ((uint)index >= 3u)
                    throw new IndexOutOfRangeException(kIndexMessage);
                if (index == 0)
                    x = value;
                else if (index == 1)
                    y = value;
                else
                    z = value;
            }
        }

        public void Set(float new_x, float new_y, float new_z)
        {
            x = new_x;
            y = new_y;
            z = new_z;
        }

        public static Vector3 Lerp(Vector3 from, Vector3 to, float t)
        {
            t = Mathf.Clamp01(t);
            return new Vector3(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
        }

        public static Vector3 Slerp(Vector3 from, Vector3 to, float t) { return INTERNAL_CALL_Slerp(ref from, ref to, t); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_Slerp(ref Vector3 from, ref Vector3 to, float t);

        private static void Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b) { INTERNAL_CALL_Internal_OrthoNormalize2(ref a, ref b); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b);

        private static void Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c)
        {
            INTERNAL_CALL_Internal_OrthoNormalize3(ref a, ref b, ref c);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c);

        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent) { Internal_OrthoNormalize2(ref normal, ref tangent); }

        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal)
        {
            Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal);
        }

        public static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
        {
            Vector3 delta = target - current;
            float length = delta.magnitude;
            if (maxDistanceDelta >= length || length == 0f)
                return target;
            return current + delta / length * maxDistanceDelta;
        }

        public static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
        {
            return INTERNAL_CALL_RotateTowards(ref current, ref target, maxRadiansDelta, maxMagnitudeDelta);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_RotateTowards(ref Vector3 current, ref Vector3 target, float maxRadiansDelta,
                                                                  float maxMagnitudeDelta);

        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime, float maxSpeed)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, deltaTime);
        }

        // One step of a critically damped spring; a step that passes the target stops on it with
        // zero velocity.
        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime, float maxSpeed,
                                         float deltaTime)
        {
            smoothTime = Mathf.Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            float decay = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
            Vector3 change = current - target;
            Vector3 goal = target;
            float maxChange = maxSpeed * smoothTime;
            change = ClampMagnitude(change, maxChange);
            target = current - change;
            Vector3 temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = (currentVelocity - omega * temp) * decay;
            Vector3 output = target + (change + temp) * decay;
            if (Dot(goal - current, output - goal) > 0f)
            {
                output = goal;
                currentVelocity = (output - goal) / deltaTime;
            }
            return output;
        }

        public static Vector3 Scale(Vector3 a, Vector3 b) { return new Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

        public void Scale(Vector3 scale)
        {
            x *= scale.x;
            y *= scale.y;
            z *= scale.z;
        }

        public static Vector3 Cross(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z, lhs.x * rhs.y - lhs.y * rhs.x);
        }

        // The right shift is arithmetic (sign-filling), as on any int.
        public override int GetHashCode() { return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2) ^ (FloatBits.Of(z) >> 2); }

        public override bool Equals(object other)
        {
            if (!(other is Vector3))
                return false;
            Vector3 v = (Vector3)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z);
        }

        public static Vector3 Reflect(Vector3 inDirection, Vector3 inNormal)
        {
            float s = -2f * Dot(inNormal, inDirection);
            return s * inNormal + inDirection;
        }

        public static Vector3 Normalize(Vector3 value)
        {
            float length = Magnitude(value);
            if (length > 1E-05f)
                return value / length;
            return zero;
        }

        public void Normalize()
        {
            float length = Magnitude(this);
            if (length > 1E-05f)
                this = this / length;
            else
                this = zero;
        }

        public Vector3 normalized { get { return Normalize(this); } }

        public override string ToString()
        {
            return EngineStringFormat.Format(kPattern, new object[] {x, y, z});
        }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kFormattedPattern, new object[] {x.ToString(format), y.ToString(format), z.ToString(format)});
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Dot(Vector3 lhs, Vector3 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z; }

        public static Vector3 Project(Vector3 vector, Vector3 onNormal)
        {
            float sqr = Dot(onNormal, onNormal);
            if (sqr < 1.17549435E-38f)
                return zero;
            return onNormal * Dot(vector, onNormal) / sqr;
        }

        public static Vector3 RemoveProjection(Vector3 direction, Vector3 vector) { return vector - Project(vector, direction); }

        public static float Angle(Vector3 from, Vector3 to)
        {
            float d = Dot(from.normalized, to.normalized);
            float c = Mathf.Clamp(d, -1f, 1f);
            return Mathf.Acos(c) * 57.29578f;
        }

        public static float AngleBetween(Vector3 from, Vector3 to)
        {
            float d = Dot(from.normalized, to.normalized);
            float c = Mathf.Clamp(d, -1f, 1f);
            return Mathf.Acos(c);
        }

        public static float Distance(Vector3 a, Vector3 b)
        {
            Vector3 d = new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
            return Mathf.Sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }

        public static Vector3 ClampMagnitude(Vector3 vector, float maxLength)
        {
            if (vector.sqrMagnitude > maxLength * maxLength)
                return vector.normalized * maxLength;
            return vector;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Magnitude(Vector3 a) { return Mathf.Sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
        public float magnitude { get { return Mathf.Sqrt(x * x + y * y + z * z); } }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float SqrMagnitude(Vector3 a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
        public float sqrMagnitude { get { return x * x + y * y + z * z; } }

        public static Vector3 Min(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(Mathf.Min(lhs.x, rhs.x), Mathf.Min(lhs.y, rhs.y), Mathf.Min(lhs.z, rhs.z));
        }

        public static Vector3 Max(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y), Mathf.Max(lhs.z, rhs.z));
        }

        public static Vector3 zero { get { return new Vector3(0f, 0f, 0f); } }
        public static Vector3 one { get { return new Vector3(1f, 1f, 1f); } }
        public static Vector3 forward { get { return new Vector3(0f, 0f, 1f); } }
        public static Vector3 back { get { return new Vector3(0f, 0f, -1f); } }
        public static Vector3 up { get { return new Vector3(0f, 1f, 0f); } }
        public static Vector3 down { get { return new Vector3(0f, -1f, 0f); } }
        public static Vector3 left { get { return new Vector3(-1f, 0f, 0f); } }
        public static Vector3 right { get { return new Vector3(1f, 0f, 0f); } }
        public static Vector3 forwardAlias { get { return new Vector3(0f, 0f, 1f); } }

        // Inlined: Mono inlines a body above 20 bytes of IL only when asked, and the call (the
        // arguments and the result copied through registers and the stack) costs more than the
        // arithmetic. Each operator updates its by-value copy of an operand in place: a new
        // value through the constructor costs the JIT a zeroed temporary and another copy.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator +(Vector3 a, Vector3 b) { a.x += b.x; a.y += b.y; a.z += b.z; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator -(Vector3 a, Vector3 b) { a.x -= b.x; a.y -= b.y; a.z -= b.z; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator -(Vector3 a) { a.x = -a.x; a.y = -a.y; a.z = -a.z; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator *(Vector3 a, float d) { a.x *= d; a.y *= d; a.z *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator *(float d, Vector3 a) { a.x *= d; a.y *= d; a.z *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator /(Vector3 a, float d) { a.x /= d; a.y /= d; a.z /= d; return a; }

        // Tolerant: the squared length of the difference against 9.99999944e-11; NaN makes both false.
        public static bool operator ==(Vector3 lhs, Vector3 rhs) { return SqrMagnitude(lhs - rhs) < 9.99999944E-11f; }
        public static bool operator !=(Vector3 lhs, Vector3 rhs) { return SqrMagnitude(lhs - rhs) >= 9.99999944E-11f; }
    }
}
