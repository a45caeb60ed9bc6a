#include "Platform/ProceduralKit/ProcKitGenerators.h"

#include <algorithm>
#include <cmath>

#include "Platform/ProceduralKit/ProcKit.h"

uint8_t ProcKitUnitToByte(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return uint8_t(std::lround(v * 255.0f));
}

uint32_t ProcKitHash(uint32_t i, uint32_t j, uint32_t seed, uint32_t k)
{
    uint32_t h = i * 0x8DA6B343u ^ j * 0xD8163841u ^ seed * 0xCB1AB31Fu ^ k * 0x165667B1u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float ProcKitNoiseLattice(uint32_t i, uint32_t j, uint32_t seed, uint32_t k)
{
    return float(ProcKitHash(i, j, seed, k) & 0xFFFFFFu) / 16777215.0f;
}

namespace
{
int TileCount(float v)
{
    if (!(v >= 1))
        return 1;
    return v > 4096 ? 4096 : int(v);
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

float NoiseAt(float fx, float fy, uint32_t cells, uint32_t seed, uint32_t k)
{
    float x0f = std::floor(fx), y0f = std::floor(fy);
    float tx = Smooth(fx - x0f), ty = Smooth(fy - y0f);
    uint32_t x0 = uint32_t(x0f) % cells, y0 = uint32_t(y0f) % cells;
    uint32_t x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
    float a = ProcKitNoiseLattice(x0, y0, seed, k), b = ProcKitNoiseLattice(x1, y0, seed, k);
    float c = ProcKitNoiseLattice(x0, y1, seed, k), d = ProcKitNoiseLattice(x1, y1, seed, k);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

void Put(uint8_t* p, const float* colour)
{
    for (int c = 0; c < 4; ++c)
        p[c] = ProcKitUnitToByte(colour[c]);
}
} // namespace

void ProcKitGenerate(const ProcKitGeneratorInput& in, uint32_t width, uint32_t height, uint8_t* rgba)
{
    const float* a = in.params[0];
    const float* b = in.params[1];
    switch (in.generator)
    {
    case kProcKitUniform:
        for (size_t p = 0; p < size_t(width) * height; ++p)
            Put(rgba + 4 * p, a);
        break;
    case kProcKitChecker:
    {
        uint64_t t = uint64_t(TileCount(in.params[2][0]));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                Put(rgba + 4 * (size_t(y) * width + x), ((x * t / width + y * t / height) & 1) ? b : a);
        break;
    }
    case kProcKitGradient:
        for (uint32_t x = 0; x < width; ++x)
        {
            float t = (x + 0.5f) / float(width), colour[4];
            for (int c = 0; c < 4; ++c)
                colour[c] = a[c] + (b[c] - a[c]) * t;
            for (uint32_t y = 0; y < height; ++y)
                Put(rgba + 4 * (size_t(y) * width + x), colour);
        }
        break;
    case kProcKitNoise:
    {
        uint32_t cells = uint32_t(TileCount(in.params[2][0]));
        // A time that is negative or not finite (a damaged "$time" value) counts as 0: NaN would
        // reach the integer conversion of k below.
        const float time = std::isfinite(in.time) ? std::max(in.time, 0.0f) : 0.0f;
        float timeFloor = std::floor(time);
        float tt = time - timeFloor;
        uint32_t k = uint32_t(std::min(timeFloor, 4e9f));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                float fx = (x + 0.5f) * float(cells) / float(width), fy = (y + 0.5f) * float(cells) / float(height);
                float v0 = NoiseAt(fx, fy, cells, in.seed, k), v1 = NoiseAt(fx, fy, cells, in.seed, k + 1);
                float v = v0 + (v1 - v0) * tt, colour[4];
                for (int c = 0; c < 4; ++c)
                    colour[c] = a[c] + (b[c] - a[c]) * v;
                Put(rgba + 4 * (size_t(y) * width + x), colour);
            }
        break;
    }
    case kProcKitImagePass:
    {
        const ProcKitImage* img = in.image;
        bool usable = img && img->data && img->format == kProcKitRGBA8 && img->width && img->height;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                uint8_t* p = rgba + 4 * (size_t(y) * width + x);
                if (!usable)
                {
                    p[0] = p[1] = p[2] = p[3] = 255;
                    continue;
                }
                uint32_t sx = uint32_t((x + 0.5) * img->width / width), sy = uint32_t((y + 0.5) * img->height / height);
                const uint8_t* s = static_cast<const uint8_t*>(img->data) + 4 * (size_t(std::min<uint32_t>(sy, img->height - 1)) * img->width + std::min<uint32_t>(sx, img->width - 1));
                std::copy(s, s + 4, p);
            }
        break;
    }
    default:
        std::fill(rgba, rgba + size_t(width) * height * 4, uint8_t(0));
        break;
    }
}

uint32_t ProcKitFullMipCount(uint32_t width, uint32_t height)
{
    uint32_t n = 1;
    while (width > 1 || height > 1)
    {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        ++n;
    }
    return n;
}

size_t ProcKitImageBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t mipCount)
{
    uint32_t levels = mipCount == 0 ? ProcKitFullMipCount(width, height) : std::min(mipCount, ProcKitFullMipCount(width, height));
    size_t total = 0;
    for (uint32_t l = 0; l < levels; ++l)
    {
        size_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        switch (format)
        {
        case kProcKitRGBA8: total += size_t(width) * height * 4; break;
        case kProcKitDXT1:
        case kProcKitETC1: total += bw * bh * 8; break;
        case kProcKitDXT5: total += bw * bh * 16; break;
        case kProcKitPVRTC4: total += size_t(std::max(width, 8u)) * std::max(height, 8u) / 2; break;
        default: return 0;
        }
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return total;
}

void ProcKitDownsample(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst)
{
    uint32_t w = std::max(width / 2, 1u), h = std::max(height / 2, 1u);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int c = 0; c < 4; ++c)
            {
                unsigned sum = src[4 * (size_t(y0) * width + x0) + c] + src[4 * (size_t(y0) * width + x1) + c] +
                               src[4 * (size_t(y1) * width + x0) + c] + src[4 * (size_t(y1) * width + x1) + c];
                dst[4 * (size_t(y) * w + x) + c] = uint8_t((sum + 2) / 4);
            }
        }
}
