#pragma once

// Class 20: the behaviour through which the scene is seen. It owns the projection and view (with
// lazily rebuilt caches behind dirty flags), its viewport inside the render target or window, the
// clear and culling settings, its depth among cameras, its render target (the screen, a render
// texture or explicit buffers) and rendering options, converts points between world, screen and
// viewport space and writes the camera part of the culling parameters. While enabled and active it
// is in the render manager's camera list. Main thread only; the caches fill on read without locks.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>
#include <string>

class Camera;
class CameraRenderLoop;
class CullResults;
class Cubemap;
class Material;
class RenderTexture;
class Shader;
struct CullingParameters;
struct ImageFilter;

// Bits of the render flags passed down the render calls.
enum CameraRenderFlags
{
    // On demand: flares, render-object callbacks, image effects and the GUI layer run even for a
    // disabled camera (on-demand and cube-map renders; never the render manager).
    kRenderFlagStandalone = 1,
    // Camera::SetupRender makes the render target active and sets the viewport.
    kRenderFlagSetRenderTarget = 2,
    // Camera::SetupRender prepares the image-effect targets (Camera::Render sets it).
    kRenderFlagPrepareImageFilters = 4,
    // An on-demand render leaves the render state as the render left it.
    kRenderFlagDontRestoreRenderState = 8,
    // Camera::SetupRender takes the texture that was active when the image effects last ran.
    kRenderFlagSetRenderTargetFinal = 0x10,
    // No scene messages and no GUI layer (a replacement shader was given).
    kRenderFlagExplicitShaderReplace = 0x20,
    kRenderFlagLeftEye = 0x40,
    kRenderFlagRightEye = 0x80
};

// Bits of a cull request.
enum CameraCullFlags
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsShadowCasters = 4
};

// What one culling step is asked to do.
struct CameraCullRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTagID = 0;
    bool hasReplacementTag = false;
    int cullFlags = 0;
};

// The render state an on-demand render saves and puts back.
struct CameraRenderStateBackup
{
    int viewport[4];
    RenderTexture* activeRenderTexture;
    CameraView* currentCamera;
    int currentCameraID;
    Matrix4x4f world, view, projection;
};

// Draws a camera's culled scene in place of its render loop (replacement renders).
typedef void (*CameraCustomRenderFunction)(Camera& camera, CameraRenderLoop& loop, CullResults& results);

// A ray: origin and normalized direction.
struct CameraRay
{
    Vector3f origin;
    Vector3f direction;
};

// An explicit render target: the render texture that owns the surface (null for the screen) and
// the surface (null stands for the back buffer).
struct CameraRenderBuffer
{
    RenderTexture* texture = nullptr;
    RenderSurfaceHandle surface = nullptr;
};

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4
};

enum RenderingPath
{
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2
};

// Bits of depthTextureMode.
enum DepthTextureModeBits
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2
};

class Camera : public Behaviour, public CameraView, public RenderManagerCamera
{
    VOREL_OBJECT_CLASS(Camera, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kMaxColorBuffers = 4,
        kLayerCount = 32
    };

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // RenderManagerCamera.
    int GetInstanceID() const override { return Object::GetInstanceID(); }
    Rectf GetNormalizedViewportRect() const override { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect) override;
    Rectf GetScreenViewportRect() const override { return GetScreenViewportRect(false); }
    bool GetOrthographic() const override { return m_Orthographic; }
    const Matrix4x4f& GetProjectionMatrix() const override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void ResetProjectionMatrix() override;
    bool GetEnabled() const override { return Behaviour::GetEnabled(); }
    bool HasTargetTexture() const override { return GetTargetTexture() != nullptr; }

