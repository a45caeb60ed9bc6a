#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

const VertexStreamsLayout StreamsSingle = {{kVertexMaskAll, 0, 0, 0}};
const VertexStreamsLayout StreamsSkinned = {
    {kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTangent, kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTexCoord1,
     0, 0}};
const VertexChannelsLayout ChannelFormatsFloat = {{{kChannelFormatFloat, 3}, {kChannelFormatFloat, 3},
                                                   {kChannelFormatColor, 1}, {kChannelFormatFloat, 2},
                                                   {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}}};
const VertexChannelsLayout ChannelFormatsHalf = {{{kChannelFormatFloat, 3}, {kChannelFormatFloat16, 4},
                                                  {kChannelFormatColor, 1}, {kChannelFormatFloat16, 2},
                                                  {kChannelFormatFloat16, 2}, {kChannelFormatFloat16, 4}}};
const VertexChannelsLayout ChannelFormatsByte = {{{kChannelFormatFloat, 3}, {kChannelFormatByte, 4},
                                                  {kChannelFormatColor, 1}, {kChannelFormatFloat16, 2},
                                                  {kChannelFormatFloat16, 2}, {kChannelFormatByte, 4}}};

namespace
{
const int kVertexFormatSizes[4] = {4, 2, 4, 1};
// The buffer is this much longer than the data: vector kernels read past the last element.
const size_t kVertexDataPadding = 16;
const size_t kVertexDataAlignment = 32;

uint8_t* AllocateVertexBuffer(size_t dataSize)
{
    return static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemVertexData, dataSize + kVertexDataPadding, kVertexDataAlignment));
}
} // namespace

int GetVertexFormatSize(int format)
{
    return format >= 0 && format < 4 ? kVertexFormatSizes[format] : 0;
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (uint32_t)(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13); // infinity, or NaN keeping its payload
    else if (exponent != 0)
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign; // signed zero
    else
    {
        // Subnormal: normalise the mantissa.
        int e = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | ((uint32_t)e << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

void CopyVertexChannels(size_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const StreamInfo* sourceStreams, const uint8_t* sourceBuffer, const StreamInfo* destStreams,
                        const ChannelInfo* destChannels, uint8_t* destBuffer)
{
    for (int c = 0; c < kVertexChannelCount && (channelMask >> c) != 0; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destChannels[c];
        if (!from.IsValid() || !to.IsValid())
            continue;
        const size_t sourceStride = sourceStreams[from.stream].stride;
        const size_t destStride = destStreams[to.stream].stride;
        const uint8_t* source = sourceBuffer + sourceStreams[from.stream].offset + from.offset;
        uint8_t* dest = destBuffer + destStreams[to.stream].offset + to.offset;
        if (from.format == to.format)
        {
            const size_t bytes = (size_t)GetVertexFormatSize(from.format) * std::min(from.dimension, to.dimension);
            switch (bytes)
            {
            case 4:
                for (size_t i = 0; i < vertexCount; ++i, source += sourceStride, dest += destStride)
                    std::memcpy(dest, source, 4);
                break;
            case 8:
                for (size_t i = 0; i < vertexCount; ++i, source += sourceStride, dest += destStride)
                    std::memcpy(dest, source, 8);
                break;
            case 12:
                for (size_t i = 0; i < vertexCount; ++i, source += sourceStride, dest += destStride)
                    std::memcpy(dest, source, 12);
                break;
            default:
                for (size_t i = 0; i < vertexCount; ++i, source += sourceStride, dest += destStride)
                    std::memcpy(dest, source, bytes);
                break;
            }
            continue;
        }
        const int common = std::min(from.dimension, to.dimension);
        if (to.format == kChannelFormatFloat && from.format == kChannelFormatFloat16)
        {
            for (size_t i = 0; i < vertexCount; ++i, source += sourceStride, dest += destStride)
            {
                float out[4] = {0, 0, 0, 0};
                for (int k = 0; k < common; ++k)
                {
                    uint16_t half;
                    std::memcpy(&half, source + 2 * k, 2);
                    out[k] = HalfToFloat(half);
                }
                std::memcpy(dest, out, 4 * (size_t)to.dimension);
            }
        }
        else if (to.format == kChannelFormatFloat && from.format == kChannelFormatByte)
        {
            for (size_t i = 0; i < vertexCount; ++i, source += sourceStride, dest += destStride)
            {
                float out[4] = {0, 0, 0, 0};
                for (int k = 0; k < common; ++k)
                    out[k] = SignedByteToFloat((int8_t)source[k]);
                std::memcpy(dest, out, 4 * (size_t)to.dimension);
            }
        }
        else
            VOREL_ERROR("Unsupported conversion of vertex formats");
    }
}

VertexData::VertexData()
    : m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
}

VertexData::~VertexData()
{
    VOREL_FREE(kMemVertexData, m_Data);
}

void VertexData::UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& formats)
{
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    size_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        std::memset(&stream, 0, sizeof(stream));
        const uint32_t mask = channelMask & streams.channelMasks[s];
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            const VertexChannelsLayout::Channel& format = formats.channels[c];
            m_Channels[c] = ChannelInfo{(uint8_t)s, (uint8_t)stride, format.format, format.dimension};
            stride += (uint32_t)GetVertexFormatSize(format.format) * format.dimension;
        }
        offset = (offset + 15) & ~size_t(15);
        stream.channelMask = mask;
        stream.offset = (uint32_t)offset;
        stream.stride = (uint8_t)stride;
        m_VertexSize += stride;
        offset += (size_t)vertexCount * stride;
    }
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            std::memset(&m_Channels[c], 0, sizeof(ChannelInfo));
    m_DataSize = (uint32_t)offset;
}

