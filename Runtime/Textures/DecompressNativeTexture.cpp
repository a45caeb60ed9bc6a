#include "Runtime/Textures/DecompressNativeTexture.h"

#include "Runtime/Textures/ETC2Decoder.h"

#include <algorithm>
#include <cstring>

// PVRTC (first version). A block is 8 bytes: a little-endian word of modulation data, then a word
// of colour data whose low half holds colour A (bit 0 the mode flag) and high half colour B.
// Colours are unpacked to 5 bits per channel and 4 bits of alpha. A pixel's two colours are
// interpolated bilinearly from the four blocks around it (block colours sit at the block's centre,
// offset half a block), then widened to 8 bits by bit replication; its modulation weight (in
// eighths) comes from the block that holds it.

namespace pvrtc_decoder
{
constexpr int kWeights[4] = {0, 3, 5, 8};
constexpr int kPunchWeights[4] = {0, 4, 4, 8};

// How a block's modulation word is read.
enum ModulationMode : int
{
    kFourBit = 0,      // 2-bit values, weights 0, 3, 5, 8
    kPunchThrough = 1, // 2-bit values, weights 0, 4, 4, 8; value 2 makes alpha 0
    kOneBit = 2,       // 2 bits per pixel: a bit per pixel, weight 0 or 8
    kBothAxes = 3,     // 2 bits per pixel, checkerboard: others average all four neighbours
    kHorizontal = 4,   // ... their left and right neighbours
    kVertical = 5,     // ... the neighbours above and below
};

struct Block
{
    int colourA[4]; // r, g, b (5 bits), a (4 bits)
    int colourB[4];
    uint32_t modulation;
    int mode;
};

inline uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int Widen4To5(uint32_t v) { return int((v << 1) | (v >> 3)); }
inline int Widen3To5(uint32_t v) { return int((v << 2) | (v >> 1)); }

void UnpackColourA(uint32_t h, int* c)
{
    if (h & 0x8000)
    {
        c[0] = int((h >> 10) & 31);
        c[1] = int((h >> 5) & 31);
        c[2] = Widen4To5((h >> 1) & 15);
        c[3] = 15;
    }
    else
    {
        c[0] = Widen4To5((h >> 8) & 15);
        c[1] = Widen4To5((h >> 4) & 15);
        c[2] = Widen3To5((h >> 1) & 7);
        c[3] = int(((h >> 12) & 7) << 1);
    }
}

void UnpackColourB(uint32_t h, int* c)
{
    if (h & 0x8000)
    {
        c[0] = int((h >> 10) & 31);
        c[1] = int((h >> 5) & 31);
        c[2] = int(h & 31);
        c[3] = 15;
    }
    else
    {
        c[0] = Widen4To5((h >> 8) & 15);
        c[1] = Widen4To5((h >> 4) & 15);
        c[2] = Widen4To5(h & 15);
        c[3] = int(((h >> 12) & 7) << 1);
    }
}

// Blocks are stored in Morton order: bit 2k of the index is bit k of y, bit 2k + 1 bit k of x, up
// to the smaller dimension; the rest of the larger coordinate follows above. The index is the sum
// of a part from x and a part from y, computed once per block column and once per block row.
struct Morton
{
    int shift;       // bits interleaved
    bool restFromX;  // the grid is wider than tall

