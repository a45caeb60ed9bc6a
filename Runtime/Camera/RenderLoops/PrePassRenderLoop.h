#pragma once

// The pre-pass (deferred lighting) loop of rendering path 2. Three stages over one sorted object
// order: the base pass draws every object's "PREPASSBASE" pass into a screen-size normals buffer
// sharing the camera target's depth and writes a per-pixel stencil mark; the lighting stage
// (PrePassLightBuffer.cpp) accumulates every light into a light buffer; the final pass draws
// every "PREPASSFINAL" pass into the camera target with lightmaps and ambient. Objects without a
// pre-pass subshader go back to the caller in a left-over queue for the forward loop. Fills the
// prePass row of CameraRenderHooks at start-up. Main thread only.
//
// Stencil marks of the base pass (write mask 0xEF):
//   bit 7  the pixel belongs to a pre-pass object (always set);
//   bit 6  dynamically lit: neither lightmapped nor lit by light probes;
//   bit 5  the object lies wholly beyond the shadow distance;
//   bit 4  reserved for the light-volume mark of the lighting stage;
//   bits 0-3  the stencil bit of the object's layer when lights exclude that layer.

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <cstdint>

class Material;
class Mesh;
struct ActiveLight;
struct DeviceStencilState;
struct SavedDeviceMatrices;
struct ShadowCullData;

// Which layers lights exclude and the stencil bit each of the first four of them gets.
struct LightingLayers
{
    enum { kStencilBitCount = 4 };
    uint32_t layerMask;       // layers at least one light excludes
    int32_t stencilBits[32];  // per layer; -1 = none
    int32_t layerCount;       // layers in the mask, also those past the fourth
};

// The lowest four layers of the mask get bits 3, 2, 1 and 0 in ascending layer order.
void BuildLightingLayers(uint32_t excludedLayerMask, LightingLayers& out);
// The complement of the intersection of the culling masks of the light manager's lights whose
// mask is not 0; 0 when there are no lights.
uint32_t GetLightsExcludedLayerMask();

// Minimum and maximum corners of the shadow receivers; empty at (+inf) and (-inf).
struct PrePassReceiverBounds
{
    Vector3f min, max;
    void Reset();
    bool IsEmpty() const;
    void Merge(const Vector3f& lo, const Vector3f& hi);
};

// The base pass's stencil value of one object.
uint8_t PrePassBaseStencilValue(bool lightmapped, bool lightProbes, bool beyondShadowDistance, int layerStencilBit);

// The state of one loop call.
struct PrePassLoopCall
{
    PrePassLoopCall(CameraRenderLoop& loop, RenderObjectQueue& queue);
    PrePassLoopCall(const PrePassLoopCall&) = delete;
    PrePassLoopCall& operator=(const PrePassLoopCall&) = delete;

    CameraRenderLoop& loop;
    RenderObjectQueue& queue;
    DrawBatcher batcher;
    DynamicArray<int32_t> order; // queue indices in PrePassObjectLess order
};

// Sorting layer, sorting order and render queue ascending, lightmap index ascending, static batch
// descending (signed), material instance ID ascending, sort distance descending (nearest first).
bool PrePassObjectLess(const RenderObjectEntry& a, const RenderObjectEntry& b);
// Fills call.order with 0..n-1 and sorts it (not stable).
void SortPrePassObjects(PrePassLoopCall& call);
// The subshader the pre-pass draws the entry with, -1 when its shader has none.
int GetPrePassSubShader(const RenderObjectEntry& entry);

// The base pass: the normals buffer (registered with the camera loop), the left-over entries and
// the merged receiver bounds.
RenderTexture* RenderPrePassBase(PrePassLoopCall& call, RenderTexture* target, RenderObjectQueue& leftOver,
                                 const LightingLayers& layers, PrePassReceiverBounds& receivers);
// "Hidden/Internal-CombineDepthNormals"'s kept material; made on the first call with make.
Material* GetPrePassCombineMaterial(bool make);
// The final pass into the camera target; a null light buffer binds the black (HDR) or white
// built-in texture.
void RenderPrePassFinal(PrePassLoopCall& call, RenderTexture* target, RenderTexture* lightBuffer, bool hdr,
                        bool linear);

// The entry of path 2 (the prePass row). The caller owns the left-over queue it writes.
void RunPrePassLoop(CameraRenderLoop& loop, RenderObjectQueue& opaque, RenderObjectQueue*& leftOver,
                    RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, RenderTexture*& screenShadow,
                    const ActiveLights& lights, bool linear, bool& separateDepthTexture);

// ---- the light buffer ----

// Every light into the light buffer (made here when a light needs it; a cleared 16 x 16 texture
// stands in when no light made one). The main light's screen-space shadow, when it made one, goes
// to mainShadow and to the camera loop's temporary list.
void RenderPrePassLighting(PrePassLoopCall& call, const ActiveLights& lights, RenderTexture* target,
                           TextureID depthTextureID, RenderTexture* normals, RenderTexture*& lightBuffer,
                           const Vector4f& fade, const LightingLayers& layers, const PrePassReceiverBounds& receivers,
                           RenderTexture*& mainShadow);
// The values one light draw reads besides the light.
struct PrePassLightContext
{
    ShadowCullData* shadowCullData; // working copy, may be null
    int qualityShadows;             // 0 off, 1 hard only, 2 all
    int lightmapsMode;
    RenderTexture** lightBuffer;
    Vector4f fade;
    const DeviceStencilState* depthOffStencil;
    PrePassReceiverBounds receivers; // grown by 0.01
    const SavedDeviceMatrices* savedMatrices;
    const LightingLayers* layers;
    RenderTexture* target;
};
// Draws one light; the shadow texture when it is the main light and one was made, else null.
RenderTexture* RenderPrePassLight(PrePassLoopCall& call, PrePassLightContext& context, const ActiveLight& light,
                                  bool mainLight);
// The light's volume (sphere, pyramid) or its screen rectangle with the current pass and states.
void DrawLightShape(PrePassLoopCall& call, const ActiveLight& light, const Vector3f& position,
                    const Matrix4x4f& localToWorldNoScale, bool asQuad);
// The stencil bits of the layers the light's culling mask excludes (none for a mask of all bits).
uint32_t LightCullingStencilBits(uint32_t cullingMask, const LightingLayers& layers);

// The process-wide lighting material and light meshes (null while missing).
Material* GetPrePassLightingMaterial();
// The kept lighting (0), shadow-collect (1) and depth-normals combine (2) materials as made so
// far, without making them; null while not made.
Material* GetPrePassKeptMaterial(int which);
Mesh* GetPrePassLightMesh(int which); // 0 icosahedron, 1 icosphere, 2 pyramid
// Stands a mesh in for a built-in light mesh (runs without the built-in resources file); null
// forgets it and the next lookup goes to the built-in resources again.
void SetPrePassLightMesh(int which, Mesh* mesh);

// Start-up: interns the lighting names and forgets the mesh references.
void InitPrePassPropertyNames();
// Start-up: the names above, then fills the prePass row.
void RegisterPrePassRenderLoop();
