#include "Platform/Host/Digests.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
uint32_t ReverseBits32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
    {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

uint32_t* g_Crc32Table = nullptr;
std::once_flag g_Crc32TableOnce;

void BuildCrc32TableOnce()
{
    uint32_t* table = new uint32_t[256];
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t reversedByte = ReverseBits32(i) >> 24;
        uint32_t value = reversedByte << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : (value << 1);
        table[i] = ReverseBits32(value);
    }
    g_Crc32Table = table;
}

inline uint32_t Sha1Rotate(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Sha1Block(uint32_t h[5], const unsigned char* p)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(p[i * 4]) << 24) | (uint32_t(p[i * 4 + 1]) << 16) | (uint32_t(p[i * 4 + 2]) << 8) |
               uint32_t(p[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Sha1Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t t = Sha1Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Sha1Rotate(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}
}

uint32_t Crc32Init()
{
    return 0xFFFFFFFFu;
}

const uint32_t* Crc32BuildTable()
{
    std::call_once(g_Crc32TableOnce, &BuildCrc32TableOnce);
    return g_Crc32Table;
}

namespace
{
// zlib's crc32 is the same CRC on the finished value: the register is its complement.
uint32_t Crc32UpdateZlib(uint32_t crc, const unsigned char* p, size_t length)
{
    uLong value = ~crc;
    while (length > 0)
    {
        uInt piece = length > UINT_MAX ? UINT_MAX : uInt(length);
        value = crc32(value, p, piece);
        p += piece;
        length -= piece;
    }
    return ~uint32_t(value);
}

#if defined(__x86_64__)
// One lane moved ahead by the distance the constants stand for, added to the data found there.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Crc32Fold(__m128i x, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Folding with carry-less multiplication: four 128-bit lanes are folded 64 bytes ahead at a time,
// then into one lane, then reduced to 32 bits (Barrett). The constants are x^k mod P for the
// reflected polynomial: (x^(4*128+32), x^(4*128-32)), (x^(128+32), x^(128-32)), x^64 and the
// Barrett pair (floor(x^64 / P), P). length is a multiple of 16, at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32UpdateFolded(uint32_t crc, const unsigned char* p,
                                                                    size_t length)
{
    const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    p += 64;
    length -= 64;

    while (length >= 64)
    {
        x1 = Crc32Fold(x1, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        x2 = Crc32Fold(x2, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        x3 = Crc32Fold(x3, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        x4 = Crc32Fold(x4, fold4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
        p += 64;
        length -= 64;
    }
    x1 = Crc32Fold(x1, fold1, x2);
    x1 = Crc32Fold(x1, fold1, x3);
    x1 = Crc32Fold(x1, fold1, x4);
    while (length >= 16)
    {
        x1 = Crc32Fold(x1, fold1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        length -= 16;
    }

    // 128 to 64 bits (appending 32 zero bits), then to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(fold1, x1, 0x01));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), fold64, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool HasCarrylessMultiply()
{
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    // Below a few hundred bytes the set-up of the fold costs more than zlib's loop.
    if (length >= 256 && HasCarrylessMultiply())
    {
        const size_t folded = length & ~size_t(15);
        crc = Crc32UpdateFolded(crc, p, folded);
        p += folded;
        length -= folded;
    }
#endif
    return length > 0 ? Crc32UpdateZlib(crc, p, length) : crc;
}

uint32_t Crc32Finish(uint32_t crc)
{
    return ~crc;
}

void ComputeSha1Digest(const void* data, size_t length, unsigned char digest[20])
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t remaining = length;
    while (remaining >= 64)
    {
        Sha1Block(h, p);
        p += 64;
        remaining -= 64;
    }
    unsigned char tail[128];
    std::memset(tail, 0, sizeof(tail));
    if (remaining)
        std::memcpy(tail, p, remaining);
    tail[remaining] = 0x80;
    size_t tailLength = remaining + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(length) * 8u;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Sha1Block(h, tail);
    if (tailLength == 128)
        Sha1Block(h, tail + 64);
    for (int i = 0; i < 5; ++i)
    {
        digest[i * 4] = static_cast<unsigned char>(h[i] >> 24);
        digest[i * 4 + 1] = static_cast<unsigned char>(h[i] >> 16);
        digest[i * 4 + 2] = static_cast<unsigned char>(h[i] >> 8);
        digest[i * 4 + 3] = static_cast<unsigned char>(h[i]);
    }
}

std::string Sha1HexString(const void* data, size_t length)
{
    unsigned char digest[20];
    ComputeSha1Digest(data, length, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string text(40, '0');
    for (int i = 0; i < 20; ++i)
    {
        text[i * 2] = kHex[digest[i] >> 4];
        text[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return text;
}
