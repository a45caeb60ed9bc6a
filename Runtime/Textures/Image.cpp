#include "Runtime/Textures/Image.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace ImageDetail
{
int HighestSetBit(uint32_t mask)
{
    return mask ? 31 - __builtin_clz(mask) : -1;
}
int LowestSetBit(uint32_t mask)
{
    return mask ? __builtin_ctz(mask) : -1;
}
} // namespace ImageDetail

void MakePixelFormatFromMasks(PixelFormat& f, uint32_t bits, uint32_t rMask, uint32_t gMask, uint32_t bMask,
                              uint32_t aMask, uint32_t flags)
{
    using namespace ImageDetail;
    std::memset(&f, 0, sizeof(f));
    f.flags = bits | flags | kPixelFormatFromMasks;
    f.rMask = rMask;
    f.gMask = gMask;
    f.bMask = bMask;
    f.aMask = aMask;
    const uint32_t masks[4] = {bMask, gMask, rMask, aMask};
    for (int i = 0; i < 4; ++i)
        if (masks[i])
        {
            f.widths[i] = uint8_t(HighestSetBit(masks[i]) - LowestSetBit(masks[i]) + 1);
            f.topBits[i] = uint8_t(HighestSetBit(masks[i]));
        }
}

void TextureFormatToPixelFormat(PixelFormat& f, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        std::memset(&f, 0, sizeof(f));
        f.flags = kPixelFormatInteger | kPixelFormatGrey | 8;
        f.aMask = 0xFF;
        f.widths[3] = 8;
        f.topBits[3] = 7;
        return;
    case kTexFormatARGB4444: MakePixelFormatFromMasks(f, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelFormatInteger); return;
    case kTexFormatRGB24: MakePixelFormatFromMasks(f, 24, 0xFF, 0xFF00, 0xFF0000, 0, kPixelFormatInteger); return;
    case kTexFormatRGBA32: MakePixelFormatFromMasks(f, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, kPixelFormatInteger); return;
    case kTexFormatARGB32: MakePixelFormatFromMasks(f, 32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, kPixelFormatInteger); return;
    case kTexFormatARGBFloat: MakePixelFormatFromMasks(f, 128, 2, 4, 8, 1, kPixelFormatFloat); return;
    case kTexFormatRGB565: MakePixelFormatFromMasks(f, 16, 0xF800, 0x07E0, 0x001F, 0, kPixelFormatInteger); return;
    case kTexFormatBGR24: MakePixelFormatFromMasks(f, 24, 0xFF0000, 0xFF00, 0xFF, 0, kPixelFormatInteger); return;
    case kTexFormatRGBA4444: MakePixelFormatFromMasks(f, 16, 0xF000, 0x0F00, 0x00F0, 0x000F, kPixelFormatInteger); return;
    case kTexFormatBGRA32: MakePixelFormatFromMasks(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPixelFormatInteger); return;
    default: std::memset(&f, 0, sizeof(f)); return;
    }
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (data && width > 0 && height > 0 && IsDescriptorTextureFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

PixelSurface ImageReference::ToPixelSurface() const
{
    PixelFormat format;
    TextureFormatToPixelFormat(format, m_Format);
    return PixelSurface(m_Width, m_Height, m_RowBytes, format, m_Image);
}

void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode)
{
    if (!m_Image || !source.m_Image)
        return;
    BlitPixels(ToPixelSurface(), source.ToPixelSurface(), mode);
}

void ImageReference::BlitImageAt(int x, int y, const ImageReference& source)
{
    if (!m_Image || !source.m_Image)
        return;
    BlitPixelsAt(ToPixelSurface(), x, y, source.ToPixelSurface());
}

void ImageReference::FlipImageY()
{
    if (m_Image)
        FlipPixelsVertical(ToPixelSurface());
}

void ImageReference::ClearImage(ColorRGBA32 color, int channels)
{
    if (!m_Image)
        return;
    const uint8_t bgra[4] = {color.b, color.g, color.r, color.a};
    ClearPixels(ToPixelSurface(), bgra, channels);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int y0 = y < 0 ? 0 : std::min(y, m_Height);
    const int w = std::max(int(std::min(int64_t(width) + x0, int64_t(m_Width)) - x0), 0);
    const int h = std::max(int(std::min(int64_t(height) + y0, int64_t(m_Height)) - y0), 0);
    return ImageReference(w, h, m_RowBytes, m_Format,
                          m_Image + ptrdiff_t(x0) * GetBytesPerPixel(m_Format) + ptrdiff_t(y0) * m_RowBytes);
}

uint8_t* Image::AllocateBuffer(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || !IsDescriptorTextureFormat(format))
        return nullptr;
    const int64_t bytes = int64_t(width) * GetBytesPerPixel(format) * height + 16;
    if (bytes >= kMaxImageAllocation)
    {
        VOREL_ERROR_FORMAT("Image of %d x %d pixels is too large to allocate", width, height);
        return nullptr;
    }
    return static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemTexture, size_t(bytes), 16));
}

void Image::FreeBuffer(uint8_t* data)
{
    if (data)
        VOREL_FREE(kMemTexture, data);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    m_Image = AllocateBuffer(width, height, format);
}

