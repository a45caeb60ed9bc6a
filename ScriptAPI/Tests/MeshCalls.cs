using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls for the mesh and renderer tests; bodies in Runtime/Mono/Tests/MeshCalls.cpp.
    public static class MeshCalls
    {
        // Marks the mesh's vertex streams compressed (non-zero) or raw (0).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetStreamCompression(Mesh mesh, int compression);

        // Appends a blend shape channel of that name (no frames).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AddBlendShape(Mesh mesh, string name);

        // The instance ID of the mesh a mesh renderer holds (0 for none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RendererMeshID(MeshRenderer renderer);

        // The renderer's subset index list (empty when it has none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] SubsetIndices(Renderer renderer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetSceneVisibility(Renderer renderer, bool visible);

        // Whether the device runs fixed-function passes; answers the previous value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetDeviceFixedFunction(bool enabled);

        // Forgets the pass of the last Material.SetPass.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ForgetScriptPass();

        // Sets the device's view, then world matrix, and starts counting buffer draws and keeping
        // the world matrix each one saw.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginDrawCapture(Matrix4x4 world, Matrix4x4 view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EndDrawCapture();

        // The device's world matrix at the last captured draw.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 CapturedDrawWorld();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 DeviceWorld();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 DeviceView();

        // Nanoseconds per build of one mesh from these arrays through the native mesh operations
        // the script setters call (vertices, normals, uv, uv2, colours, three submeshes, bounds).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeSectorMeshNanoseconds(Vector3[] vertices, Vector3[] normals, Vector2[] uv, Vector2[] uv2,
                                                                Color32[] colors, int[] first, int[] second, int[] third, int count);
    }
}
