#pragma once

// A bit-exact stream of written and read fields. Bits fill each byte from its most significant
// bit; multi-byte integers and floats travel in network byte order (big-endian); single bits and
// raw byte runs are written where the write position stands, without alignment. A read that would
// pass the written end answers false and leaves the value and the read position unchanged; a
// write that would grow the stream beyond kMaxBytes answers false and appends nothing. Owned
// storage carries the memory label Network. One thread at a time.

#include "Platform/NetworkKit/NetworkTypes.h"

#include <cstring>

namespace NetworkKit
{
class BitStream
{
public:
    static constexpr size_t kMaxBytes = size_t(64) << 20;

    BitStream();
    // Reserves initialBytes of owned storage.
    explicit BitStream(unsigned int initialBytes);
    // Over the bytes: copyData copies them into owned storage; otherwise the stream reads them in
    // place (no copy) and copies them only when it is first written to.
    BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Empties the stream (keeps its storage); both positions return to 0.
    void Reset();
    void ResetReadPointer() { m_ReadBits = 0; }
    void ResetWritePointer() { m_WriteBits = 0; }

    // Integers and floats, network byte order; bool is one bit.
    bool Write(bool value) { return value ? Write1() : Write0(); }
    bool Write(uint8_t value) { return WriteField(value, 8); }
    bool Write(int8_t value) { return WriteField(uint8_t(value), 8); }
    bool Write(char value) { return WriteField(uint8_t(value), 8); }
    bool Write(uint16_t value) { return WriteField(value, 16); }
    bool Write(int16_t value) { return WriteField(uint16_t(value), 16); }
    bool Write(uint32_t value) { return WriteField(value, 32); }
    bool Write(int32_t value) { return WriteField(uint32_t(value), 32); }
    bool Write(uint64_t value);
    bool Write(int64_t value) { return Write(uint64_t(value)); }
    bool Write(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return WriteField(bits, 32);
    }
    bool Write(double value);
    // The address's wire form: four inverted address bytes in network order, then the port.
    bool Write(const SystemAddress& address);
    bool Write(const RakNetGUID& guid) { return Write(uint64_t(guid.g)); }
    // A run of bytes where the write position stands (no alignment).
    bool Write(const char* input, unsigned int numberOfBytes);
    // Every unread bit of the other stream (its read position moves to its end), or the next
    // numberOfBits of them (false, nothing moved, when fewer remain).
    bool Write(BitStream& other);
    bool Write(BitStream& other, BitSize_t numberOfBits);

    bool Read(bool& value)
    {
        if (m_ReadBits >= m_WriteBits)
            return false;
        value = ((m_Data[m_ReadBits >> 3] >> (7 - (m_ReadBits & 7))) & 1) != 0;
        ++m_ReadBits;
        return true;
    }
    bool Read(uint8_t& value) { return ReadField(value, 8); }
    bool Read(int8_t& value) { return ReadField(value, 8); }
    bool Read(char& value) { return ReadField(value, 8); }
    bool Read(uint16_t& value) { return ReadField(value, 16); }
    bool Read(int16_t& value) { return ReadField(value, 16); }
    bool Read(uint32_t& value) { return ReadField(value, 32); }
    bool Read(int32_t& value) { return ReadField(value, 32); }
    bool Read(uint64_t& value);
    bool Read(int64_t& value);
    bool Read(float& value)
    {
        uint32_t bits = 0;
        if (!ReadField(bits, 32))
            return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    bool Read(double& value);
    bool Read(SystemAddress& address);
    bool Read(RakNetGUID& guid);
    bool Read(char* output, unsigned int numberOfBytes);

    // The low `count` bits (1 to 57) of value, most significant first: several fields in one store.
    bool WriteBitsBE(uint64_t value, int count)
    {
        if (count <= 0 || count > 57)
            return false;
        if (m_WriteBits + BitSize_t(count) <= m_FastWriteLimit)
        {
            StoreBits64(value, count);
            return true;
        }
        return WriteBits64Slow(value, count);
    }

    bool Write0() { return WriteBit(0); }
    bool Write1() { return WriteBit(1); }
    // False at the end (nothing moves).
    bool ReadBit()
    {
        bool bit = false;
        Read(bit);
        return bit;
    }
    // numberOfBits taken from the bytes in order: whole bytes from their top bit; with
    // rightAlignedBits the last partial byte's low bits, else its high bits.
    bool WriteBits(const unsigned char* input, BitSize_t numberOfBits, bool rightAlignedBits = true);
    // The mirror of WriteBits into output (cleared first over the bytes the bits need).
    bool ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight = true);

