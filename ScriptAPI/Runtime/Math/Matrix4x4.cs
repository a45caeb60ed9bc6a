using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Column-major: element (row r, column c) is element number r + 4c.
    public struct Matrix4x4
    {
        public float m00, m10, m20, m30;
        public float m01, m11, m21, m31;
        public float m02, m12, m22, m32;
        public float m03, m13, m23, m33;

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
                    default: throw new IndexOutOfRangeException("Invalid matrix index!");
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
                    default: throw new IndexOutOfRangeException("Invalid matrix index!");
                }
            }
        }

        // The matrix internal calls; the managed members built on them (Inverse, Transpose, TRS,
        // the inversion with a result flag) belong with the rest of the matrix type.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 m, out Matrix4x4 dest);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m);

        // Each element within 0.00001 (strictly) of the identity's.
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
