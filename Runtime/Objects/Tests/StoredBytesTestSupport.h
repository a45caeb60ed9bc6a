#pragma once

// An object's stored form through the binary visitors, for the tests of every class that stores
// itself: the bytes its TransferWrite writes, whether its TransferRead takes a buffer whole, and a
// builder of stored bytes written by hand. Header-only, so any test executable can use it without a
// new link dependency.

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The bytes the object writes with the given transfer flags.
inline std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t flags = 0)
{
    BinaryWriteTransfer writer(flags);
    object.TransferWrite(writer);
    return writer.GetBuffer();
}

// Reads the bytes into the object; false when the reader ran past the end or left bytes over.
inline bool ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    object.TransferRead(reader);
    return !reader.IsCorrupted() && reader.GetRemaining() == 0;
}

// Writes a little-endian word over the four bytes at the offset (a count or size patched into
// bytes built or written before).
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Writes a big-endian word over the four bytes at the offset (serialized and streamed file headers,
// image chunks).
inline void PutU32BE(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// Appends a little-endian word.
inline void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Builds stored data byte by byte, in the layout the binary visitors read and write: little-endian
// values, strings as a length word, the characters and zeros to a multiple of 4, object references
// as two words. A test that needs a shape of its own derives from StoredBytesOf<ItsBuilder>, so its
// methods chain with these.
template<class Self>
class StoredBytesOf
{
public:
    Self& U8(uint8_t value)
    {
        data.push_back(value);
        return This();
    }
    Self& U16(uint16_t value) { return U8(uint8_t(value)).U8(uint8_t(value >> 8)); }
    Self& U32(uint32_t value)
    {
        AppendU32(data, value);
        return This();
    }
    Self& I32(int32_t value) { return U32(uint32_t(value)); }
    Self& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    // Zeros up to a multiple of 4 (after bytes and booleans, as the visitors align).
    Self& Align()
    {
        while (data.size() % 4)
            data.push_back(0);
        return This();
    }
    Self& Str(const std::string& text)
    {
        U32(uint32_t(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return Align();
    }
    // An object reference: file ID and path ID; outside files, the instance ID and 0.
    Self& Ref(int32_t fileID, int32_t pathID = 0) { return I32(fileID).I32(pathID); }
    Self& Raw(const std::vector<uint8_t>& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return This();
    }

    std::vector<uint8_t> data;

private:
    Self& This() { return static_cast<Self&>(*this); }
};

class StoredBytes : public StoredBytesOf<StoredBytes>
{
};
