using System;
using System.Runtime.CompilerServices;

namespace VorelTests
{
    // The terrain tests' native helpers; bodies in Runtime/Mono/Tests/TerrainCalls.cpp.
    public static class TerrainCalls
    {
        // The native terrain's neighbours (left, top, right, bottom), zero where none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetNeighbors(IntPtr terrain, out IntPtr left, out IntPtr top, out IntPtr right, out IntPtr bottom);

        // The instance ID of the native terrain's terrain data (0 for none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetTerrainDataID(IntPtr terrain);

        // The tree distance as the component's own getter reads it (the benchmark's reference).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetTreeDistance(IntPtr terrain);

        // Gives the terrain data an r x r heightmap of the world size, every sample at the
        // normalized height.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetFlatHeightmap(VorelEngine.TerrainData data, int resolution, float sizeX, float sizeY, float sizeZ, float height);

        // Nanoseconds per native Heightmap::GetHeights (set false) or SetHeights (set true) of the
        // size x size block at (xBase, yBase), count times over one buffer (the benchmark's reference).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeHeightsNanoseconds(VorelEngine.TerrainData data, bool set, int xBase, int yBase, int size, int count);

        // The terrain data of the serialized file at path under the local ID, loaded as a level load
        // would (null when there is none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern VorelEngine.TerrainData LoadTerrainData(string path, int localID);

        // Whether the pointer is a live native terrain.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsLive(IntPtr terrain);
    }
}
