#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

VBO::VBO() : internalMesh(false), m_ListNode(new VBOListNode()), m_IndicesDynamic(false),
      m_SourceKeptByOwner(false)
{
    m_ListNode->prev = m_ListNode->next = nullptr;
    m_ListNode->buffer = this;
    memset(m_Streams, 0, sizeof(m_Streams));
    memset(m_StreamModes, 0, sizeof(m_StreamModes));
    memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
}

VBO::~VBO()
{
    GfxDevice::UnlinkVBO(*m_ListNode);
    delete m_ListNode;
}

bool VBO::HasStreamWithMode(VertexStreamMode mode) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamModes[s] == mode && m_Streams[s].channelMask != 0)
            return true;
    return false;
}

BufferedVBO::BufferedVBO() : m_VertexData(nullptr), m_VertexDataSize(0), m_VertexCount(0), m_AllocatedSize(0)
{
    memset(m_Channels, 0, sizeof(m_Channels));
    memset(m_BufferedStreams, 0, sizeof(m_BufferedStreams));
}

BufferedVBO::~BufferedVBO()
{
    FreeVertexDataCopy();
}

void BufferedVBO::BufferAllVertexData(const VertexBufferData& buffer)
{
    const bool all[kStreamModeCount] = {true, true, true};
    BufferVertexData(buffer, all);
}

void BufferedVBO::LayOutVertexData(const VertexBufferData& buffer, const bool copyMode[kStreamModeCount])
{
    memcpy(m_Channels, buffer.channels, sizeof(m_Channels));
    size_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& src = buffer.streams[s];
        const uint8_t mode = m_StreamModes[s];
        StreamInfo& dst = m_BufferedStreams[s];
        if (mode < kStreamModeCount && copyMode[mode] && src.channelMask != 0)
        {
            dst.channelMask = src.channelMask;
            dst.offset = (uint32_t)offset;
            dst.frequency = src.frequency;
            dst.stride = src.stride;
            dst.dividerOp = src.dividerOp;
            offset += ((size_t)src.stride * (size_t)buffer.vertexCount + 15) & ~(size_t)15;
        }
        else
            memset(&dst, 0, sizeof(dst));
    }
    m_VertexDataSize = offset;
    m_VertexCount = buffer.vertexCount;
}

size_t BufferedVBO::SourceBytesMatchingLayout(const VertexBufferData& buffer) const
{
    if (buffer.buffer == nullptr || buffer.bufferSize <= 0 || m_VertexDataSize == 0)
        return 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& dst = m_BufferedStreams[s];
        if (dst.channelMask == 0)
            continue;
        const size_t end = (size_t)dst.offset + (size_t)dst.stride * (size_t)m_VertexCount;
        if (buffer.streams[s].offset != dst.offset || end > (size_t)buffer.bufferSize)
            return 0;
    }
    return std::min(m_VertexDataSize, (size_t)buffer.bufferSize);
}

void BufferedVBO::BufferVertexData(const VertexBufferData& buffer, const bool copyMode[kStreamModeCount])
{
    LayOutVertexData(buffer, copyMode);
    const size_t needed = m_VertexDataSize + 16;
    if (needed != m_AllocatedSize)
    {
        FreeVertexDataCopy();
        m_VertexData = (uint8_t*)VOREL_MALLOC_ALIGNED(kMemVertexData, needed, 32);
        m_AllocatedSize = m_VertexData ? needed : 0;
    }
    if (m_VertexData == nullptr || buffer.buffer == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& dst = m_BufferedStreams[s];
        if (dst.channelMask == 0)
            continue;
        const size_t bytes = (size_t)dst.stride * (size_t)buffer.vertexCount;
        const size_t srcOffset = buffer.streams[s].offset;
        // Never read past the source bytes the caller described.
        if (buffer.bufferSize >= 0 && srcOffset + bytes <= (size_t)buffer.bufferSize)
            memcpy(m_VertexData + dst.offset, buffer.buffer + srcOffset, bytes);
    }
}

uint8_t* BufferedVBO::GetChannelDataAndStride(int channel, uint32_t& outStride) const
{
    const ChannelInfo& c = m_Channels[channel];
    if (c.dimension == 0 || m_VertexData == nullptr)
    {
        outStride = 0;
        return nullptr;
    }
    const StreamInfo& s = m_BufferedStreams[c.stream & 3];
    outStride = s.stride;
    return m_VertexData + c.offset + s.offset;
}

void BufferedVBO::GetChannelDataAndStrides(uint8_t* outData[kVertexChannelCount], uint32_t outStrides[kVertexChannelCount]) const
{
    for (int i = 0; i < kVertexChannelCount; ++i)
        outData[i] = GetChannelDataAndStride(i, outStrides[i]);
}

void BufferedVBO::GetChannelOffsetsAndStrides(uint32_t outOffsets[kVertexChannelCount], uint32_t outStrides[kVertexChannelCount]) const
{
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& c = m_Channels[i];
        if (c.dimension == 0)
        {
            outOffsets[i] = 0;
            outStrides[i] = 0;
            continue;
        }
        const StreamInfo& s = m_BufferedStreams[c.stream & 3];
        outOffsets[i] = c.offset + s.offset;
        outStrides[i] = s.stride;
    }
}

void BufferedVBO::FreeVertexDataCopy()
{
    if (m_AllocatedSize != 0)
        VOREL_FREE(kMemVertexData, m_VertexData);
    m_VertexData = nullptr;
    m_AllocatedSize = 0;
}

bool BufferedVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams || m_StreamModes[stream] == kStreamModeFixed || m_VertexData == nullptr)
        return false;
    const StreamInfo& s = m_BufferedStreams[stream];
    outData.buffer = m_VertexData + s.offset;
    outData.channelMask = s.channelMask;
    outData.stride = s.stride;
    outData.vertexCount = m_VertexCount;
    m_StreamMapped[stream] = true;
    return true;
}

void BufferedVBO::UnmapVertexStream(unsigned stream)
{
    if (stream < kMaxVertexStreams)
        m_StreamMapped[stream] = false;
}

namespace VBODetail
{
const int kChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
const int kChannelDimensions[kVertexChannelCount] = {3, 3, 1, 2, 2, 4};
} // namespace VBODetail

int GetDynamicChannelSize(int channel) { return VBODetail::kChannelSizes[channel]; }
int GetDynamicChannelFormat(int channel) { return channel == 2 ? kChannelFormatColor : kChannelFormatFloat; }
int GetDynamicChannelDimension(int channel) { return VBODetail::kChannelDimensions[channel]; }

uint32_t GetDynamicChunkStride(uint32_t channelMask)
{
    uint32_t stride = 0;
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (channelMask & (1u << i))
            stride += VBODetail::kChannelSizes[i];
    return stride;
}

void ConvertQuadIndicesToTriangles(uint16_t* output, size_t outputBytes, const uint16_t* quads, size_t quadCount)
{
    const size_t count = std::min(outputBytes / 12, quadCount);
    for (size_t q = 0; q < count; ++q)
    {
        const uint16_t* in = quads + q * 4;
        uint16_t* out = output + q * 6;
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = in[0];
        out[4] = in[2];
        out[5] = in[3];
    }
}

void CopyVertexStream(const VertexBufferData& source, void* destination, unsigned stream)
{
    if (source.buffer == nullptr || stream >= kMaxVertexStreams)
        return;
    const StreamInfo& s = source.streams[stream];
    memcpy(destination, source.buffer + s.offset, (size_t)source.vertexCount * s.stride);
}