void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& formats)
{
    ChannelInfo oldChannels[kVertexChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    uint8_t* oldData = m_Data;

    UpdateStreams(channelMask, vertexCount, streams, formats);

    if (oldData && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = static_cast<uint8_t*>(MemRealloc(oldData, m_DataSize + kVertexDataPadding, kVertexDataAlignment,
                                                  kMemVertexData, kAllocateOptionNone, "", __LINE__));
        return;
    }
    m_Data = AllocateVertexBuffer(m_DataSize);
    if (oldData)
    {
        CopyVertexChannels(std::min(vertexCount, oldCount), channelMask & oldMask, oldChannels, oldStreams, oldData,
                           m_Streams, m_Channels, m_Data);
        VOREL_FREE(kMemVertexData, oldData);
    }
}

void VertexData::CopyChannels(size_t count, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    CopyVertexChannels(count, channelMask, source.m_Channels, source.m_Streams, source.m_Data, destination.m_Streams,
                       destination.m_Channels, destination.m_Data);
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

void VertexData::GetStreamMasks(VertexStreamsLayout& out) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out.channelMasks[s] = m_Streams[s].channelMask;
}

void VertexData::GetChannelFormats(VertexChannelsLayout& out) const
{
    for (int c = 0; c < kVertexChannelCount; ++c)
        out.channels[c] = VertexChannelsLayout::Channel{m_Channels[c].format, m_Channels[c].dimension};
}

bool VertexData::ConformsToStreams(const VertexStreamsLayout& streams) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if ((m_Streams[s].channelMask & ~streams.channelMasks[s]) != 0)
            return false;
    return true;
}

bool VertexData::ConformsToFormats(const VertexChannelsLayout& formats) const
{
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (m_Channels[c].IsValid() && (m_Channels[c].format != formats.channels[c].format ||
                                        m_Channels[c].dimension != formats.channels[c].dimension))
            return false;
    return true;
}

uint8_t* VertexData::GetChannelPointer(int channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    if (!info.IsValid() || !m_Data)
        return nullptr;
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

uint32_t VertexData::GetChannelStride(int channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    return info.IsValid() ? m_Streams[info.stream].stride : 0;
}

// ------------------------------------------------------------------------------------ stored form

template<>
struct SerializeTraits<ChannelInfo>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "ChannelInfo"; }
};

template<>
struct SerializeTraits<StreamInfo>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "StreamInfo"; }
};

template<class TransferFunction>
void TransferStructFields(ChannelInfo& data, TransferFunction& transfer)
{
    transfer.Transfer(data.stream, "stream");
    transfer.Transfer(data.offset, "offset");
    transfer.Transfer(data.format, "format");
    transfer.Transfer(data.dimension, "dimension");
}

template<class TransferFunction>
void TransferStructFields(StreamInfo& data, TransferFunction& transfer)
{
    transfer.Transfer(data.channelMask, "channelMask");
    transfer.Transfer(data.offset, "offset");
    transfer.Transfer(data.stride, "stride");
    transfer.Transfer(data.dividerOp, "dividerOp");
    transfer.Transfer(data.frequency, "frequency");
}

