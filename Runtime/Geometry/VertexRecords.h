#pragma once

// The records that describe laid-out vertex data: a channel's place and format, a stream's place
// and stride, and the vertex and index descriptions a mesh hands to a device vertex buffer.

#include <cstdint>

enum { kMaxVertexStreams = 4, kVertexChannelCount = 6 };

// Channel numbers; a channel's bit in every channel mask is 1 << number.
enum VertexChannel
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord1 = 4,
    kVertexChannelTangent = 5
};

enum VertexChannelMask : uint32_t
{
    kVertexMaskVertex = 1u << kVertexChannelVertex,
    kVertexMaskNormal = 1u << kVertexChannelNormal,
    kVertexMaskColor = 1u << kVertexChannelColor,
    kVertexMaskTexCoord0 = 1u << kVertexChannelTexCoord0,
    kVertexMaskTexCoord1 = 1u << kVertexChannelTexCoord1,
    kVertexMaskTangent = 1u << kVertexChannelTangent,
    kVertexMaskAll = 0x3F
};

enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3
};

struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension; // 0: the channel is absent
    bool IsValid() const { return dimension != 0; }
};

struct StreamInfo
{
    uint32_t channelMask; // 0: the stream holds nothing
    uint32_t offset;
    uint16_t frequency;
    uint8_t stride;
    uint8_t dividerOp;
};

struct VertexBufferData
{
    ChannelInfo channels[kVertexChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint8_t* buffer; // may be null: storage without contents
    int bufferSize;
    int vertexCount;
};

struct IndexBufferData
{
    const uint16_t* indices;
    int count;
    uint32_t topologyMask;
};
