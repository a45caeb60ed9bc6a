using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Rotation with the layout of Quaternionf: (x, y, z) the vector part, w the scalar part.
    // Products, the point rotation, Dot, Angle and the equality are script arithmetic; the
    // conversions and interpolations are raw internal calls (LookRotation may log, so it is regular).
    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        private const string kIndexMessage = "Invalid Quaternion index!";
        private const string kPattern = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
        private const string kFormattedPattern = "({0}, {1}, {2}, {3})";

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException(kIndexMessage);
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    default: return w;
                }
            }
            set
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException(kIndexMessage);
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    default: w = value; break;
                }
            }
        }

        public void Set(float new_x, float new_y, float new_z, float new_w)
        {
            x = new_x;
            y = new_y;
            z = new_z;
            w = new_w;
        }

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        public static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

        public static Quaternion AngleAxis(float angle, Vector3 axis) { return INTERNAL_CALL_AngleAxis(angle, ref axis); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis);

        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
            angle = angle * 57.29578f;
        }

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            return INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection);

        public void SetFromToRotation(Vector3 fromDirection, Vector3 toDirection) { this = FromToRotation(fromDirection, toDirection); }

        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards) { return INTERNAL_CALL_LookRotation(ref forward, ref upwards); }

        public static Quaternion LookRotation(Vector3 forward)
        {
            Vector3 upwards = Vector3.up;
            return INTERNAL_CALL_LookRotation(ref forward, ref upwards);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards);

        public void SetLookRotation(Vector3 view)
        {
            Vector3 up = Vector3.up;
            SetLookRotation(view, up);
        }

        public void SetLookRotation(Vector3 view, Vector3 up) { this = LookRotation(view, up); }

        // The wrappers of the hot raw calls are inlined, so the caller's values reach the call without
        // another by-value copy and call.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion Slerp(Quaternion from, Quaternion to, float t) { return INTERNAL_CALL_Slerp(ref from, ref to, t); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_Slerp(ref Quaternion from, ref Quaternion to, float t);

        public static Quaternion Lerp(Quaternion from, Quaternion to, float t) { return INTERNAL_CALL_Lerp(ref from, ref to, t); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_Lerp(ref Quaternion from, ref Quaternion to, float t);

        public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_UnclampedSlerp(ref Quaternion from, ref Quaternion to, float t);

        public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
        {
            float angle = Angle(from, to);
            if (angle == 0f)
                return to;
            float t = maxDegreesDelta / angle;
            return UnclampedSlerp(from, to, Mathf.Min(1f, t));
        }

        public static Quaternion Inverse(Quaternion rotation) { return INTERNAL_CALL_Inverse(ref rotation); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_Inverse(ref Quaternion rotation);

        public static float Angle(Quaternion a, Quaternion b)
        {
            float d = Dot(a, b);
            float c = Mathf.Min(Mathf.Abs(d), 1f);
            return Mathf.Acos(c) * 2f * 57.29578f;
        }

        public Vector3 eulerAngles
        {
            get { return Internal_ToEulerRad(this) * 57.29578f; }
            set { this = Internal_FromEulerRad(value * 0.0174532924f); }
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion Euler(float x, float y, float z) { return Internal_FromEulerRad(new Vector3(x, y, z) * 0.0174532924f); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(euler * 0.0174532924f); }

        private static Vector3 Internal_ToEulerRad(Quaternion rotation) { return INTERNAL_CALL_Internal_ToEulerRad(ref rotation); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation);

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Quaternion Internal_FromEulerRad(Vector3 euler) { return INTERNAL_CALL_Internal_FromEulerRad(ref euler); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler);

        private static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle);

        public static Quaternion AxisAngle(Vector3 axis, float angle) { return INTERNAL_CALL_AxisAngle(ref axis, angle); }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle);

        // Radian forms, each a one-line forward.
        public static Quaternion FromEulerRad(float x, float y, float z) { return Internal_FromEulerRad(new Vector3(x, y, z)); }
        public static Quaternion FromEulerRad(Vector3 euler) { return Internal_FromEulerRad(euler); }
        public void SetFromEulerRad(float x, float y, float z) { this = Internal_FromEulerRad(new Vector3(x, y, z)); }
        public void SetFromEulerRad(Vector3 euler) { this = Internal_FromEulerRad(euler); }
        public Vector3 ToEulerRad() { return Internal_ToEulerRad(this); }
        public static Quaternion FromEulerRadAlias(float x, float y, float z) { return FromEulerRad(x, y, z); }
        public static Quaternion FromEulerRadAlias(Vector3 euler) { return FromEulerRad(euler); }
        public void ToAxisAngleRad(out Vector3 axis, out float angle) { Internal_ToAxisAngleRad(this, out axis, out angle); }
        public void SetFromEulerRadAlias(float x, float y, float z) { SetFromEulerRad(new Vector3(x, y, z)); }
        public void SetFromEulerRadAlias(Vector3 euler) { this = FromEulerRad(euler); }
        public static Vector3 ToEulerRad(Quaternion rotation) { return Internal_ToEulerRad(rotation); }
        public Vector3 ToEulerRadAlias() { return Internal_ToEulerRad(this); }
        public void SetFromAxisAngleRad(Vector3 axis, float angle) { this = AxisAngle(axis, angle); }

        // Hamilton product: lhs applied after rhs. One expression per component, not normalised.
        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                                  lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                                  lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                                  lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        // The point rotated by the rotation, through the stored doubled products.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            return Rotate(ref rotation, point.x, point.y, point.z);
        }

        // The body of rotation * point over the point's components, for callers that hold the
        // rotation in a local and would otherwise copy it and a vector as by-value arguments.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal static Vector3 Rotate(ref Quaternion rotation, float px, float py, float pz)
        {
            float x2 = rotation.x * 2f;
            float y2 = rotation.y * 2f;
            float z2 = rotation.z * 2f;
            float xx = rotation.x * x2;
            float yy = rotation.y * y2;
            float zz = rotation.z * z2;
            float xy = rotation.x * y2;
            float xz = rotation.x * z2;
            float yz = rotation.y * z2;
            float wx = rotation.w * x2;
            float wy = rotation.w * y2;
            float wz = rotation.w * z2;
            Vector3 result;
            result.x = (1f - (yy + zz)) * px + (xy - wz) * py + (xz + wy) * pz;
            result.y = (xy + wz) * px + (1f - (xx + zz)) * py + (yz - wx) * pz;
            result.z = (xz - wy) * px + (yz + wx) * py + (1f - (xx + yy)) * pz;
            return result;
        }

        // Tolerant: the dot product against 0.999998987, without its absolute value; NaN makes both false.
        public static bool operator ==(Quaternion lhs, Quaternion rhs) { return Dot(lhs, rhs) > 0.999998987f; }
        public static bool operator !=(Quaternion lhs, Quaternion rhs) { return Dot(lhs, rhs) <= 0.999998987f; }

        public override int GetHashCode()
        {
            return FloatBits.Of(x) ^ (FloatBits.Of(y) << 2) ^ (FloatBits.Of(z) >> 2) ^ (FloatBits.Of(w) >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion q = (Quaternion)other;
            return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
        }

        public override string ToString()
        {
            return EngineStringFormat.Format(kPattern, new object[] {x, y, z, w});
        }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kFormattedPattern,
                                             new object[] {x.ToString(format), y.ToString(format), z.ToString(format), w.ToString(format)});
        }
    }
}
