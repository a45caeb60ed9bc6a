#pragma once

// Single-pixel and rectangle reads and writes on images in memory, converting between the stored
// TextureFormat and colours: the engine side of the scripts' pixel calls for 2D textures, cube
// faces and volume textures, and of the cube edge smoothing. A bare buffer has rows of width x
// bytes per pixel (whole 4 x 4 blocks for DXT). Faults go to the error log and the call returns
// without touching the image. Wrap mode 0 repeats coordinates outside the image, any other value
// clamps them. DXT pixels are read by decoding the 4 x 4 block that holds them.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Image.h"

struct ColorRGBAf
{
    float r, g, b, a;

    // Per channel: negative (and NaN) gives 0, above 1 gives 255, otherwise value * 255 + 0.5
    // truncated.
    ColorRGBA32 ToColorRGBA32() const;
};

inline ColorRGBA32 ToColorRGBA32(const ColorRGBA& color) { return ColorRGBAf{color.r, color.g, color.b, color.a}.ToColorRGBA32(); }

// The 16 texels of one DXT1, DXT3 or DXT5 block, row by row (two-bit colour indices over the
// end points; DXT1 with the first end point not above the second has a transparent fourth colour).
void DecodeDXTBlock(TextureFormat format, const uint8_t* block, ColorRGBA32 out[16]);

// Alpha8, RGB24, RGBA32, ARGB32 and RGB565.
void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);
// Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, RGB565, RGBA4444, BGRA32 and DXT; other formats give
// (255, 255, 255, 255) with an error.
void GetImagePixelColor(ColorRGBA32& color, const uint8_t* data, int width, int height, TextureFormat format,
                        int wrapMode, int x, int y);
// Samples at (width x u, height x v) without a half-pixel shift. Alpha8, RGB24, RGBA32, ARGB32,
// BGRA32 and DXT; other formats give (1, 1, 1, 1) with an error.
void GetImagePixelBilinear(ColorRGBAf& color, const uint8_t* data, int width, int height, TextureFormat format,
                           int wrapMode, float u, float v);
// Rows of blockWidth colours; the rectangle must lie inside the image.
void GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* colors);
void SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, int colorCount, const ColorRGBAf* colors);
