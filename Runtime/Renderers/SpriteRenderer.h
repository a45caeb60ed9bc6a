#pragma once

// Class 212: draws one Sprite with a tint. The geometry comes from the sprite's render data and is
// written into the device's dynamic vertex buffer at draw time; runs that the draw batcher
// collects (same material and pass) are merged into batches of at most 2048 indices. The texture
// reaches the shader through the renderer's property block ("_MainTex", "_MainTex_TexelSize"), so
// sprites of different textures share one material, by default the built-in
// "Sprites-Default.mat". Animation curves switch the sprite through SpriteRendererAnimationBinding.
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/Sprite.h"

struct BatchEntry;

class SpriteRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(SpriteRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kMaxBatchIndices = 2048 };

    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(AwakeFromLoadMode mode) override;
    // One material slot holding the default sprite material (empty when it is not loaded).
    void ResetAfterCreate() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Nothing when unchanged; otherwise dirties the renderer and rewrites the property block.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    // The tint as the vertices carry it: r, g, b turned linear in linear colour space, each
    // component clamped, times 255, truncated; bytes r, g, b, a from the low byte up.
    uint32_t GetColor32() const;
    // Index and vertex count of the sprite's mesh; both 0 without a sprite or indices.
    void GetGeometrySize(uint32_t& indexCount, uint32_t& vertexCount) const;

    // The texture properties of the block: the unscaled texture ID (dimension 2) and (texel x,
    // texel y, data width, data height); ID 0 and zeros without a texture.
    static void SetPropertiesForTexture(MaterialPropertyBlock& block, Texture* texture);
    // Draws a run of two or more batcher entries, all sprite renderers of one material and pass.
    static void RenderBatch(const BatchEntry* entries, size_t count, const ChannelAssigns& channels);

    static void InitializeClass();
    static void CleanupClass();
    static void LoadDefaultMaterial();
    static Material* GetDefaultSpriteMaterial();

private:
    void SetupProperties();
    static void DrawBatch(const BatchEntry* first, size_t count, uint32_t indexTotal, uint32_t vertexTotal,
                          const ChannelAssigns& channels);

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color;
};

// The curve binding of "m_Sprite" on object-reference curves (class 212, binding type 23).
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    enum { kBindingType = 23 };

    float GetFloatValue(const AnimatorBoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const AnimatorBoundCurve&, float) const override {}
    void SetPPtrValue(const AnimatorBoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const AnimatorBoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    int BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const override;
};

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}