    // CameraView.
    int GetViewInstanceID() const override { return Object::GetInstanceID(); }
    Rectf GetScreenViewportRect(bool zeroOrigin) const override;
    Rectf GetRenderRect() const override;
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return ViewMatrix(); }
    bool GetHDR() const override;

    // Matrices.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const { return m_ClipDirty ? RebuildWorldToClipMatrix() : m_WorldToClipMatrix; }
    Vector3f GetPosition() const;
    Matrix4x4f GetSkyboxProjectionMatrix(float nearPlane) const;
    Matrix4x4f GetFieldProjectionMatrix(float nearPlane, float farPlane) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    bool IsProjectionAutomatic() const { return m_AutoProjection != 0; }
    bool IsViewAutomatic() const { return m_AutoView != 0; }
    // The view matrix needs no rebuild from the transform (conversions may then run without
    // touching the transform hierarchy).
    bool IsViewCurrent() const { return m_ViewDirty == 0 || m_AutoView == 0; }
    bool IsFrustumAutomatic() const { return m_AutoFrustum != 0; }

    // Rectangles.
    Rectf GetCameraTargetRect(bool zeroOrigin) const;
    void SetPixelRect(const Rectf& rect);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect() override;
    void ResetAspectIfAuto();
    bool IsAspectAutomatic() const override { return m_AutoAspect != 0; }

    // Projection fields.
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNearClipPlane(float value);
    float GetFar() const { return m_FarClip; }
    void SetFarClipPlane(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    void SetOrthographic(bool orthographic);

    // Clearing, layers and order.
    int GetClearFlags() const { return (int)m_ClearFlags; }
    void SetClearFlags(int flags) { m_ClearFlags = (uint32_t)flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const override { return m_Depth; }
    void SetDepth(float depth);
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kLayerCount]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }

    // Targets.
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    // Count 1..4; a null surface stands for the back buffer. Refusals log an error and keep the
    // target.
    bool SetTargetBuffers(int count, const CameraRenderBuffer* colorBuffers, const CameraRenderBuffer& depthBuffer);
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    // The surfaces drawn to, the device's current back buffer where the camera draws to the window.
    RenderSurfaceHandle GetTargetColorBuffer(int index) const;
    RenderSurfaceHandle GetTargetDepthBuffer() const;
    RenderTexture* GetTargetBuffersOwner() const { return m_TargetBuffersOwner; }
    int GetTargetDisplay() const { return (int)m_TargetDisplay; }
    void SetTargetDisplay(int display) { m_TargetDisplay = (uint32_t)display; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    int GetTargetCubeFace() const { return m_TargetCubeFace; }
    // Sends every camera whose explicit buffers are the display's back to the screen target.
    static void ReleaseCamerasOnDisplay(RenderSurfaceHandle colorBuffer, RenderSurfaceHandle depthBuffer);

    // Rendering options.
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    int CalculateRenderingPath() const;
    bool GetHDRFlag() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    bool GetStereoEnabled() const override;
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float value) { m_StereoSeparation = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float value) { m_StereoConvergence = value; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    void SetReplacementShader(PPtr<Shader> shader, const std::string& tag);
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // Each render: velocity from the move since the previous one, times the inverse frame time.
    void UpdateVelocity();
    bool CanRender() const;
    void CopyFrom(const Camera& other);

    // Conversions; screen points are pixels of the target, z a distance in front of the camera.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* success = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    CameraRay ScreenPointToRay(const Vector3f& point) const;
    CameraRay ViewportPointToRay(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    float GetProjectedPixelScale() const;

    // Culling.
    void FillCullingParameters(CullingParameters& parameters) const;
    // Six planes of the matrix; with an automatic view or forceExact the near and far planes are
    // exact ones from the Transform. outBase is the far plane's offset without the far distance.
    void ComputeCullingPlanes(const Matrix4x4f& worldToClip, float farDistance, bool forceExact, Plane outPlanes[6],
                              float& outBase) const;
    void WriteCullingCameraValues(CullingParameters& parameters, const Plane* planes, int planeCount) const;

    // ---- rendering (managed builds: the render loops draw with materials) ----

    // Culls for the render manager's frame pass (cull flags 4, plus 2 with occlusion culling).
    void Cull(CullResults& results);
    // Culls for an on-demand render (flags 5, plus 2 with occlusion culling).
    void StandaloneCull(Shader* replacementShader, const std::string& replacementTag, CullResults& results);
    // The common step: re-entry guard, "OnPreCull", terrains, the culling input, shadow-cull data and
    // the scene cull; the results are marked culled at its end.
    void RunCulling(const CameraCullRequest& request, CullResults& results);
    // The five node sources, the culling parameters, occlusion, path and LOD data. The LOD arrays
    // and the tree nodes live in the results.
    void FillCullingInput(const CameraCullRequest& request, int renderingPath, CullingParameters& parameters,
                          CullResults& results);

    // One full render of culled results (nothing when they are not culled or the camera is
    // rendering already).
    void Render(CullResults& results, int renderFlags);
    // "OnPreRender", the render loop (or the custom function), "OnPostRender".
    void RenderScene(CullResults& results, CameraCustomRenderFunction function, int renderFlags);
    // HDR decision, the current target texture, viewport, matrices and built-in values.
    void SetupRender(int renderFlags = 0);
    // Makes the camera current and sets it up with flags 3.
    void SetupCurrent();
    void SetBuiltinShaderValues() const;
    // Whether the camera renders through an intermediate image-effect texture (decision U).
    bool UsesIntermediateTarget() const;
    // Whether the camera draws straight into the back buffer, given decision U (decision S).
    bool RendersToBackBuffer(bool usesIntermediateTarget) const;
    // The anti-aliasing the image-effect targets take from the target texture.
    int GetTargetAntiAliasing() const;

    // Clears as the clear flags say, the skybox included.
    void DoClear();
    // The render loops' clear: the clear flags' bits (only colour with colourOnly), the background
    // colour linearised in linear colour space, over the render rectangle.
    void Clear(bool colorOnly = false);
    // Clears the rectangle (bits: 1 colour, 2 depth, 4 stencil) through the scissor, then
    // disables the scissor.
    static void ClearRect(uint32_t clearBits, const Rectf& rect, const ColorRGBA& color);
    Material* GetSkyboxMaterial() const;
    void RenderSkybox();

    // Renders on demand (flags 2, or 10 to keep the render state); a replacement shader with its
    // tag draws without scene messages.
    void StandaloneRender(int renderFlags, Shader* replacementShader, const std::string& replacementTag);
    // The camera's depth and depth-normals textures for this render (depthTextureMode, adjusted for
    // the pre-pass path), each a replacement render into a pooled texture bound to its global name.
    void RenderCameraDepthTextures(CullResults& results);
    // One such pass into the slot; false when skipped (no shader, no temporary texture).
    bool RenderDepthTexture(CullResults& results, RenderTexture*& slot, int format, Shader* shader,
                            const ColorRGBA& clearColor, const char* globalTextureName);
    // "Hidden/Camera-DepthTexture" / "Hidden/Camera-DepthNormalTexture" when loaded and supported.
    static Shader* GetDepthTextureShader();
    static Shader* GetDepthNormalsTextureShader();
    // Renders the faces in the mask into a cube render texture / into a Cubemap (read back and
    // uploaded); false on invalid input or without device support.
    bool Internal_RenderToCubemapRT(RenderTexture* texture, int faceMask);
    bool Internal_RenderToCubemapTexture(Cubemap* cubemap, int faceMask);
    // The two-eye render with the device's stereo mode (2 side by side, 4 and 8 over and under).
    void RenderStereo(int renderFlags);
    void RenderStereoEyes(int renderFlags, int stereoMode);
    void SaveRenderState(CameraRenderStateBackup& backup) const;
    void RestoreRenderState(const CameraRenderStateBackup& backup);
    void RenderGUILayer();

    // The image effects of script behaviours (their render-image methods).
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // The camera's render loop, made on first use and destroyed with the camera.
    CameraRenderLoop& GetRenderLoop();
    bool HasRenderLoop() const { return m_RenderLoop != nullptr; }

    bool IsCulling() const { return m_IsCulling; }
    bool IsRendering() const { return m_IsRendering; }
    // Renderers drawn by this camera alone for one render (emptied after every render).
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }

    // The transform-changed message.
    void TransformChanged();

    // How often each cache was rebuilt (tests count recomputations).
    struct RecomputeCounts
    {
        int view = 0, projection = 0, clip = 0;
    };
    const RecomputeCounts& GetRecomputeCounts() const { return m_RecomputeCounts; }

    static void InitializeClass();
    static void CleanupClass();

private:
    bool RenderCubeFaces(RenderTexture& target, int faceMask, Cubemap* readInto);
    void SetTarget(RenderTexture* texture, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                   RenderTexture* owner);
    void MarkProjectionDirty();
    // The face loop of both cube-map renders (readInto: the cubemap form's read-back).
    bool RenderCubeFaces(RenderTexture* texture, Cubemap* readInto, int faceMask);
    void ReAddToManagerIfAdded();
    void CheckHDRSupport() const;
    // The rounded pixel viewport (x, y, width, height) the conversions use. The cached copy is
    // checked inline while the camera draws to the window; other targets are compared by
    // UpdateScreenViewport on every call.
    const int* ScreenViewport() const { return IsScreenViewportCurrent() ? m_ScreenViewport : UpdateScreenViewport(); }
    // The cache was made for the window (no target texture, no colour surface of its own, the main
    // display), at the window rectangle's current version, from the current normalized rectangle.
    // The target fields and the rectangle are compared rather than marked on write: the loader and
    // CopyFrom write them directly.
    bool IsScreenViewportCurrent() const
    {
        return m_ScreenViewportWindowVersion == GetRenderManager().GetWindowRectVersion() &&
               m_TargetTexture.IsNull() && m_TargetDisplay == 0 &&
               m_TargetColorBuffers[0] == m_ScreenViewportColorBuffer &&
               std::memcmp(&m_NormalizedViewPortRect, &m_ScreenViewportNormalized, sizeof(Rectf)) == 0;
    }
    // Remakes the cache when the target or the normalized rectangle differs from the ones it was
    // made from, and records whether the window is its source.
    const int* UpdateScreenViewport() const;
    // The caches' read paths are inline (the conversions read them on every call, and the view
    // matrix is not reached through the virtual getter); the rebuilds are not.
    const Matrix4x4f& ViewMatrix() const
    {
        return m_ViewDirty && m_AutoView ? RebuildViewMatrix() : m_WorldToCameraMatrix;
    }
    const Matrix4x4f& CameraToWorld() const
    {
        const Matrix4x4f& view = ViewMatrix();
        return m_CameraToWorldStale ? RebuildCameraToWorldMatrix(view) : m_CameraToWorldMatrix;
    }
    const Matrix4x4f& RebuildViewMatrix() const;
    const Matrix4x4f& RebuildWorldToClipMatrix() const;
    const Matrix4x4f& RebuildCameraToWorldMatrix(const Matrix4x4f& view) const;
    // Every write of the view matrix goes through here: it marks the inverse stale.
    void StoreViewMatrix(const Matrix4x4f& matrix) const;

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    // The inverse of the view matrix, stale from any write of the view matrix on (the conversions
    // ask for it on every call; a full inverse costs more than the rest of a conversion).
    mutable Matrix4x4f m_CameraToWorldMatrix;
    mutable bool m_CameraToWorldStale = true;
    // The rounded pixel viewport made last and the target and normalized rectangles it was made
    // from (compared bit for bit): the conversions ask for it on every call, and the target lookup,
    // intersection and rounding cost more than the projection. When the target was the window, the
    // window rectangle's version and the colour buffer (none or the back buffer) it was made with;
    // else a version of 0, which no window rectangle has.
    mutable int m_ScreenViewport[4];
    mutable Rectf m_ScreenViewportTarget, m_ScreenViewportNormalized;
    mutable bool m_ScreenViewportMade = false;
    mutable uint64_t m_ScreenViewportWindowVersion = 0;
    mutable RenderSurfaceHandle m_ScreenViewportColorBuffer = nullptr;
    Matrix4x4f m_CustomFrustum;
    PPtr<RenderTexture> m_TargetTexture;
    // Null stands for the back buffer: the display frees and remakes its surfaces (a rotation, a
    // resolution change), so a camera drawing to the window keeps no pointer to them.
    RenderSurfaceHandle m_TargetColorBuffers[kMaxColorBuffers];
    int m_TargetColorBufferCount;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetBuffersOwner;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    RenderTexture* m_CurrentTargetTexture;
    uint32_t m_TargetDisplay;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    uint32_t m_ClearFlags;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    uint32_t m_CullingMask;
    uint32_t m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[kLayerCount];
    float m_Aspect;
    int m_SortMode;
    int m_TargetCubeFace;
    int m_DepthTextureMode;
    mutable uint8_t m_ViewDirty, m_ProjectionDirty, m_ClipDirty;
    uint8_t m_AutoView, m_AutoProjection, m_AutoFrustum, m_AutoAspect;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDR;
    bool m_IsRendering;
    bool m_IsCulling;
    bool m_ClearStencilAfterLightingPass;
    float m_StereoSeparation;
    float m_StereoConvergence;
    mutable RecomputeCounts m_RecomputeCounts;
    CameraRenderLoop* m_RenderLoop;
    IntermediateRendererList m_IntermediateRenderers;
};

