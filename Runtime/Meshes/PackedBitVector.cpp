#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
size_t PackedByteCount(uint64_t count, int bits)
{
    return size_t((count * uint64_t(bits) + 7) / 8);
}

uint32_t BitMask(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Appends values of a fixed bit count, lowest bit first.
class BitWriter
{
public:
    BitWriter(uint8_t* data, int bits) : m_Data(data), m_Bits(bits) {}
    void Write(uint32_t value)
    {
        int left = m_Bits;
        while (left > 0)
        {
            const int shift = int(m_Position & 7);
            const int take = std::min(8 - shift, left);
            m_Data[m_Position >> 3] |= uint8_t((value & ((1u << take) - 1u)) << shift);
            value = take >= 32 ? 0 : value >> take;
            left -= take;
            m_Position += uint64_t(take);
        }
    }

private:
    uint8_t* m_Data;
    int m_Bits;
    uint64_t m_Position = 0;
};

class BitReader
{
public:
    BitReader(const uint8_t* data, int bits, uint64_t firstItem)
        : m_Data(data), m_Bits(bits), m_Position(firstItem * uint64_t(bits))
    {
    }
    uint32_t Read()
    {
        uint32_t value = 0;
        int done = 0;
        while (done < m_Bits)
        {
            const int shift = int(m_Position & 7);
            const int take = std::min(8 - shift, m_Bits - done);
            const uint32_t part = (uint32_t(m_Data[m_Position >> 3]) >> shift) & ((1u << take) - 1u);
            value |= part << done;
            done += take;
            m_Position += uint64_t(take);
        }
        return value;
    }

private:
    const uint8_t* m_Data;
    int m_Bits;
    uint64_t m_Position;
};

bool BitsFit(uint32_t items, int bits, size_t bytes)
{
    return bits <= 32 && PackedByteCount(items, bits) <= bytes;
}
} // namespace

void PackedFloatVector::PackFloats(const float* source, int perChunk, size_t strideBytes, size_t chunkCount,
                                   int bitSize, bool adjustBits)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(source);
    float minimum = INFINITY, maximum = -INFINITY;
    for (size_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        const float* values = reinterpret_cast<const float*>(base + chunk * strideBytes);
        for (int i = 0; i < perChunk; ++i)
        {
            minimum = std::min(minimum, values[i]);
            maximum = std::max(maximum, values[i]);
        }
    }
    m_NumItems = uint32_t(size_t(perChunk) * chunkCount);
    if (m_NumItems == 0)
    {
        *this = PackedFloatVector();
        return;
    }
    m_Range = maximum - minimum;
    if (adjustBits && m_Range > 0)
        bitSize += int(std::ceil(std::log2(m_Range)));
    bitSize = std::clamp(bitSize, 0, 32);
    m_Start = minimum;
    m_BitSize = uint8_t(bitSize);
    m_Data.assign(PackedByteCount(m_NumItems, bitSize), 0);
    if (bitSize == 0)
        return;
    const double mask = double(BitMask(bitSize));
    const float inverseRange = 1.0f / m_Range;
    BitWriter writer(m_Data.data(), bitSize);
    for (size_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        const float* values = reinterpret_cast<const float*>(base + chunk * strideBytes);
        for (int i = 0; i < perChunk; ++i)
        {
            float x = (values[i] - m_Start) * inverseRange;
            x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
            writer.Write(uint32_t(std::min(double(x) * mask, mask)));
        }
    }
}

