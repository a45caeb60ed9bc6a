#include "Platform/ProceduralKit/ProcKitEncoders.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Platform/ProceduralKit/ProcKit.h"
#include "Platform/ProceduralKit/ProcKitGenerators.h"

namespace
{
// The 4 x 4 block at (bx, by), edge pixels repeated past the image.
void FetchBlock(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t bx, uint32_t by, uint8_t block[16][4])
{
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            uint32_t sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
            std::memcpy(block[y * 4 + x], rgba + 4 * (size_t(sy) * width + sx), 4);
        }
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint16_t To565(const int c[3])
{
    return uint16_t(((c[0] * 31 + 127) / 255) << 11 | ((c[1] * 63 + 127) / 255) << 5 | ((c[2] * 31 + 127) / 255));
}

void From565(uint16_t v, int c[3])
{
    int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    c[0] = (r << 3) | (r >> 2);
    c[1] = (g << 2) | (g >> 4);
    c[2] = (b << 3) | (b >> 2);
}

int Distance(const uint8_t* p, const int* c)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += (p[i] - c[i]) * (p[i] - c[i]);
    return d;
}

// Colour half of DXT1 and DXT5: end points from the bounding box, four-colour mode.
void EncodeColourBlock(const uint8_t block[16][4], uint8_t* out)
{
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 3; ++c)
        {
            lo[c] = std::min<int>(lo[c], block[p][c]);
            hi[c] = std::max<int>(hi[c], block[p][c]);
        }
    uint16_t c0 = To565(hi), c1 = To565(lo);
    uint32_t indices = 0;
    if (c0 < c1)
        std::swap(c0, c1);
    if (c0 != c1)
    {
        int palette[4][3];
        From565(c0, palette[0]);
        From565(c1, palette[1]);
        for (int c = 0; c < 3; ++c)
        {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        }
        for (int p = 0; p < 16; ++p)
        {
            int best = 0, bestD = INT_MAX;
            for (int i = 0; i < 4; ++i)
            {
                int d = Distance(block[p], palette[i]);
                if (d < bestD)
                {
                    bestD = d;
                    best = i;
                }
            }
            indices |= uint32_t(best) << (2 * p);
        }
    }
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    Put32(out + 4, indices);
}

