#pragma once

#include <cstddef>
#include <cstdint>

// The published MurmurHash2A (incremental MurmurHash2, 32-bit) and MurmurHash64A (64-bit) of
// Austin Appleby, reading the input as little-endian words. Pure; any thread.
// Seeds in use: 0x9747b28c (property names), 0xd00dd00d (script class lookups).
// MurmurHash2 (32-bit), the plain form: words, then the tail, then the final mix.
uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed);
uint32_t MurmurHash2A(const void* bytes, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed);

// MurmurHash2A over 32-bit words fed one at a time: Finish equals MurmurHash2A of the words'
// little-endian bytes, without gathering them first (hot callers hash small records per object).
class MurmurHash2AWords
{
public:
    explicit MurmurHash2AWords(uint32_t seed) : m_Hash(seed) {}
    void Add(uint32_t word)
    {
        Mix(word);
        m_Length += 4;
    }
    void Add(const uint32_t* words, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Mix(words[i]);
        m_Length += uint32_t(count * 4);
    }
    uint32_t Finish() const
    {
        uint32_t h = m_Hash;
        MixInto(h, 0);  // no tail bytes
        MixInto(h, m_Length);
        h ^= h >> 13;
        h *= kMultiplier;
        h ^= h >> 15;
        return h;
    }

private:
    static const uint32_t kMultiplier = 0x5bd1e995u;
    static void MixInto(uint32_t& h, uint32_t k)
    {
        k *= kMultiplier;
        k ^= k >> 24;
        k *= kMultiplier;
        h *= kMultiplier;
        h ^= k;
    }
    void Mix(uint32_t k) { MixInto(m_Hash, k); }

    uint32_t m_Hash;
    uint32_t m_Length = 0;
};
