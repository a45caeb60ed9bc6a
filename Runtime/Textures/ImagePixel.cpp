#include "Runtime/Textures/ImagePixel.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ImagePixelDetail
{
// A 5-6-5 colour expanded to bytes by bit replication.
ColorRGBA32 Expand565(unsigned w)
{
    const unsigned r = w >> 11, g = (w >> 5) & 63u, b = w & 31u;
    return ColorRGBA32{uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

uint8_t Mix(unsigned a, unsigned b, unsigned wa, unsigned wb, unsigned d) { return uint8_t((a * wa + b * wb) / d); }

// The colour half of a block: four colours from the two end points, two bits per texel.
void DecodeColorBlock(const uint8_t* p, bool allowTransparent, ColorRGBA32 out[16])
{
    const unsigned w0 = unsigned(p[0]) | unsigned(p[1]) << 8, w1 = unsigned(p[2]) | unsigned(p[3]) << 8;
    ColorRGBA32 palette[4] = {Expand565(w0), Expand565(w1), {}, {}};
    const ColorRGBA32 &c0 = palette[0], &c1 = palette[1];
    if (w0 > w1 || !allowTransparent)
    {
        palette[2] = ColorRGBA32{Mix(c0.r, c1.r, 2, 1, 3), Mix(c0.g, c1.g, 2, 1, 3), Mix(c0.b, c1.b, 2, 1, 3), 255};
        palette[3] = ColorRGBA32{Mix(c0.r, c1.r, 1, 2, 3), Mix(c0.g, c1.g, 1, 2, 3), Mix(c0.b, c1.b, 1, 2, 3), 255};
    }
    else
    {
        palette[2] = ColorRGBA32{Mix(c0.r, c1.r, 1, 1, 2), Mix(c0.g, c1.g, 1, 1, 2), Mix(c0.b, c1.b, 1, 1, 2), 255};
        palette[3] = ColorRGBA32{0, 0, 0, 0};
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = palette[(p[4 + row] >> (2 * column)) & 3u];
}
} // namespace ImagePixelDetail

void DecodeDXTBlock(TextureFormat format, const uint8_t* block, ColorRGBA32 out[16])
{
    using namespace ImagePixelDetail;
    if (format == kTexFormatDXT1)
    {
        DecodeColorBlock(block, true, out);
        return;
    }
    DecodeColorBlock(block + 8, false, out);
    if (format == kTexFormatDXT3)
    {
        for (int i = 0; i < 16; ++i)
            out[i].a = uint8_t(((block[i / 2] >> (4 * (i & 1))) & 15u) * 17);
        return;
    }
    const unsigned a0 = block[0], a1 = block[1];
    uint8_t alphas[8] = {uint8_t(a0), uint8_t(a1)};
    if (a0 > a1)
        for (unsigned i = 1; i < 7; ++i)
            alphas[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    else
    {
        for (unsigned i = 1; i < 5; ++i)
            alphas[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i].a = alphas[(bits >> (3 * i)) & 7u];
}

namespace ImagePixelDetail
{
const char kReadFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const char kWriteFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

inline int WrapCoordinate(int value, int size, int wrapMode)
{
    if (value >= 0 && value < size)
        return value;
    if (wrapMode != 0)
        return (size < 1 || value < 0) ? 0 : size - 1;
    if (size <= 0)
        return 0;
    int64_t v = value;
    if (v < 0)
        v += (1 - v / size) * int64_t(size);
    return int(v % size);
}

inline uint8_t FloatToByte(float value, int top)
{
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return uint8_t(top);
    return uint8_t(int(value * float(top) + 0.5f));
}

inline bool IsDXT(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The stored 4 x 4 block that holds texel (x, y) of a DXT image (blocks row by row, bottom first).
inline const uint8_t* DXTBlockAddress(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksPerRow = (width + 3) / 4;
    return data + (size_t(y / 4) * size_t(blocksPerRow) + size_t(x / 4)) * size_t(blockBytes);
}

inline ColorRGBA32 DXTTexel(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    ColorRGBA32 block[16];
    DecodeDXTBlock(format, DXTBlockAddress(data, width, format, x, y), block);
    return block[(y & 3) * 4 + (x & 3)];
}

// The formats the single-pixel read converts (DXT apart).
inline bool IsReadable(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatARGB4444:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
    case kTexFormatBGRA32:
        return true;
    default:
        return false;
    }
}

inline bool IsWritable(TextureFormat format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
           format == kTexFormatARGB32 || format == kTexFormatRGB565;
}

// Converts one stored pixel of a readable format.
inline ColorRGBA32 ReadPixel(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return ColorRGBA32{255, 255, 255, p[0]};
    case kTexFormatRGB24:
        return ColorRGBA32{p[0], p[1], p[2], 255};
    case kTexFormatRGBA32:
        return ColorRGBA32{p[0], p[1], p[2], p[3]};
    case kTexFormatARGB32:
        return ColorRGBA32{p[1], p[2], p[3], p[0]};
    case kTexFormatBGRA32:
        return ColorRGBA32{p[2], p[1], p[0], p[3]};
    case kTexFormatRGB565:
    {
        const unsigned w = unsigned(p[0]) | unsigned(p[1]) << 8;
        const unsigned r = w >> 11, g = (w >> 5) & 63u, b = w & 31u;
        return ColorRGBA32{uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
    }
    case kTexFormatARGB4444:
    {
        const unsigned w = unsigned(p[0]) | unsigned(p[1]) << 8;
        return ColorRGBA32{uint8_t(((w >> 8) & 15u) * 17), uint8_t(((w >> 4) & 15u) * 17), uint8_t((w & 15u) * 17),
                           uint8_t((w >> 12) * 17)};
    }
    case kTexFormatRGBA4444:
    {
        const unsigned w = unsigned(p[0]) | unsigned(p[1]) << 8;
        return ColorRGBA32{uint8_t((w >> 12) * 17), uint8_t(((w >> 8) & 15u) * 17), uint8_t(((w >> 4) & 15u) * 17),
                           uint8_t((w & 15u) * 17)};
    }
    default:
        return ColorRGBA32{255, 255, 255, 255};
    }
}

inline void WritePixel(uint8_t* p, TextureFormat format, const ColorRGBAf& c)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = FloatToByte(c.a, 255);
        break;
    case kTexFormatRGB24:
        p[0] = FloatToByte(c.r, 255);
        p[1] = FloatToByte(c.g, 255);
        p[2] = FloatToByte(c.b, 255);
        break;
    case kTexFormatRGBA32:
        p[0] = FloatToByte(c.r, 255);
        p[1] = FloatToByte(c.g, 255);
        p[2] = FloatToByte(c.b, 255);
        p[3] = FloatToByte(c.a, 255);
        break;
    case kTexFormatARGB32:
        p[0] = FloatToByte(c.a, 255);
        p[1] = FloatToByte(c.r, 255);
        p[2] = FloatToByte(c.g, 255);
        p[3] = FloatToByte(c.b, 255);
        break;
    case kTexFormatRGB565:
    {
        const unsigned w = unsigned(FloatToByte(c.r, 31)) << 11 | unsigned(FloatToByte(c.g, 63)) << 5 |
                           unsigned(FloatToByte(c.b, 31));
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        break;
    }
    default:
        break;
    }
}

inline ColorRGBAf ToFloat(ColorRGBA32 c)
{
    const float k = 1.0f / 255.0f;
    return ColorRGBAf{c.r * k, c.g * k, c.b * k, c.a * k};
}

inline const uint8_t* PixelAddress(const uint8_t* data, int width, int bytesPerPixel, int x, int y)
{
    return data + (ptrdiff_t(y) * width + x) * bytesPerPixel;
}

// Whole-pixel corner of a sample coordinate: truncation after a step just below -1 for
// negative values. Values far outside any image are limited first, so the conversion is defined.
inline int SampleCorner(float p)
{
    if (!(p == p))
        return 0;
    if (p > 1073741824.0f)
        p = 1073741824.0f;
    if (p < -1073741824.0f)
        p = -1073741824.0f;
    if (p < 0.0f)
        p += -0.99999994f;
    return int(p);
}

bool RectangleInside(int width, int height, int x, int y, int blockWidth, int blockHeight)
{
    return x >= 0 && y >= 0 && int64_t(x) + blockWidth <= width && int64_t(y) + blockHeight <= height;
}
} // namespace ImagePixelDetail

using namespace ImagePixelDetail;

void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    const TextureFormat format = image.GetFormat();
    if (!IsWritable(format))
    {
        VOREL_ERROR(kWriteFormatMessage);
        return;
    }
    if (!image.IsValid())
        return;
    x = WrapCoordinate(x, image.GetWidth(), wrapMode);
    y = WrapCoordinate(y, image.GetHeight(), wrapMode);
    WritePixel(image.GetRowPtr(y) + ptrdiff_t(x) * GetBytesPerPixel(format), format, color);
}

void GetImagePixelColor(ColorRGBA32& color, const uint8_t* data, int width, int height, TextureFormat format,
                        int wrapMode, int x, int y)
{
    if (IsDXT(format))
    {
        if (!data || width < 1 || height < 1)
        {
            color = ColorRGBA32{0, 0, 0, 0};
            return;
        }
        color = DXTTexel(data, width, format, WrapCoordinate(x, width, wrapMode), WrapCoordinate(y, height, wrapMode));
        return;
    }
    if (!IsReadable(format))
    {
        VOREL_ERROR(kReadFormatMessage);
        color = ColorRGBA32{255, 255, 255, 255};
        return;
    }
    if (!data || width < 1 || height < 1)
    {
        color = ColorRGBA32{0, 0, 0, 0};
        return;
    }
    x = WrapCoordinate(x, width, wrapMode);
    y = WrapCoordinate(y, height, wrapMode);
    color = ReadPixel(PixelAddress(data, width, GetBytesPerPixel(format), x, y), format);
}

void GetImagePixelBilinear(ColorRGBAf& color, const uint8_t* data, int width, int height, TextureFormat format,
                           int wrapMode, float u, float v)
{
    const bool dxt = IsDXT(format);
    const bool listed = format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
                        format == kTexFormatARGB32 || format == kTexFormatBGRA32;
    if (!dxt && !listed)
    {
        VOREL_ERROR(kReadFormatMessage);
        color = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    const float px = float(width) * u, py = float(height) * v;
    const int ix = SampleCorner(px), iy = SampleCorner(py);
    // A position beyond the corner range (it was clamped) keeps the weights of a blend.
    const float fx = std::min(std::max(px - float(ix), 0.0f), 1.0f);
    const float fy = std::min(std::max(py - float(iy), 0.0f), 1.0f);
    if (!data || width < 1 || height < 1)
    {
        color = ColorRGBAf{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const int x0 = WrapCoordinate(ix, width, wrapMode), x1 = WrapCoordinate(ix + 1, width, wrapMode);
    const int y0 = WrapCoordinate(iy, height, wrapMode), y1 = WrapCoordinate(iy + 1, height, wrapMode);
    auto texel = [&](int tx, int ty) {
        if (dxt)
            return ToFloat(DXTTexel(data, width, format, tx, ty));
        return ToFloat(ReadPixel(PixelAddress(data, width, GetBytesPerPixel(format), tx, ty), format));
    };
    const ColorRGBAf c00 = texel(x0, y0), c10 = texel(x1, y0), c01 = texel(x0, y1), c11 = texel(x1, y1);
    const float gx = 1.0f - fx, gy = 1.0f - fy;
    color.r = gy * (gx * c00.r + fx * c10.r) + fy * (gx * c01.r + fx * c11.r);
    color.g = gy * (gx * c00.g + fx * c10.g) + fy * (gx * c01.g + fx * c11.g);
    color.b = gy * (gx * c00.b + fx * c10.b) + fy * (gx * c01.b + fx * c11.b);
    color.a = gy * (gx * c00.a + fx * c10.a) + fy * (gx * c01.a + fx * c11.a);
}

void GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* colors)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        VOREL_ERROR("Width and height must be positive");
        return;
    }
    if (!RectangleInside(width, height, x, y, blockWidth, blockHeight))
    {
        std::string message;
        if (x < 0)
            message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
        if (int64_t(x) + blockWidth > width)
            message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        if (int64_t(y) + blockHeight > height)
            message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        VOREL_ERROR(message);
        return;
    }
    if (IsDXT(format))
    {
        for (int row = 0; row < blockHeight; ++row)
            for (int column = 0; column < blockWidth; ++column)
                colors[size_t(row) * size_t(blockWidth) + size_t(column)] =
                    data ? ToFloat(DXTTexel(data, width, format, x + column, y + row)) : ColorRGBAf{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    if (!IsReadable(format) || format == kTexFormatARGB4444 || format == kTexFormatRGBA4444)
    {
        VOREL_ERROR(kReadFormatMessage);
        return;
    }
    if (!data)
        return;
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        const uint8_t* p = PixelAddress(data, width, bpp, x, y + row);
        ColorRGBAf* out = colors + size_t(row) * size_t(blockWidth);
        for (int column = 0; column < blockWidth; ++column, p += bpp)
            out[column] = ToFloat(ReadPixel(p, format));
    }
}

void SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        VOREL_ERROR(kWriteFormatMessage);
        return;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        VOREL_ERROR("Width and height must be positive");
        return;
    }
    if (int64_t(blockWidth) * blockHeight > colorCount)
    {
        VOREL_ERROR("Array size must be at least width*height");
        return;
    }
    if (!RectangleInside(width, height, x, y, blockWidth, blockHeight))
    {
        VOREL_ERROR("Texture rectangle is out of bounds");
        return;
    }
    if (!IsWritable(format))
    {
        VOREL_ERROR(kWriteFormatMessage);
        return;
    }
    if (!data || !colors)
        return;
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        uint8_t* p = data + (ptrdiff_t(y + row) * width + x) * bpp;
        const ColorRGBAf* in = colors + size_t(row) * size_t(blockWidth);
        for (int column = 0; column < blockWidth; ++column, p += bpp)
            WritePixel(p, format, in[column]);
    }
}

namespace
{
uint8_t ColorChannelToByte(float value)
{
    const float clamped = std::max(0.0f, value);
    return clamped > 1.0f ? 255 : uint8_t(clamped * 255.0f + 0.5f);
}
}

ColorRGBA32 ColorRGBAf::ToColorRGBA32() const
{
    return ColorRGBA32{ColorChannelToByte(r), ColorChannelToByte(g), ColorChannelToByte(b), ColorChannelToByte(a)};
}