    Morton(uint32_t gridW, uint32_t gridH) : shift(0), restFromX(gridH < gridW)
    {
        while ((1u << shift) < std::min(gridW, gridH))
            ++shift;
    }
    uint32_t Spread(uint32_t v, int first, bool rest) const
    {
        uint32_t index = 0;
        for (int k = 0; k < shift; ++k)
            index |= ((v >> k) & 1) << (2 * k + first);
        if (rest)
            index |= (v >> shift) << (2 * shift);
        return index;
    }
    uint32_t PartX(uint32_t bx) const { return Spread(bx, 1, restFromX); }
    uint32_t PartY(uint32_t by) const { return Spread(by, 0, !restFromX); }
};

struct Grid
{
    const uint8_t* data;
    int gridW;
    int gridH;
    int blockW; // 8 at 2 bits per pixel, 4 at 4
    bool twoBit;
};

inline int Wrap(int v, int n)
{
    v %= n;
    return v < 0 ? v + n : v;
}

void UnpackBlock(const Grid& grid, uint32_t index, Block& out)
{
    uint32_t modulation = 0, colour = 0;
    // On grids that are not powers of two the Morton index can pass the last block: such blocks
    // read as zero instead of reading past the data.
    if (index < uint32_t(grid.gridW) * uint32_t(grid.gridH))
    {
        const uint8_t* p = grid.data + size_t(index) * 8;
        modulation = ReadWord(p);
        colour = ReadWord(p + 4);
    }
    UnpackColourA(colour & 0xFFFF, out.colourA);
    UnpackColourB(colour >> 16, out.colourB);
    const bool modeFlag = (colour & 1) != 0;
    out.modulation = modulation;
    if (!grid.twoBit)
        out.mode = modeFlag ? kPunchThrough : kFourBit;
    else if (!modeFlag)
        out.mode = kOneBit;
    else
    {
        // Two-bit values on the pixels where x + y is even, in row order. The low bit of the first
        // value picks the interpolation (0: all neighbours; 1: the low bit of the value at (4, 2)
        // picks vertical over horizontal); both of those values then take their high bit as their
        // low bit.
        if (modulation & 1)
            out.mode = (modulation & (1u << 20)) ? kVertical : kHorizontal;
        else
            out.mode = kBothAxes;
        modulation = (modulation & ~1u) | ((modulation >> 1) & 1);
        out.modulation = (modulation & ~(1u << 20)) | (((modulation >> 21) & 1) << 20);
    }
}

// The 2 x 2 neighbourhood: blocks[0] (bx0, by0), [1] (bx0 + 1, by0), [2] (bx0, by0 + 1),
// [3] (bx0 + 1, by0 + 1). Pixels are addressed relative to the corner of blocks[0].
struct Neighbourhood
{
    Block blocks[4];
    int blockW;