    // Byte runs at byte boundaries: the write (read) position moves to the next boundary first.
    bool WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytes);
    bool ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytes);
    void AlignWriteToByteBoundary();
    // False when the boundary lies beyond the written bits.
    bool AlignReadToByteBoundary();

    // False (nothing moves) when fewer bits remain.
    bool IgnoreBits(BitSize_t numberOfBits);
    bool IgnoreBytes(unsigned int numberOfBytes) { return IgnoreBits(BitSize_t(numberOfBytes) * 8); }

    BitSize_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    BitSize_t GetWriteOffset() const { return m_WriteBits; }
    unsigned int GetNumberOfBytesUsed() const { return (m_WriteBits + 7) >> 3; }
    BitSize_t GetReadOffset() const { return m_ReadBits; }
    // Clamped to the written bits.
    void SetReadOffset(BitSize_t offset) { m_ReadBits = offset > m_WriteBits ? m_WriteBits : offset; }
    // Moves the end of the written bits back (or forward over bits already stored).
    void SetWriteOffset(BitSize_t offset);
    BitSize_t GetNumberOfUnreadBits() const { return m_WriteBits - m_ReadBits; }
    unsigned char* GetData() { return m_Data; }
    const unsigned char* GetData() const { return m_Data; }
    // True after a write that was refused (growth beyond kMaxBytes), until Reset.
    bool HasWriteFailed() const { return m_WriteFailed; }

private:
    static constexpr unsigned int kStackBytes = 256;

    // Appends the low `count` bits (1 to 32) of value, most significant first.
    bool WriteField(uint32_t value, int count) { return WriteBitsFast(value, count); }
    template <class T> bool ReadField(T& value, int count)
    {
        uint32_t bits = 0;
        if (!ReadBitsFast(bits, count))
            return false;
        value = T(bits);
        return true;
    }
    // Owned storage keeps every bit behind the write position zero within its byte, so a 0 bit
    // only moves the position and a 1 bit is one OR.
    bool WriteBit(uint32_t bit)
    {
        if (m_WriteBits < m_FastWriteLimit)
        {
            const BitSize_t at = m_WriteBits >> 3;
            const int shift = int(m_WriteBits & 7);
            if (shift == 0)
                m_Data[at] = uint8_t(bit << 7);
            else if (bit)
                m_Data[at] |= uint8_t(0x80u >> shift);
            ++m_WriteBits;
            return true;
        }
        return WriteBitsSlow(bit, 1);
    }
    bool WriteBitsFast(uint32_t value, int count)
    {
        // Room for an 8-byte store at the write byte, within the size limit: the common case stays inline.
        if (m_WriteBits + BitSize_t(count) <= m_FastWriteLimit)
        {
            StoreBits(value, count);
            return true;
        }
        return WriteBitsSlow(value, count);
    }
    bool ReadBitsFast(uint32_t& value, int count)
    {
        if (BitSize_t(count) > m_WriteBits - m_ReadBits)
            return false;
        if (((m_ReadBits + 64) >> 3) < m_Capacity)
        {
            const size_t at = m_ReadBits >> 3;
            uint64_t word;
            std::memcpy(&word, m_Data + at, 8);
            word = __builtin_bswap64(word);
            value = uint32_t((word << (m_ReadBits & 7)) >> (64 - count));
            m_ReadBits += count;
            return true;
        }
        return ReadBitsSlow(value, count);
    }
    void StoreBits(uint32_t value, int count)
    {
        unsigned char* const data = m_Data;
        const BitSize_t at = m_WriteBits >> 3;
        const int shift = int(m_WriteBits & 7);
        // The field's top bit lands at bit 63 - shift; bits above the field fall off the top.
        uint64_t word = (uint64_t(value) << (64 - count)) >> shift;
        if (shift)
            word |= uint64_t(data[at] & uint8_t(0xFF00 >> shift)) << 56;
        word = __builtin_bswap64(word);
        std::memcpy(data + at, &word, 8);
        m_WriteBits += BitSize_t(count);
    }
    void StoreBits64(uint64_t value, int count)
    {
        unsigned char* const data = m_Data;
        const BitSize_t at = m_WriteBits >> 3;
        const int shift = int(m_WriteBits & 7);
        uint64_t word = (value << (64 - count)) >> shift;
        if (shift)
            word |= uint64_t(data[at] & uint8_t(0xFF00 >> shift)) << 56;
        word = __builtin_bswap64(word);
        std::memcpy(data + at, &word, 8);
        m_WriteBits += BitSize_t(count);
    }
    bool WriteBitsSlow(uint32_t value, int count);
    bool WriteBits64Slow(uint64_t value, int count);
    bool ReadBitsSlow(uint32_t& value, int count);
    // Makes room for `bits` more bits plus the 8-byte store slack; false beyond kMaxBytes.
    bool Reserve(BitSize_t bits);
    void UpdateFastWriteLimit()
    {
        const uint64_t bits = m_Owned && m_Capacity > 8 ? uint64_t(m_Capacity - 8) * 8 : 0;
        m_FastWriteLimit = BitSize_t(bits < uint64_t(kMaxBytes) * 8 ? bits : uint64_t(kMaxBytes) * 8);
    }

    unsigned char* m_Data;
    // Capacity in bytes of the buffer (owned or wrapped).
    size_t m_Capacity;
    // Bits the inline write path may reach: 0 for a wrapped buffer.
    BitSize_t m_FastWriteLimit;
    BitSize_t m_WriteBits = 0;
    BitSize_t m_ReadBits = 0;
    bool m_Owned = true;
    bool m_Heap = false;
    bool m_WriteFailed = false;
    unsigned char m_Stack[kStackBytes];
};
} // namespace NetworkKit
