#pragma once

// The forward render loop: draws one queue of a camera's render objects with per-object lights.
// For every entry it picks the subshader, gathers the object's lights into a light block, lists
// the passes to draw, sorts those pass entries by draw state and draws them, setting lights,
// ambient, lightmaps and shadow constants per pass and merging runs of equal state into the draw
// batcher. Shadow maps come through the forward-shadow rows of CameraRenderHooks. Main thread only.

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <cstddef>
#include <cstdint>

class BaseRenderer;
struct ActiveLight;
struct ForwardLightsBlock;

// Per queue entry, in queue order.
struct ForwardObjectInfo
{
    float invScale;
    float lodFade;
    int32_t lightBlockOffset; // byte offset of the object's block in the light block buffer
    int32_t subShaderIndex;   // -1: not drawn
};

// One pass of one object to draw.
struct ForwardPassEntry
{
    enum : uint32_t
    {
        kPassIndexMask = 0xFFu,
        kLightModeShift = 8,
        kLightModeMask = 0xFF00u,
        kFirstPassOfObject = 1u << 24,
        kObjectHasManyPasses = 1u << 25
    };

    int32_t objectIndex;
    uint32_t flags;

    int GetPassIndex() const { return int(flags & kPassIndexMask); }
    int GetLightMode() const { return int((flags & kLightModeMask) >> kLightModeShift); }
};

// A light whose shadow map this call renders (the main directional light or a local light).
struct ShadowingLight
{
    const ActiveLight* light;
    RenderTexture* shadowTexture; // null until the shadow row renders it
    Matrix4x4f worldToShadow;
    Vector3f receiverMin;
    Vector3f receiverMax;
};

// The draw state of the last pass that was set up.
struct ForwardStateKey
{
    int32_t rendererType;
    int32_t transformType;
    float invScale;
    float lodFade;
    const Material* material;
    const Shader* shader;
    int32_t subShaderIndex;
    int32_t lightMode;
    int32_t passIndex;
    const ForwardLightsBlock* lightBlock; // null: no state set up yet (never equal)
    int32_t receiveShadows;
    int32_t lightmapIndex;
    Vector4f lightmapST;
    uint32_t propertiesHash;

    // Same renderer type, transform, material, shader, subshader, light mode and pass; light
    // blocks alike by content (fades within 1e-6); scales within 1e-6, LOD fades within 0.0625.
    static bool Equals(const ForwardStateKey& a, const ForwardStateKey& b);
};

// The pass filter: whether a pass of the light mode is drawn for an object.
bool IsForwardPassUsed(uint32_t optionsMask, uint32_t requiredOptions, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditionalLights);

// Strict weak orderings of the pass entries of one queue: sorting layer, order and render queue,
// then state groups (opaque, nearest first within a group) or distance (transparent, farthest
// first), the object index last.
struct ForwardOpaquePassLess
{
    const RenderObjectEntry* queue;
    bool operator()(const ForwardPassEntry& a, const ForwardPassEntry& b) const;
};
struct ForwardTransparentPassLess
{
    const RenderObjectEntry* queue;
    bool operator()(const ForwardPassEntry& a, const ForwardPassEntry& b) const;
};

// Sorts the entries in place (introspective sort: median-of-three quicksort, insertion sort for
// ranges of up to 16, heap sort past a depth of 2 log2 n). Not stable.
void SortForwardPasses(ForwardPassEntry* entries, size_t count, const RenderObjectEntry* queue, bool opaque);

// The state of one loop call; lives on the caller's stack for the call.
struct ForwardLoopCall
{
    ForwardLoopCall(CameraRenderLoop& loop, RenderObjectQueue& queue);
    ForwardLoopCall(const ForwardLoopCall&) = delete;
    ForwardLoopCall& operator=(const ForwardLoopCall&) = delete;

    // Empty arrays, receiver bounds at +inf / -inf.
    void Init();
    // The drawing half, after the pass list was sorted.
    void DrawPasses(const ActiveLight* mainShadowLight, RenderTexture* prePassShadow, ShadowCullData* shadowCullData,
                    bool afterPrePass, bool sRGBWrite, bool clearAfterShadows);

    const ForwardLightsBlock& GetLightBlock(int objectIndex) const;

    CameraRenderLoop& loop;
    RenderObjectQueue& queue;
    DynamicArray<ForwardObjectInfo> objectInfos;
    DynamicArray<uint8_t> lightBlocks;
    DynamicArray<ForwardPassEntry> passes;
    Vector3f mainReceiverMin;
    Vector3f mainReceiverMax;
    DynamicArray<ShadowingLight> shadowedLights;
    DynamicArray<int32_t> shadowRangeObjects;
    DrawBatcher batcher;
};

// The entry of the forward path (ForwardLoopFunction).
void RunForwardLoop(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, bool afterPrePass,
                    RenderTexture* prePassShadow, const ActiveLights& lights, bool linear, bool clearAfterShadows);

// Start-up: stores RunForwardLoop into GetRenderLoopEntries().forward.
void RegisterForwardRenderLoop();
