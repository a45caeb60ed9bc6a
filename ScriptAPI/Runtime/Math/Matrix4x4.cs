using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // 4 x 4 transform, column-major: element (row r, column c) is element number r + 4c, the layout
    // of the native Matrix4x4f. Points are column vectors; the translation is column 3. Products and
    // transforms are written out element by element; inverse, transpose, TRS, the identity test
    // and the projections are internal calls.
    public struct Matrix4x4
    {
        public float m00, m10, m20, m30;
        public float m01, m11, m21, m31;
        public float m02, m12, m22, m32;
        public float m03, m13, m23, m33;

        private const string kIndexMessage = "Invalid matrix index!";
        private const string kPattern =
            "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n" +
            "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";
        private const string kFormattedPattern =
            "{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n";

        // Only the combined number row + column * 4 is checked, so (4, 0) reads element (0, 1).
        public float this[int row, int column]
        {
            get { return this[row + column * 4]; }
            set { this[row + column * 4] = value; }
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return m00; case 1: return m10; case 2: return m20; case 3: return m30;
                    case 4: return m01; case 5: return m11; case 6: return m21; case 7: return m31;
                    case 8: return m02; case 9: return m12; case 10: return m22; case 11: return m32;
                    case 12: return m03; case 13: return m13; case 14: return m23; case 15: return m33;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
            set
            {
                switch (index)
                {
                    case 0: m00 = value; break; case 1: m10 = value; break; case 2: m20 = value; break; case 3: m30 = value; break;
                    case 4: m01 = value; break; case 5: m11 = value; break; case 6: m21 = value; break; case 7: m31 = value; break;
                    case 8: m02 = value; break; case 9: m12 = value; break; case 10: m22 = value; break; case 11: m32 = value; break;
                    case 12: m03 = value; break; case 13: m13 = value; break; case 14: m23 = value; break; case 15: m33 = value; break;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
        }

        public Vector4 GetColumn(int i) { return new Vector4(this[0, i], this[1, i], this[2, i], this[3, i]); }
        public Vector4 GetRow(int i) { return new Vector4(this[i, 0], this[i, 1], this[i, 2], this[i, 3]); }

        public void SetColumn(int i, Vector4 v)
        {
            this[0, i] = v.x;
            this[1, i] = v.y;
            this[2, i] = v.z;
            this[3, i] = v.w;
        }

        public void SetRow(int i, Vector4 v)
        {
            this[i, 0] = v.x;
            this[i, 1] = v.y;
            this[i, 2] = v.z;
            this[i, 3] = v.w;
        }

        // Full projective transform: x', y', z' and w from the four rows, then x', y', z' times 1 / w.
        // No test for w = 0: the result is then infinite or NaN.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3 MultiplyPoint(Vector3 v)
        {
            Vector3 result;
            result.x = m00 * v.x + m01 * v.y + m02 * v.z + m03;
            result.y = m10 * v.x + m11 * v.y + m12 * v.z + m13;
            result.z = m20 * v.x + m21 * v.y + m22 * v.z + m23;
            float w = m30 * v.x + m31 * v.y + m32 * v.z + m33;
            w = 1f / w;
            result.x *= w;
            result.y *= w;
            result.z *= w;
            return result;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3 MultiplyPoint3x4(Vector3 v)
        {
            Vector3 result;
            result.x = m00 * v.x + m01 * v.y + m02 * v.z + m03;
            result.y = m10 * v.x + m11 * v.y + m12 * v.z + m13;
            result.z = m20 * v.x + m21 * v.y + m22 * v.z + m23;
            return result;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3 MultiplyVector(Vector3 v)
        {
            Vector3 result;
            result.x = m00 * v.x + m01 * v.y + m02 * v.z;
            result.y = m10 * v.x + m11 * v.y + m12 * v.z;
            result.z = m20 * v.x + m21 * v.y + m22 * v.z;
            return result;
        }

        public static Matrix4x4 operator *(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            Matrix4x4 r;
            r.m00 = lhs.m00 * rhs.m00 + lhs.m01 * rhs.m10 + lhs.m02 * rhs.m20 + lhs.m03 * rhs.m30;
            r.m01 = lhs.m00 * rhs.m01 + lhs.m01 * rhs.m11 + lhs.m02 * rhs.m21 + lhs.m03 * rhs.m31;
            r.m02 = lhs.m00 * rhs.m02 + lhs.m01 * rhs.m12 + lhs.m02 * rhs.m22 + lhs.m03 * rhs.m32;
            r.m03 = lhs.m00 * rhs.m03 + lhs.m01 * rhs.m13 + lhs.m02 * rhs.m23 + lhs.m03 * rhs.m33;
            r.m10 = lhs.m10 * rhs.m00 + lhs.m11 * rhs.m10 + lhs.m12 * rhs.m20 + lhs.m13 * rhs.m30;
            r.m11 = lhs.m10 * rhs.m01 + lhs.m11 * rhs.m11 + lhs.m12 * rhs.m21 + lhs.m13 * rhs.m31;
            r.m12 = lhs.m10 * rhs.m02 + lhs.m11 * rhs.m12 + lhs.m12 * rhs.m22 + lhs.m13 * rhs.m32;
            r.m13 = lhs.m10 * rhs.m03 + lhs.m11 * rhs.m13 + lhs.m12 * rhs.m23 + lhs.m13 * rhs.m33;
            r.m20 = lhs.m20 * rhs.m00 + lhs.m21 * rhs.m10 + lhs.m22 * rhs.m20 + lhs.m23 * rhs.m30;
            r.m21 = lhs.m20 * rhs.m01 + lhs.m21 * rhs.m11 + lhs.m22 * rhs.m21 + lhs.m23 * rhs.m31;
            r.m22 = lhs.m20 * rhs.m02 + lhs.m21 * rhs.m12 + lhs.m22 * rhs.m22 + lhs.m23 * rhs.m32;
            r.m23 = lhs.m20 * rhs.m03 + lhs.m21 * rhs.m13 + lhs.m22 * rhs.m23 + lhs.m23 * rhs.m33;
            r.m30 = lhs.m30 * rhs.m00 + lhs.m31 * rhs.m10 + lhs.m32 * rhs.m20 + lhs.m33 * rhs.m30;
            r.m31 = lhs.m30 * rhs.m01 + lhs.m31 * rhs.m11 + lhs.m32 * rhs.m21 + lhs.m33 * rhs.m31;
            r.m32 = lhs.m30 * rhs.m02 + lhs.m31 * rhs.m12 + lhs.m32 * rhs.m22 + lhs.m33 * rhs.m32;
            r.m33 = lhs.m30 * rhs.m03 + lhs.m31 * rhs.m13 + lhs.m32 * rhs.m23 + lhs.m33 * rhs.m33;
            return r;
        }

        public static Vector4 operator *(Matrix4x4 lhs, Vector4 v)
        {
            Vector4 r;
            r.x = lhs.m00 * v.x + lhs.m01 * v.y + lhs.m02 * v.z + lhs.m03 * v.w;
            r.y = lhs.m10 * v.x + lhs.m11 * v.y + lhs.m12 * v.z + lhs.m13 * v.w;
            r.z = lhs.m20 * v.x + lhs.m21 * v.y + lhs.m22 * v.z + lhs.m23 * v.w;
            r.w = lhs.m30 * v.x + lhs.m31 * v.y + lhs.m32 * v.z + lhs.m33 * v.w;
            return r;
        }

        public static Matrix4x4 Scale(Vector3 v)
        {
            Matrix4x4 m = zero;
            m.m00 = v.x;
            m.m11 = v.y;
            m.m22 = v.z;
            m.m33 = 1f;
            return m;
        }

        public static Matrix4x4 zero { get { return new Matrix4x4(); } }

        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 m = new Matrix4x4();
                m.m00 = 1f;
                m.m11 = 1f;
                m.m22 = 1f;
                m.m33 = 1f;
                return m;
            }
        }

        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s) { return INTERNAL_CALL_TRS(ref pos, ref q, ref s); }
        public void SetTRS(Vector3 pos, Quaternion q, Vector3 s) { this = TRS(pos, q, s); }
        public static Matrix4x4 Inverse(Matrix4x4 m) { return INTERNAL_CALL_Inverse(ref m); }
        public static Matrix4x4 Transpose(Matrix4x4 m) { return INTERNAL_CALL_Transpose(ref m); }
        public static bool Invert(Matrix4x4 inMatrix, out Matrix4x4 dest) { return INTERNAL_CALL_Invert(ref inMatrix, out dest); }
        public Matrix4x4 inverse { get { return Inverse(this); } }
        public Matrix4x4 transpose { get { return Transpose(this); } }

        // Tolerant: the four columns compared in order with the Vector4 tolerance; a NaN element
        // makes two matrices unequal.
        public static bool operator ==(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            return lhs.GetColumn(0) == rhs.GetColumn(0) && lhs.GetColumn(1) == rhs.GetColumn(1) &&
                   lhs.GetColumn(2) == rhs.GetColumn(2) && lhs.GetColumn(3) == rhs.GetColumn(3);
        }

        public static bool operator !=(Matrix4x4 lhs, Matrix4x4 rhs) { return !(lhs == rhs); }

        public override bool Equals(object other)
        {
            if (!(other is Matrix4x4))
                return false;
            Matrix4x4 m = (Matrix4x4)other;
            return GetColumn(0).Equals(m.GetColumn(0)) && GetColumn(1).Equals(m.GetColumn(1)) &&
                   GetColumn(2).Equals(m.GetColumn(2)) && GetColumn(3).Equals(m.GetColumn(3));
        }

        public override int GetHashCode()
        {
            return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^
                   (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
        }

        public override string ToString()
        {
            return EngineStringFormat.Format(kPattern, new object[] {
                m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33 });
        }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kFormattedPattern, new object[] {
                m00.ToString(format), m01.ToString(format), m02.ToString(format), m03.ToString(format),
                m10.ToString(format), m11.ToString(format), m12.ToString(format), m13.ToString(format),
                m20.ToString(format), m21.ToString(format), m22.ToString(format), m23.ToString(format),
                m30.ToString(format), m31.ToString(format), m32.ToString(format), m33.ToString(format) });
        }

        // The native math calls (raw: stateless, no allocation, no log); internal, so that the
        // tests reach them beside the members built on them.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 inMatrix, out Matrix4x4 dest);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m);

        public extern bool isIdentity { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    }
}
