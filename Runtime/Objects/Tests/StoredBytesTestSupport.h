#pragma once

// An object's stored form through the binary visitors, for the tests of every class that stores
// itself: the bytes its TransferWrite writes, and whether its TransferRead takes a buffer whole.
// Header-only, so any test executable can use it without a new link dependency.

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <cstdint>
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
