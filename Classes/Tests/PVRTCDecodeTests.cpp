// Software decoding of block formats: the format table and both entry points, exact source and
// destination extents, hand-built PVRTC blocks at both rates checked against values worked out
// from the format's rules, block order and interpolation, and random images against the Python
// reference (Tests/PVRTC/pvrtc_reference.py; its decoding is kept in Tests/PVRTC/pvrtc_reference.txt).

#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/Textures/ETC2Decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kCanary = 0xA5;

// Widening by bit replication.
int Expand5(int v) { return (v << 3) | (v >> 2); }
int Expand4(int v) { return (v << 4) | v; }

struct Rgba
{
    int r, g, b, a;
};

// Colours as stored in a block half; expanded() gives the 8-bit value a uniform image shows.
struct Colour
{
    uint16_t bits;
    Rgba expanded;
};

Colour OpaqueB(int r, int g, int b) // colour B: 5 bits each
{
    return {uint16_t(0x8000 | r << 10 | g << 5 | b), {Expand5(r), Expand5(g), Expand5(b), 255}};
}
Colour OpaqueA(int r, int g, int b4) // colour A: blue has 4 bits
{
    return {uint16_t(0x8000 | r << 10 | g << 5 | b4 << 1), {Expand5(r), Expand5(g), Expand5(b4 << 1 | b4 >> 3), 255}};
}
Colour TranslucentB(int a3, int r, int g, int b) // 3-bit alpha, 4-bit colour
{
    auto w = [](int v) { return Expand5(v << 1 | v >> 3); };
    return {uint16_t(a3 << 12 | r << 8 | g << 4 | b), {w(r), w(g), w(b), Expand4(a3 << 1)}};
}
Colour TranslucentA(int a3, int r, int g, int b3) // blue has 3 bits
{
    auto w = [](int v) { return Expand5(v << 1 | v >> 3); };
    return {uint16_t(a3 << 12 | r << 8 | g << 4 | b3 << 1), {w(r), w(g), Expand5(b3 << 2 | b3 >> 1), Expand4(a3 << 1)}};
}

void PutBlock(Bytes& data, size_t index, uint32_t modulation, uint16_t a, uint16_t b, bool modeFlag)
{
    const uint32_t colour = uint32_t(b) << 16 | (a & 0xFFFE) | (modeFlag ? 1 : 0);
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + i] = uint8_t(modulation >> (8 * i));
        data[index * 8 + 4 + i] = uint8_t(colour >> (8 * i));
    }
}

Rgba Mix(const Rgba& a, const Rgba& b, int weight)
{
    return {(a.r * 8 + (b.r - a.r) * weight) / 8, (a.g * 8 + (b.g - a.g) * weight) / 8,
            (a.b * 8 + (b.b - a.b) * weight) / 8, (a.a * 8 + (b.a - a.a) * weight) / 8};
}

Rgba PixelAt(const Bytes& out, int rowLength, int x, int y)
{
    const uint8_t* p = &out[4 * (size_t(y) * rowLength + x)];
    return {p[0], p[1], p[2], p[3]};
}

#define EXPECT_RGBA(expected, actual, what)                                                                   \
    do                                                                                                        \
    {                                                                                                         \
        const Rgba e_ = (expected), a_ = (actual);                                                            \
        EXPECT_TRUE(e_.r == a_.r && e_.g == a_.g && e_.b == a_.b && e_.a == a_.a)                             \
            << what << ": expected (" << e_.r << "," << e_.g << "," << e_.b << "," << e_.a << ") got ("    \
            << a_.r << "," << a_.g << "," << a_.b << "," << a_.a << ")";                                      \
    } while (0)

Bytes Decode(TextureFormat format, int w, int h, const Bytes& data, int rowLength = 0)
{
    if (rowLength == 0)
        rowLength = w;
    Bytes out(size_t(4) * rowLength * h, kCanary);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, w, h, data.data(), rowLength, h, out.data()));
    return out;
}

