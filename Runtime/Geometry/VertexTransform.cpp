#include "Runtime/Geometry/VertexTransform.h"

#include "Runtime/Geometry/VectorKernels.h"

#include <cmath>
#include <cstring>

namespace
{
const size_t kTransformedChannelSize[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};

void RunPlanKernel(const VertexTransformPlan& plan, uint8_t* destination, const Matrix4x4f& matrix, float normalFactor)
{
    const VertexChannelSource& position = plan.channels[kVertexChannelVertex];
    plan.kernel(position.data, plan.sourceEnd, plan.copySource, matrix, destination, position.stride,
                plan.channels[kVertexChannelTangent].data, normalFactor);
}
} // namespace

float GetNormalTransformFactor(const Matrix4x4f& matrix)
{
    const float x = matrix.m_Data[0], y = matrix.m_Data[1], z = matrix.m_Data[2];
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0.000001f ? 1.0f / length : 1.0f;
}

size_t GetTransformedVertexSize(uint32_t channelMask)
{
    size_t size = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (channelMask & (1u << c))
            size += kTransformedChannelSize[c];
    return size;
}

size_t TransformVerticesPerVertex(const VertexChannelSource channels[kVertexChannelCount], uint8_t* destination,
                                  const Matrix4x4f& matrix, size_t vertexCount)
{
    const float factor = GetNormalTransformFactor(matrix);
    const float* m = matrix.m_Data;
    uint8_t* dest = destination;
    for (size_t i = 0; i < vertexCount; ++i)
    {
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if (!channels[c].data)
                continue;
            const uint8_t* element = channels[c].data + i * channels[c].stride;
            float in[4];
            float out[4];
            switch (c)
            {
            case kVertexChannelVertex:
                std::memcpy(in, element, 12);
                for (int r = 0; r < 3; ++r)
                    out[r] = (m[r] * in[0] + m[4 + r] * in[1]) + (m[8 + r] * in[2] + m[12 + r]);
                std::memcpy(dest, out, 12);
                break;
            case kVertexChannelNormal:
            case kVertexChannelTangent:
                std::memcpy(in, element, c == kVertexChannelTangent ? 16 : 12);
                for (int r = 0; r < 3; ++r)
                    out[r] = ((m[r] * in[0] + m[4 + r] * in[1]) + m[8 + r] * in[2]) * factor;
                out[3] = in[3];
                std::memcpy(dest, out, kTransformedChannelSize[c]);
                break;
            default:
                std::memcpy(dest, element, kTransformedChannelSize[c]);
                break;
            }
            dest += kTransformedChannelSize[c];
        }
    }
    return (size_t)(dest - destination);
}

VertexTransformPlan PlanVertexTransform(const VertexChannelSource channels[kVertexChannelCount], size_t vertexCount,
                                        bool multiStream)
{
    VertexTransformPlan plan;
    std::memcpy(plan.channels, channels, sizeof(plan.channels));
    plan.kernel = nullptr;
    plan.sourceEnd = nullptr;
    plan.copySource = nullptr;
    plan.vertexCount = vertexCount;
    plan.bytesWritten = 0;
    const bool hasNormal = channels[kVertexChannelNormal].data != nullptr;
    const bool hasTangent = channels[kVertexChannelTangent].data != nullptr;
    const bool hasColor = channels[kVertexChannelColor].data != nullptr;
    const bool hasUV0 = channels[kVertexChannelTexCoord0].data != nullptr;
    const bool hasUV1 = channels[kVertexChannelTexCoord1].data != nullptr;
    const VertexChannelSource& position = channels[kVertexChannelVertex];
    if (multiStream || !position.data || (hasTangent && !hasNormal) || (hasColor && hasUV1 && !hasUV0))
    {
        // The per-vertex routine writes every present channel.
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (channels[c].data)
                plan.bytesWritten += kTransformedChannelSize[c] * vertexCount;
        return plan;
    }
    const int row = hasTangent ? 2 : hasNormal ? 1 : 0;
    const int column = (hasColor ? 1 : 0) + (hasUV0 ? 2 : 0) + (hasUV1 ? 2 : 0);
    plan.kernel = GetTransformVertexStreamTable()[row][column];
    plan.sourceEnd = position.data + position.stride * vertexCount;
    plan.copySource = hasColor ? channels[kVertexChannelColor].data
                      : hasUV0 ? channels[kVertexChannelTexCoord0].data
                               : channels[kVertexChannelTexCoord1].data;
    const size_t record = 12 + (hasNormal ? 12 : 0) + size_t(column) * 4 + (hasTangent ? 16 : 0);
    plan.bytesWritten = record * vertexCount;
    return plan;
}

size_t RunVertexTransform(const VertexTransformPlan& plan, uint8_t* destination, const Matrix4x4f& matrix)
{
    if (!plan.kernel)
        return TransformVerticesPerVertex(plan.channels, destination, matrix, plan.vertexCount);
    if (plan.vertexCount == 0)
        return 0;
    RunPlanKernel(plan, destination, matrix, GetNormalTransformFactor(matrix));
    return plan.bytesWritten;
}

size_t RunVertexTransformInstances(const VertexTransformPlan& plan, uint8_t* destination, const float* matrices,
                                   size_t matrixStride, size_t count)
{
    const uint8_t* matrixBytes = reinterpret_cast<const uint8_t*>(matrices);
    if (!plan.kernel || plan.vertexCount == 0)
    {
        for (size_t k = 0; k < count; ++k, matrixBytes += matrixStride)
        {
            Matrix4x4f m;
            std::memcpy(m.m_Data, matrixBytes, sizeof(m.m_Data));
            destination += RunVertexTransform(plan, destination, m);
        }
        return plan.bytesWritten * count;
    }
    // The normal factors of a block first: their square roots and divisions overlap instead of
    // each one delaying its kernel call.
    enum { kBlock = 16 };
    for (size_t done = 0; done < count; done += kBlock)
    {
        const size_t block = count - done < size_t(kBlock) ? count - done : size_t(kBlock);
        Matrix4x4f m[kBlock];
        float factors[kBlock];
        for (size_t k = 0; k < block; ++k, matrixBytes += matrixStride)
        {
            std::memcpy(m[k].m_Data, matrixBytes, sizeof(m[k].m_Data));
            factors[k] = GetNormalTransformFactor(m[k]);
        }
        for (size_t k = 0; k < block; ++k, destination += plan.bytesWritten)
            RunPlanKernel(plan, destination, m[k], factors[k]);
    }
    return plan.bytesWritten * count;
}

size_t TransformVertices(const VertexChannelSource channels[kVertexChannelCount], uint8_t* destination,
                         const Matrix4x4f& matrix, size_t vertexCount, bool multiStream)
{
    return RunVertexTransform(PlanVertexTransform(channels, vertexCount, multiStream), destination, matrix);
}

void TransformSpriteVertexRange(uint8_t* destination, const Matrix4x4f& matrix, size_t sourceByteLength,
                                const uint8_t* sourceStart, uint32_t color, bool hasNormals, bool hasTangents)
{
    const int member = hasNormals && hasTangents ? 2 : hasNormals ? 1 : 0;
    TransformSpriteVerticesTable[member](sourceStart, sourceStart + sourceByteLength, matrix, destination, color);
}
