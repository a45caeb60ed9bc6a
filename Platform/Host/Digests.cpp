#include "Platform/Host/Digests.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <mutex>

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

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    // zlib's crc32 is the same CRC on the finished value: the register is its complement.
    const Bytef* p = static_cast<const Bytef*>(data);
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