    // The weight of a pixel whose value is stored: every pixel of the one-bit and four-bit modes,
    // the pixels with x + y even in the checkerboard modes (value y x 4 + x / 2).
    int StoredWeight(int rx, int ry) const
    {
        const int ox = rx >= blockW ? 1 : 0;
        const int oy = ry >= 4 ? 1 : 0;
        const Block& b = blocks[oy * 2 + ox];
        const int lx = rx - ox * blockW, ly = ry - oy * 4;
        if (b.mode == kOneBit)
            return ((b.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        if (b.mode >= kBothAxes)
            return kWeights[(b.modulation >> (2 * (ly * 4 + (lx >> 1)))) & 3];
        return kWeights[(b.modulation >> (2 * (ly * 4 + lx))) & 3];
    }

    // Interpolated values have stored neighbours (their x + y parity differs), all inside the
    // neighbourhood since a pixel lies at least one pixel inside it.
    int Weight(int rx, int ry, bool& punch) const
    {
        const int ox = rx >= blockW ? 1 : 0;
        const int oy = ry >= 4 ? 1 : 0;
        const Block& b = blocks[oy * 2 + ox];
        const int lx = rx - ox * blockW, ly = ry - oy * 4;
        punch = false;
        switch (b.mode)
        {
        case kFourBit:
            return kWeights[(b.modulation >> (2 * (ly * 4 + lx))) & 3];
        case kPunchThrough:
        {
            const uint32_t v = (b.modulation >> (2 * (ly * 4 + lx))) & 3;
            punch = v == 2;
            return kPunchWeights[v];
        }
        case kOneBit:
            return ((b.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        default:
            break;
        }
        if (((lx ^ ly) & 1) == 0)
            return kWeights[(b.modulation >> (2 * (ly * 4 + (lx >> 1)))) & 3];
        switch (b.mode)
        {
        case kHorizontal:
            return (StoredWeight(rx - 1, ry) + StoredWeight(rx + 1, ry) + 1) / 2;
        case kVertical:
            return (StoredWeight(rx, ry - 1) + StoredWeight(rx, ry + 1) + 1) / 2;
        default:
            return (StoredWeight(rx - 1, ry) + StoredWeight(rx + 1, ry) + StoredWeight(rx, ry - 1) +
                    StoredWeight(rx, ry + 1) + 2) /
                   4;
        }
    }
};

} // namespace pvrtc_decoder

void DecompressPVRTC(const uint8_t* data, int width, int height, int bitsPerPixel, int rowLength,
                     uint8_t* destination)
{
    using namespace pvrtc_decoder;
    if (width <= 0 || height <= 0)
        return;
    Grid grid;
    grid.data = data;
    grid.twoBit = bitsPerPixel == 2;
    grid.blockW = grid.twoBit ? 8 : 4;
    grid.gridW = std::max(2, width / grid.blockW);
    grid.gridH = std::max(2, height / 4);
    const int blockW = grid.blockW;
    const int halfW = blockW / 2;
    // Fixed-point bits of the interpolated channels: the four weights sum to blockW x 4.
    const int fracBits = grid.twoBit ? 5 : 4;
    const Morton morton(uint32_t(grid.gridW), uint32_t(grid.gridH));

    // The image is walked one neighbourhood at a time: blocks (bx0, by0) to (bx0 + 1, by0 + 1)
    // cover the pixels from half a block in, blockW x 4 of them. Along a block row the right
    // column moves left and only the new right column is unpacked.
    Neighbourhood hood;
    hood.blockW = blockW;
    const size_t rowBytes = size_t(4) * size_t(rowLength);
    for (int by0 = -1; by0 * 4 + 2 < height; ++by0)
    {
        const uint32_t rowTop = morton.PartY(uint32_t(Wrap(by0, grid.gridH)));
        const uint32_t rowBottom = morton.PartY(uint32_t(Wrap(by0 + 1, grid.gridH)));
        const int y0 = std::max(0, by0 * 4 + 2), y1 = std::min(height, by0 * 4 + 6);
        uint32_t column = morton.PartX(uint32_t(Wrap(-1, grid.gridW)));
        UnpackBlock(grid, column | rowTop, hood.blocks[1]);
        UnpackBlock(grid, column | rowBottom, hood.blocks[3]);
        for (int bx0 = -1; bx0 * blockW + halfW < width; ++bx0)
        {
            hood.blocks[0] = hood.blocks[1];
            hood.blocks[2] = hood.blocks[3];
            column = morton.PartX(uint32_t(Wrap(bx0 + 1, grid.gridW)));
            UnpackBlock(grid, column | rowTop, hood.blocks[1]);
            UnpackBlock(grid, column | rowBottom, hood.blocks[3]);
            const Block* b = hood.blocks;
            const int x0 = std::max(0, bx0 * blockW + halfW), x1 = std::min(width, bx0 * blockW + halfW + blockW);
            for (int y = y0; y < y1; ++y)
            {
                const int fy = y - (by0 * 4 + 2);
                uint8_t* out = destination + rowBytes * size_t(y) + size_t(4) * size_t(x0);
                for (int x = x0; x < x1; ++x, out += 4)
                {
                    const int fx = x - (bx0 * blockW + halfW);
                    const int wP = (blockW - fx) * (4 - fy);
                    const int wQ = fx * (4 - fy);
                    const int wR = (blockW - fx) * fy;
                    const int wS = fx * fy;
                    bool punch = false;
                    const int w = hood.Weight(fx + halfW, fy + 2, punch);
                    for (int c = 0; c < 4; ++c)
                    {
                        const int va = b[0].colourA[c] * wP + b[1].colourA[c] * wQ + b[2].colourA[c] * wR +
                                       b[3].colourA[c] * wS;
                        const int vb = b[0].colourB[c] * wP + b[1].colourB[c] * wQ + b[2].colourB[c] * wR +
                                       b[3].colourB[c] * wS;
                        // Widen by bit replication: 5 bits of colour, 4 of alpha.
                        const int ca = c < 3 ? (va >> (fracBits - 3)) + (va >> (fracBits + 2))
                                             : (va >> (fracBits - 4)) + (va >> fracBits);
                        const int cb = c < 3 ? (vb >> (fracBits - 3)) + (vb >> (fracBits + 2))
                                             : (vb >> (fracBits - 4)) + (vb >> fracBits);
                        out[c] = uint8_t((ca * 8 + (cb - ca) * w) / 8);
                    }
                    if (punch)
                        out[3] = 0;
                }
            }
        }
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* data,
                                   int rowLength, int extra, uint8_t* destination)
{
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        DecompressPVRTC(data, width, height, 2, rowLength, destination);
        return true;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        DecompressPVRTC(data, width, height, 4, rowLength, destination);
        return true;
    // The ETC2 decoders take the destination's row length and height (the extra argument).
    case kTexFormatETC2_RGB:
        DecompressETC2RGB(destination, data, width, height, rowLength, extra);
        return true;
    case kTexFormatETC2_RGBA1:
        DecompressETC2RGBA1(destination, data, width, height, rowLength, extra);
        return true;
    case kTexFormatETC2_RGBA8:
        DecompressETC2RGBA8(destination, data, width, height, rowLength, extra);
        return true;
    default:
        return false;
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, int unused, const uint8_t* data,
                                   int rowLength, int extra, uint8_t* destination)
{
    (void)unused;
    return DecompressNativeTextureFormat(format, width, height, data, rowLength, extra, destination);
}
