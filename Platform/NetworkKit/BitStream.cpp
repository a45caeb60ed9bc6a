// Bit streams: owned storage starts in the object and moves to labelled heap blocks as it grows;
// every store keeps 8 spare bytes behind the write position so fields are written with one
// unaligned 64-bit store.

#include "Platform/NetworkKit/BitStream.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace NetworkKit
{
BitStream::BitStream() : m_Data(m_Stack), m_Capacity(kStackBytes) { UpdateFastWriteLimit(); }

BitStream::BitStream(unsigned int initialBytes) : BitStream()
{
    Reserve(BitSize_t(initialBytes) * 8);
}

BitStream::BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData) : BitStream()
{
    if (lengthInBytes > kMaxBytes)
    {
        m_WriteFailed = true;
        return;
    }
    if (copyData)
    {
        if (Reserve(BitSize_t(lengthInBytes) * 8) && lengthInBytes)
            std::memcpy(m_Data, data, lengthInBytes);
    }
    else
    {
        m_Data = data;
        m_Capacity = lengthInBytes;
        m_Owned = false;
        UpdateFastWriteLimit();
    }
    m_WriteBits = BitSize_t(lengthInBytes) * 8;
}

BitStream::~BitStream()
{
    if (m_Heap)
        MemFree(m_Data, kMemNetwork);
}

void BitStream::Reset()
{
    m_WriteBits = 0;
    m_ReadBits = 0;
    m_WriteFailed = false;
    if (!m_Owned)
    {
        m_Data = m_Stack;
        m_Capacity = kStackBytes;
        m_Owned = true;
        UpdateFastWriteLimit();
    }
}

bool BitStream::Reserve(BitSize_t bits)
{
    const uint64_t contentBytes = (uint64_t(m_WriteBits) + bits + 7) >> 3;
    if (contentBytes > kMaxBytes)
    {
        m_WriteFailed = true;
        return false;
    }
    // 16 spare bytes: every store writes 8 bytes at the write position's byte.
    const uint64_t neededBytes = contentBytes + 16;
    if (m_Owned && neededBytes <= m_Capacity)
        return true;
    size_t capacity = m_Capacity < kStackBytes ? kStackBytes : m_Capacity;
    while (capacity < neededBytes)
        capacity *= 2;
    if (capacity > kMaxBytes + 16)
        capacity = kMaxBytes + 16;
    unsigned char* data = static_cast<unsigned char*>(MemAlloc(capacity, 16, kMemNetwork, kAllocateOptionNone, __FILE__, __LINE__));
    const size_t used = (m_WriteBits + 7) >> 3;
    if (used)
        std::memcpy(data, m_Data, used);
    // The bits behind the write position are zero in owned storage.
    if (m_WriteBits & 7)
        data[m_WriteBits >> 3] &= uint8_t(0xFF00 >> (m_WriteBits & 7));
    if (m_Heap)
        MemFree(m_Data, kMemNetwork);
    m_Data = data;
    m_Capacity = capacity;
    m_Heap = true;
    m_Owned = true;
    UpdateFastWriteLimit();
    return true;
}

bool BitStream::WriteBitsSlow(uint32_t value, int count)
{
    if (!Reserve(BitSize_t(count)))
        return false;
    StoreBits(value, count);
    return true;
}

bool BitStream::WriteBits64Slow(uint64_t value, int count)
{
    if (!Reserve(BitSize_t(count)))
        return false;
    StoreBits64(value, count);
    return true;
}

bool BitStream::ReadBitsSlow(uint32_t& value, int count)
{
    // Near the end of a wrapped buffer: gather byte by byte so nothing past it is touched.
    uint64_t word = 0;
    const size_t at = m_ReadBits >> 3;
    const size_t last = (m_ReadBits + count + 7) >> 3;
    for (size_t i = at, k = 0; i < last; ++i, ++k)
        word |= uint64_t(m_Data[i]) << (56 - 8 * k);
    value = uint32_t((word << (m_ReadBits & 7)) >> (64 - count));
    m_ReadBits += count;
    return true;
}

void BitStream::SetWriteOffset(BitSize_t offset)
{
    if (uint64_t(offset) > uint64_t(m_Capacity) * 8)
        offset = BitSize_t(m_Capacity * 8);
    m_WriteBits = offset;
    if (m_ReadBits > m_WriteBits)
        m_ReadBits = m_WriteBits;
    // The bits behind the write position are zero in owned storage.
    if (m_Owned && (offset & 7) && (offset >> 3) < m_Capacity)
        m_Data[offset >> 3] &= uint8_t(0xFF00 >> (offset & 7));
}

bool BitStream::Write(uint64_t value)
{
    if (!Reserve(64))
        return false;
    StoreBits(uint32_t(value >> 32), 32);
    StoreBits(uint32_t(value), 32);
    return true;
}

bool BitStream::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return Write(bits);
}

bool BitStream::Write(const SystemAddress& address)
{
    if (!Reserve(48))
        return false;
    uint8_t bytes[4];
    address.GetAddressBytes(bytes);
    for (uint8_t b : bytes)
        StoreBits(uint8_t(~b), 8);
    StoreBits(address.port, 16);
    return true;
}

