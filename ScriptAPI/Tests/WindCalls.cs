using System.Runtime.CompilerServices;

namespace VorelTests
{
    // The wind tests' native helpers; bodies in Runtime/Mono/Tests/WindCalls.cpp.
    public static class WindCalls
    {
        // The instance IDs of the listed wind zones, in list order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] ListedZones();

        // The scene's wind at a box (centre, extent) at the current time: x, y, z and w.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] WindAt(float cx, float cy, float cz, float ex, float ey, float ez);
    }
}
