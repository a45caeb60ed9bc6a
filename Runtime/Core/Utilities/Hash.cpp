#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>

namespace
{
inline uint32_t MurmurRead32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t MurmurRead64(const unsigned char* p)
{
    return uint64_t(MurmurRead32(p)) | (uint64_t(MurmurRead32(p + 4)) << 32);
}

const uint32_t kMurmur32Multiplier = 0x5bd1e995u;
const uint64_t kMurmur64Multiplier = 0xc6a4a7935bd1e995ull;

inline void Mix32(uint32_t& h, uint32_t k)
{
    k *= kMurmur32Multiplier;
    k ^= k >> 24;
    k *= kMurmur32Multiplier;
    h *= kMurmur32Multiplier;
    h ^= k;
}
}

uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed ^ uint32_t(length);
    while (length >= 4)
    {
        uint32_t k = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    switch (length)
    {
    case 3: h ^= uint32_t(data[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32_t(data[1]) << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2A(const void* bytes, size_t length, uint32_t seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;
    size_t remaining = length;
    for (; remaining >= 4; remaining -= 4, data += 4)
        Mix32(h, MurmurRead32(data));

    uint32_t tail = 0;
    switch (remaining)
    {
        case 3: tail ^= uint32_t(data[2]) << 16; // fall through
        case 2: tail ^= uint32_t(data[1]) << 8;  // fall through
        case 1: tail ^= uint32_t(data[0]);
    }
    Mix32(h, tail);
    Mix32(h, static_cast<uint32_t>(length));

    h ^= h >> 13;
    h *= kMurmur32Multiplier;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed)
{
    const uint64_t m = kMurmur64Multiplier;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint64_t h = seed ^ (uint64_t(length) * m);
    const unsigned char* blocksEnd = data + (length & ~size_t(7));
    for (; data != blocksEnd; data += 8)
    {
        uint64_t k = MurmurRead64(data);
        k *= m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
    }

    switch (length & 7)
    {
        case 7: h ^= uint64_t(data[6]) << 48; // fall through
        case 6: h ^= uint64_t(data[5]) << 40; // fall through
        case 5: h ^= uint64_t(data[4]) << 32; // fall through
        case 4: h ^= uint64_t(data[3]) << 24; // fall through
        case 3: h ^= uint64_t(data[2]) << 16; // fall through
        case 2: h ^= uint64_t(data[1]) << 8;  // fall through
        case 1:
            h ^= uint64_t(data[0]);
            h *= m;
    }

    h ^= h >> 47;
    h *= m;
    h ^= h >> 47;
    return h;
}