namespace GL
{
// The script call: with a camera whose skybox material exists, the skybox projection (at the
// camera's near plane) and the camera's view, a depth and stencil clear when clearDepth, then the
// skybox. Nothing without a camera or a skybox material.
void ClearWithSkybox(bool clearDepth, Camera* camera);
} // namespace GL

// Frees a camera's render loop; installed by the render code when it makes the first loop, so the
// camera needs no render code in builds without it.
typedef void (*CameraRenderLoopDestroyFunction)(CameraRenderLoop* loop);
void SetCameraRenderLoopDestroyFunction(CameraRenderLoopDestroyFunction function);

// The camera's pixel rectangle with zero origin, or the whole window without a camera (GUI
// elements place themselves in it).
Rectf GetCameraScreenRect(const Camera* camera);

// Adds the camera class's registration hook (once) before the class registry is built.
void RegisterCameraClasses();

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField("m_NormalizedViewPortRect", "Rectf", &m_NormalizedViewPortRect, 0);
        transfer.SetVersion(2);
        transfer.Transfer(m_NormalizedViewPortRect.x, "x");
        transfer.Transfer(m_NormalizedViewPortRect.y, "y");
        transfer.Transfer(m_NormalizedViewPortRect.width, "width");
        transfer.Transfer(m_NormalizedViewPortRect.height, "height");
        transfer.EndField();
    }
    else
    {
        transfer.Transfer(m_NormalizedViewPortRect.x, "x");
        transfer.Transfer(m_NormalizedViewPortRect.y, "y");
        transfer.Transfer(m_NormalizedViewPortRect.width, "width");
        transfer.Transfer(m_NormalizedViewPortRect.height, "height");
    }
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    if constexpr (TransferFunction::kIsTypeTree)
        TransferBitFieldTypeTree(transfer, "m_CullingMask", 0);
    else
        transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
