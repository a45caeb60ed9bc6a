using System.Runtime.CompilerServices;

namespace VorelTests
{
    // The camera stand-in's controls for the camera texture tests.
    public static class WebCamCalls
    {
        // Replaces the device profile's cameras: "name|front|640x480|2-30|lock" lines.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetCameras(string lines);

        // Sets the system version and its flags (the texture cache needs 5.0).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetSystemVersion(string version);

        // Per frame: the capture poll, the camera queues drained, the video textures' update, then one
        // 1/30 s step of the host clock (switched to the virtual clock on first use).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StepCameraFrames(int count);

        // Destroys the object at once (as the engine's immediate destruction does).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyNow(VorelEngine.Object target);
    }
}
