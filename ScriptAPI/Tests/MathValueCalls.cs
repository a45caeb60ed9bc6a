using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The engine's own math on the script value types, for the managed-against-native checks and
    // the benchmarks (bodies in Runtime/Mono/Tests/MathValueCalls.cpp).
    public static class MathValueCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Product(ref Matrix4x4 a, ref Matrix4x4 b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 MultiplyPoint3(ref Matrix4x4 m, ref Vector3 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 MultiplyVector3(ref Matrix4x4 m, ref Vector3 direction);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Contains(ref Bounds box, ref Vector3 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float SqrDistance(ref Bounds box, ref Vector3 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IntersectRay(ref Ray ray, ref Bounds box, out float distance);

        // The math oracle's quaternion rows: the count, the quaternion of row i and element
        // (r, c) of its rotation matrix computed independently in double precision.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int OracleRotationCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Quaternion OracleRotation(int row);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double OracleRotationElement(int row, int r, int c);

        // Native loops of count MultiplyMatrix4x4 / MultiplyPoint3 calls, in nanoseconds per call.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double ProductNanoseconds(int count);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double MultiplyPoint3Nanoseconds(int count);

    }
}
