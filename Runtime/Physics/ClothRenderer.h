#pragma once

// Class 161, the renderer of the InteractiveCloth on its game object: a dynamic vertex and index
// buffer refilled from the cloth's render arrays whenever the simulation produced output, a draw
// asks for a channel the buffer lacks or the buffer's storage was lost; world-space bounds of the
// cloth; while invisible (and pauseWhenNotVisible) it keeps the cloth paused. Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Renderers/Renderer.h"

class InteractiveCloth;
class VBO;

class ClothRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(ClothRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ClothRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ClothRenderer() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Takes the cloth's new output into its render arrays and the bounds.
    void UpdateClothData();
    void UpdateAABB();
    // Fills the buffer with the requested channels the cloth has (missing ones recorded).
    void UpdateVBO(uint32_t requested);
    void WriteVertices(uint8_t* out, uint32_t channels, uint32_t count);
    void CreateVBO();

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool pause) { m_PauseWhenNotVisible = pause; }
    uint32_t GetBufferChannels() const { return m_BufferChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }
    const AABB& GetClothBounds() const { return m_ClothBounds; }
    VBO* GetVBO() const { return m_VBO; }

private:
    InteractiveCloth* Cloth() const;

    VBO* m_VBO = nullptr;
    uint32_t m_BufferChannels = 0;
    uint32_t m_MissingChannels = 0;
    AABB m_ClothBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool m_PauseWhenNotVisible = true;
    bool m_PausedByInvisibility = false;
    bool m_ClothBoundsDirty = true;
};

template<class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}