void PackedFloatVector::UnpackFloats(float* destination, int perChunk, size_t strideBytes, size_t firstItem,
                                     int64_t chunkCount) const
{
    if (perChunk <= 0)
        return;
    if (chunkCount < 0)
        chunkCount = int64_t(m_NumItems / uint32_t(perChunk));
    uint8_t* base = reinterpret_cast<uint8_t*>(destination);
    const int bits = m_BitSize;
    const float denominator = (1.0f / m_Range) * float(double(BitMask(bits)));
    BitReader reader(m_Data.data(), bits, firstItem);
    for (int64_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        float* values = reinterpret_cast<float*>(base + size_t(chunk) * strideBytes);
        for (int i = 0; i < perChunk; ++i)
            values[i] = bits == 0 ? m_Start : float(reader.Read()) / denominator + m_Start;
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return BitsFit(m_NumItems, m_BitSize, m_Data.size());
}

void PackedIntVector::PackInts(const uint32_t* source, size_t count)
{
    m_NumItems = uint32_t(count);
    uint32_t maximum = 0;
    for (size_t i = 0; i < count; ++i)
        maximum = std::max(maximum, source[i]);
    int bits = 0;
    while (bits < 32 && (maximum >> bits) != 0)
        ++bits;
    m_BitSize = uint8_t(bits);
    m_Data.assign(PackedByteCount(count, bits), 0);
    if (bits == 0)
        return;
    BitWriter writer(m_Data.data(), bits);
    for (size_t i = 0; i < count; ++i)
        writer.Write(source[i]);
}

void PackedIntVector::PackInts16(const uint16_t* source, size_t count)
{
    std::vector<uint32_t> wide(source, source + count);
    PackInts(wide.data(), count);
}

void PackedIntVector::UnpackInts(uint32_t* destination) const
{
    BitReader reader(m_Data.data(), m_BitSize, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = m_BitSize ? reader.Read() : 0;
}

void PackedIntVector::UnpackInts16(uint16_t* destination) const
{
    BitReader reader(m_Data.data(), m_BitSize, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = uint16_t(m_BitSize ? reader.Read() : 0);
}

bool PackedIntVector::IsConsistent() const
{
    return BitsFit(m_NumItems, m_BitSize, m_Data.size());
}

namespace
{
int QuatComponentBits(int component, int leftOut)
{
    return component == (leftOut + 1) % 4 ? 9 : 10;
}
} // namespace

void PackedQuatVector::PackQuats(const Quaternionf* source, size_t count)
{
    m_NumItems = uint32_t(count);
    m_Data.assign(count * 4, 0);
    for (size_t q = 0; q < count; ++q)
    {
        const float components[4] = {source[q].x, source[q].y, source[q].z, source[q].w};
        int leftOut = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(components[c]) > std::fabs(components[leftOut]))
                leftOut = c;
        uint32_t word = uint32_t(leftOut) | (components[leftOut] < 0 ? 4u : 0u);
        int position = 3;
        for (int c = 0; c < 4; ++c)
        {
            if (c == leftOut)
                continue;
            const int bits = QuatComponentBits(c, leftOut);
            const uint32_t mask = BitMask(bits);
            const float x = std::clamp((components[c] + 1.0f) * 0.5f, 0.0f, 1.0f);
            word |= (uint32_t(std::floor(x * float(mask))) & mask) << position;
            position += bits;
        }
        for (int b = 0; b < 4; ++b)
            m_Data[q * 4 + size_t(b)] = uint8_t(word >> (8 * b));
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* destination) const
{
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word |= uint32_t(m_Data[size_t(q) * 4 + size_t(b)]) << (8 * b);
        const int leftOut = int(word & 3u);
        const bool negative = (word & 4u) != 0;
        float components[4] = {0, 0, 0, 0};
        float sum = 0;
        int position = 3;
        for (int c = 0; c < 4; ++c)
        {
            if (c == leftOut)
                continue;
            const int bits = QuatComponentBits(c, leftOut);
            const uint32_t mask = BitMask(bits);
            const uint32_t stored = (word >> position) & mask;
            components[c] = float(stored) / (float(mask) * 0.5f) - 1.0f;
            sum += components[c] * components[c];
            position += bits;
        }
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        components[leftOut] = negative ? -rest : rest;
        destination[q] = Quaternionf(components[0], components[1], components[2], components[3]);
    }
}
