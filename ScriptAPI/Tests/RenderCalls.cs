using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Controls and read-backs for the camera, light, render-texture and screen tests; bodies in
    // Runtime/Mono/Tests/RenderCalls.cpp.
    // A screen-texture record as the native DrawTexture call received it, references as instance
    // IDs (0: none).
    public struct ScreenTextureRecord
    {
        public Rect screenRect;
        public int textureID;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public int materialID;
    }

    public static class RenderCalls
    {
        // The device's render-texture capabilities for one case; RestoreCaps puts back the device's own.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRenderTextureCaps(bool renderToTexture, bool cube, int maxSize, bool stencil);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RestoreCaps();

        // Whether the device makes mip-mapped render textures (RestoreCaps puts it back).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetMipMappedRenderTextureCap(bool mipMapped);

        // Whether the device reports sRGB render targets, and the player settings' colour space
        // (0 gamma, 1 linear); RestoreCaps puts both back.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetColorSpace(bool sRGBTargets, int colorSpace);

        // Starts (true) or stops recording the records the native DrawTexture call receives; both
        // forget the records so far. LastScreenTexture answers how many arrived and the last one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RecordScreenTextures(bool record);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastScreenTexture(out ScreenTextureRecord record);

        // The temporary pool's collection as the player loop runs it once per frame, frames times.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PoolFrames(int frames);

        // Nanoseconds per native GetTempBuffer + ReleaseTempBuffer of a warm 128 x 128 request.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeTemporaryPairNanoseconds(int count);

        // The recording device's log: emptied, and the number of its entries that are exactly the text.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearDeviceLog();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DeviceLogCount(string entry);

        // The recording device's log entries, in order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] DeviceLog();

        // gluProject of the point with the camera's view and projection matrices and its rounded
        // pixel rectangle (libGLU, in double precision).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 GluProject(Camera camera, Vector3 point);

        // How often the camera rebuilt its projection so far.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ProjectionRecomputes(Camera camera);

        // The number of explicit colour buffers the camera targets.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TargetColorBufferCount(Camera camera);

        // The light's cached device description: its validity, and a use that builds it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool LightDescriptionValid(Light light);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseLightDescription(Light light);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CheckLightConsistency(Light light);

        // A texture of the size (a cube map: square faces of side width).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Texture MakeTexture(int width, int height, bool cube);

        // The render manager's window rectangle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetWindowRect(Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Rect GetWindowRect();

        // The screen state's requested rendering size.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RequestedRenderingSize(out int width, out int height);

        // The level of the real GL ES device the host runs on (2 or 3), 0 on the recording device.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RealDeviceLevel();

        // The texture's pixels (a face of a cube texture; null: the back buffer) as RGBA8 rows from
        // the bottom, read back from the device with the texture made active for the read; the
        // render texture active before is active again afterwards.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] ReadPixels(RenderTexture texture, int face);

        // One pixel of whatever target the device renders into now, as RGBA8, nothing made active.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] ReadBoundPixel(int x, int y);

        // The device profile's main-screen scale (the density cache emptied).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreenScale(float scale);

        // The size the screen reports (Screen.width, Screen.height) from now on, as the view sets
        // it after making its surface; the caller puts the size it read before back.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreenSize(int width, int height);

        // The device's draw calls counted so far in its current statistics frame (cases read it
        // before and after a render).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DeviceDrawCalls();

        // The device's instancing capability for one case (RestoreCaps puts it back).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetInstancingCap(bool instancing);

        // The renderers queued for the camera's own render, or for every camera (null); the queued
        // renderer at index: its layer, its submesh, and the float its copied property block holds
        // under the name (NaN without a block or without the name).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedRendererCount(Camera camera);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedRendererLayer(Camera camera, int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedRendererSubmesh(Camera camera, int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float QueuedRendererFloat(Camera camera, int index, int nameID);

        // The queued renderer's shadow flags: 1 when it casts, plus 2 when it receives.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedRendererShadows(Camera camera, int index);

        // Empties the queue QueuedRendererCount reads (its renderers are deleted).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearQueuedRenderers(Camera camera);

        // The device's projection matrix and viewport (x, y, width, height).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 DeviceProjection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Rect DeviceViewport();

        // Switches the recording device's log on or off (the benchmarks run it off).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDeviceLogEnabled(bool enabled);

        // Nanoseconds per native device ImmediateVertex in Begin/End batches of 1000 vertices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeImmediateVertexNanoseconds(int batches);
    }
}
