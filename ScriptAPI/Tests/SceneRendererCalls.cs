using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls for the skinned mesh, line, flare and light-data tests; bodies in
    // Runtime/Mono/Tests/SceneRendererCalls.cpp.
    public static class SceneRendererCalls
    {
        // Whether the renderer is in the renderer scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsInScene(Renderer renderer);

        // The renderers' pending update of a frame (scene membership, bounds).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UpdatePendingRenderers();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LinePositionCount(LineRenderer line);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 LinePosition(LineRenderer line, int index);

        // (start width, end width).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector2 LineWidths(LineRenderer line);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Color32 LineColor(LineRenderer line, bool end);

        // A new flare asset.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Flare NewFlare();

        // The flare manager's entry of a registered lens flare; false when it is not registered.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FlareManagerEntry(LensFlare flare, out int flareID, out float brightness, out float fadeSpeed,
                                                    out Color color);

        // The instance ID the skinned mesh renderer stores as its root bone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RootBoneID(SkinnedMeshRenderer renderer);

        // The probe cell the renderer found last.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LightProbeCell(Renderer renderer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLightProbeCell(Renderer renderer, int cell);

        // Probes of inner cells: per cell four probe indices, then the neighbours across the faces
        // opposite them; 27 coefficients per probe. Null when the data is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern LightProbes NewLightProbes(Vector3[] positions, float[] coefficients, int[] cells);

        // Calls the property's setter with the value as it is (no argument type check); false when
        // there is no such setter or it threw.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetPropertyUnchecked(object target, string property, object value);

        // Nanoseconds per native combine of the meshes into target, mesh i translated by (2 i, 0, 0),
        // merged into one submesh.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeCombineNanoseconds(Mesh[] meshes, Mesh target, int count);
    }
}
