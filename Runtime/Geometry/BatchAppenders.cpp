#include "Runtime/Geometry/BatchAppenders.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>
#include <emmintrin.h>

namespace BatchAppendersDetail
{
// Stands in for a channel the data lacks: read with stride 0, it gives zeros for every vertex.
const uint8_t kZeroChannel[16] = {};
}

uint32_t AppendStaticBatchIndices(uint16_t* destination, uint32_t runningCount, const uint16_t* indices, uint32_t count,
                                  bool strip)
{
    if (count == 0)
        return runningCount;
    uint16_t* out = destination + runningCount;
    if (strip && runningCount > 0)
    {
        *out++ = destination[runningCount - 1];
        *out++ = indices[0];
    }
    memcpy(out, indices, count * sizeof(uint16_t));
    out += count;
    if (strip && (count & 1))
    {
        *out = out[-1];
        ++out;
    }
    return uint32_t(out - destination);
}

uint32_t AppendDynamicBatchIndices(uint16_t* destination, uint32_t written, const IndexBufferData& data,
                                   uint32_t firstByte, uint32_t count, uint32_t firstVertex,
                                   uint32_t batchVertexCount, bool strip)
{
    if (count == 0)
        return 0;
    const uint16_t* source =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(data.indices) + firstByte);
    const int offset = int(batchVertexCount) - int(firstVertex);
    uint16_t* out = destination;
    if (strip && written > 0)
    {
        *out = out[-1];
        ++out;
        *out++ = uint16_t(source[0] + offset);
    }
    // 16-bit lanes wrap as the uint16_t conversion does.
    const __m128i step = _mm_set1_epi16(int16_t(uint16_t(offset)));
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), step));
    for (; i < count; ++i)
        out[i] = uint16_t(source[i] + offset);
    out += count;
    if (strip && (count & 1))
    {
        *out = out[-1];
        ++out;
    }
    return uint32_t(out - destination);
}

VertexTransformPlan PlanDynamicBatchVertices(const VertexBufferData& data, uint32_t firstVertex, uint32_t vertexCount,
                                             uint32_t channelMask)
{
    // Every slot is assigned in the loop (a zero fill of the table first costs more than the loop).
    VertexChannelSource channels[kVertexChannelCount];
    bool multiStream = false;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
        {
            channels[c] = VertexChannelSource{nullptr, 0};
            continue;
        }
        const ChannelInfo& info = data.channels[c];
        if (!info.IsValid() || !data.buffer)
        {
            channels[c] = VertexChannelSource{BatchAppendersDetail::kZeroChannel, 0};
            multiStream = true; // not one interleaved stream: the per-vertex routine reads it
            continue;
        }
        const StreamInfo& stream = data.streams[info.stream & (kMaxVertexStreams - 1)];
        channels[c] = VertexChannelSource{data.buffer + stream.offset + size_t(firstVertex) * stream.stride + info.offset,
                                          stream.stride};
        multiStream |= info.stream != 0;
    }
    // The vector kernel reads the normal right after the position and copies colour and texture
    // coordinates as one run; any other layout takes the per-vertex routine.
    if (!multiStream && channels[kVertexChannelVertex].data)
    {
        const uint8_t* position = channels[kVertexChannelVertex].data;
        if (channels[kVertexChannelNormal].data && channels[kVertexChannelNormal].data != position + 12)
            multiStream = true;
        const uint8_t* run = nullptr;
        const int copied[3] = {kVertexChannelColor, kVertexChannelTexCoord0, kVertexChannelTexCoord1};
        const size_t sizes[3] = {4, 8, 8};
        for (int k = 0; k < 3 && !multiStream; ++k)
        {
            const uint8_t* data = channels[copied[k]].data;
            if (!data)
                continue;
            if (run && data != run)
                multiStream = true;
            run = data + sizes[k];
        }
    }
    return PlanVertexTransform(channels, vertexCount, multiStream);
}

uint32_t AppendDynamicBatchVertices(uint8_t* destination, const float matrix[16], const VertexBufferData& data,
                                    uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    Matrix4x4f m;
    memcpy(m.m_Data, matrix, sizeof(m.m_Data));
    RunVertexTransform(PlanDynamicBatchVertices(data, firstVertex, vertexCount, channelMask), destination, m);
    return vertexCount;
}

void TransformSpriteVertices(uint8_t* destination, uint16_t* indexDestination, uint32_t channelMask,
                             const SpriteBatchSource& sprite, const float matrix[16], uint32_t vertexCount,
                             const uint16_t* indices, uint32_t indexCount, uint32_t color, uint32_t indexOffset)
{
    Matrix4x4f m;
    memcpy(m.m_Data, matrix, sizeof(m.m_Data));
    TransformSpriteVertexRange(destination, m, size_t(vertexCount) * sizeof(SpriteBatchVertex),
                               reinterpret_cast<const uint8_t*>(sprite.vertices), color,
                               (channelMask & kVertexMaskNormal) != 0, (channelMask & kVertexMaskTangent) != 0);
    if (indexOffset == 0)
    {
        memcpy(indexDestination, indices, indexCount * sizeof(uint16_t));
        return;
    }
    for (uint32_t i = 0; i < indexCount; ++i)
        indexDestination[i] = uint16_t(indices[i] + indexOffset);
}
