using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The native math library seen from the tests (bodies in Runtime/Mono/Tests/MathCalls.cpp):
    // the landed operations over the same records, and native timing loops for the benchmarks.
    public static class MathCalls
    {
        // True when the host started the runtime with single-precision float evaluation forced.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SinglePrecisionForced();

        // How many script curves' native records have been released since start-up.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ReleasedCurveCount();

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 Normalize(ref Vector3 v);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Dot(ref Vector3 a, ref Vector3 b);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 Cross(ref Vector3 a, ref Vector3 b);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Magnitude(ref Vector3 v);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 Lerp(ref Vector3 a, ref Vector3 b, float t);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Quaternion Multiply(ref Quaternion a, ref Quaternion b);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 Rotate(ref Quaternion q, ref Vector3 v);

        // Nanoseconds per call of a native loop over the landed function: 0 QuaternionSlerp,
        // 1 EulerToQuaternion, 2 InvertMatrix4x4Full.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeLoopNanoseconds(int which, int count);
    }
}