// Block index of (bx, by) on a gw x gh grid: y bits in the even positions, x bits in the odd
// ones, as far as both coordinates have bits; the larger coordinate's high bits on top.
size_t Morton(int bx, int by, int gw, int gh)
{
    size_t index = 0;
    int bits = 0;
    while ((1 << bits) < std::min(gw, gh))
        ++bits;
    for (int k = 0; k < bits; ++k)
        index |= size_t((by >> k) & 1) << (2 * k) | size_t((bx >> k) & 1) << (2 * k + 1);
    const int high = (gw > gh ? bx : by) >> bits;
    return index + (size_t(high) << (2 * bits));
}

TEST(DecompressNativeTexture, FormatTableAndBothEntryPoints)
{
    const Bytes data(4096, 0x5C);
    for (int format = 0; format < kTexFormatTableSize + 4; ++format)
    {
        const bool pvrtc = format >= 30 && format <= 33;
        const bool forwarded = format >= 45 && format <= 47;
        Bytes first(4 * 16 * 16, kCanary), second(4 * 16 * 16, kCanary);
        const bool r1 = DecompressNativeTextureFormat(TextureFormat(format), 16, 16, data.data(), 16, 16, first.data());
        const bool r2 =
            DecompressNativeTextureFormat(TextureFormat(format), 16, 16, 12345, data.data(), 16, 16, second.data());
        EXPECT_EQ(pvrtc || forwarded, r1) << "format " << format;
        EXPECT_EQ(r1, r2) << "format " << format;
        EXPECT_EQ(first, second) << "format " << format;
        if (!r1)
        {
            EXPECT_EQ(Bytes(first.size(), kCanary), first) << "format " << format << " wrote the destination";
        }
    }
}

TEST(DecompressNativeTexture, ETC2FormatsGiveTheETC2Decoders)
{
    using Decoder = void (*)(uint8_t*, const uint8_t*, int, int, int, int);
    const struct
    {
        TextureFormat format;
        Decoder decoder;
    } formats[] = {{kTexFormatETC2_RGB, &DecompressETC2RGB},
                   {kTexFormatETC2_RGBA1, &DecompressETC2RGBA1},
                   {kTexFormatETC2_RGBA8, &DecompressETC2RGBA8}};
    const int sizes[][3] = {{16, 16, 16}, {6, 6, 8}, {13, 5, 13}, {1, 1, 1}, {32, 8, 40}};
    for (const auto& f : formats)
        for (const auto& size : sizes)
        {
            const int w = size[0], h = size[1], rowLength = size[2];
            Bytes data(size_t(CalculateImageSize(w, h, f.format)));
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = uint8_t((i * 2654435761u) >> 11);
            Bytes viaEntry(size_t(4) * rowLength * h, kCanary), direct(viaEntry.size(), kCanary);
            ASSERT_TRUE(DecompressNativeTextureFormat(f.format, w, h, data.data(), rowLength, h, viaEntry.data()));
            f.decoder(direct.data(), data.data(), w, h, rowLength, h);
            EXPECT_EQ(direct, viaEntry) << "format " << f.format << " " << w << "x" << h;
            EXPECT_NE(Bytes(direct.size(), kCanary), direct);
        }
}

