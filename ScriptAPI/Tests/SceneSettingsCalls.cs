using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Controls and read-backs for the render-settings, occlusion, level-of-detail, gradient and
    // text-mesh tests; bodies in Runtime/Mono/Tests/SceneSettingsCalls.cpp.
    public static class SceneSettingsCalls
    {
        // Render settings and a halo manager in the scene's slots where it has none; the removal
        // destroys only what the install made.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InstallSceneManagers();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RemoveSceneManagers();

        // A built-in vector of the device by name, and the current fog mode shader passes follow.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 DeviceBuiltinVector(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CurrentFogMode();

        // The ambient colour the device was last given.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 DeviceAmbient();

        // A flare asset; the light's flare entry in the flare manager (false without one).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Flare MakeFlare();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool LightFlareEntry(Light light, out float brightness, out float fadeSpeed);

        // The light's halo switch, and the size of its halo record (-1 without one).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLightDrawHalo(Light light, bool draw);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LightHaloSize(Light light);

        // The group's index in the LOD manager (-1 unregistered, 0 registered while disabled), its
        // record's forced mask, the records in the manager, a level's height and renderer IDs.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LODGroupIndex(LODGroup group);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LODForcedMask(LODGroup group);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LODManagerRecordCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LODHeight(LODGroup group, int level);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] LODRendererIDs(LODGroup group, int level);

        // Occlusion data with one gate naming the portal, made current in the renderer scene and
        // its static part rebuilt: the portal's gate index. The gate's bit; the data's removal.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int AttachPortalGate(OcclusionPortal portal);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GateOpen(int gate);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DropOcclusionData();

        // Text-mesh rebuilds since start-up, over every text mesh.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextMeshRebuildCount();

        // Nanoseconds per native gradient evaluation (the same three-key gradient the benchmark
        // evaluates from script).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeGradientEvaluateNanoseconds(Gradient gradient, int count);
    }
}
