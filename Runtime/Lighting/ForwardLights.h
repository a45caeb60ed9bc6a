#pragma once

// The forward render loop's per-object lighting: which candidate lights of one renderer become its
// main directional light, its additional per-pixel lights, its four per-vertex lights and its
// spherical-harmonics (SH) lights, with fades at the borders between the roles; ambient light and
// light probes folded into the SH; and the built-in shader values of the base pass, the additional
// passes and the vertex-lit paths. Blocks are appended to a byte buffer the render loop owns for
// one camera. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Rendering/ActiveLights.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
struct VisibleRenderer;

// SH: coefficient k of channel c at 3k + c. After the block come pixel count + vertex count
// ActiveLight pointers, pixel lights first.
struct ForwardLightsBlock
{
    float sh[27];
    const ActiveLight* mainLight;
    int addLightCount;
    int vertexLightCount;
    float lastAddLightBlend;    // fade of the last automatic pixel light
    float lastVertexLightBlend; // fade of the last vertex light

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};

struct LightImportance
{
    int index;
    float importance;
};

// The SH basis functions of a unit direction, in coefficient order.
void EvaluateSHBasis(const Vector3f& direction, float out[9]);

// One item per candidate, sorted by importance, highest first (out holds count items).
void SortLightsByImportance(const uint32_t* candidates, int count, const ActiveLights& lights,
                            const Vector3f& objectPosition, LightImportance* out);

// Appends one block and its light pointers; returns the block's offset in the buffer.
size_t ComputeForwardLights(DynamicArray<uint8_t>& buffer, const uint32_t* candidates, int count,
                            const ActiveLights& lights, const VisibleRenderer& renderer, bool lightmapped,
                            bool dualLightmaps, bool vertexLit, int pixelLightLimit, bool disableAddLights,
                            const ColorRGBA& ambient);
inline const ForwardLightsBlock& GetForwardLightsBlock(const DynamicArray<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

void AddLightToSH(const VisibleRenderer& renderer, const ActiveLight& light, float sh[27], float weight);

// Appends n (an int, padded to a pointer) and the n most important lights' pointers, n the
// candidate count limited by the device's fixed-function lights and 8; returns the offset of n.
size_t CollectVertexLitLights(DynamicArray<uint8_t>& buffer, const uint32_t* candidates, int count,
                              const ActiveLights& lights, const VisibleRenderer& renderer);
void SetVertexLightsForObject(GfxDevice& device, int count, const ActiveLight* const* lights);

void SetSHConstants(const float sh[27], GfxDevice& device);
void SetupForwardBasePassLights(const ForwardLightsBlock& block, GfxDevice& device);
void SetupForwardAddPassLight(const ActiveLight& light, float factor, GfxDevice& device);
