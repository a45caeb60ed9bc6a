#pragma once

// What a camera render asks of subsystems built above or beside the render loops (the skybox, image
// filters, shadows, the pre-pass loop, lens flares, the GUI): one record of function pointers,
// generated from one list, in the manner of the player loop's hook table.
//
// Filling: each owner stores its functions into GetCameraRenderHooks() from its registration
// function during start-up (never from a static initialiser); owners fill their rows without
// changing the loops. Tests may replace rows and clear the record. Rows are read on the main
// thread only, without a lock.
//
// Calling: always through the wrappers of namespace CameraRenderHook. An empty row is skipped and
// answers the value in its last column; the comment above each row says what the loops then do.
//
// Row: X(group, name, result, (parameters), (arguments), answer when empty).

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class CullResults;
class Light;
class Material;
class RenderTexture;
class Shader;
class CameraRenderLoop;
class RenderObjectQueue;
struct ActiveLights;
struct CullingParameters;
struct ForwardLoopCall;
struct ImageFilters;
struct ShadowCullData;
struct ShadowingLight;

// clang-format off
#define VOREL_CAMERA_RENDER_HOOK_LIST(X)                                                               \
    /* skybox: the skybox component and its drawing. Owner: Lighting II. */                           \
    /* The material of an enabled Skybox on the camera's game object, else the render settings' */     \
    /* skybox material. Empty: no skybox material, so clear flags 1 clear the colour too. */           \
    X(skybox, GetSkyboxMaterial, Material*, (const Camera& camera), (camera), nullptr)                 \
    /* RenderSkybox: draws the material for the camera; nothing for a null material. */                \
    X(skybox, RenderSkybox, void, (Material* material, const Camera& camera), (material, camera),       \
      void())                                                                                          \
    /* imageFilters: the image-effect chain. Owner: Lighting II (completes ImageFilters in place). */   \
    /* ImageFilters::Prepare: takes the intermediate textures the chain needs for this render. */      \
    /* Empty: no intermediate target is prepared. */                                                   \
    X(imageFilters, ImageFiltersPrepare, void,                                                         \
      (ImageFilters& filters, bool opaqueTexture, bool hdr, int antiAliasing),                          \
      (filters, opaqueTexture, hdr, antiAliasing), void())                                             \
    /* ImageFilters::RenderImageFilters: runs one stage (after opaque geometry, or the final one). */  \
    /* Empty: no effect runs. */                                                                       \
    X(imageFilters, ImageFiltersRender, void,                                                          \
      (ImageFilters& filters, RenderTexture* destination, bool opaqueTexture, bool afterOpaqueStage,   \
       bool grabbed, bool hdr),                                                                        \
      (filters, destination, opaqueTexture, afterOpaqueStage, grabbed, hdr), void())                   \
    /* shadowCulling: SetupShadowCullData. Owner: Lighting II. Creates the shadow-cull record of a */  \
    /* cull that asks for shadow casters; null when empty (no shadow-cull data). */                    \
    X(shadowCulling, CreateShadowCullData, ShadowCullData*,                                            \
      (Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader, int replacementTagID, \
       bool hasReplacementTag, const CullingParameters& parameters),                                   \
      (camera, cameraPosition, replacementShader, replacementTagID, hasReplacementTag, parameters),    \
      nullptr)                                                                                         \
    /* Frees a record made by the row above (at the end of the camera render). */                      \
    X(shadowCulling, DestroyShadowCullData, void, (ShadowCullData* data), (data), void())             \
    /* shadows: support and keywords. Owner: Lighting II. Empty: shadows are not supported and the */  \
    /* keyword calls do nothing. */                                                                    \
    X(shadows, SystemSupportsShadows, bool, (), (), false)                                             \
    X(shadows, AreSoftShadowsAllowed, bool, (), (), false)                                             \
    X(shadows, IsObjectWithinShadowRange, bool, (const ShadowCullData& data, const AABB& worldBounds), \
      (data, worldBounds), false)                                                                      \
    X(shadows, SetShadowKeywords, void, (int lightType, int shadowType, bool screenSpace,              \
      bool softAllowed), (lightType, shadowType, screenSpace, softAllowed), void())                    \
    X(shadows, SetNoShadowsKeywords, void, (), (), void())                                             \
    /* forwardShadows: the forward loop's shadow maps. Owner: Render loops II. Empty: every light */   \
    /* draws unshadowed. */                                                                            \
    /* RenderLightShadowMap: fills the shadowing light's shadow texture and matrix (texture stays */   \
    /* null when no map results). */                                                                   \
    X(forwardShadows, RenderLightShadowMap, void,                                                      \
      (ForwardLoopCall& call, ShadowingLight& light, ShadowCullData& cullData, bool softShadows,       \
       bool dualLightmaps, bool clearAfterShadows),                                                    \
      (call, light, cullData, softShadows, dualLightmaps, clearAfterShadows), void())                  \
    /* SetupShadowReceiverProperties: the receiver constants of one light. */                          \
    X(forwardShadows, SetupShadowReceiverProperties, void,                                             \
      (Camera& camera, Light& light, RenderTexture* shadowTexture, const Matrix4x4f& worldToShadow,    \
       bool noFade),                                                                                   \
      (camera, light, shadowTexture, worldToShadow, noFade), void())                                   \
    /* prePass: RunPrePassLoop. Owner: Render loops II. Empty: path 2 is unsupported and */            \
    /* Camera::CalculateRenderingPath answers 1. The loop writes the left-over queue it leaves to */   \
    /* the forward loop (owned by the caller, may stay null), the depth, depth-normals and screen */   \
    /* shadow textures, and the separate-depth-texture flag. */                                        \
    X(prePass, RunPrePassLoop, void,                                                                   \
      (CameraRenderLoop& loop, RenderObjectQueue& opaque, RenderObjectQueue*& leftOver,                \
       RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, RenderTexture*& screenShadow,\
       const ActiveLights& lights, bool linear, bool& separateDepthTexture),                           \
      (loop, opaque, leftOver, depthTexture, depthNormalsTexture, screenShadow, lights, linear,        \
       separateDepthTexture), void())                                                                  \
    /* flares: FlareManager::RenderFlares for a camera whose game object has an enabled FlareLayer. */ \
    /* Owner: Scene rendering III. Empty: no flares. */                                                \
    X(flares, RenderCameraFlares, void, (Camera& camera), (camera), void())                            \
    /* gui: GUIManager::DoRepaint. Owner: Immediate GUI II. Empty: nothing. */                         \
    X(gui, GUIManagerDoRepaint, void, (), (), void())                                                  \
    /* guiLayer: Camera::RenderGUILayer's GUILayer::Render for a camera whose game object has an */    \
    /* enabled GUILayer. Owner: Renderers II. Empty: nothing is drawn. */                              \
    X(guiLayer, RenderGUILayer, void, (Camera& camera), (camera), void())
