#pragma once

// Packed bit vectors: values of a fixed bit count stored little-endian one after the other
// (a value's lowest bit in the lowest free bit of the current byte, values straddling bytes),
// in (count x bits + 7) / 8 bytes. Floats are quantised over their range, integers stored as
// they are, unit quaternions in 32 bits each. Compressed meshes and rotation curves store them.

#include "Runtime/Core/Math/Quaternion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Floats quantised over [m_Start, m_Start + m_Range] to m_BitSize bits.
struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    // Packs perChunk floats from each of chunkCount chunks strideBytes apart. With adjustBits the
    // bit count grows by ceil(log2(range)) (shrinks for ranges below 1); it stays within 0..32.
    void PackFloats(const float* source, int perChunk, size_t strideBytes, size_t chunkCount, int bitSize,
                    bool adjustBits);
    // Writes perChunk values into each destination chunk, starting at value firstItem; chunkCount
    // -1 means all values. The caller has checked the vector (IsConsistent) and the range.
    void UnpackFloats(float* destination, int perChunk, size_t strideBytes, size_t firstItem, int64_t chunkCount) const;
    // A bit size of at most 32 and data bytes for every item's bits.
    bool IsConsistent() const;
};

// Unsigned integers of m_BitSize bits (the fewest that hold the largest value).
struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    void PackInts(const uint32_t* source, size_t count);
    void PackInts16(const uint16_t* source, size_t count);
    // m_NumItems values; the caller has checked the vector (IsConsistent).
    void UnpackInts(uint32_t* destination) const;
    void UnpackInts16(uint16_t* destination) const;
    bool IsConsistent() const;
};

// Quaternions in 32 bits each: the largest component left out (2-bit index, 1 sign bit), the
// other three in index order as 10 bits, the one after the left-out one as 9 bits.
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }

    void PackQuats(const Quaternionf* source, size_t count);
    void UnpackQuats(Quaternionf* destination) const;
    bool IsConsistent() const { return uint64_t(m_NumItems) * 4 <= m_Data.size(); }
};
