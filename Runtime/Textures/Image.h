#pragma once

// The two image records every CPU-side image operation goes through: ImageReference, a view of
// pixels it does not own, and Image, which owns a 16-byte aligned buffer with 16 bytes of slack
// after the last row. Both describe their TextureFormat to the blitter. Row 0 is the bottom row.

#include "Runtime/Textures/PixelFormat.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>
#include <cstdint>

struct ColorRGBA32
{
    uint8_t r, g, b, a;
};

// Four float channels as bytes: 255 above 1, else max(v, 0) x 255 + 0.5 truncated (NaN as 0).
inline ColorRGBA32 ColorRGBA32FromFloats(float r, float g, float b, float a)
{
    struct Channel
    {
        static uint8_t Byte(float v) { return v > 1.0f ? uint8_t(255) : uint8_t((v > 0.0f ? v : 0.0f) * 255.0f + 0.5f); }
    };
    return ColorRGBA32{Channel::Byte(r), Channel::Byte(g), Channel::Byte(b), Channel::Byte(a)};
}

// The blitter's description of a descriptor format; all fields zero for any other format.
void TextureFormatToPixelFormat(PixelFormat& descriptor, TextureFormat format);
void MakePixelFormatFromMasks(PixelFormat& descriptor, uint32_t bits, uint32_t rMask, uint32_t gMask, uint32_t bMask,
                              uint32_t aMask, uint32_t flags);

class ImageReference
{
public:
    ImageReference() : m_Format(0), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    // data is kept only when non-null, both sides are positive and the format is a descriptor format.
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + ptrdiff_t(y) * m_RowBytes; }
    bool IsValid() const { return m_Image != nullptr; }

    // Writes source into this image: equal formats and sizes copy, a format difference converts, a
    // size difference scales under kBlitScale / kBlitBilinearScale; kBlitCopy copies the overlap.
    void BlitImage(const ImageReference& source, ImageBlitMode mode = kBlitCopy);
    void BlitImageAt(int x, int y, const ImageReference& source);
    void FlipImageY();
    void ClearImage(ColorRGBA32 color, int channels = kClearColorAlpha);
    ImageReference ClipImage(int x, int y, int width, int height) const;

    PixelSurface ToPixelSurface() const;

protected:
    TextureFormat m_Format;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RowBytes;
    uint8_t* m_Image;
};

class Image : public ImageReference
{
public:
    Image() {}
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Sets size and format; keeps the buffer when it is large enough (exactly equal measure with
    // shrinkAllowed). Pixels are not converted.
    void SetImage(int width, int height, TextureFormat format, bool shrinkAllowed);
    // New buffer in the new size and format, source blitted into it (source may be this image).
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                       ImageBlitMode mode = kBlitCopy);
    void ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode = kBlitCopy);

private:
    static uint8_t* AllocateBuffer(int width, int height, TextureFormat format);
    static void FreeBuffer(uint8_t* data);
};

// Builds levels 1 and up of a chain of back-to-back levels of a descriptor format from level 0.
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format);
// Repeats column usedWidth-1 and row usedHeight-1 out to the full image.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);
void CopyCompressedImageBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest);
void ConvertDXT1BlocksToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth);
