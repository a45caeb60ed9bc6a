// Texture upload and readback of the ES 2.0 device: the upload format of each texture format
// (converted by the upload kernels or the blitter, or decoded in software when the GPU cannot sample it), mip
// chains bounded by the data the caller passed, cube maps, sub-images, and reading the current
// target into an image.
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/ReadbackGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/UploadSwizzleGLES.h"
#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace TextureUploadGLESDetail
{
struct FormatRowGLES
{
    unsigned linear, srgb, type;
    int fallback; // -1: RGBA32
};

const unsigned kHalfFloatOES = 0x8D61;

const FormatRowGLES kFormatRows[37] = {
    {0, 0, 0, -1},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, -1},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, -1},
    {GL_RGB, 0x8C40, GL_UNSIGNED_BYTE, -1},
    {GL_RGBA, 0x8C42, GL_UNSIGNED_BYTE, -1},
    {0, 0, 0, 4},
    {GL_RGBA, 0x8C42, kHalfFloatOES, 4},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, -1},
    {0, 0, 0, 3},
    {0, 0, 0, 1},
    {0x83F0, 0x8C4C, 0, -1},
    {0x83F2, 0x8C4E, 0, -1},
    {0x83F3, 0x8C4F, 0, -1},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, -1},
    {0x80E1, 0x80E1, GL_UNSIGNED_BYTE, -1},
    {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1},
    {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1},
    {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1},
    {0x8C01, 0, 0, -1},
    {0x8C03, 0, 0, -1},
    {0x8C00, 0, 0, -1},
    {0x8C02, 0, 0, -1},
    {0x8D64, 0, 0, -1},
    {0x8C92, 0, 0, -1},
    {0x87EE, 0, 0, -1},
};

const FormatRowGLES* Row(int format)
{
    return format >= 0 && format <= 36 ? &kFormatRows[format] : nullptr;
}

bool IsSRGB(int colorSpace) { return colorSpace == 1 || colorSpace == 2; }

} // namespace TextureUploadGLESDetail

using namespace TextureUploadGLESDetail;

// The format a texture of this format is uploaded in; compressed when GL takes the blocks as they
// are, decompress when they are decoded in software first.
int ChooseUploadFormatGLES(int format, bool& compressed, bool& decompress)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    compressed = decompress = false;
    // ARGB4444 keeps alpha in the top bits, where GL reads red: uploaded as RGBA4444.
    if (format == kTexFormatARGB4444)
        return caps.supportsTextureFormat[kTexFormatRGBA4444] ? kTexFormatRGBA4444 : kTexFormatRGBA32;
    const FormatRowGLES* row = Row(format);
    const bool supported = format >= 0 && format < kTexFormatCount && caps.supportsTextureFormat[format];
    if (row && row->linear != 0 && supported)
    {
        compressed = IsCompressedTextureFormat(format);
        return format;
    }
    if (IsCompressedTextureFormat(format))
    {
        decompress = true;
        if (format >= 30 && format <= 33)
            PrintConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format >= 10 && format <= 12)
            PrintConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == 34)
            PrintConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == 35 || format == 36)
            PrintConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
        return kTexFormatRGBA32;
    }
    return row && row->fallback >= 0 ? row->fallback : kTexFormatRGBA32;
}

// GL internal format and byte size of one compressed level; internal format 0 when unknown.
void GetCompressedFormatAndSizeGLES(int format, bool srgb, int width, int height, unsigned& internal, int& size)
{
    const FormatRowGLES* row = Row(format);
    internal = row ? (srgb && row->srgb ? row->srgb : row->linear) : 0;
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case 10: case 34: case 35: size = blocks * 8; break;
    case 11: case 12: case 36: size = blocks * 16; break;
    case 30: case 31: size = (std::max(width, 16) * 2 * std::max(height, 8) + 7) / 8; break;
    case 32: case 33: size = (std::max(width, 8) * 4 * std::max(height, 8) + 7) / 8; break;
    default: size = (int)CalculateImageSize(width, height, format); break;
    }
}

namespace TextureUploadGLESDetail
{
// One level into the bound texture target; false when the format has no GL form (logged).
struct LevelUploader
{
    int format, uploadFormat, colorSpace;
    bool compressed, decompress;
    std::vector<uint8_t>& buffer = GetUploadScratchGLES();
    bool reportedDecodeFailure = false;