// Sources of exactly CalculateImageSize bytes in their own heap blocks, so ASan reports a read
// of one byte more; destinations are checked to hold exactly width x height written pixels.
TEST(DecompressNativeTexture, ReadsExactSourceAndWritesExactPixels)
{
    EXPECT_EQ(32, CalculateImageSize(4, 4, kTexFormatPVRTC_RGBA4));
    EXPECT_EQ(32, CalculateImageSize(1, 1, kTexFormatPVRTC_RGBA2));
    struct Case
    {
        TextureFormat format;
        int w, h, rowLength;
    } cases[] = {
        {kTexFormatPVRTC_RGBA4, 4, 4, 4},   {kTexFormatPVRTC_RGB2, 1, 1, 1},    {kTexFormatPVRTC_RGBA2, 1, 1, 3},
        {kTexFormatPVRTC_RGB4, 5, 3, 9},    {kTexFormatPVRTC_RGBA4, 13, 7, 13}, {kTexFormatPVRTC_RGB2, 21, 6, 24},
        {kTexFormatPVRTC_RGBA2, 7, 17, 8},  {kTexFormatPVRTC_RGB4, 20, 12, 20}, {kTexFormatPVRTC_RGBA4, 64, 8, 70},
        {kTexFormatPVRTC_RGB2, 96, 40, 96}, {kTexFormatPVRTC_RGBA4, 1, 33, 2},
    };
    for (const Case& c : cases)
    {
        Bytes data(size_t(CalculateImageSize(c.w, c.h, c.format)));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 37 + 11);
        // Two canary patterns: a written pixel never keeps both.
        Bytes out1(size_t(4) * c.rowLength * (c.h + 1), 0x00), out2(size_t(4) * c.rowLength * (c.h + 1), 0xFF);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.w, c.h, data.data(), c.rowLength, c.h, out1.data()));
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.w, c.h, data.data(), c.rowLength, c.h, out2.data()));
        for (int y = 0; y <= c.h; ++y)
            for (int x = 0; x < c.rowLength; ++x)
            {
                const bool inside = x < c.w && y < c.h;
                const size_t at = 4 * (size_t(y) * c.rowLength + x);
                const bool same = std::memcmp(&out1[at], &out2[at], 4) == 0;
                EXPECT_EQ(inside, same) << c.w << "x" << c.h << " pixel " << x << "," << y;
            }
    }
}

