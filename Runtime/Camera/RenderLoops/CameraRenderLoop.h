#pragma once

// The per-camera render loop: turns one camera's culling results into an opaque and a transparent
// queue of render-object entries and hands each queue to the loop of the camera's rendering path.
// Every Camera owns one, created and destroyed with it. Main thread only.
//
// The loops themselves (forward, vertex-lit) are reached through RenderLoopEntries, which each
// loop fills at start-up and tests may replace: an empty vertex-lit entry makes path 0 use the
// forward loop.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

class Camera;
class CullResults;
class Material;
class RenderTexture;
class Shader;
struct ActiveLights;
struct ShadowCullData;
struct VisibleRenderer;

// One visible renderer and material slot, as the loops sort and draw it. A small plain record,
// copied by value.
struct RenderObjectEntry
{
    Material* material;       // the slot's material; the default empty material when missing
    int16_t renderQueue;      // custom queue when >= 0, else the (replacement) subshader's queue
    uint16_t subsetIndex;     // the renderer's subset for the slot
    int16_t subShaderIndex;   // -1 without a replacement shader, else the chosen subshader
    uint16_t materialIndex;   // the slot number
    uint16_t lightmapIndex;   // 255 = none
    uint32_t staticBatchIndex; // 0 = not statically batched
    float sortDistance;       // camera-space z (orthographic) or -squared distance, minus the bias
    float viewDepth;          // minus camera-space z of the bounds centre (positive in front)
    const VisibleRenderer* node; // the visible record in the culling results
    Shader* shader;           // the replacement shader when set, else the material's shader
    uint32_t layeringValue;   // sorting layer and order as one value
};

// A queue of entries. Growth doubles the capacity (1 when empty); a queue that does not own its
// buffer copies it on first growth.
class RenderObjectQueue : public DynamicArray<RenderObjectEntry>
{
public:
    RenderObjectQueue() : DynamicArray<RenderObjectEntry>(kMemDynamicArray) {}
    // A new last entry (uninitialised).
    RenderObjectEntry* Append()
    {
        resize_uninitialized(size() + 1);
        return &back();
    }
};

class CameraRenderLoop;

// The loop of one rendering path over one queue. Forward: (loop, queue, opaque, after pre-pass,
// screen-space shadow texture of the main light, active lights, linear lighting, clear after
// shadows). Vertex-lit: (loop, queue, opaque, active lights, linear lighting, clear).
typedef void (*ForwardLoopFunction)(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque,
                                    bool afterPrePass, RenderTexture* screenShadow, const ActiveLights& lights,
                                    bool linear, bool clearAfterShadows);
typedef void (*VertexLitLoopFunction)(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque,
                                      const ActiveLights& lights, bool linear, bool clear);

struct RenderLoopEntries
{
    ForwardLoopFunction forward = nullptr;
    VertexLitLoopFunction vertexLit = nullptr;
};
RenderLoopEntries& GetRenderLoopEntries();

// The storage a loop keeps from one call to the next (its pass and state arrays keep their
// capacity); owned and interpreted by that loop. Zeroed by the constructor.
struct RenderLoopWorkingStorage
{
    void* forward = nullptr;
    void (*destroyForward)(void*) = nullptr;
    void* prePass = nullptr;
    void (*destroyPrePass)(void*) = nullptr;
};

class CameraRenderLoop
{
public:
    static CameraRenderLoop* Create(Camera& camera);
    static void Destroy(CameraRenderLoop* loop);

    static ImageFilters& GetImageFilters(CameraRenderLoop& loop) { return loop.imageFilters; }

    static void RenderCulledScene(CameraRenderLoop& loop, int renderingPath, CullResults& results,
                                  bool skipQueuePositionedRenderables);
    static void Setup(CameraRenderLoop& loop, bool skipQueuePositionedRenderables, bool hasReplacementShader);
    static void RenderImageFilters(CameraRenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque);
    // Adds the queue's objects to the depth (and depth-normals) textures the pre-pass loop made,
    // each a replacement draw by "RenderType" paired with the current target's depth surface (D on
    // its own with separateDepthTexture); then the camera's set-up again (flags 2 when
    // finalSetup, else 0x12). Nothing without D or with an empty queue.
    static void RenderDepthTexturesForQueue(Camera& camera, RenderTexture* depthTexture,
                                            RenderTexture* depthNormalsTexture, const RenderObjectQueue& queue,
                                            bool separateDepthTexture, bool skipDepthTexture, bool finalSetup);
    // Keeps a temporary render texture until the end of the camera render (the list grows).
    static void AddTemporaryTexture(CameraRenderLoop& loop, RenderTexture* texture);
    // Returns every listed texture to the temporary pool, empties the list, then lets the shader
    // system return the temporaries it borrowed during the render.
    static void ReleaseTemporaryTextures(CameraRenderLoop& loop);
    // Runs the render manager's queue hooks from where this camera render's walk stopped up to,
    // not including, the position; each hook runs at most once per camera render.
    static void RunQueueHooksBelow(CameraRenderLoop& loop, int belowPosition);
    // The end of a loop call: the hooks left in its queue range (those below the range that the
    // walk has not reached are skipped); nothing when queue-positioned renderables are skipped.
    static void FinishQueueHooks(CameraRenderLoop& loop);

    Camera* camera;
    CullResults* cullResults;          // set during RenderCulledScene only
    ShadowCullData* shadowCullData;    // same lifetime
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition;
    bool orthographicSort;
    bool skipQueuePositionedRenderables;
    bool hasReplacementShader;
    int queueFirst;                    // render-queue range of the loop call in progress
    int queueLast;
    // How far this camera render has walked the render manager's queue hooks: the transparent
    // call continues where the opaque call stopped, so each hook runs at most once per render.
    // Setup resets it to INT_MIN (no hook walked yet).
    int queueHookCursor;
    RenderLoopWorkingStorage working;
    RenderObjectQueue opaqueQueue;     // render queue <= 2500
    RenderObjectQueue transparentQueue; // render queue > 2500
    ImageFilters imageFilters;
    DynamicArray<RenderTexture*> temporaryTextures;

private:
    explicit CameraRenderLoop(Camera& owner);
    ~CameraRenderLoop();
};
