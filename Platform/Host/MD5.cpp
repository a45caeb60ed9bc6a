#include "Platform/Host/MD5.h"

#include <cstring>

namespace
{
const uint32_t kMD5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kMD5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void MD5Block(MD5State& s, const unsigned char* p)
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(p[i * 4]) | (static_cast<uint32_t>(p[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(p[i * 4 + 2]) << 16) | (static_cast<uint32_t>(p[i * 4 + 3]) << 24);
    uint32_t a = s.a, b = s.b, c = s.c, d = s.d;
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kMD5Sines[i] + m[g], kMD5Shifts[i]);
        a = t;
    }
    s.a += a;
    s.b += b;
    s.c += c;
    s.d += d;
}
}

void MD5Init(MD5State& state)
{
    state.a = 0x67452301;
    state.b = 0xefcdab89;
    state.c = 0x98badcfe;
    state.d = 0x10325476;
    state.length = 0;
}

void MD5Update(MD5State& state, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t used = static_cast<size_t>(state.length & 63);
    state.length += length;
    if (used > 0)
    {
        const size_t take = length < 64 - used ? length : 64 - used;
        memcpy(state.block + used, p, take);
        p += take;
        length -= take;
        if (used + take < 64)
            return;
        MD5Block(state, state.block);
    }
    while (length >= 64)
    {
        MD5Block(state, p);
        p += 64;
        length -= 64;
    }
    if (length > 0)
        memcpy(state.block, p, length);
}

void MD5Final(MD5State& state, unsigned char digest[16])
{
    const uint64_t bits = state.length * 8;
    static const unsigned char kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>(state.length & 63);
    MD5Update(state, kPadding, used < 56 ? 56 - used : 120 - used);
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    MD5Update(state, lengthBytes, 8);
    const uint32_t words[4] = {state.a, state.b, state.c, state.d};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            digest[w * 4 + i] = static_cast<unsigned char>(words[w] >> (8 * i));
}

void ComputeMD5Digest(const void* data, size_t length, unsigned char digest[16])
{
    MD5State state;
    MD5Init(state);
    MD5Update(state, data, length);
    MD5Final(state, digest);
}