void EncodeAlphaBlock(const uint8_t block[16][4], uint8_t* out)
{
    int a0 = 0, a1 = 255;
    for (int p = 0; p < 16; ++p)
    {
        a0 = std::max<int>(a0, block[p][3]);
        a1 = std::min<int>(a1, block[p][3]);
    }
    uint64_t bits = 0;
    if (a0 != a1)
    {
        int palette[8] = {a0, a1};
        for (int i = 2; i < 8; ++i)
            palette[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        for (int p = 0; p < 16; ++p)
        {
            int best = 0, bestD = INT_MAX;
            for (int i = 0; i < 8; ++i)
            {
                int d = std::abs(block[p][3] - palette[i]);
                if (d < bestD)
                {
                    bestD = d;
                    best = i;
                }
            }
            bits |= uint64_t(best) << (3 * p);
        }
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(bits >> (8 * i));
}

const int kEtcTables[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

// The pixels of one half: flip 0 splits columns 0-1 | 2-3, flip 1 rows 0-1 | 2-3.
bool InHalf(int x, int y, int flip, int half)
{
    return (flip ? y : x) / 2 == half;
}

// Best table and per-pixel modifiers of one half around base; returns the squared error.
int FitHalf(const uint8_t block[16][4], int flip, int half, const int base[3], int& table, uint32_t& msb, uint32_t& lsb)
{
    int bestError = INT_MAX;
    for (int t = 0; t < 8; ++t)
    {
        int error = 0;
        uint32_t m = 0, l = 0;
        const int modifiers[4] = {kEtcTables[t][0], kEtcTables[t][1], -kEtcTables[t][0], -kEtcTables[t][1]};
        int candidates[4][3];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                candidates[i][k] = std::min(255, std::max(0, base[k] + modifiers[i]));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                if (!InHalf(x, y, flip, half))
                    continue;
                int best = 0, bestD = INT_MAX;
                for (int i = 0; i < 4; ++i)
                {
                    int d = Distance(block[y * 4 + x], candidates[i]);
                    if (d < bestD)
                    {
                        bestD = d;
                        best = i;
                    }
                }
                error += bestD;
                int bit = x * 4 + y;
                m |= uint32_t(best >> 1) << bit;
                l |= uint32_t(best & 1) << bit;
            }
        if (error < bestError)
        {
            bestError = error;
            table = t;
            msb = m;
            lsb = l;
        }
    }
    return bestError;
}

void HalfAverage(const uint8_t block[16][4], int flip, int half, float avg[3])
{
    float sum[3] = {0, 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (InHalf(x, y, flip, half))
                for (int k = 0; k < 3; ++k)
                    sum[k] += block[y * 4 + x][k];
    for (int k = 0; k < 3; ++k)
        avg[k] = sum[k] / 8.0f;
}

void EncodeEtc1Block(const uint8_t block[16][4], uint8_t* out)
{
    int bestError = INT_MAX;
    uint64_t bestWord = 0;
    for (int flip = 0; flip < 2; ++flip)
    {
        float avg[2][3];
        HalfAverage(block, flip, 0, avg[0]);
        HalfAverage(block, flip, 1, avg[1]);
        for (int differential = 0; differential < 2; ++differential)
        {
            int q[2][3], base[2][3];
            bool fits = true;
            for (int h = 0; h < 2; ++h)
                for (int k = 0; k < 3; ++k)
                {
                    if (differential)
                    {
                        q[h][k] = std::min(31, std::max(0, int(avg[h][k] * 31.0f / 255.0f + 0.5f)));
                        base[h][k] = (q[h][k] << 3) | (q[h][k] >> 2);
                    }
                    else
                    {
                        q[h][k] = std::min(15, std::max(0, int(avg[h][k] * 15.0f / 255.0f + 0.5f)));
                        base[h][k] = q[h][k] * 17;
                    }
                }
            if (differential)
                for (int k = 0; k < 3; ++k)
                    fits = fits && q[1][k] - q[0][k] >= -4 && q[1][k] - q[0][k] <= 3;
            if (!fits)
                continue;
            int tables[2];
            uint32_t msb[2], lsb[2];
            int error = FitHalf(block, flip, 0, base[0], tables[0], msb[0], lsb[0]) + FitHalf(block, flip, 1, base[1], tables[1], msb[1], lsb[1]);
            if (error >= bestError)
                continue;
            bestError = error;
            uint64_t w = 0;
            for (int k = 0; k < 3; ++k)
            {
                int shift = 56 - 8 * k;
                if (differential)
                    w |= uint64_t(q[0][k]) << (shift + 3) | uint64_t((q[1][k] - q[0][k]) & 7) << shift;
                else
                    w |= uint64_t(q[0][k]) << (shift + 4) | uint64_t(q[1][k]) << shift;
            }
            w |= uint64_t(tables[0]) << 37 | uint64_t(tables[1]) << 34 | uint64_t(differential) << 33 | uint64_t(flip) << 32;
            w |= uint64_t((msb[0] | msb[1]) & 0xFFFF) << 16 | uint64_t((lsb[0] | lsb[1]) & 0xFFFF);
            bestWord = w;
        }
    }
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(bestWord >> (56 - 8 * i));
}

// Morton index of a PVRTC block: bit 2k is bit k of y, bit 2k + 1 bit k of x, up to the smaller
// dimension; the rest of the larger coordinate follows above.
uint32_t MortonIndex(uint32_t bx, uint32_t by, uint32_t gridW, uint32_t gridH)
{
    int shift = 0;
    while ((1u << shift) < std::min(gridW, gridH))
        ++shift;
    uint32_t index = 0;
    for (int k = 0; k < shift; ++k)
        index |= ((by >> k) & 1) << (2 * k) | ((bx >> k) & 1) << (2 * k + 1);
    index |= (gridH < gridW ? bx >> shift : by >> shift) << (2 * shift);
    return index;
}

void EncodePvrtc4(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out)
{
    uint32_t gridW = std::max(width, 8u) / 4, gridH = std::max(height, 8u) / 4;
    std::memset(out, 0, size_t(gridW) * gridH * 8);
    for (uint32_t by = 0; by < gridH; ++by)
        for (uint32_t bx = 0; bx < gridW; ++bx)
        {
            uint8_t block[16][4];
            FetchBlock(rgba, width, height, std::min(bx, (width - 1) / 4), std::min(by, (height - 1) / 4), block);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int p = 0; p < 16; ++p)
                for (int c = 0; c < 4; ++c)
                    sum[c] += block[p][c];
            int avg[4];
            for (int c = 0; c < 4; ++c)
                avg[c] = int((sum[c] + 8) / 16);
            uint32_t colourA, colourB;
            if (avg[3] >= 0xF8)
            {
                int r = (avg[0] * 31 + 127) / 255, g = (avg[1] * 31 + 127) / 255, b5 = (avg[2] * 31 + 127) / 255, b4 = (avg[2] * 15 + 127) / 255;
                colourA = 0x8000u | uint32_t(r) << 10 | uint32_t(g) << 5 | uint32_t(b4) << 1;
                colourB = 0x8000u | uint32_t(r) << 10 | uint32_t(g) << 5 | uint32_t(b5);
            }
            else
            {
                int a = (avg[3] * 7 + 127) / 255, r = (avg[0] * 15 + 127) / 255, g = (avg[1] * 15 + 127) / 255;
                int b3 = (avg[2] * 7 + 127) / 255, b4 = (avg[2] * 15 + 127) / 255;
                colourA = uint32_t(a) << 12 | uint32_t(r) << 8 | uint32_t(g) << 4 | uint32_t(b3) << 1;
                colourB = uint32_t(a) << 12 | uint32_t(r) << 8 | uint32_t(g) << 4 | uint32_t(b4);
            }
            uint8_t* p = out + size_t(MortonIndex(bx, by, gridW, gridH)) * 8;
            Put32(p, 0);
            Put32(p + 4, colourA | colourB << 16);
        }
}
} // namespace

bool ProcKitEncodeLevel(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out)
{
    uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    uint8_t block[16][4];
    switch (format)
    {
    case kProcKitRGBA8:
        std::memcpy(out, rgba, size_t(width) * height * 4);
        return true;
    case kProcKitDXT1:
    case kProcKitDXT5:
    case kProcKitETC1:
        for (uint32_t by = 0; by < bh; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx)
            {
                FetchBlock(rgba, width, height, bx, by, block);
                if (format == kProcKitDXT1)
                    EncodeColourBlock(block, out + (size_t(by) * bw + bx) * 8);
                else if (format == kProcKitETC1)
                    EncodeEtc1Block(block, out + (size_t(by) * bw + bx) * 8);
                else
                {
                    uint8_t* p = out + (size_t(by) * bw + bx) * 16;
                    EncodeAlphaBlock(block, p);
                    EncodeColourBlock(block, p + 8);
                }
            }
        return true;
    case kProcKitPVRTC4:
        EncodePvrtc4(rgba, width, height, out);
        return true;
    default:
        return false;
    }
}
