#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>

namespace TextureFormatDetail
{
const uint8_t kBytesPerPixelTable[kTexFormatTableSize] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 0, 0, 0, 0, 0, 0,  // 10-19 (BGRA32's entry is 0: its size comes from the rule)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 50-59
};

int AstcBlockSide(TextureFormat format)
{
    static const int kSides[6] = {4, 5, 6, 8, 10, 12};
    return kSides[(format - kTexFormatASTC_RGB_4x4) % 6];
}

// Whole 4x4 blocks of blockBytes bytes.
int64_t BlockImageSize(int width, int height, int blockBytes)
{
    return int64_t((int64_t(width) + 3) / 4) * ((int64_t(height) + 3) / 4) * blockBytes;
}
} // namespace TextureFormatDetail

int GetBytesPerPixel(TextureFormat format)
{
    if (format == kTexFormatBGRA32)
        return 4;
    if (format < 0 || format >= kTexFormatTableSize)
        return 0;
    return TextureFormatDetail::kBytesPerPixelTable[format];
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 14) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

bool IsAnyCompressedTextureFormatDXT(TextureFormat format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

bool IsDescriptorTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || format == kTexFormatRGBA4444 ||
           format == kTexFormatBGRA32;
}

int GetFormatBlockMultiple(TextureFormat format)
{
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

int GetTextureFormatMinimumSide(TextureFormat format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetFormatBlockMultiple(format);
}

int64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    using namespace TextureFormatDetail;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
    // ETC1, EAC R11 and ETC2 RGB/RGBA1 are 8-byte 4x4 blocks: counted over whole blocks so that a
    // level holds every block the device and the block decoders read.
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return BlockImageSize(width, height, 8);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        return BlockImageSize(width, height, 16);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (int64_t(std::max(width, 8)) * 4 * std::max(height, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (int64_t(std::max(width, 16)) * 2 * std::max(height, 8) + 7) / 8;
    case 38:
    case 39:
    case 40:
        return 0;
    default:
        break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        const int64_t side = AstcBlockSide(format);
        return ((width + side - 1) / side) * ((height + side - 1) / side) * 16;
    }
    return int64_t(height) * int64_t(width) * GetBytesPerPixel(format);
}

int64_t CalculateMipMapSize(int width, int height, TextureFormat format, int mipCount)
{
    if (width == 0 || height == 0 || mipCount < 1)
        return 0;
    int64_t total = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        const int shift = std::min(i, 31);
        total += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return total;
}

int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

int HighestBit(uint32_t value)
{
    static const int8_t kNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (value & 0xFFFF0000u)
    {
        value >>= 16;
        base += 16;
    }
    if (value & 0xFF00u)
    {
        value >>= 8;
        base += 8;
    }
    if (value & 0xF0u)
    {
        value >>= 4;
        base += 4;
    }
    return value ? base + kNibble[value] : -1;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int highest = std::max(HighestBit(uint32_t(width)), std::max(HighestBit(uint32_t(height)), HighestBit(uint32_t(depth))));
    return highest + 1;
}
