#pragma once

// The forward loop's real-time shadows: each shadowing light's map, the screen-space collection
// of a directional light's shadows (on devices that collect them) and the receiver constants.
// Filled into the forwardShadows rows of CameraRenderHooks at start-up. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstddef>
#include <cstdint>

class Camera;
class Light;
class RenderTexture;
struct ForwardLoopCall;
struct ShadowCullData;
struct ShadowCascadeInfo;
struct ShadowingLight;

// One object drawn into the collected screen-space shadows.
struct ShadowCollectorItem
{
    uint32_t key;           // bits 16-31 mesh identifier, 14-15 transform type, 0-13 quantized depth
    uint32_t collectorHash; // the material's shadow-collector property hash
    int32_t objectIndex;    // position in the render-object queue
};

// Items that live on the stack before temporary memory is used.
enum { kShadowCollectorStackItems = 165 };

// Clip depth to 14 bits: 0x3FFF beyond 1.0, 0 for negative depths (behind the near plane).
uint32_t QuantizeShadowCollectorDepth(float depth);
// Ascending by (collector hash, key), both unsigned; not stable.
void SortShadowCollectorItems(ShadowCollectorItem* items, size_t count);
// Writes one item per shadow-range object whose shader has a collector pass; returns the count,
// sorted. `items` has room for call.shadowRangeObjects.size() items.
size_t BuildShadowCollectorItems(ForwardLoopCall& call, ShadowCollectorItem* items);

// Renders the light's shadow map (its receiver bounds already grown) and, where the device
// collects directional shadows in screen space, replaces it by the collected texture.
void RenderLightShadowMap(ForwardLoopCall& call, ShadowingLight& light, ShadowCullData& cullData, bool softShadows,
                          bool dualLightmaps, bool clearAfterShadows);
// "_World2Shadow", "_ShadowMapTexture", the fade values, "_ShadowOffsets0-3" and, for a point
// light, "_LightPositionRange".
void SetupShadowReceiverProperties(Camera& camera, Light& light, RenderTexture* shadowTexture,
                                   const Matrix4x4f& worldToShadow, bool noFade);
// Draws the shadow-range objects' collector passes into a screen-size temporary texture (owned by
// the caller; blurred for soft shadows) and releases the shadow map. `worldToShadow` holds the
// four cascade matrices.
RenderTexture* CollectScreenSpaceShadows(ForwardLoopCall& call, RenderTexture* shadowMap, Light& light,
                                         const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                                         const Vector4f splitSpheres[4], bool softShadows, bool dualLightmaps,
                                         bool clearAfterShadows);

// Start-up: interns "_ShadowMapTexture" and fills the forwardShadows rows.
void InitForwardShadowPropertyNames();
void RegisterForwardShadowHooks();