TEST(DecompressNativeTexture, RGBAndRGBAVariantsDecodeAlike)
{
    Bytes data(size_t(CalculateImageSize(32, 32, kTexFormatPVRTC_RGBA4)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t((i * 2654435761u) >> 13);
    EXPECT_EQ(Decode(kTexFormatPVRTC_RGB4, 32, 32, data), Decode(kTexFormatPVRTC_RGBA4, 32, 32, data));
    EXPECT_EQ(Decode(kTexFormatPVRTC_RGB2, 32, 32, data), Decode(kTexFormatPVRTC_RGBA2, 32, 32, data));

    // Opaque colours everywhere give alpha 255 in every pixel.
    for (TextureFormat format : {kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGB2})
    {
        Bytes opaque = data;
        for (size_t i = 0; i < opaque.size(); i += 8)
        {
            opaque[i + 5] |= 0x80;
            opaque[i + 7] |= 0x80;
            opaque[i + 4] &= 0xFE; // no punch-through
        }
        const Bytes out = Decode(format, 32, 32, opaque);
        for (size_t i = 3; i < out.size(); i += 4)
            ASSERT_EQ(255, out[i]) << "format " << format << " byte " << i;
    }
}

// A uniform image (every block the same) makes the interpolated colours exactly A and B, so each
// pixel shows Mix(A, B, weight) with the weight its modulation value gives.
Bytes UniformImage(int w, int h, TextureFormat format, uint32_t modulation, const Colour& a, const Colour& b,
                   bool modeFlag)
{
    Bytes data(size_t(CalculateImageSize(w, h, format)));
    for (size_t i = 0; i < data.size() / 8; ++i)
        PutBlock(data, i, modulation, a.bits, b.bits, modeFlag);
    return data;
}

TEST(DecompressNativeTexture, FourBitBlocks)
{
    const Colour a = OpaqueA(3, 20, 9), b = OpaqueB(28, 1, 17);
    const Colour ta = TranslucentA(5, 2, 13, 6), tb = TranslucentB(1, 9, 4, 14);
    struct Case
    {
        const char* what;
        Colour a, b;
        bool punch;
        int weights[4]; // by modulation value
    } cases[] = {
        // B stores A's blue widened to five bits, so both expand alike and every pixel is A.
        {"equal colours", a, {uint16_t(0x8000 | 3 << 10 | 20 << 5 | (9 << 1 | 9 >> 3)), a.expanded}, false, {0, 3, 5, 8}},
        {"standard", a, b, false, {0, 3, 5, 8}},
        {"translucent", ta, tb, false, {0, 3, 5, 8}},
        {"punch-through", a, b, true, {0, 4, 4, 8}},
        {"translucent punch-through", ta, b, true, {0, 4, 4, 8}},
    };
    const uint32_t modulation = 0xE4E41B1B; // every value at several positions
    for (const Case& c : cases)
    {
        const Bytes out = Decode(kTexFormatPVRTC_RGBA4, 16, 8, UniformImage(16, 8, kTexFormatPVRTC_RGBA4, modulation, c.a, c.b, c.punch));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const int v = (modulation >> (2 * ((y % 4) * 4 + x % 4))) & 3;
                Rgba expected = Mix(c.a.expanded, c.b.expanded, c.weights[v]);
                if (c.punch && v == 2)
                    expected.a = 0;
                EXPECT_RGBA(expected, PixelAt(out, 16, x, y), c.what << " pixel " << x << "," << y << " value " << v);
            }
    }
    // Modulation 3 gives B, 0 gives A.
    const Bytes allB = Decode(kTexFormatPVRTC_RGBA4, 8, 8, UniformImage(8, 8, kTexFormatPVRTC_RGBA4, 0xFFFFFFFF, a, b, false));
    const Bytes allA = Decode(kTexFormatPVRTC_RGBA4, 8, 8, UniformImage(8, 8, kTexFormatPVRTC_RGBA4, 0, a, b, false));
    EXPECT_RGBA(b.expanded, PixelAt(allB, 8, 5, 6), "value 3");
    EXPECT_RGBA(a.expanded, PixelAt(allA, 8, 5, 6), "value 0");
}

TEST(DecompressNativeTexture, TwoBitBlocks)
{
    const Colour a = OpaqueA(30, 2, 7), b = TranslucentB(6, 1, 15, 3);
    // One-bit modulation: bit y x 8 + x gives weight 0 or 8.
    {
        const uint32_t modulation = 0x9C3A65F1;
        const Bytes out = Decode(kTexFormatPVRTC_RGBA2, 16, 8, UniformImage(16, 8, kTexFormatPVRTC_RGBA2, modulation, a, b, false));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const int bit = (modulation >> ((y % 4) * 8 + x % 8)) & 1;
                EXPECT_RGBA(Mix(a.expanded, b.expanded, bit * 8), PixelAt(out, 16, x, y), "1-bit pixel " << x << "," << y);
            }
    }
    // Checkerboard: two-bit values on pixels with x + y even, in order; the first value's low bit
    // and the low bit of the value at (4, 2) choose how the other pixels are filled.
    struct Case
    {
        const char* what;
        int flagBits;    // low bit of value 0, low bit of value 10
        char fill;       // 'a' all four neighbours, 'h' horizontal, 'v' vertical
    } cases[] = {{"all four", 0, 'a'}, {"all four, second bit set", 2, 'a'}, {"horizontal", 1, 'h'}, {"vertical", 3, 'v'}};
    const int weights[4] = {0, 3, 5, 8};
    for (const Case& c : cases)
    {
        int values[16];
        for (int k = 0; k < 16; ++k)
            values[k] = (k * 7 + 3) & 3;
        values[0] = (values[0] & 2) | (c.flagBits & 1);
        values[10] = (values[10] & 2) | (c.flagBits >> 1);
        uint32_t modulation = 0;
        for (int k = 0; k < 16; ++k)
            modulation |= uint32_t(values[k]) << (2 * k);
        // The two flag-carrying values read their high bit twice.
        int effective[16];
        std::copy(values, values + 16, effective);
        effective[0] = (values[0] & 2) ? 3 : 0;
        effective[10] = (values[10] & 2) ? 3 : 0;
        int stored[4][8] = {};
        for (int y = 0, k = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 2 == 0)
                    stored[y][x] = weights[effective[k++]];
        auto at = [&](int x, int y) { return stored[(y + 8) % 4][(x + 16) % 8]; };
        const Bytes out = Decode(kTexFormatPVRTC_RGBA2, 16, 8, UniformImage(16, 8, kTexFormatPVRTC_RGBA2, modulation, a, b, true));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                int w;
                if ((x + y) % 2 == 0)
                    w = at(x, y);
                else if (c.fill == 'h')
                    w = (at(x - 1, y) + at(x + 1, y) + 1) / 2;
                else if (c.fill == 'v')
                    w = (at(x, y - 1) + at(x, y + 1) + 1) / 2;
                else
                    w = (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) + 2) / 4;
                EXPECT_RGBA(Mix(a.expanded, b.expanded, w), PixelAt(out, 16, x, y), c.what << " pixel " << x << "," << y);
            }
    }
}

