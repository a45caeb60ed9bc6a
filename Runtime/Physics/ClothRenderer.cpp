#include "Runtime/Physics/ClothRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/InteractiveCloth.h"

#include <cstring>

namespace
{
// Channel order and sizes: position, normal, colour, first UV, second UV, tangent.
const uint8_t kChannelBytes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
const uint8_t kChannelFormat[kVertexChannelCount] = {0, 0, 2, 0, 0, 0};
const uint8_t kChannelDimension[kVertexChannelCount] = {3, 3, 4, 2, 2, 4};
} // namespace

ClothRenderer::ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererCloth, label, mode) {}

ClothRenderer::~ClothRenderer()
{
    if (m_VBO && IsGfxDeviceCreated())
        GetGfxDevice().DeleteVBO(m_VBO);
}

void ClothRenderer::Reset()
{
    Super::Reset();
    m_PauseWhenNotVisible = true;
}

InteractiveCloth* ClothRenderer::Cloth() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<InteractiveCloth>() : nullptr;
}

void ClothRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Renderer::AfterLoad(mode);
    if (!m_VBO)
        CreateVBO();
}

void ClothRenderer::CreateVBO()
{
    m_VBO = IsGfxDeviceCreated() ? GetGfxDevice().CreateVBO() : nullptr; // headless tools have none
    if (m_VBO)
    {
        m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        m_VBO->SetIndicesDynamic(true);
    }
    m_BufferChannels = m_MissingChannels = 0;
}

void ClothRenderer::UpdateClothData()
{
    InteractiveCloth* cloth = Cloth();
    if (!cloth)
        return;
    cloth->UpdateRenderMesh();
    cloth->SetKitVertexCount(0); // the output is taken over
    UpdateAABB();
}

void ClothRenderer::UpdateAABB()
{
    InteractiveCloth* cloth = Cloth();
    if (!cloth || cloth->GetVertexCount() == 0)
        m_ClothBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
    {
        const DynamicArray<Vector3f>& p = cloth->GetRenderPositions();
        const uint32_t n = std::min<uint32_t>(cloth->GetVertexCount(), uint32_t(p.size()));
        Vector3f lo = p[0], hi = p[0];
        for (uint32_t i = 1; i < n; ++i)
        {
            lo = Vector3f(std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z));
            hi = Vector3f(std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z));
        }
        m_ClothBounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    SetDirty();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::WriteVertices(uint8_t* out, uint32_t channels, uint32_t count)
{
    InteractiveCloth& cloth = *Cloth();
    const void* sources[kVertexChannelCount] = {cloth.GetRenderPositions().data(), cloth.GetRenderNormals().data(),
                                                cloth.GetColors().data(), cloth.GetUV0().data(), cloth.GetUV1().data(),
                                                cloth.GetTangents().data()};
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (channels & (1u << c))
            {
                std::memcpy(out, static_cast<const uint8_t*>(sources[c]) + size_t(i) * kChannelBytes[c], kChannelBytes[c]);
                out += kChannelBytes[c];
            }
}

void ClothRenderer::UpdateVBO(uint32_t requested)
{
    InteractiveCloth& cloth = *Cloth();
    const size_t n = cloth.GetRenderPositions().size();
    uint32_t available = (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor);
    if (cloth.GetUV0().size() == n)
        available |= 1u << kVertexChannelTexCoord0;
    if (cloth.GetUV1().size() == n)
        available |= 1u << kVertexChannelTexCoord1;
    if (cloth.GetTangents().size() == n)
        available |= 1u << kVertexChannelTangent;
    DynamicArray<uint32_t>& colours = cloth.GetColors();
    if (colours.size() != n)
        colours.resize(n, 0xFFFFFFFFu); // opaque white
    m_MissingChannels = requested & ~available;
    const uint32_t channels = requested & available;
    const uint32_t count = std::min<uint32_t>(cloth.GetRenderVertexCount(), uint32_t(n));

    VertexBufferData layout;
    std::memset(&layout, 0, sizeof layout);
    uint32_t stride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (channels & (1u << c))
        {
            layout.channels[c].stream = 0;
            layout.channels[c].offset = uint8_t(stride);
            layout.channels[c].format = kChannelFormat[c];
            layout.channels[c].dimension = kChannelDimension[c];
            stride += kChannelBytes[c];
        }
    layout.streams[0].channelMask = channels;
    layout.streams[0].stride = uint8_t(stride);
    layout.vertexCount = int(count);
    layout.bufferSize = int(count * stride);
    layout.buffer = nullptr; // storage only: the mapped stream is filled below
    m_VBO->SetVertexStreamMode(0, kStreamModeMappable);
    m_VBO->UpdateVertexData(layout);
    VertexStreamData mapped;
    if (!m_VBO->MapVertexStream(mapped, 0))
        return;
    WriteVertices(mapped.buffer, channels, count);
    m_VBO->UnmapVertexStream(0);
    m_BufferChannels = channels;
    IndexBufferData indices;
    indices.indices = cloth.GetRenderIndices().data();
    indices.count = int(cloth.GetRenderIndexCount());
    indices.topologyMask = 1;
    m_VBO->UpdateIndexData(indices);
}

void ClothRenderer::Render(int, const ChannelAssigns& channels)
{
    InteractiveCloth* cloth = Cloth();
    if (!cloth || !m_VBO || (cloth->GetVertexCount() == 0 && cloth->GetKitVertexCount() == 0))
        return;
    const uint32_t requested = channels.GetSourceMap();
    const bool newOutput = cloth->GetKitVertexCount() != 0;
    if ((requested & ~m_BufferChannels) || newOutput || m_VBO->IsVertexBufferLost())
    {
        if (newOutput)
            UpdateClothData();
        UpdateVBO(requested);
    }
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    // The buffer holds the render indices: draw those.
    m_VBO->DrawVBO(channels, 0, cloth->GetRenderIndexCount(), kPrimitiveTriangles, 0, cloth->GetRenderVertexCount());
}

void ClothRenderer::UpdateTransformInfo()
{
    // The cloth's vertices are in world space already.
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.invScale = 1;
    m_TransformInfo.transformType = 0;
    if (m_ClothBoundsDirty)
        UpdateClothData();
    m_TransformInfo.worldAABB = m_ClothBounds;
    if (Transform* t = GetTransformPtr())
        InverseTransformAABBByPositionRotation(m_ClothBounds, t->GetPosition(), t->GetRotation(), m_TransformInfo.localAABB);
    else
        m_TransformInfo.localAABB = m_ClothBounds;
}

void ClothRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (m_PauseWhenNotVisible)
        if (InteractiveCloth* cloth = Cloth())
        {
            m_PausedByInvisibility = true;
            cloth->AdjustPauseCount(true);
        }
}

void ClothRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (m_PausedByInvisibility)
    {
        m_PausedByInvisibility = false;
        if (InteractiveCloth* cloth = Cloth())
            cloth->AdjustPauseCount(false);
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ClothRenderer)
VOREL_IMPLEMENT_CLASS(ClothRenderer, nullptr, nullptr, nullptr)