void VertexData::TransferTypeTree(TypeTreeTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    std::vector<ChannelInfo> channels;
    std::vector<StreamInfo> streams;
    transfer.Transfer(channels, "m_Channels", kMetaHideInEditor);
    transfer.Transfer(streams, "m_Streams", kMetaHideInEditor);
    transfer.TransferTypelessData("m_DataSize", &m_DataSize, kMetaHideInEditor);
    transfer.EndTypelessData();
}

void VertexData::TransferWrite(BinaryWriteTransfer& transfer) const
{
    transfer.WriteValue(m_CurrentChannels);
    transfer.WriteValue(m_VertexCount);
    std::vector<ChannelInfo> channels(m_Channels, m_Channels + kVertexChannelCount);
    std::vector<StreamInfo> streams(m_Streams, m_Streams + kMaxVertexStreams);
    transfer.Transfer(channels, "m_Channels");
    transfer.Transfer(streams, "m_Streams");
    const uint32_t size = m_Data ? m_DataSize : 0;
    transfer.WriteTypelessSize(size);
    transfer.WriteTypelessData(size, m_Data);
}

const char* VertexData::TransferRead(BinaryReadTransfer& transfer)
{
    VertexData empty;
    Swap(empty);
    const char* problem = ReadStored(transfer);
    if (problem)
    {
        VertexData refused;
        Swap(refused);
    }
    return problem;
}

const char* VertexData::ReadStored(BinaryReadTransfer& transfer)
{
    uint32_t currentChannels = 0, vertexCount = 0;
    transfer.ReadValue(currentChannels);
    transfer.ReadValue(vertexCount);
    std::vector<ChannelInfo> channels;
    std::vector<StreamInfo> streams;
    transfer.Transfer(channels, "m_Channels");
    transfer.Transfer(streams, "m_Streams");
    uint32_t blobSize = 0;
    transfer.ReadTypelessSize(blobSize);
    if (transfer.IsCorrupted())
        return "the vertex data ends early";
    if (!channels.empty() && channels.size() != kVertexChannelCount)
        return "the vertex data does not hold six channel records";

    // The layout follows from the stored channel set, the streams' masks and the channels'
    // formats; with no stream masks, one float stream of "m_CurrentChannels".
    VertexStreamsLayout streamTable = {{0, 0, 0, 0}};
    VertexChannelsLayout formatTable = ChannelFormatsFloat;
    uint32_t mask = 0;
    if (streams.size() == kMaxVertexStreams)
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const uint32_t streamMask = streams[s].channelMask;
            if (streamMask & ~uint32_t(kVertexMaskAll))
                return "a vertex stream names a channel that does not exist";
            if (streamMask & mask)
                return "a vertex channel is placed in two streams";
            mask |= streamMask;
            streamTable.channelMasks[s] = streamMask;
        }
    if (mask != 0)
    {
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            const ChannelInfo& stored = channels.empty() ? ChannelInfo{0, 0, 0, 0} : channels[c];
            if (stored.format > kChannelFormatByte)
                return "a vertex channel has an unknown format";
            if (stored.dimension == 0 || stored.dimension > 4)
                return "a vertex channel has a dimension outside 1 to 4";
            formatTable.channels[c] = {stored.format, stored.dimension};
        }
    }
    else
    {
        mask = currentChannels;
        streamTable = StreamsSingle;
    }
    uint64_t stride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (mask & (1u << c))
            stride += uint64_t(GetVertexFormatSize(formatTable.channels[c].format)) * formatTable.channels[c].dimension;
    if (uint64_t(vertexCount) * stride + 16 * kMaxVertexStreams > 0xFFFFFFFFull)
        return "the vertex data layout is too large";
    UpdateStreams(mask, vertexCount, streamTable, formatTable);
    if (blobSize < m_DataSize)
        return "the vertex data is shorter than its layout";
    if (!transfer.CheckCount(blobSize, 1))
        return "the vertex data is longer than the stored bytes";
    // A longer blob is read whole; its excess is dropped.
    m_Data = AllocateVertexBuffer(std::max(blobSize, m_DataSize));
    transfer.ReadTypelessData(blobSize, m_Data);
    if (m_DataSize)
        std::memset(m_Data + m_DataSize, 0, kVertexDataPadding);
    if (transfer.IsCorrupted())
        return "the vertex data ends early";
    return nullptr;
}