    bool Upload(GLenum target, int level, int width, int height, const uint8_t* source)
    {
        const uint8_t* pixels = source;
        int uploadWidth = width, uploadHeight = height;
        int glFormatIndex = uploadFormat;
        if (decompress)
        {
            uploadWidth = std::max(width, 4);
            uploadHeight = std::max(height, 4);
            buffer.assign((size_t)uploadWidth * uploadHeight * 4, 0);
            if (!DecompressNativeTextureFormat(format, width, height, source, uploadWidth, uploadHeight,
                                               buffer.data()))
            {
                if (!reportedDecodeFailure)
                    VOREL_ERROR_FORMAT("Texture format %d cannot be decoded in software; uploading zeroed levels",
                                       format);
                reportedDecodeFailure = true;
            }
            if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
            {
                PrintConsole("swapping DXT channels\n");
                for (size_t i = 0; i + 3 < (size_t)width * height * 4; i += 4)
                {
                    std::swap(buffer[i], buffer[i + 3]);
                    std::swap(buffer[i + 1], buffer[i + 2]);
                }
            }
            pixels = buffer.data();
        }
        else if (uploadFormat == kTexFormatARGBFloat)
            pixels = ConvertARGBFloatForUploadGLES(source, (size_t)width * height, true, buffer);
        else if (uploadFormat != format && !compressed)
        {
            const FormatRowGLES* row = Row(uploadFormat);
            const unsigned glFormat = row ? (IsSRGB(colorSpace) ? row->srgb : row->linear) : 0;
            if (glFormat != 0 && UploadConvertedLevelInStripsGLES(target, level, (int)glFormat, width, height, glFormat,
                                                                  row->type, format, uploadFormat, source))
                return true;
            pixels = ConvertPixelsForUploadGLES(source, width, height, format, uploadFormat, buffer);
        }
        if (compressed)
        {
            unsigned internal;
            int size;
            GetCompressedFormatAndSizeGLES(uploadFormat, IsSRGB(colorSpace), width, height, internal, size);
            if (internal < 1)
            {
                VOREL_ERROR_FORMAT("Format not supported: %u!", (unsigned)uploadFormat);
                return false;
            }
            GLES().CompressedTexImage2D(target, level, internal, width, height, 0, size, pixels);
            return true;
        }
        const FormatRowGLES* row = Row(glFormatIndex);
        const unsigned glFormat = row ? (IsSRGB(colorSpace) ? row->srgb : row->linear) : 0;
        if (glFormat < 1)
        {
            VOREL_ERROR_FORMAT("Format not supported: %u!", (unsigned)uploadFormat);
            return false;
        }
        GLES().TexImage2D(target, level, (GLint)glFormat, uploadWidth, uploadHeight, 0, glFormat, row->type, pixels);
        return true;
    }
};
} // namespace TextureUploadGLESDetail

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int srcSize,
                                      int width, int height, TextureFormat format, int mipCount, uint32_t, int skipLevels,
                                      int, int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        VOREL_ERROR_FORMAT("Incorrect texture dimension! (dimension = %d)", (int)dimension);
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    LevelUploader uploader;
    uploader.format = format;
    uploader.colorSpace = colorSpace;
    uploader.uploadFormat = ChooseUploadFormatGLES(format, uploader.compressed, uploader.decompress);
    GetMemoryManager().UnregisterExternalAllocation(texture);
    GetOrCreateGLTextureName(texture);
    BindTextureForEditingGLES(m_State, texture, kTexDim2D);
    GLES().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int last = mipCount - 1;
    const int skip = std::max(0, std::min(last, skipLevels));
    if (last < 0)
    {
        GetMemoryManager().RegisterExternalAllocation(texture, 0, this, __FILE__, __LINE__);
        return;
    }
    const uint8_t* source = data;
    int64_t remaining = data ? srcSize : 0;
    int64_t total = 0;
    int dropped = 0, lastGLLevel = -1;
    int w = width, h = height;
    for (int i = 0; i <= last; ++i)
    {
        const int64_t levelSize = CalculateImageSize(w, h, format);
        // Every level is read from the bytes the caller passed, never beyond them.
        if (levelSize <= 0 || levelSize > remaining)
        {
            VOREL_ERROR_FORMAT("Texture data ends before mip level %d (%lld bytes needed, %lld left)", i,
                               (long long)levelSize, (long long)remaining);
            break;
        }
        if (i >= skip)
        {
            if (w > caps.maxTextureSize || h > caps.maxTextureSize)
                ++dropped;
            else
            {
                const int level = i - skip - dropped;
                if (!uploader.Upload(GL_TEXTURE_2D, level, w, h, source))
                    break;
                lastGLLevel = level;
            }
        }
        if (caps.gles.flushAfterTextureLevel)
            GLES().Flush();
        source += levelSize;
        remaining -= levelSize;
        total += levelSize;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // The chain ends at the last level uploaded, so skipped and dropped levels leave the texture
    // complete.
    if (caps.gles.hasMipMaxLevel)
        GLES().TexParameteri(GL_TEXTURE_2D, 0x813D /* GL_TEXTURE_MAX_LEVEL_APPLE */, std::max(lastGLLevel, 0));
    GetMemoryManager().RegisterExternalAllocation(texture, (size_t)total, this, __FILE__, __LINE__);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int srcSize, int mipLevel, int x,
                                             int y, int width, int height, TextureFormat format, int colorSpace)
{
    bool compressed, decompress;
    const int uploadFormat = ChooseUploadFormatGLES(format, compressed, decompress);
    if (GLTextureNameMap::Find(texture) == 0 || data == nullptr || compressed || decompress)
        return;
    if (CalculateImageSize(width, height, format) > srcSize)
    {
        VOREL_ERROR("Texture sub-image data is smaller than its rectangle");
        return;
    }
    BindTextureForEditingGLES(m_State, texture, kTexDim2D);
    GLES().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t>& buffer = GetUploadScratchGLES();
    const uint8_t* pixels = data;
    if (uploadFormat == kTexFormatARGBFloat)
        pixels = ConvertARGBFloatForUploadGLES(data, (size_t)width * height, true, buffer);
    else if (uploadFormat != format)
        pixels = ConvertPixelsForUploadGLES(data, width, height, format, uploadFormat, buffer);
    const FormatRowGLES* row = Row(uploadFormat);
    const unsigned glFormat = row ? (IsSRGB(colorSpace) ? row->srgb : row->linear) : 0;
    if (glFormat == 0)
    {
        VOREL_ERROR_FORMAT("Format not supported: %u!", (unsigned)uploadFormat);
        return;
    }
    GLES().TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat, row->type, pixels);
    if (GetGraphicsCaps().gles.flushAfterTextureLevel)
        GLES().Flush();
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int srcSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, uint32_t, int colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    LevelUploader uploader;
    uploader.format = format;
    uploader.colorSpace = colorSpace;
    uploader.uploadFormat = ChooseUploadFormatGLES(format, uploader.compressed, uploader.decompress);
    GetMemoryManager().UnregisterExternalAllocation(texture);
    GetOrCreateGLTextureName(texture);
    BindTextureForEditingGLES(m_State, texture, kTexDimCube);
    GLES().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int64_t total = 0;
    for (int face = 0; face < 6 && data != nullptr; ++face)
    {
        const int64_t faceStart = (int64_t)face * faceDataSize;
        const uint8_t* source = data + faceStart;
        int64_t remaining = std::min<int64_t>((int64_t)faceDataSize, (int64_t)srcSize - faceStart);
        int s = size;
        for (int level = 0; level < mipCount; ++level)
        {
            const int64_t levelSize = CalculateImageSize(s, s, format);
            if (levelSize <= 0 || levelSize > remaining)
            {
                VOREL_ERROR_FORMAT("Cube map data ends before face %d level %d", face, level);
                face = 6;
                break;
            }
            if (!uploader.Upload(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, s, s, source))
            {
                face = 6;
                break;
            }
            if (caps.gles.flushAfterTextureLevel)
                GLES().Flush();
            source += levelSize;
            remaining -= levelSize;
            total += levelSize;
            s = std::max(1, s / 2);
        }
    }
    if (caps.gles.hasMipMaxLevel && mipCount > 0)
        GLES().TexParameteri(GL_TEXTURE_CUBE_MAP, 0x813D, mipCount - 1);
    GetMemoryManager().RegisterExternalAllocation(texture, (size_t)total, this, __FILE__, __LINE__);
}