bool BitStream::Write(const char* input, unsigned int numberOfBytes)
{
    if (numberOfBytes == 0)
        return true;
    if (uint64_t(numberOfBytes) > kMaxBytes || !Reserve(BitSize_t(numberOfBytes) * 8))
        return false;
    if ((m_WriteBits & 7) == 0)
    {
        std::memcpy(m_Data + (m_WriteBits >> 3), input, numberOfBytes);
        m_WriteBits += numberOfBytes * 8;
        return true;
    }
    for (unsigned int i = 0; i < numberOfBytes; ++i)
        StoreBits(uint8_t(input[i]), 8);
    return true;
}

bool BitStream::Write(BitStream& other)
{
    return Write(other, other.GetNumberOfUnreadBits());
}

bool BitStream::Write(BitStream& other, BitSize_t numberOfBits)
{
    if (numberOfBits > other.GetNumberOfUnreadBits())
        return false;
    if (&other == this || !Reserve(numberOfBits))
        return false;
    BitSize_t left = numberOfBits;
    while (left > 0)
    {
        const int count = left >= 32 ? 32 : int(left);
        uint32_t bits = 0;
        other.ReadBitsFast(bits, count);
        StoreBits(bits, count);
        left -= count;
    }
    return true;
}

bool BitStream::Read(uint64_t& value)
{
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    ReadBitsFast(high, 32);
    ReadBitsFast(low, 32);
    value = (uint64_t(high) << 32) | low;
    return true;
}

bool BitStream::Read(int64_t& value)
{
    uint64_t bits;
    if (!Read(bits))
        return false;
    value = int64_t(bits);
    return true;
}

bool BitStream::Read(double& value)
{
    uint64_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&value, &bits, 8);
    return true;
}

bool BitStream::Read(SystemAddress& address)
{
    if (GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t b[4] = {0, 0, 0, 0}, port = 0;
    for (uint32_t& byte : b)
        ReadBitsFast(byte, 8);
    ReadBitsFast(port, 16);
    address = SystemAddress::FromBytes(uint8_t(~b[0]), uint8_t(~b[1]), uint8_t(~b[2]), uint8_t(~b[3]), uint16_t(port));
    return true;
}

bool BitStream::Read(RakNetGUID& guid)
{
    uint64_t value;
    if (!Read(value))
        return false;
    guid.g = value;
    return true;
}

bool BitStream::Read(char* output, unsigned int numberOfBytes)
{
    if (uint64_t(numberOfBytes) * 8 > GetNumberOfUnreadBits())
        return false;
    if ((m_ReadBits & 7) == 0)
    {
        if (numberOfBytes)
            std::memcpy(output, m_Data + (m_ReadBits >> 3), numberOfBytes);
        m_ReadBits += numberOfBytes * 8;
        return true;
    }
    for (unsigned int i = 0; i < numberOfBytes; ++i)
    {
        uint32_t byte = 0;
        ReadBitsFast(byte, 8);
        output[i] = char(byte);
    }
    return true;
}

bool BitStream::WriteBits(const unsigned char* input, BitSize_t numberOfBits, bool rightAlignedBits)
{
    if (numberOfBits == 0)
        return true;
    if (!Reserve(numberOfBits))
        return false;
    BitSize_t left = numberOfBits;
    for (const unsigned char* byte = input; left > 0; ++byte)
    {
        if (left >= 8)
        {
            StoreBits(*byte, 8);
            left -= 8;
        }
        else
        {
            StoreBits(rightAlignedBits ? *byte : uint32_t(*byte) >> (8 - left), int(left));
            left = 0;
        }
    }
    return true;
}

bool BitStream::ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight)
{
    if (numberOfBits == 0)
        return true;
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    std::memset(output, 0, (numberOfBits + 7) >> 3);
    BitSize_t left = numberOfBits;
    for (unsigned char* byte = output; left > 0; ++byte)
    {
        const int count = left >= 8 ? 8 : int(left);
        uint32_t bits = 0;
        ReadBitsFast(bits, count);
        *byte = uint8_t(count == 8 || alignBitsToRight ? bits : bits << (8 - count));
        left -= count;
    }
    return true;
}

void BitStream::AlignWriteToByteBoundary()
{
    const BitSize_t aligned = (m_WriteBits + 7) & ~BitSize_t(7);
    if (aligned != m_WriteBits && Reserve(aligned - m_WriteBits))
    {
        // The padding bits are zero.
        StoreBits(0, int(aligned - m_WriteBits));
    }
}

bool BitStream::AlignReadToByteBoundary()
{
    const BitSize_t aligned = (m_ReadBits + 7) & ~BitSize_t(7);
    if (aligned > m_WriteBits)
        return false;
    m_ReadBits = aligned;
    return true;
}

bool BitStream::WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytes)
{
    if (uint64_t(numberOfBytes) > kMaxBytes || !Reserve(BitSize_t(8) + BitSize_t(numberOfBytes) * 8))
        return false;
    AlignWriteToByteBoundary();
    return Write(reinterpret_cast<const char*>(input), numberOfBytes);
}

bool BitStream::ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytes)
{
    const BitSize_t aligned = (m_ReadBits + 7) & ~BitSize_t(7);
    if (aligned > m_WriteBits || uint64_t(numberOfBytes) * 8 > m_WriteBits - aligned)
        return false;
    m_ReadBits = aligned;
    if (numberOfBytes)
        std::memcpy(output, m_Data + (m_ReadBits >> 3), numberOfBytes);
    m_ReadBits += numberOfBytes * 8;
    return true;
}

bool BitStream::IgnoreBits(BitSize_t numberOfBits)
{
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    m_ReadBits += numberOfBits;
    return true;
}
} // namespace NetworkKit
