#pragma once

// Replacement-shader rendering: draws visible objects with the subshaders of one shader instead
// of their materials' shaders. For each material slot the subshader is the first one of the
// replacement shader whose tag (by name) has the same value as the material shader's tag; with
// an empty tag name every slot uses subshader 0. No lights, lightmaps, shadows or batching are
// set up: the caller's target, projection and keywords stay in effect. Main thread only.

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>
#include <string>

class Material;
class Shader;
struct VisibleRenderer;

// One material slot to draw.
struct ReplacementRenderEntry
{
    float distance;        // camera-space z of the bounds centre, or the queue entry's sort distance
    int32_t subShaderIndex; // of the replacement shader
    Material* material;
    const VisibleRenderer* node;
    Shader* shader;        // the replacement shader
    int32_t materialIndex;
    uint32_t layeringValue; // low half sorting layer, high half sorting order (both signed)
};

// Sorting layer, sorting order (both as int16, ascending), subshader (ascending), then distance
// descending: the nearest (largest camera-space z) first.
bool ReplacementEntryLess(const ReplacementRenderEntry& a, const ReplacementRenderEntry& b);

// Appends the slot's entry unless the material's shader lacks the tag or no replacement subshader
// has its value. A null material is the default empty material.
void AddReplacementEntry(DynamicArray<ReplacementRenderEntry>& entries, Material* material, Shader* replacement,
                         bool noTag, int tagID, const VisibleRenderer* node, int materialIndex, uint32_t layeringValue,
                         float distance);

// Sorts the entries and draws every pass of each entry's subshader, with the view matrix set.
void DrawReplacementEntries(const Matrix4x4f& worldToCamera, DynamicArray<ReplacementRenderEntry>& entries);

// The visible nodes, each slot with the render manager's current camera's view distance.
void RenderNodeListShaderReplacement(const DynamicArray<VisibleRenderer>& nodes, Shader* replacement,
                                     const std::string& tagName);
// The entries of a queue, with their sort distances.
void RenderQueueShaderReplacement(const RenderObjectQueue& queue, Shader* replacement, const std::string& tagName);
