#pragma once

// The block header of the heap allocators: the word right before a user pointer holds
// (requested size << 1) | padded; when padded is set, the word before it holds the padding, the
// number of bytes between the start of the raw region and the header word. Raw regions are
// 8-byte aligned, so a raw region of size + alignment bytes always holds the aligned block.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AllocationHeader
{
const size_t kWordSize = sizeof(size_t);

// Bytes of raw region a block of size bytes at the given alignment (>= 16) needs.
inline size_t RawSizeFor(size_t size, size_t alignment) { return size + alignment; }

inline size_t PaddingFor(uintptr_t raw, size_t alignment)
{
    return (alignment - ((raw + kWordSize) & (alignment - 1))) & (alignment - 1);
}

inline size_t ReadWord(const void* at)
{
    size_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline void WriteWord(void* at, size_t value) { std::memcpy(at, &value, sizeof(value)); }

inline size_t GetSize(const void* user)
{
    return ReadWord(static_cast<const char*>(user) - kWordSize) >> 1;
}

inline size_t GetPadding(const void* user)
{
    const char* p = static_cast<const char*>(user);
    return (ReadWord(p - kWordSize) & 1) ? ReadWord(p - 2 * kWordSize) : 0;
}

inline void* GetRaw(void* user)
{
    return static_cast<char*>(user) - GetPadding(user) - kWordSize;
}

// Writes the header for a block of size bytes placed with the given padding; returns the user pointer.
inline void* Write(void* raw, size_t padding, size_t size)
{
    char* user = static_cast<char*>(raw) + padding + kWordSize;
    WriteWord(user - kWordSize, (size << 1) | (padding != 0 ? 1 : 0));
    if (padding != 0)
        WriteWord(user - 2 * kWordSize, padding);
    return user;
}

inline void* Place(void* raw, size_t alignment, size_t size)
{
    return Write(raw, PaddingFor(reinterpret_cast<uintptr_t>(raw), alignment), size);
}
}

namespace AllocationHeader
{
// Bookkeeping counted per block in the allocators' overhead statistics: the header word and the
// slack of the minimum alignment.
const size_t kBlockOverhead = 16 + kWordSize;
}
