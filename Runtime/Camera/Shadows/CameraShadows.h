#pragma once

// The camera side of shadows: the shadow-cull record of one camera render and the stable-fit
// culling sphere, the caster pipeline that turns the scene's renderer nodes into one light's
// casters, the shadow maps (spot, point cube, one to four directional cascades packed as tiles),
// the sorted and batched caster draws, and what receivers need (fade, cascade values and the
// soft-shadow screen blur). Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Rendering/CullingParameters.h"

#include <cstdint>

class Camera;
class Light;
class Material;
class RenderTexture;
class Shader;
struct ActiveLight;
struct GraphicsCaps;

// ---- culling ----

void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                         int replacementTag, bool hasReplacementTag, const CullingParameters* cullingParameters,
                         ShadowCullData& out);
// False (nothing changed) with close fit; else the sphere of the stable fit.
bool CalculateShadowSphere(const Camera& camera, Vector3f& centre, float& radius);
// The caster planes of the whole shadow range: L is the light's direction for a directional
// light, else its position; no plane is skipped.
void CalculateLightShadowCullPlanes(const Plane planes[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, float nearScale, float farScale, const Light& light,
                                    ShadowCullPlanes& out);

struct ShadowCaster
{
    const SceneNode* node;
    const AABB* worldBounds;
    int firstPart, endPart;
    int cascadeMask;
};

struct ShadowCasterPart
{
    int subsetIndex;
    int subShaderIndex;
    Shader* shader;
    Material* material;
};

typedef DynamicArray<ShadowCaster> ShadowCasters;
typedef DynamicArray<ShadowCasterPart> ShadowCasterParts;

void CullShadowCasters(const Light& light, const ShadowCullData& data, bool excludeLightmapped,
                       VisibleNodeList lists[kVisibleListCount]);
bool IsShadowCasterCandidate(const ShadowCullData& data, bool excludeLightmapped, uint32_t layerMask,
                             const SceneNode& node, const AABB& worldBounds);
void CollectShadowCasters(const Light& light, const ShadowCullData& data, const VisibleNodeList lists[kVisibleListCount],
                          MinMaxAABB& casterBounds, ShadowCasters& casters, ShadowCasterParts& parts);

// ---- cascades ----

struct ShadowCascadeInfo
{
    int cascadeCount = 1;
    float splitDistances[5] = {};
    float splitPercentages[5] = {};
    Vector4f splitSpheres[4];
    int resolutionShift = 0;
};

// One fitted cascade (internal to RenderShadowMaps; public for the per-cascade culling).
struct ShadowCascade
{
    bool rendered = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector3f sphereCentre = Vector3f(0, 0, 0);
    float sphereRadius = -1e9f;
    float sliceNear = 0.0f, sliceFar = 0.0f;
    float projectionNear = 0.0f, projectionFar = 0.0f;
};

void CullShadowCastersPerCascade(ShadowCasters& casters, const ShadowCascade* cascades, int cascadeCount,
                                 const Matrix4x4f& lightRotation, const Vector3f& lightDirection,
                                 const ShadowCullData& data);

// Counts 1, 2 and 4 have a table; 3 is used as 2, more than 4 as 4, fewer than 1 as 1. Returns
// the count used. Entries past the count are filled by multiplying the last by 1.1.
int CalculateCascadeSplits(float nearClip, float farClip, int count, float distances[5], float percentages[5]);
// The quality's cascade count for a renderer kind (OpenGL ES kinds have one), made valid.
int GetShadowCascadeCount(int rendererKind);

// ---- shadow maps ----

// Map size before the memory budget: lightType 0 spot, 1 directional, 2 point; viewport in
// pixels, light rectangle in viewport units.
void CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, float rectWidth, float rectHeight,
                            int resolutionShift, int cascadeCount, const GraphicsCaps& caps, int& width, int& height);
// The render-texture format of the map; -1 when the light cannot have one (a point light
// without cube render targets).
int GetShadowMapFormat(int lightType, const GraphicsCaps& caps);
// Halves the size until its estimate fits 30 % of the free video memory; false when the result
// is below 5 pixels.
bool FitShadowMapToMemory(int& width, int& height, int format, bool cube, const GraphicsCaps& caps,
                          int64_t usedBytes);

// The light's shadow map (a temporary texture of the pool, which the caller releases) and its
// world-to-shadow matrices, or null.
RenderTexture* RenderShadowMaps(ShadowCullData& data, ShadowCascadeInfo& cascades, const ActiveLight& light,
                                const MinMaxAABB& receiverBounds, Matrix4x4f outMatrices[4]);

struct ShadowCasterSortData
{
    uint32_t key;
    uint32_t stateHash;
    int casterIndex;
    int partIndex;
    uint64_t Value() const { return (uint64_t(stateHash) << 32) | key; }
};
// Mesh key (16 bits), transform type (2 bits) and quantised depth (14 bits); a depth that is not
// a number counts as beyond 1.
uint32_t MakeShadowCasterSortKey(uint32_t meshKey, int transformType, float depth);
// Ascending by Value(); ties have no defined order.
void SortShadowCasterData(ShadowCasterSortData* data, size_t count);
void RenderShadowCasters(int passIndex, ShadowCasters& casters, const ShadowCasterParts& parts,
                         const ShadowCullData& data);

// ---- receivers ----

// Fills the fade vector and the fade centre and type; true when the stable-fit sphere is used.
bool CalculateLightShadowFade(const Camera& camera, float shadowStrength, Vector4f& outFade, Vector4f& outCentreAndType);
void SetCascadedShadowParams(const Matrix4x4f matrices[4], const float splitDistances[5], const Vector4f splitSpheres[4]);
// 1 below the 640 x 480 area, else the area ratio up to 2.
float CalculateShadowBlurScale(float windowWidth, float windowHeight);
// The blurred screen-size texture; the input goes back to the pool. Without any blur material
// the input comes back as it is.
RenderTexture* BlurScreenShadowMap(RenderTexture* screenShadow, float farClip, float softness, float softnessFade);
// The blur materials as last looked up (tests).
Material* GetShadowBlurMaterial(bool rotated);
