#pragma once

// Copies a relocatable constant into one block of a blob allocator: the constant is laid out as one
// blob (BlobBuilder, running platform's layout) in a temporary labelled array, then copied with one
// byte copy into a 16-aligned allocation of the destination. The copy is valid wherever it lies, as
// every pointer in it is relative. Used by the owners that keep a private copy of a shared constant
// (avatars, animators); the caller's thread, no locks.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/Serialize/BlobBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The copy, its byte count in byteCount; null, byteCount untouched and the temporary array freed,
// when the destination cannot supply the bytes.
template<class T>
T* CopyBlob(const T& constant, Kinemor::memory::Allocator& destination, size_t& byteCount)
{
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    {
        BlobBuilder builder(bytes);
        // The builder only reads the constant; the transfer routines are not const.
        builder.WriteRoot(const_cast<T&>(constant));
    }
    void* copy = destination.Allocate(bytes.size(), 16);
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes.data(), bytes.size());
    byteCount = bytes.size();
    return static_cast<T*>(copy);
}