// Each block gets a unique opaque colour (A = B): the pixel where its weight is whole, half a
// block in from its corner less one, shows exactly that colour.
TEST(DecompressNativeTexture, BlockOrderFollowsTheMortonIndex)
{
    struct Case
    {
        TextureFormat format;
        int w, h;
    } cases[] = {{kTexFormatPVRTC_RGBA4, 16, 16}, {kTexFormatPVRTC_RGBA2, 32, 16}, {kTexFormatPVRTC_RGBA4, 16, 8},
                 {kTexFormatPVRTC_RGBA4, 8, 32},  {kTexFormatPVRTC_RGBA2, 16, 8},  {kTexFormatPVRTC_RGBA2, 8, 32},
                 {kTexFormatPVRTC_RGBA2, 64, 8},  {kTexFormatPVRTC_RGBA4, 32, 64}};
    for (const Case& c : cases)
    {
        const int bw = c.format == kTexFormatPVRTC_RGBA2 ? 8 : 4;
        const int gw = std::max(2, c.w / bw), gh = std::max(2, c.h / 4);
        Bytes data(size_t(CalculateImageSize(c.w, c.h, c.format)));
        ASSERT_GE(data.size(), size_t(gw) * gh * 8);
        auto colourOf = [](int bx, int by) { return OpaqueB((bx * 5 + 1) & 31, (by * 3 + 2) & 31, (bx + by * 7) & 31); };
        for (int by = 0; by < gh; ++by)
            for (int bx = 0; bx < gw; ++bx)
            {
                const Colour col = colourOf(bx, by);
                PutBlock(data, Morton(bx, by, gw, gh), 0, col.bits, col.bits, false);
            }
        const Bytes out = Decode(c.format, c.w, c.h, data);
        for (int by = 0; by < gh; ++by)
            for (int bx = 0; bx < gw; ++bx)
            {
                const int x = bx * bw + bw / 2, y = by * 4 + 2;
                if (x >= c.w || y >= c.h)
                    continue;
                Rgba expected = colourOf(bx, by).expanded;
                // Colour A of a block stores only four bits of blue (from the same half).
                const int b4 = (colourOf(bx, by).bits >> 1) & 15;
                expected.b = Expand5(b4 << 1 | b4 >> 3);
                const Rgba got = PixelAt(out, c.w, x, y);
                EXPECT_RGBA(expected, got, c.w << "x" << c.h << " block " << bx << "," << by);
            }
    }
}

