#pragma once

// A mesh's vertex attributes: one 32-byte aligned buffer (16 bytes longer than the data, under
// "VertexData") of up to six channels in up to four interleaved streams. The layout always follows
// from a channel mask, a streams table and a channel-formats table; resizing re-lays the buffer
// out and keeps (converting where needed) the data of the channels that stay.

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Geometry/VertexRecords.h"

#include <cstddef>
#include <cstdint>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;

// The channel mask of each of the four streams.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// Format and dimension of each channel.
struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t format;
        uint8_t dimension;
    };
    Channel channels[kVertexChannelCount];
};

// Everything in stream 0; positions, normals, tangents in stream 0 and the rest in stream 1.
extern const VertexStreamsLayout StreamsSingle;
extern const VertexStreamsLayout StreamsSkinned;
// Float channels; half normals, UVs and tangents; byte normals and tangents with half UVs.
extern const VertexChannelsLayout ChannelFormatsFloat;
extern const VertexChannelsLayout ChannelFormatsHalf;
extern const VertexChannelsLayout ChannelFormatsByte;

// Bytes per component of a channel format (a colour counts as one 4-byte component).
int GetVertexFormatSize(int format);

// Copies or converts the mask's channels of the first vertexCount vertices from one layout to
// another: equal formats are copied; half and byte sources convert to float (missing components
// 0); any other pair logs "Unsupported conversion of vertex formats" once for that channel and
// leaves the destination channel as it was.
void CopyVertexChannels(size_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const StreamInfo* sourceStreams, const uint8_t* sourceBuffer, const StreamInfo* destStreams,
                        const ChannelInfo* destChannels, uint8_t* destBuffer);

// IEEE 754 half precision to single precision, exact (signed zero, subnormals, infinities, NaNs).
float HalfToFloat(uint16_t half);
// A signed normalised byte: max(c / 127, -1), the division done as a product with the rounded
// reciprocal, as GL implementations decode GL_BYTE attributes (bit for bit equal to Mesa's).
inline float SignedByteToFloat(int8_t value)
{
    const float f = (float)value * (1.0f / 127.0f);
    return f < -1.0f ? -1.0f : f;
}

// A channel's elements: data at the first, stride bytes to the next; null data when absent.
template<class T>
struct StrideIterator
{
    uint8_t* data;
    size_t stride;
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(data + i * stride); }
    explicit operator bool() const { return data != nullptr; }
};

class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // The layout of the channels in mask for vertexCount vertices; touches no buffer.
    void UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& formats);
    // Re-lays the record out and makes the buffer match, keeping the data of channels that stay;
    // new channels and vertices are uninitialised.
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& formats);
    // Copies the first count vertices of the mask's channels between two records' layouts.
    static void CopyChannels(size_t count, uint32_t channelMask, const VertexData& source, VertexData& destination);
    void Swap(VertexData& other);

    void GetStreamMasks(VertexStreamsLayout& out) const;
    void GetChannelFormats(VertexChannelsLayout& out) const;
    bool ConformsToStreams(const VertexStreamsLayout& streams) const;
    bool ConformsToFormats(const VertexChannelsLayout& formats) const;

    // The channel's first element, null when absent or the record has no buffer.
    uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const;
    template<class T>
    StrideIterator<T> MakeChannelIterator(int channel) const
    {
        return StrideIterator<T>{GetChannelPointer(channel), GetChannelStride(channel)};
    }
    // UV set 0 or 1.
    template<class T>
    StrideIterator<T> MakeUVIterator(int uvSet) const
    {
        return MakeChannelIterator<T>(kVertexChannelTexCoord0 + uvSet);
    }
    template<class T>
    StrideIterator<T> MakeTangentIterator() const
    {
        return MakeChannelIterator<T>(kVertexChannelTangent);
    }

    // The stored form: "m_CurrentChannels", "m_VertexCount", "m_Channels" (6 ChannelInfo),
    // "m_Streams" (4 StreamInfo) and the typeless blob "m_DataSize". The caller opens the field.
    void TransferTypeTree(TypeTreeTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer) const;
    // Lays the record out again from the stored channels and streams (offsets and strides are
    // never taken from the bytes) and reads the blob. A channel format above 3, a dimension above
    // 4, a channel placed in two streams, a layout beyond 4 GB or a blob shorter than the layout
    // refuses the bytes: the record is left empty and the reason returned; null on success.
    const char* TransferRead(BinaryReadTransfer& transfer);

    bool HasChannel(int channel) const { return m_Channels[channel].IsValid(); }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }

private:
    const char* ReadStored(BinaryReadTransfer& transfer);

    ChannelInfo m_Channels[kVertexChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
};
