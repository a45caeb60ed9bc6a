#pragma once

// What culling and the render loops need of every drawable thing, without knowing the concrete
// renderer: type code, lightmap index and tiling, shadow flags, the cached world matrix and bounds
// with their dirty flags, the property block with its hash and the packed sorting value. Scene
// renderer components (Renderer) and the transient renderers of one frame derive from it.
// Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class ChannelAssigns;
class GfxDevice;
class Material;
class Shader;
struct MaterialPropertyBlock;

enum RendererType : uint8_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererSprite = 4,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 9
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws one subset with the channel assignment of the current pass.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // Recomputes world matrix, transform type, inverse scale and world bounds; the caller clears
    // the dirty flags.
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    // Subtracted from the sort distance by the render loops.
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    // Non-zero when part of a static batch.
    virtual int GetStaticBatchIndex() const { return 0; }
    // A small number identifying the drawn mesh, for sorting.
    virtual uint32_t GetMeshID() const { return 0; }
    // The renderer scene moved this renderer's node (or dropped it: -1). Only scene renderers
    // keep a handle; the default ignores it.
    virtual void SetSceneHandle(int handle) {}

    RendererType GetRendererType() const { return RendererType(m_RendererType); }

    // Refreshes the transform information when a dirty flag is set, then copies the world bounds.
    void GetWorldAABB(AABB& result);
    const AABB& GetWorldAABBCached() const { return m_TransformInfo.worldAABB; }
    const Matrix4x4f& GetWorldMatrix() const { return m_TransformInfo.worldMatrix; }
    float GetInverseScale() const { return m_TransformInfo.invScale; }
    int GetTransformType() const { return m_TransformInfo.transformType; }
    const AABB& GetLocalAABB() const { return m_TransformInfo.localAABB; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    void ClearDirtyFlags() { m_TransformDirty = m_BoundsDirty = false; }

    // 255 reads as -1.
    int GetLightmapIndex() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    // -1 stores 255; above 255 stores 255 and logs an error.
    void SetLightmapIndex(int index);
    bool IsLightmapped() const { return m_LightmapIndex < 254; }
    bool HasLightmapIndex() const { return m_LightmapIndex != 255; }
    const Vector4f& GetLightmapST() const { return m_LightmapST; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool flag) { m_CastShadows = flag; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool flag) { m_ReceiveShadows = flag; }

    const MaterialPropertyBlock* GetPropertyBlockPtr() const { return m_CustomProperties; }
    // MurmurHash2A over each entry's name, shape and values (seed 0x9747b28c); 0 without a block.
    uint32_t ComputePropertiesHash();
    uint32_t GetPropertiesHash() const { return m_CustomPropertiesHash; }
    // Writes the block values that the subshader uses into the material, first restoring what
    // the previous call wrote into a material. Called by the render loops before the passes.
    void ApplyPropertyBlock(Material& material, Shader* shader, int subShaderIndex);
    // Puts back what the last ApplyPropertyBlock wrote; the render loops call it at their end.
    static void RestoreAppliedPropertyBlock();

    // (sorting order << 16) | (layer index & 0xFFFF).
    uint32_t GetLayeringValue() const { return m_LayeringValue; }
    void SetLayeringValue(uint32_t value) { m_LayeringValue = value; }

protected:
    struct TransformInfo
    {
        Matrix4x4f worldMatrix;
        AABB worldAABB;
        AABB localAABB;
        float invScale;
        int transformType;
    };

    Vector4f m_LightmapST;
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
    bool m_IsVisibleInScene;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties;
    uint32_t m_CustomPropertiesHash;
    uint32_t m_LayeringValue;
};

// The render loops' per-object state: the device's inverse scale, the fade and inverse scale in
// the per-object words, and the "ENABLE_LOD_FADE" keyword (off when the fade is exactly 0.999).
void SetupObjectLODFadeAndScale(GfxDevice& device, float lodFade, float invScale);
// The per-object words SetupObjectLODFadeAndScale wrote last: fade, inverse scale, 0, 0.
const float* GetObjectLODFadeAndScale();