TEST(DecompressNativeTexture, BrightBlockSpreadsSymmetricallyAndWraps)
{
    for (TextureFormat format : {kTexFormatPVRTC_RGBA4, kTexFormatPVRTC_RGBA2})
    {
        const int bw = format == kTexFormatPVRTC_RGBA2 ? 8 : 4;
        const int w = bw * 4, h = 16;
        const Colour white = OpaqueB(31, 31, 31), black = OpaqueB(0, 0, 0);
        Bytes data(size_t(CalculateImageSize(w, h, format)));
        for (size_t i = 0; i < data.size() / 8; ++i)
            PutBlock(data, i, 0, black.bits, black.bits, false);
        // Block (0, 0) is index 0 in any order.
        PutBlock(data, 0, 0, white.bits, white.bits, false);
        const Bytes out = Decode(format, w, h, data);
        const int cx = bw / 2, cy = 2;
        EXPECT_EQ(255, PixelAt(out, w, cx, cy).r);
        for (int d = 1; d <= bw; ++d)
        {
            const int left = (cx - d + w) % w, right = cx + d;
            EXPECT_EQ(PixelAt(out, w, left, cy).r, PixelAt(out, w, right, cy).r) << "format " << format << " d " << d;
        }
        for (int d = 1; d <= 4; ++d)
            EXPECT_EQ(PixelAt(out, w, cx, (cy - d + h) % h).r, PixelAt(out, w, cx, cy + d).r) << "format " << format;
        // The wrapped pixels left of and above the block are lit; a block's width away is dark.
        EXPECT_GT(PixelAt(out, w, w - 1, cy).r, 0);
        EXPECT_GT(PixelAt(out, w, cx, h - 1).r, 0);
        EXPECT_EQ(0, PixelAt(out, w, cx + bw, cy).r);
        // Along the row the value falls off linearly: channel of weight k / bw on 5-bit 31.
        for (int d = 0; d < bw; ++d)
        {
            const int v = 31 * (bw - d) * 4; // fixed point, total weight bw x 4
            const int frac = bw == 8 ? 5 : 4;
            EXPECT_EQ((v >> (frac - 3)) + (v >> (frac + 2)), PixelAt(out, w, cx + d, cy).r) << "d " << d;
        }
    }
}

// Both sides draw the images from this xorshift generator.
struct XorShift32
{
    uint32_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

uint32_t Fnv1a(const Bytes& data)
{
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : data)
        h = (h ^ b) * 0x01000193u;
    return h;
}

TEST(DecompressNativeTexture, RandomImagesMatchTheReference)
{
    std::ifstream in(VOREL_PVRTC_REFERENCE);
    ASSERT_TRUE(in.good()) << VOREL_PVRTC_REFERENCE;
    XorShift32 rng{0x9E3779B9u};
    int count = 0, mismatches = 0;
    int w, h, bpp;
    std::string hash;
    while (in >> w >> h >> bpp >> hash)
    {
        const int ew = 8 + int(rng.Next() % 57), eh = 8 + int(rng.Next() % 57);
        const int ebpp = (rng.Next() & 1) ? 2 : 4;
        ASSERT_TRUE(ew == w && eh == h && ebpp == bpp) << "generator out of step at image " << count;
        const TextureFormat format = bpp == 2 ? kTexFormatPVRTC_RGB2 : kTexFormatPVRTC_RGBA4;
        Bytes data(size_t(CalculateImageSize(w, h, format)));
        for (uint8_t& b : data)
            b = uint8_t(rng.Next());
        Bytes out(size_t(4) * w * h);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, w, h, data.data(), w, h, out.data()));
        char mine[16];
        std::snprintf(mine, sizeof mine, "%08x", Fnv1a(out));
        if (hash != mine && ++mismatches <= 5)
            ADD_FAILURE() << "image " << count << " (" << w << "x" << h << ", " << bpp << " bpp) differs";
        ++count;
    }
    EXPECT_EQ(10000, count);
    EXPECT_EQ(0, mismatches);
}
} // namespace