Image::~Image()
{
    FreeBuffer(m_Image);
}

void Image::SetImage(int width, int height, TextureFormat format, bool shrinkAllowed)
{
    const int64_t oldMeasure = int64_t(m_RowBytes) * m_Height + GetBytesPerPixel(m_Format);
    const int newRowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int64_t newMeasure = int64_t(newRowBytes) * height + GetBytesPerPixel(format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = newRowBytes;
    const bool keep = m_Image && (shrinkAllowed ? oldMeasure == newMeasure : oldMeasure >= newMeasure);
    if (keep)
        return;
    FreeBuffer(m_Image);
    m_Image = format != 0 ? AllocateBuffer(width, height, format) : nullptr;
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, ImageBlitMode mode)
{
    uint8_t* fresh = AllocateBuffer(width, height, format);
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    ImageReference(width, height, rowBytes, format, fresh).BlitImage(source, mode);
    FreeBuffer(m_Image);
    m_Image = fresh;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
}

void Image::ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatImage(*this, width, height, format, mode);
}

void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    if (!data || !IsDescriptorTextureFormat(format))
        return;
    const int bpp = GetBytesPerPixel(format);
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* scratch = nullptr;
    int w = width, h = height, d = depth;
    uint8_t* level = data;
    for (int i = 0; i + 1 < levels; ++i)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = size_t(w) * h * bpp;
        const size_t nextSliceBytes = size_t(nw) * nh * bpp;
        uint8_t* next = level + sliceBytes * size_t(d);
        if (d < 2)
            ImageReference(nw, nh, nw * bpp, format, next).BlitImage(ImageReference(w, h, w * bpp, format, level), kBlitBilinearScale);
        else
        {
            if (!scratch)
            {
                // The first level with depth is the largest: its next slice bounds every later one.
                scratch = static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemTexture, nextSliceBytes + bpp, 16));
            }
            for (int k = 0; k < nd; ++k)
            {
                uint8_t* target = next + nextSliceBytes * k;
                const int first = std::min(2 * k, d - 1), second = std::min(2 * k + 1, d - 1);
                ImageReference(nw, nh, nw * bpp, format, target)
                    .BlitImage(ImageReference(w, h, w * bpp, format, level + sliceBytes * first), kBlitBilinearScale);
                ImageReference(nw, nh, nw * bpp, format, scratch)
                    .BlitImage(ImageReference(w, h, w * bpp, format, level + sliceBytes * second), kBlitBilinearScale);
                for (size_t b = 0; b < nextSliceBytes; ++b)
                    target[b] = uint8_t((unsigned(target[b]) + scratch[b]) >> 1);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch)
        VOREL_FREE(kMemTexture, scratch);
}

void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    const int width = image.GetWidth(), height = image.GetHeight();
    if (!data || usedWidth < 1 || usedHeight < 1 || usedWidth > width || usedHeight > height)
        return;
    const int bpp = GetBytesPerPixel(image.GetFormat());
    const int rowBytes = image.GetRowBytes();
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = data + ptrdiff_t(y) * rowBytes;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + ptrdiff_t(x) * bpp, row + ptrdiff_t(usedWidth - 1) * bpp, size_t(bpp));
    }
    const uint8_t* lastUsed = data + ptrdiff_t(usedHeight - 1) * rowBytes;
    for (int y = usedHeight; y < height; ++y)
    {
        uint8_t* row = data + ptrdiff_t(y) * rowBytes;
        std::memcpy(row, lastUsed, size_t(usedWidth) * bpp);
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + ptrdiff_t(x) * bpp, lastUsed + ptrdiff_t(usedWidth - 1) * bpp, size_t(bpp));
    }
}

void CopyCompressedImageBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest)
{
    int blockBytes = 16;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1: blockBytes = 8; break;
    default: break;
    }
    const size_t sourceRow = size_t((sourceWidth + 3) / 4) * blockBytes;
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * blockBytes;
    const int blockRows = (sourceHeight + 3) / 4;
    if (sourceHeight >= 1)
        for (int i = 0; i < blockRows; ++i)
        {
            std::memcpy(destination, source, std::min(sourceRow, destinationRow));
            if (clearRest && destinationRow > sourceRow)
                std::memset(destination + sourceRow, 0, destinationRow - sourceRow);
            destination += destinationRow;
            source += sourceRow;
        }
    if (clearRest)
    {
        const int rest = (destinationHeight + 3) / 4 - std::max(blockRows, 0);
        if (rest > 0)
            std::memset(destination, 0, destinationRow * size_t(rest));
    }
}

void ConvertDXT1BlocksToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth)
{
    const int blockRows = (sourceHeight + 3) / 4, blockColumns = (sourceWidth + 3) / 4;
    const size_t sourceRow = size_t(blockColumns) * 8, destinationRow = size_t((destinationWidth + 3) / 4) * 16;
    for (int y = 0; y < blockRows; ++y)
        for (int x = 0; x < blockColumns; ++x)
        {
            uint8_t* block = destination + destinationRow * y + size_t(x) * 16;
            std::memset(block, 0xFF, 8);
            std::memcpy(block + 8, source + sourceRow * y + size_t(x) * 8, 8);
        }
}