bool GfxDeviceGLES20::ReadPixelsToImage(ImageReference& image, int x, int y, int width, int height, int destX,
                                        int destY)
{
    const int format = image.GetFormat();
    int bytesPerPixel = 0;
    unsigned glFormat = 0, glType = GL_UNSIGNED_BYTE;
    switch (format)
    {
    case kTexFormatAlpha8: bytesPerPixel = 1; glFormat = GL_ALPHA; break;
    case kTexFormatRGB24: bytesPerPixel = 3; glFormat = GL_RGB; break;
    case kTexFormatRGBA32: bytesPerPixel = 4; glFormat = GL_RGBA; break;
    case kTexFormatARGB32: bytesPerPixel = 4; break;
    case kTexFormatRGB565: bytesPerPixel = 2; glFormat = GL_RGB; glType = GL_UNSIGNED_SHORT_5_6_5; break;
    default: return false;
    }
    const RenderSurfaceGLES* color = m_CurrentSetup.color[0];
    if (!ReadbackRectangleFitsGLES(image, x, y, width, height, destX, destY, color ? color->width : 0,
                                   color ? color->height : 0))
        return false;
    CommitRenderTargets();
    const int previous = m_BoundFramebuffer;
    RenderSurfaceGLES* temporary = CurrentTargetIsMultisampled() ? ResolveToTemporary() : nullptr;
    GLES().PixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t* destination = image.GetImageData() + (ptrdiff_t)destY * image.GetRowBytes() + destX * bytesPerPixel;
    GLint readFormat = 0, readType = 0;
    GLES().GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    GLES().GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    if (glFormat != 0 && (unsigned)readFormat == glFormat && (unsigned)readType == glType && width == image.GetWidth() &&
        image.GetRowBytes() == width * bytesPerPixel)
        GLES().ReadPixels(x, y, width, height, glFormat, glType, destination);
    else
    {
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        GLES().ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        BlitRGBA32IntoImageGLES(image, rgba.data(), width, height, destX, destY);
    }
    if (temporary)
        ReleaseTemporarySurface(previous, temporary);
    else
        BindFramebufferGLES((unsigned)previous);
    return true;
}
