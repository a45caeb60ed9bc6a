// The mesh's device vertex buffer: created on first request, re-sent only in its dirty or lost
// parts, deleted when the mesh has no indices left.
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstring>

VBO* Mesh::GetSharedVBO(uint32_t wantedChannels)
{
    if (wantedChannels == 0)
        wantedChannels = kVertexMaskVertex;
    if (m_VBO)
    {
        if (m_VBO->IsVertexBufferLost())
            m_VerticesDirty = true;
        if (m_VBO->IsIndexBufferLost())
            m_IndicesDirty = true;
    }
    if ((wantedChannels & ~m_ChannelsInVBO) != 0 || m_VerticesDirty || m_IndicesDirty)
        UpdateSharedVBO(wantedChannels);
    return m_VBO;
}

void Mesh::UpdateSharedVBO(uint32_t wantedChannels)
{
    if (m_IndexBuffer.empty())
    {
        DeleteVBO();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!m_VBO)
    {
        m_VBO = device.CreateVBO();
        m_VBO->internalMesh = m_VertexBufferFlag;
        // The mesh keeps its vertex data and re-sends it when the buffer reports it lost.
        m_VBO->SetSourceKeptByOwner(true);
    }
    const uint32_t channels = wantedChannels | m_ChannelsInVBO;
    if (m_VerticesDirty || channels != m_ChannelsInVBO)
    {
        if (m_IsDynamic)
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        VertexBufferData vertices;
        GetVertexBufferData(vertices, channels);
        m_VBO->UpdateVertexData(vertices);
    }
    if (m_IndicesDirty)
    {
        if (m_IsDynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData indices;
        GetIndexBufferData(indices);
        m_VBO->UpdateIndexData(indices);
    }
    m_VerticesDirty = m_IndicesDirty = false;
    m_ChannelsInVBO = channels;
}

bool Mesh::CopyToVBO(uint32_t wantedChannels, VBO& target)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData vertices;
    GetVertexBufferData(vertices, wantedChannels);
    target.UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    target.UpdateIndexData(indices);
    return true;
}

void Mesh::EnsureColorChannel(uint32_t wantedChannels)
{
    if ((wantedChannels & kVertexMaskColor) == 0 || m_VertexData.HasChannel(kVertexChannelColor))
        return;
    ResizeVerticesForChannels(GetVertexCount(), GetAvailableChannels() | kVertexMaskColor);
    StrideIterator<uint32_t> colors = m_VertexData.MakeChannelIterator<uint32_t>(kVertexChannelColor);
    for (uint32_t i = 0; colors && i < GetVertexCount(); ++i)
        colors[i] = 0xFFFFFFFFu;
    m_VerticesDirty = true;
}

void Mesh::GetVertexBufferData(VertexBufferData& out, uint32_t wantedChannels)
{
    EnsureColorChannel(wantedChannels);
    std::memcpy(out.channels, m_VertexData.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, m_VertexData.GetStreams(), sizeof(out.streams));
    const ChannelInfo& uv0 = out.channels[kVertexChannelTexCoord0];
    if (!out.channels[kVertexChannelTexCoord1].IsValid() && uv0.IsValid())
    {
        out.channels[kVertexChannelTexCoord1] = uv0;
        out.streams[uv0.stream].channelMask |= kVertexMaskTexCoord1;
    }
    out.buffer = m_VertexData.GetDataPtr();
    out.bufferSize = (int)m_VertexData.GetDataSize();
    out.vertexCount = (int)GetVertexCount();
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    out.count = (int)(m_IndexBuffer.size() / 2);
    out.topologyMask = 0;
    for (const SubMesh& sub : m_SubMeshes)
        if (sub.topology >= 0 && sub.topology < 32)
            out.topologyMask |= 1u << sub.topology;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    RefreshLayout();
    SyncColorOrder();
    // Without a device (content tools, loading before graphics start) the first draw uploads.
    if (m_Skin.empty() && IsGfxDeviceCreated())
        UpdateSharedVBO(GetAvailableChannels());
}

void Mesh::ReleaseDeviceCache()
{
    if (!m_DeviceCacheValid)
        return;
    GetGfxDevice().ReleaseCachedDrawHandle(m_DeviceCacheHandle);
    m_DeviceCacheHandle = 0;
    m_DeviceCacheValid = false;
}

void Mesh::SyncColorOrder()
{
    const bool wanted = GetGraphicsCaps().needsSwizzledVertexColors;
    if (m_ColorsSwizzled == wanted)
        return;
    // The devices' colour byte map is the identity (r, g, b, a in memory), so only the mark changes.
    m_ColorsSwizzled = wanted;
}

void Mesh::DeleteVBO()
{
    if (!m_VBO)
        return;
    GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
    m_ChannelsInVBO = 0;
    m_VerticesDirty = m_IndicesDirty = true;
}
