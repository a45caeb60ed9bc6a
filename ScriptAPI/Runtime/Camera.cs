using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum CameraClearFlags
    {
        Skybox = 1,
        Color = 2,
        SolidColor = 2,
        Depth = 3,
        Nothing = 4
    }

    public enum RenderingPath
    {
        UsePlayerSettings = -1,
        VertexLit = 0,
        Forward = 1,
        DeferredLighting = 2
    }

    public enum TransparencySortMode
    {
        Default = 0,
        Perspective = 1,
        Orthographic = 2
    }

    [Flags]
    public enum DepthTextureMode
    {
        None = 0,
        Depth = 1,
        DepthNormals = 2
    }

    // The camera component: projection, viewport and target, the conversions between world,
    // viewport and screen space, the list of all cameras and on-demand rendering. Setters only
    // mark the camera's matrices stale; they are rebuilt on the next read.
    public sealed class Camera : Behaviour
    {
        public extern float fieldOfView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float nearClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float farClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float orthographicSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool orthographic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float aspect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Second names of the field of view, the clip planes and the orthographic flag.
        public float fieldOfViewLegacy { get { return fieldOfView; } set { fieldOfView = value; } }
        public float nearClipPlaneLegacy { get { return nearClipPlane; } set { nearClipPlane = value; } }
        public float farClipPlaneLegacy { get { return farClipPlane; } set { farClipPlane = value; } }
        public bool orthographicLegacy { get { return orthographic; } set { orthographic = value; } }
        public extern RenderingPath renderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderingPath actualRenderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hdr { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TransparencySortMode transparencySortMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int cullingMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int eventMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Color backgroundColor
        {
            get { Color value; INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_backgroundColor(ref Color value);

        // The viewport in 0..1 of the target.
        public Rect rect
        {
            get { Rect value; INTERNAL_get_rect(out value); return value; }
            set { INTERNAL_set_rect(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rect(ref Rect value);

        // The viewport in pixels of the target, cut to the target.
        public Rect pixelRect
        {
            get { Rect value; INTERNAL_get_pixelRect(out value); return value; }
            set { INTERNAL_set_pixelRect(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_pixelRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_pixelRect(ref Rect value);

        public extern float pixelWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float pixelHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern RenderTexture targetTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Matrix4x4 cameraToWorldMatrix { get { Matrix4x4 value; INTERNAL_get_cameraToWorldMatrix(out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_cameraToWorldMatrix(out Matrix4x4 value);

        public Matrix4x4 worldToCameraMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToCameraMatrix(out value); return value; }
            set { INTERNAL_set_worldToCameraMatrix(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldToCameraMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_worldToCameraMatrix(ref Matrix4x4 value);

        // Setting it keeps the matrix until ResetProjectionMatrix.
        public Matrix4x4 projectionMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_projectionMatrix(out value); return value; }
            set { INTERNAL_set_projectionMatrix(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_projectionMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_projectionMatrix(ref Matrix4x4 value);

        public Vector3 velocity { get { Vector3 value; INTERNAL_get_velocity(out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_velocity(out Vector3 value);

        public extern CameraClearFlags clearFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stereoEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float stereoSeparation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stereoConvergence { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useOcclusionCulling { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Exactly 32 distances, one per layer.
        public extern float[] layerCullDistances { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool layerCullSpherical { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern DepthTextureMode depthTextureMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool clearStencilAfterLightingPass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The first enabled camera of an active game object tagged "MainCamera".
        public static extern Camera main { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static Camera mainLegacy { get { return main; } }
        public static extern Camera current { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Off-screen cameras first, each list in depth order.
        public static extern Camera[] allCameras { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int allCamerasCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public void ResetWorldToCameraMatrix() { INTERNAL_CALL_ResetWorldToCameraMatrix(this); }
        public void ResetProjectionMatrix() { INTERNAL_CALL_ResetProjectionMatrix(this); }
        public void ResetAspect() { INTERNAL_CALL_ResetAspect(this); }
        public void ResetReplacementShader() { INTERNAL_CALL_ResetReplacementShader(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ResetWorldToCameraMatrix(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ResetProjectionMatrix(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ResetAspect(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ResetReplacementShader(Camera self);

        // Inlined: the call of the method itself, with the point copied by value, costs the script
        // about as much as the native conversion.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3 WorldToScreenPoint(Vector3 position)
        {
            Vector3 result;
            if (!INTERNAL_CALL_WorldToScreenPoint_Fast(this, ref position, out result))
                result = INTERNAL_CALL_WorldToScreenPoint(this, ref position);
            return result;
        }

        // Raw: false when the camera's handle has no cached camera or its view needs a rebuild.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_WorldToScreenPoint_Fast(Camera self, ref Vector3 position, out Vector3 result);
        public Vector3 WorldToViewportPoint(Vector3 position) { return INTERNAL_CALL_WorldToViewportPoint(this, ref position); }
        public Vector3 ViewportToWorldPoint(Vector3 position) { return INTERNAL_CALL_ViewportToWorldPoint(this, ref position); }
        public Vector3 ScreenToWorldPoint(Vector3 position) { return INTERNAL_CALL_ScreenToWorldPoint(this, ref position); }
        public Vector3 ScreenToViewportPoint(Vector3 position) { return INTERNAL_CALL_ScreenToViewportPoint(this, ref position); }
        public Vector3 ViewportToScreenPoint(Vector3 position) { return INTERNAL_CALL_ViewportToScreenPoint(this, ref position); }
        public Ray ViewportPointToRay(Vector3 position) { return INTERNAL_CALL_ViewportPointToRay(this, ref position); }
        public Ray ScreenPointToRay(Vector3 position) { return INTERNAL_CALL_ScreenPointToRay(this, ref position); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_WorldToScreenPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_WorldToViewportPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_ViewportToWorldPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_ScreenToWorldPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_ScreenToViewportPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_ViewportToScreenPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Ray INTERNAL_CALL_ViewportPointToRay(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Ray INTERNAL_CALL_ScreenPointToRay(Camera self, ref Vector3 position);

        // Fills the array with every camera and answers their number; the array must hold them all.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetAllCameras(Camera[] cameras);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float GetScreenWidth();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float GetScreenHeight();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DoClear();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Render();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderWithShader(Shader shader, string replacementTag);
        // Leaves the camera current and its target active after the render.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderDontRestore();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetReplacementShader(Shader shader, string replacementTag);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetupCurrent(Camera cur);

        // Bit i of the mask renders face i (all six by default).
        public bool RenderToCubemap(Cubemap cubemap) { return Internal_RenderToCubemapTexture(cubemap, 63); }
        public bool RenderToCubemap(Cubemap cubemap, int faceMask) { return Internal_RenderToCubemapTexture(cubemap, faceMask); }
        public bool RenderToCubemap(RenderTexture cubemap) { return Internal_RenderToCubemapRT(cubemap, 63); }
        public bool RenderToCubemap(RenderTexture cubemap, int faceMask) { return Internal_RenderToCubemapRT(cubemap, faceMask); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_RenderToCubemapRT(RenderTexture cubemap, int faceMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_RenderToCubemapTexture(Cubemap cubemap, int faceMask);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyFrom(Camera other);

        public void SetTargetBuffers(RenderBuffer colorBuffer, RenderBuffer depthBuffer) { SetTargetBuffersImpl(ref colorBuffer, ref depthBuffer); }
        public void SetTargetBuffers(RenderBuffer[] colorBuffer, RenderBuffer depthBuffer) { SetTargetBuffersMRTImpl(colorBuffer, ref depthBuffer); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetTargetBuffersImpl(ref RenderBuffer color, ref RenderBuffer depth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetTargetBuffersMRTImpl(RenderBuffer[] color, ref RenderBuffer depth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool IsFiltered(GameObject go);

        // The projection with its near plane replaced by the camera-space clip plane; the camera
        // keeps its own projection.
        public Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane) { return INTERNAL_CALL_CalculateObliqueMatrix(this, ref clipPlane); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Matrix4x4 INTERNAL_CALL_CalculateObliqueMatrix(Camera self, ref Vector4 clipPlane);
    }
}
