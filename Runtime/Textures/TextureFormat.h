#pragma once

// The engine's numbering of texture pixel formats (stored in texture data as "m_TextureFormat"),
// the format queries and the byte sizes of images and mip chains. Offsets of mip levels inside
// stored texture data are sums of these sizes, so the rules never change. Sizes are computed in
// 64 bits; callers that allocate refuse totals of kMaxImageAllocation bytes or more.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

enum
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatChannel16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatTableSize = 60
};

// Image allocations (texture data, images, intermediates) stay below 2^31 bytes.
constexpr int64_t kMaxImageAllocation = int64_t(1) << 31;

// Table entry (4 for BGRA32, whose entry is 0); 0 for block formats and unassigned numbers.
int GetBytesPerPixel(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
// 1-14, 30-36 and 38-59.
bool IsValidTextureFormat(TextureFormat format);
// The block formats 10-12, 30-36, 38-59 (what texture code treats as compressed).
bool IsCompressedTextureFormat(TextureFormat format);
// DXT 10-12.
bool IsAnyCompressedTextureFormatDXT(TextureFormat format);
// 1-8, 13 and 14: the formats image references accept and the blitter reads and writes.
bool IsDescriptorTextureFormat(TextureFormat format);
// 4 for 10-12, 34-36 and 41-47, else 1.
int GetFormatBlockMultiple(TextureFormat format);
// 16 for 30-31, 8 for 32-33, 4 for 10-12, 34-36 and 41-47, else 1.
int GetTextureFormatMinimumSide(TextureFormat format);

// Bytes of one image level.
int64_t CalculateImageSize(int width, int height, TextureFormat format);
// Sum of levels 0..mipCount-1; 0 for a zero side or a count below 1.
int64_t CalculateMipMapSize(int width, int height, TextureFormat format, int mipCount);
// The offset of a level: the size of the chain of that many levels.
inline int64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int mipLevel)
{
    return CalculateMipMapSize(width, height, format, mipLevel);
}
// The complete chain (CalculateMipMapCount3D(width, height, 1) levels).
int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format);
// 1 + floor(log2) of the largest side; 0 for (0, 0, 0).
int CalculateMipMapCount3D(int width, int height, int depth);
// floor(log2(value)), -1 for 0.
int HighestBit(uint32_t value);
// A positive power of two (0 is not one).
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
