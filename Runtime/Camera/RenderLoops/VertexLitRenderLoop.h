#pragma once

// The vertex-lit render loop (rendering path 0): draws one queue of a camera's render objects lit
// by fixed-function vertex lights (at most 8 per object) and lightmaps, through the passes whose
// light mode is "ALWAYS", "VERTEX", "VERTEXLM" or "VERTEXLMRGBM". Pass entries are sorted so that
// equal draw state lies together; consecutive passes with equal state form a run that sets the
// state once and goes through the draw batcher. The render manager's queue hooks are walked once
// per camera render (CameraRenderLoop::queueHookCursor), as in the forward loop. Main thread only.

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <cstdint>

struct ActiveLight;

// Per queue entry, in queue order (drawn or not).
struct VertexLitObjectInfo
{
    float invScale;
    float lodFade;
    uint32_t lightListOffset; // of the object's light list in the light data
    int32_t subShaderIndex;   // -1: draws nothing
};

struct VertexLitPassEntry
{
    enum : uint32_t
    {
        kPassIndexMask = 0xFFu,
        kFirstPassOfObject = 1u << 16,
        kObjectHasManyPasses = 1u << 17
    };
    int32_t objectIndex;
    uint32_t word;
    int GetPassIndex() const { return int(word & kPassIndexMask); }
};

// The draw state compared between consecutive pass entries.
struct VertexLitStateKey
{
    int32_t rendererType;
    int32_t transformType;
    float invScale;
    float lodFade;
    const Material* material;
    const Shader* shader;
    int32_t subShaderIndex;
    int32_t passIndex;
    const uint8_t* lightList; // count, then the light pointers; null: no state yet (never equal)
    int32_t lightmapIndex;
    Vector4f lightmapST;
    uint32_t propertiesHash;

    // Same renderer type, transform, material, shader, subshader and pass; both light lists with
    // the same lights in the same order; scales within 1e-6, LOD fades within 0.0625; same
    // lightmap, tiling and property block.
    static bool Equals(const VertexLitStateKey& a, const VertexLitStateKey& b);
};

// Whether a pass is drawn: its options within the mask, and "ALWAYS" always, "VERTEX" for objects
// without a lightmap, "VERTEXLM" for lightmapped objects without RGBM passes, "VERTEXLMRGBM" for
// lightmapped objects with them.
bool VertexLitPassFilter(uint32_t optionMask, uint32_t passOptions, int lightMode, bool lightmapped,
                         bool rgbmPasses);

struct VertexLitOpaqueLess
{
    const RenderObjectEntry* queue;
    bool operator()(const VertexLitPassEntry& a, const VertexLitPassEntry& b) const;
};
struct VertexLitTransparentLess
{
    const RenderObjectEntry* queue;
    bool operator()(const VertexLitPassEntry& a, const VertexLitPassEntry& b) const;
};

// The count and the lights of a light list in the light data.
int GetVertexLitLightCount(const uint8_t* list);
const ActiveLight* const* GetVertexLitLights(const uint8_t* list);

// The state of one loop call; lives on the caller's stack.
struct VertexLitLoopCall
{
    VertexLitLoopCall(CameraRenderLoop& loop, RenderObjectQueue& queue);
    VertexLitLoopCall(const VertexLitLoopCall&) = delete;
    VertexLitLoopCall& operator=(const VertexLitLoopCall&) = delete;

    // The drawing step, after the pass entries were sorted.
    void DrawPasses(bool sRGBWrite, bool clear);

    CameraRenderLoop& loop;
    RenderObjectQueue& queue;
    DynamicArray<VertexLitObjectInfo> objectInfos;
    DynamicArray<VertexLitPassEntry> passes;
    DynamicArray<uint8_t> lightData;
    DrawBatcher batcher;
};

// The entry of path 0 (VertexLitLoopFunction).
void RunVertexLitLoop(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, const ActiveLights& lights,
                      bool linear, bool clear);

// Start-up: stores RunVertexLitLoop into GetRenderLoopEntries().vertexLit.
void RegisterVertexLitRenderLoop();
