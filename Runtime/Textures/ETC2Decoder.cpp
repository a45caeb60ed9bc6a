#include "Runtime/Textures/ETC2Decoder.h"

#include <cstring>

// Each block decodes into sixteen packed RGBA words in row order (row 0 is the block's first
// row in memory), then the covered pixels are copied out. Blocks are read whole and only inside
// the block count the image size gives.
namespace ETC2DecoderDetail
{
const int kIntensityModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline unsigned Bits(uint64_t v, int high, int count)
{
    return unsigned(v >> (high - count + 1)) & ((1u << count) - 1u);
}

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline uint32_t Pack(int r, int g, int b, int a)
{
    uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

inline int Extend4(unsigned v)
{
    return int((v << 4) | v);
}
inline int Extend5(unsigned v)
{
    return int((v << 3) | (v >> 2));
}
inline int Extend6(unsigned v)
{
    return int((v << 2) | (v >> 4));
}
inline int Extend7(unsigned v)
{
    return int((v << 1) | (v >> 6));
}

// The 2-bit index of pixel (x, y): pixels are numbered down the columns, most significant
// bits in the upper half of the low word.
inline unsigned PixelIndex(uint64_t block, int x, int y)
{
    const int bit = x * 4 + y;
    return ((unsigned(block >> (16 + bit)) & 1u) << 1) | (unsigned(block >> bit) & 1u);
}

// Decodes one colour block. punchThrough reads bit 33 as the opaque flag instead of the
// differential flag; transparent pixels are (0, 0, 0, 0).
void DecodeColorBlock(uint64_t block, bool punchThrough, uint32_t out[16])
{
    const bool flagBit = (block >> 33) & 1u;
    const bool differential = punchThrough || flagBit;
    const bool opaque = !punchThrough || flagBit;

    if (differential)
    {
        const int r = int(Bits(block, 63, 5)), g = int(Bits(block, 55, 5)), b = int(Bits(block, 47, 5));
        const int dr = int(Bits(block, 58, 3) ^ 4u) - 4, dg = int(Bits(block, 50, 3) ^ 4u) - 4,
                  db = int(Bits(block, 42, 3) ^ 4u) - 4;
        const int r2 = r + dr, g2 = g + dg, b2 = b + db;
        if (r2 < 0 || r2 > 31)
        {
            // T mode.
            const int r1 = Extend4((Bits(block, 60, 2) << 2) | Bits(block, 57, 2));
            const int g1 = Extend4(Bits(block, 55, 4)), b1 = Extend4(Bits(block, 51, 4));
            const int rr = Extend4(Bits(block, 47, 4)), gg = Extend4(Bits(block, 43, 4)), bb = Extend4(Bits(block, 39, 4));
            const int d = kDistances[(Bits(block, 35, 2) << 1) | Bits(block, 32, 1)];
            const uint32_t paint[4] = {Pack(r1, g1, b1, 255),
                                       Pack(Clamp255(rr + d), Clamp255(gg + d), Clamp255(bb + d), 255),
                                       Pack(rr, gg, bb, 255),
                                       Pack(Clamp255(rr - d), Clamp255(gg - d), Clamp255(bb - d), 255)};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const unsigned index = PixelIndex(block, x, y);
                    out[y * 4 + x] = (!opaque && index == 2) ? 0u : paint[index];
                }
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            // H mode.
            const unsigned r1 = Bits(block, 62, 4);
            const unsigned g1 = (Bits(block, 58, 3) << 1) | Bits(block, 52, 1);
            const unsigned b1 = (Bits(block, 51, 1) << 3) | Bits(block, 49, 3);
            const unsigned rr = Bits(block, 46, 4), gg = Bits(block, 42, 4), bb = Bits(block, 38, 4);
            const unsigned order = ((r1 << 8) | (g1 << 4) | b1) >= ((rr << 8) | (gg << 4) | bb) ? 1u : 0u;
            const int d = kDistances[(Bits(block, 34, 1) << 2) | (Bits(block, 32, 1) << 1) | order];
            const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
            const int c2[3] = {Extend4(rr), Extend4(gg), Extend4(bb)};
            const uint32_t paint[4] = {
                Pack(Clamp255(c1[0] + d), Clamp255(c1[1] + d), Clamp255(c1[2] + d), 255),
                Pack(Clamp255(c1[0] - d), Clamp255(c1[1] - d), Clamp255(c1[2] - d), 255),
                Pack(Clamp255(c2[0] + d), Clamp255(c2[1] + d), Clamp255(c2[2] + d), 255),
                Pack(Clamp255(c2[0] - d), Clamp255(c2[1] - d), Clamp255(c2[2] - d), 255)};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const unsigned index = PixelIndex(block, x, y);
                    out[y * 4 + x] = (!opaque && index == 2) ? 0u : paint[index];
                }
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar mode (always opaque).
            const int ro = Extend6(Bits(block, 62, 6));
            const int go = Extend7((Bits(block, 56, 1) << 6) | Bits(block, 54, 6));
            const int bo = Extend6((Bits(block, 48, 1) << 5) | (Bits(block, 44, 2) << 3) | Bits(block, 41, 3));
            const int rh = Extend6((Bits(block, 38, 5) << 1) | Bits(block, 32, 1));
            const int gh = Extend7(Bits(block, 31, 7)), bh = Extend6(Bits(block, 24, 6));
            const int rv = Extend6(Bits(block, 18, 6)), gv = Extend7(Bits(block, 12, 7)), bv = Extend6(Bits(block, 5, 6));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    out[y * 4 + x] = Pack(Clamp255((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2),
                                          Clamp255((x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2),
                                          Clamp255((x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2), 255);
            return;
        }
    }

    int base[2][3];
    if (differential)
    {
        const int r = int(Bits(block, 63, 5)), g = int(Bits(block, 55, 5)), b = int(Bits(block, 47, 5));
        const int dr = int(Bits(block, 58, 3) ^ 4u) - 4, dg = int(Bits(block, 50, 3) ^ 4u) - 4,
                  db = int(Bits(block, 42, 3) ^ 4u) - 4;
        base[0][0] = Extend5(unsigned(r));
        base[0][1] = Extend5(unsigned(g));
        base[0][2] = Extend5(unsigned(b));
        base[1][0] = Extend5(unsigned(r + dr));
        base[1][1] = Extend5(unsigned(g + dg));
        base[1][2] = Extend5(unsigned(b + db));
    }
    else
    {
        base[0][0] = Extend4(Bits(block, 63, 4));
        base[1][0] = Extend4(Bits(block, 59, 4));
        base[0][1] = Extend4(Bits(block, 55, 4));
        base[1][1] = Extend4(Bits(block, 51, 4));
        base[0][2] = Extend4(Bits(block, 47, 4));
        base[1][2] = Extend4(Bits(block, 43, 4));
    }
    const unsigned table[2] = {Bits(block, 39, 3), Bits(block, 36, 3)};
    const bool flip = (block >> 32) & 1u;

    // The four colours of each sub-block, indexed by the pixel's 2-bit index.
    uint32_t colors[2][4];
    for (int s = 0; s < 2; ++s)
    {
        const int small = kIntensityModifiers[table[s]][0], large = kIntensityModifiers[table[s]][1];
        const int modifiers[4] = {opaque ? small : 0, large, -small, -large};
        for (int i = 0; i < 4; ++i)
            colors[s][i] = Pack(Clamp255(base[s][0] + modifiers[i]), Clamp255(base[s][1] + modifiers[i]),
                                Clamp255(base[s][2] + modifiers[i]), 255);
        if (!opaque)
            colors[s][2] = 0u;
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            out[y * 4 + x] = colors[sub][PixelIndex(block, x, y)];
        }
}

// Replaces the alpha bytes of a decoded block with an EAC alpha block's values.
void DecodeAlphaBlock(uint64_t block, uint32_t out[16])
{
    const int base = int(block >> 56);
    const int multiplier = int(Bits(block, 55, 4));
    const int* modifiers = kAlphaModifiers[Bits(block, 51, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int index = int(Bits(block, 47 - 3 * (x * 4 + y), 3));
            uint8_t bytes[4];
            std::memcpy(bytes, &out[y * 4 + x], 4);
            bytes[3] = uint8_t(Clamp255(base + modifiers[index] * multiplier));
            std::memcpy(&out[y * 4 + x], bytes, 4);
        }
}

enum DecodeKind
{
    kDecodeRGB,
    kDecodeRGBA1,
    kDecodeRGBA8
};

void DecompressBlocks(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                      int destinationHeight, DecodeKind kind)
{
    if (!destination || !source || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const size_t blockBytes = kind == kDecodeRGBA8 ? 16 : 8;
    const size_t rowBytes = size_t(destinationWidth) * 4;
    uint32_t pixels[16];
    for (int by = 0; by < blocksY; ++by)
    {
        const int y0 = by * 4;
        if (y0 >= destinationHeight)
            break;
        const int rows = destinationHeight - y0 < 4 ? destinationHeight - y0 : 4;
        const uint8_t* blockRow = source + size_t(by) * size_t(blocksX) * blockBytes;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const int x0 = bx * 4;
            if (x0 >= destinationWidth)
                break;
            const uint8_t* block = blockRow + size_t(bx) * blockBytes;
            if (kind == kDecodeRGBA8)
            {
                DecodeColorBlock(ReadBigEndian64(block + 8), false, pixels);
                DecodeAlphaBlock(ReadBigEndian64(block), pixels);
            }
            else
            {
                DecodeColorBlock(ReadBigEndian64(block), kind == kDecodeRGBA1, pixels);
            }
            const int columns = destinationWidth - x0 < 4 ? destinationWidth - x0 : 4;
            for (int y = 0; y < rows; ++y)
                std::memcpy(destination + size_t(y0 + y) * rowBytes + size_t(x0) * 4, &pixels[y * 4], size_t(columns) * 4);
        }
    }
}
} // namespace ETC2DecoderDetail

void DecompressETC2RGB(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                       int destinationHeight)
{
    ETC2DecoderDetail::DecompressBlocks(destination, source, width, height, destinationWidth, destinationHeight,
                                        ETC2DecoderDetail::kDecodeRGB);
}

void DecompressETC2RGBA1(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                         int destinationHeight)
{
    ETC2DecoderDetail::DecompressBlocks(destination, source, width, height, destinationWidth, destinationHeight,
                                        ETC2DecoderDetail::kDecodeRGBA1);
}

void DecompressETC2RGBA8(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                         int destinationHeight)
{
    ETC2DecoderDetail::DecompressBlocks(destination, source, width, height, destinationWidth, destinationHeight,
                                        ETC2DecoderDetail::kDecodeRGBA8);
}
