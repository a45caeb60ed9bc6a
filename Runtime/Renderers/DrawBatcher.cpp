#include "Runtime/Renderers/DrawBatcher.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"

namespace DrawBatcherDetail
{
bool (*g_DynamicBatchingQuery)() = nullptr;
BatchRunRenderer g_ParticleRunRenderer = nullptr;
// Bit of the channel assignment's target mask for the vertex position input.
const uint32_t kPositionTargetBit = 1u << 1;

void DrawAlone(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels, const Matrix4x4f& matrix,
               int transformType)
{
    SetupObjectMatrix(matrix, transformType);
    renderer.Render(subsetIndex, channels);
}
} // namespace DrawBatcherDetail

using namespace DrawBatcherDetail;

bool IsDynamicBatchingEnabled()
{
    return g_DynamicBatchingQuery && g_DynamicBatchingQuery();
}

void SetBatchRunRenderer(int rendererType, BatchRunRenderer function)
{
    if (rendererType == kRendererParticleSystem)
        g_ParticleRunRenderer = function;
}

void SetDynamicBatchingQuery(bool (*query)())
{
    g_DynamicBatchingQuery = query;
}

DrawBatcher::DrawBatcher() : m_Entries(kMemTempAlloc), m_Channels(nullptr), m_RendererType(0), m_Collectable(false)
{
    m_Entries.Reserve(128);
}

void DrawBatcher::Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels, const Matrix4x4f& matrix,
                      int transformType)
{
    const uint8_t type = renderer.GetRendererType();
    if (&channels != m_Channels || type != m_RendererType)
    {
        Flush();
        m_Channels = &channels;
        m_RendererType = type;
        // The texture units in use belong to the pass, as the channels do: asked once per run.
        const GfxDevice& device = GetGfxDevice();
        m_Collectable = !device.UsesTexGenUnits() && !device.UsesProjectiveTextureUnits() &&
                        (channels.GetTargetMap() & kPositionTargetBit) != 0 &&
                        (type == kRendererMesh || type == kRendererSprite ||
                         (type == kRendererParticleSystem && g_ParticleRunRenderer != nullptr));
    }
    if (!m_Collectable)
    {
        DrawAlone(renderer, subsetIndex, channels, matrix, transformType);
        return;
    }
    BatchEntry entry;
    entry.matrix = matrix;
    entry.renderer = static_cast<Renderer*>(&renderer);
    entry.subsetIndex = subsetIndex;
    entry.transformType = transformType;
    m_Entries.push_back(entry);
}

void DrawBatcher::Flush()
{
    const size_t count = m_Entries.size();
    if (count == 1)
    {
        const BatchEntry& e = m_Entries[0];
        DrawAlone(*e.renderer, e.subsetIndex, *m_Channels, e.matrix, e.transformType);
    }
    else if (count > 1)
    {
        if (m_RendererType == kRendererMesh)
            MeshRenderer::RenderMultiple(m_Entries.data(), count, *m_Channels);
        else if (m_RendererType == kRendererSprite)
            SpriteRenderer::RenderBatch(m_Entries.data(), count, *m_Channels);
        else if (g_ParticleRunRenderer != nullptr)
            g_ParticleRunRenderer(m_Entries.data(), count, *m_Channels);
    }
    m_Entries.clear();
    m_Channels = nullptr;
    m_RendererType = 0;
}
