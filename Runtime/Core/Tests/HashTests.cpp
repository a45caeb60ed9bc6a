#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>
#include <vector>

namespace
{
// The verification value of the SMHasher suite: hash the keys {0}, {0,1}, ... {0..254} (key i is
// the first i bytes of 0, 1, 2, ..., 255) with seed 256 - i, concatenate the little-endian results,
// hash that with seed 0 and read the first four bytes of the result as a little-endian integer.
template <typename Hash>
uint32_t VerificationValue(size_t hashBytes, Hash hash)
{
    unsigned char key[256];
    std::vector<unsigned char> hashes(hashBytes * 256);
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<unsigned char>(i);
        hash(key, i, 256 - i, &hashes[i * hashBytes]);
    }
    unsigned char final[8] = {};
    hash(hashes.data(), hashes.size(), 0, final);
    return uint32_t(final[0]) | (uint32_t(final[1]) << 8) | (uint32_t(final[2]) << 16) | (uint32_t(final[3]) << 24);
}

void StoreLittleEndian(uint64_t value, size_t bytes, unsigned char* out)
{
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(Hash, MurmurHash2AMatchesThePublishedVerificationValue)
{
    const uint32_t value = VerificationValue(4, [](const void* key, size_t length, uint32_t seed, unsigned char* out) {
        StoreLittleEndian(MurmurHash2A(key, length, seed), 4, out);
    });
    EXPECT_EQ(0x7FBD4396u, value);
}

// Word by word, in runs or one at a time, the stream gives the bulk hash of the same bytes.
TEST(Hash, MurmurHash2AWordsEqualsTheBulkHashOfTheirBytes)
{
    uint32_t words[24];
    for (int i = 0; i < 24; ++i)
        words[i] = uint32_t(i) * 0x9E3779B9u + 7u;
    for (size_t count = 0; count <= 24; ++count)
    {
        unsigned char bytes[96];
        for (size_t i = 0; i < count; ++i)
            StoreLittleEndian(words[i], 4, bytes + 4 * i);
        MurmurHash2AWords single(0x9747b28cu), runs(0x9747b28cu);
        for (size_t i = 0; i < count; ++i)
            single.Add(words[i]);
        runs.Add(words, count / 2);
        runs.Add(words + count / 2, count - count / 2);
        const uint32_t bulk = MurmurHash2A(bytes, 4 * count, 0x9747b28cu);
        EXPECT_EQ(single.Finish(), bulk) << count;
        EXPECT_EQ(runs.Finish(), bulk) << count;
    }
}

TEST(Hash, MurmurHash64AMatchesThePublishedVerificationValue)
{
    const uint32_t value = VerificationValue(8, [](const void* key, size_t length, uint32_t seed, unsigned char* out) {
        StoreLittleEndian(MurmurHash64A(key, length, seed), 8, out);
    });
    EXPECT_EQ(0x1F0D3804u, value);
}

TEST(Hash, EmptyInputWithSeedZero)
{
    EXPECT_EQ(0u, MurmurHash2A("", 0, 0));
    EXPECT_EQ(0u, MurmurHash64A("", 0, 0));
    EXPECT_NE(MurmurHash2A("", 0, 0x9747b28cu), MurmurHash2A("", 0, 0xd00dd00du));
}

// Every tail length, at every alignment: the hash reads bytes, never aligned words.
TEST(Hash, ResultsDoNotDependOnAlignment)
{
    unsigned char source[40];
    for (int i = 0; i < 40; ++i)
        source[i] = static_cast<unsigned char>(i * 37 + 11);
    unsigned char shifted[48];
    for (size_t length = 0; length <= 24; ++length)
    {
        const uint32_t h32 = MurmurHash2A(source, length, 0x9747b28cu);
        const uint64_t h64 = MurmurHash64A(source, length, 0x1234);
        for (size_t offset = 1; offset < 8; ++offset)
        {
            memcpy(shifted + offset, source, length);
            EXPECT_EQ(h32, MurmurHash2A(shifted + offset, length, 0x9747b28cu)) << length << "/" << offset;
            EXPECT_EQ(h64, MurmurHash64A(shifted + offset, length, 0x1234)) << length << "/" << offset;
        }
    }
}

TEST(Hash, EveryInputByteMatters)
{
    unsigned char key[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (size_t length = 1; length <= sizeof(key); ++length)
    {
        const uint32_t h32 = MurmurHash2A(key, length, 0);
        const uint64_t h64 = MurmurHash64A(key, length, 0);
        for (size_t i = 0; i < length; ++i)
        {
            key[i] ^= 0x80;
            EXPECT_NE(h32, MurmurHash2A(key, length, 0)) << length << "/" << i;
            EXPECT_NE(h64, MurmurHash64A(key, length, 0)) << length << "/" << i;
            key[i] ^= 0x80;
        }
    }
}
}