// clang-format on

struct CameraRenderHooks
{
#define VOREL_CAMERA_RENDER_HOOK_FIELD(group, name, result, parameters, arguments, whenEmpty) \
    result(*name) parameters;
    VOREL_CAMERA_RENDER_HOOK_LIST(VOREL_CAMERA_RENDER_HOOK_FIELD)
#undef VOREL_CAMERA_RENDER_HOOK_FIELD
};

// The one record; every row starts empty.
CameraRenderHooks& GetCameraRenderHooks();
// Empties every row (tests).
void ClearCameraRenderHooks();

enum
{
#define VOREL_CAMERA_RENDER_HOOK_COUNT(group, name, result, parameters, arguments, whenEmpty) +1
    kCameraRenderHookCount = 0 VOREL_CAMERA_RENDER_HOOK_LIST(VOREL_CAMERA_RENDER_HOOK_COUNT)
#undef VOREL_CAMERA_RENDER_HOOK_COUNT
};
// Each row's name, in list order; null out of range.
const char* GetCameraRenderHookName(int row);

namespace CameraRenderHook
{
#define VOREL_CAMERA_RENDER_HOOK_WRAPPER(group, name, result, parameters, arguments, whenEmpty) \
    inline result name parameters                                                             \
    {                                                                                         \
        const CameraRenderHooks& hooks = GetCameraRenderHooks();                              \
        return hooks.name != nullptr ? hooks.name arguments : whenEmpty;                      \
    }
VOREL_CAMERA_RENDER_HOOK_LIST(VOREL_CAMERA_RENDER_HOOK_WRAPPER)
#undef VOREL_CAMERA_RENDER_HOOK_WRAPPER

// True when the pre-pass row is filled (rendering path 2 is available).
inline bool HasPrePassLoop()
{
    return GetCameraRenderHooks().RunPrePassLoop != nullptr;
}
}
