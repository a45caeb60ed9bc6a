// Texture upload of the ES 3.0 device: the per-format table, the choice between native,
// converted, compressed and decoded levels, and the 2D, sub-rectangle, cube and 3D uploads.
#include "Runtime/GfxDevice/GLES/ES30/TextureUploadGLES30.h"
#include "Runtime/GfxDevice/GLES/UploadSwizzleGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

namespace
{
// Compressed internal formats of the extensions (S3TC, PVRTC, ATC, ASTC) and of ES 3.0 (ETC2, EAC).
enum : unsigned
{
    kDXT1 = 0x83F0, kDXT3 = 0x83F2, kDXT5 = 0x83F3,
    kSRGB_DXT1 = 0x8C4C, kSRGB_DXT3 = 0x8C4E, kSRGB_DXT5 = 0x8C4F,
    kPVRTC_RGB4 = 0x8C00, kPVRTC_RGB2 = 0x8C01, kPVRTC_RGBA4 = 0x8C02, kPVRTC_RGBA2 = 0x8C03,
    kATC_RGB = 0x8C92, kATC_RGBA_Interpolated = 0x87EE,
    kASTC_4x4 = 0x93B0, kASTC_5x5 = 0x93B2, kASTC_6x6 = 0x93B4, kASTC_8x8 = 0x93B7, kASTC_10x10 = 0x93BB,
    kASTC_12x12 = 0x93BD,
};

struct FormatTable
{
    GLES30TextureFormatInfo rows[kTexFormatTableSize] = {};

    void Native(int f, unsigned internal, unsigned srgb, unsigned format, unsigned type)
    {
        rows[f] = {kGLES30UploadNative, internal, srgb, format, type, 0};
    }
    void Convert(int f, int to) { rows[f] = {kGLES30UploadConvert, 0, 0, 0, 0, to}; }
    void Compressed(int f, unsigned internal, unsigned srgb = 0)
    {
        rows[f] = {kGLES30UploadCompressed, internal, srgb, 0, 0, 0};
    }

    FormatTable()
    {
        Native(kTexFormatAlpha8, GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE);
        // ARGB4444 keeps alpha in bits 12-15, where GL reads red: the blitter reorders it.
        Convert(kTexFormatARGB4444, kTexFormatRGBA4444);
        Native(kTexFormatRGB24, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
        Native(kTexFormatRGBA32, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
        Convert(kTexFormatARGB32, kTexFormatRGBA32);
        // Stored A, R, G, B floats; the level routines give GL R, G, B, A half floats (the internal
        // format's own precision, so the driver converts nothing).
        Native(kTexFormatARGBFloat, GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT);
        Native(kTexFormatRGB565, GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        Convert(kTexFormatBGR24, kTexFormatRGB24);
        Native(kTexFormatChannel16, GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
        Compressed(kTexFormatDXT1, kDXT1, kSRGB_DXT1);
        Compressed(kTexFormatDXT3, kDXT3, kSRGB_DXT3);
        Compressed(kTexFormatDXT5, kDXT5, kSRGB_DXT5);
        Native(kTexFormatRGBA4444, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        // ES 3.0 has no BGRA upload without an extension.
        Convert(kTexFormatBGRA32, kTexFormatRGBA32);
        Compressed(kTexFormatPVRTC_RGB2, kPVRTC_RGB2);
        Compressed(kTexFormatPVRTC_RGBA2, kPVRTC_RGBA2);
        Compressed(kTexFormatPVRTC_RGB4, kPVRTC_RGB4);
        Compressed(kTexFormatPVRTC_RGBA4, kPVRTC_RGBA4);
        // ETC1 blocks are valid ETC2 RGB8 blocks.
        Compressed(kTexFormatETC_RGB4, GL_COMPRESSED_RGB8_ETC2);
        Compressed(kTexFormatATC_RGB4, kATC_RGB);
        Compressed(kTexFormatATC_RGBA8, kATC_RGBA_Interpolated);
        Convert(37, kTexFormatRGBA32);
        Compressed(kTexFormatEAC_R, GL_COMPRESSED_R11_EAC);
        Compressed(kTexFormatEAC_R_SIGNED, GL_COMPRESSED_SIGNED_R11_EAC);
        Compressed(kTexFormatEAC_RG, GL_COMPRESSED_RG11_EAC);
        Compressed(kTexFormatEAC_RG_SIGNED, GL_COMPRESSED_SIGNED_RG11_EAC);
        Compressed(kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2);
        Compressed(kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
        Compressed(kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC);
        const unsigned astc[6] = {kASTC_4x4, kASTC_5x5, kASTC_6x6, kASTC_8x8, kASTC_10x10, kASTC_12x12};
        for (int i = 0; i < 6; ++i)
        {
            Compressed(kTexFormatASTC_RGB_4x4 + i, astc[i]);
            Compressed(kTexFormatASTC_RGBA_4x4 + i, astc[i]);
        }
    }
};

const FormatTable& Table()
{
    static const FormatTable table;
    return table;
}

const GLES30TextureFormatInfo kNoRow = {};

bool IsSRGBSpace(int colorSpace) { return colorSpace == 1 || colorSpace == 2; }

unsigned InternalFormat(const GLES30TextureFormatInfo& row, int colorSpace)
{
    return IsSRGBSpace(colorSpace) && row.srgbInternalFormat != 0 ? row.srgbInternalFormat : row.internalFormat;
}

int LevelSide(int side, int level) { return std::max(1, side >> level); }
int RoundUp4(int side) { return (side + 3) & ~3; }

// Warnings printed so far in this run, per format.
std::bitset<kTexFormatCount> g_ConversionWarned, g_DecompressionWarned;

enum UploadPath
{
    kPathRefused,
    kPathNative,
    kPathConvert,
    kPathCompressed,
    kPathDecompress
};

UploadPath ChoosePath(int format)
{
    const GLES30TextureFormatInfo& row = GetGLES30TextureFormatInfo(format);
    switch (row.mode)
    {
    case kGLES30UploadCompressed:
        if (GetGraphicsCaps().supportsTextureFormat[format])
            return kPathCompressed;
        if (!g_DecompressionWarned[(size_t)format])
        {
            g_DecompressionWarned[(size_t)format] = true;
            PrintConsole("WARNING: %s compressed texture format not supported, decompressing!\n",
                         GetCompressedFormatFamilyName(format));
        }
        return kPathDecompress;
    case kGLES30UploadConvert:
        if (!g_ConversionWarned[(size_t)format])
        {
            g_ConversionWarned[(size_t)format] = true;
            PrintConsole("WARNING: no native support for texture format %d, converting to %d!\n", format,
                         row.convertTo);
        }
        return kPathConvert;
    case kGLES30UploadNative:
        return kPathNative;
    default:
        VOREL_ERROR_FORMAT("Texture format %d cannot be uploaded on OpenGL ES 3.0", format);
        return kPathRefused;
    }
}

// The bytes a chain of levels occupies in the source data.
int64_t ChainSize(int width, int height, int depth, int format, int levels)
{
    int64_t total = 0;
    for (int level = 0; level < levels; ++level)
        total += CalculateImageSize(LevelSide(width, level), LevelSide(height, level), format) *
                 LevelSide(depth, level);
    return total;
}

bool HasData(const uint8_t* data, int64_t dataSize, int64_t needed)
{
    if (data != nullptr && dataSize >= needed)
        return true;
    VOREL_ERROR_FORMAT("Texture data is too short: %lld bytes for levels of %lld bytes",
                       (long long)(data ? dataSize : 0), (long long)needed);
    return false;
}

// The level routines of one upload: the path, the rows it reads and the scratch buffer shared
// by the levels.
class LevelWriter
{
public:
    LevelWriter(UploadPath path, int format, int colorSpace)
        : m_Path(path), m_Format(format), m_ColorSpace(colorSpace), m_Row(GetGLES30TextureFormatInfo(format)),
          m_Target(m_Path == kPathConvert ? GetGLES30TextureFormatInfo(m_Row.convertTo) : m_Row)
    {
    }

    // Scratch for a level of these sides (called with level 0's sides, so it is allocated once).
    void Reserve(int width, int height, int depth)
    {
        int64_t bytes = 0;
        if (m_Path == kPathConvert)
            bytes = CalculateImageSize(width, height, m_Row.convertTo) * depth;
        else if (m_Path == kPathDecompress)
            bytes = (int64_t)RoundUp4(width) * RoundUp4(height) * 4;
        else if (m_Format == kTexFormatARGBFloat)
            bytes = (int64_t)width * height * depth * 16;
        m_Scratch.reserve((size_t)bytes);
    }

    // One 2D level (or cube face level) into the bound texture; answers its GPU bytes.
    int64_t Level2D(GLenum target, int level, int width, int height, const uint8_t* source)
    {
        switch (m_Path)
        {
        case kPathCompressed:
        {
            const int64_t size = CalculateImageSize(width, height, m_Format);
            GLES().CompressedTexImage2D(target, level, InternalFormat(m_Row, m_ColorSpace), width, height, 0,
                                        (GLsizei)size, source);
            return size;
        }
        case kPathDecompress:
        {
            const int rowLength = RoundUp4(width), rows = RoundUp4(height);
            Decode(source, width, height, rowLength, rows, level);
            // The decoder writes whole blocks; GL takes the level's own sides from rows of the
            // rounded length, so every level of the chain has the size GL expects.
            if (rowLength != width)
                GLES().PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
            GLES().TexImage2D(target, level, IsSRGBSpace(m_ColorSpace) ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, 0,
                              GL_RGBA, GL_UNSIGNED_BYTE, m_Scratch.data());
            if (rowLength != width)
                GLES().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            return (int64_t)rowLength * rows * 4;
        }
        case kPathConvert:
        {
            const GLint internal = (GLint)InternalFormat(m_Target, m_ColorSpace);
            if (!UploadConvertedLevelInStripsGLES(target, level, internal, width, height, m_Target.format,
                                                  m_Target.type, m_Format, m_Row.convertTo, source))
            {
                Convert(source, width, height, 1);
                GLES().TexImage2D(target, level, internal, width, height, 0, m_Target.format, m_Target.type,
                                  m_Scratch.data());
            }
            return CalculateImageSize(width, height, m_Row.convertTo);
        }
        default:
        {
            const uint8_t* pixels = Native(source, (int64_t)width * height);
            GLES().TexImage2D(target, level, (GLint)InternalFormat(m_Row, m_ColorSpace), width, height, 0, m_Row.format,
                              m_Row.type, pixels);
            return CalculateImageSize(width, height, m_Format);
        }
        }
    }

    // One 3D level (native or converted; no sRGB form).
    int64_t Level3D(int level, int width, int height, int depth, const uint8_t* source)
    {
        if (m_Path == kPathConvert)
        {
            Convert(source, width, height, depth);
            GLES().TexImage3D(GL_TEXTURE_3D, level, (GLint)m_Target.internalFormat, width, height, depth, 0,
                              m_Target.format, m_Target.type, m_Scratch.data());
            return CalculateImageSize(width, height, m_Row.convertTo) * depth;
        }
        const uint8_t* pixels = Native(source, (int64_t)width * height * depth);
        GLES().TexImage3D(GL_TEXTURE_3D, level, (GLint)m_Row.internalFormat, width, height, depth, 0, m_Row.format,
                          m_Row.type, pixels);
        return CalculateImageSize(width, height, m_Format) * depth;
    }

    // One rectangle of an existing level.
    void SubImage(int level, int x, int y, int width, int height, const uint8_t* source)
    {
        switch (m_Path)
        {
        case kPathCompressed:
            GLES().CompressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height,
                                           InternalFormat(m_Row, m_ColorSpace),
                                           (GLsizei)CalculateImageSize(width, height, m_Format), source);
            break;
        case kPathDecompress:
        {
            const int rowLength = RoundUp4(width);
            m_Scratch.assign((size_t)rowLength * RoundUp4(height) * 4, 0);
            if (!DecompressNativeTextureFormat((TextureFormat)m_Format, width, height, source, rowLength,
                                               RoundUp4(height), m_Scratch.data()))
                VOREL_ERROR("Decompressing texture data failed!");
            if (rowLength != width)
                GLES().PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
            GLES().TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                 m_Scratch.data());
            if (rowLength != width)
                GLES().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            break;
        }
        case kPathConvert:
            Convert(source, width, height, 1);
            GLES().TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, m_Target.format, m_Target.type,
                                 m_Scratch.data());
            break;
        default:
            GLES().TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, m_Row.format, m_Row.type,
                                 Native(source, (int64_t)width * height));
            break;
        }
    }

private:
    const uint8_t* Native(const uint8_t* source, int64_t pixels)
    {
        if (m_Format != kTexFormatARGBFloat)
            return source;
        return ConvertARGBFloatForUploadGLES(source, (size_t)pixels, true, m_Scratch);
    }

    // Slices of the source converted one by one into the scratch level of the convert-to format:
    // by the upload kernel when there is one (all slices in one pass), else through the blitter.
    void Convert(const uint8_t* source, int width, int height, int depth)
    {
        const int to = m_Row.convertTo;
        const UploadSwizzleGLES swizzle = FindUploadSwizzleGLES(m_Format, to);
        if (swizzle != kUploadSwizzleNone)
        {
            const size_t pixels = (size_t)width * height * depth;
            m_Scratch.resize(pixels * (size_t)UploadSwizzleOutputBytesGLES(swizzle));
            RunUploadSwizzleGLES(swizzle, source, pixels, m_Scratch.data());
            return;
        }
        const int64_t sliceIn = CalculateImageSize(width, height, m_Format);
        const int64_t sliceOut = CalculateImageSize(width, height, to);
        m_Scratch.resize((size_t)(sliceOut * depth));
        for (int z = 0; z < depth; ++z)
        {
            ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                                const_cast<uint8_t*>(source + sliceIn * z));
            ImageReference into(width, height, GetRowBytesFromWidthAndFormat(width, to), to,
                                m_Scratch.data() + sliceOut * z);
            into.BlitImage(from, kBlitCopy);
        }
    }

    // A level the decoder cannot read stays transparent black.
    void Decode(const uint8_t* source, int width, int height, int rowLength, int rows, int level)
    {
        m_Scratch.assign((size_t)rowLength * rows * 4, 0);
        if (!DecompressNativeTextureFormat((TextureFormat)m_Format, width, height, source, rowLength, rows,
                                           m_Scratch.data()))
            VOREL_ERROR_FORMAT("Decompressing level %d failed!", level);
    }

    UploadPath m_Path;
    int m_Format;
    int m_ColorSpace;
    const GLES30TextureFormatInfo& m_Row;
    const GLES30TextureFormatInfo& m_Target;
    std::vector<uint8_t>& m_Scratch = GetUploadScratchGLES();
};

void RecordGpuMemory(const void* owner, TextureID texture, int64_t bytes)
{
    MemoryManager& memory = GetMemoryManager();
    memory.UnregisterExternalAllocation(texture);
    memory.RegisterExternalAllocation(texture, (size_t)bytes, owner, __FILE__, __LINE__);
}

void BindForUpload(DeviceStateGLES20& state, TextureID texture, int dimension)
{
    GetOrCreateGLTextureName(texture);
    BindTextureForEditingGLES(state, texture, dimension);
    GLES().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
} // namespace

const GLES30TextureFormatInfo& GetGLES30TextureFormatInfo(int format)
{
    return format >= 0 && format < kTexFormatTableSize ? Table().rows[format] : kNoRow;
}

const char* GetCompressedFormatFamilyName(int format)
{
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return "PVRTC";
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "DXT";
    if (format == kTexFormatETC_RGB4)
        return "ETC1";
    if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        return "ATC";
    if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        return "ETC2";
    if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        return "EAC";
    return "UNKNOWN";
}

void ResetTextureUploadWarningsGLES30()
{
    g_ConversionWarned.reset();
    g_DecompressionWarned.reset();
}

int64_t UploadTexture2DGLES30(DeviceStateGLES20& state, const void* owner, TextureID texture, int dimension,
                              const uint8_t* data, int64_t dataSize, int width, int height, int format, int mipCount,
                              int skipLevels, int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        VOREL_ERROR_FORMAT("Incorrect texture dimension! (dimension = %d)", dimension);
        return 0;
    }
    if (mipCount < 1 || width < 1 || height < 1)
        return 0;
    const UploadPath path = ChoosePath(format);
    if (path == kPathRefused || !HasData(data, dataSize, ChainSize(width, height, 1, format, mipCount)))
        return 0;
    const int skip = std::max(0, std::min(skipLevels, mipCount - 1));
    BindForUpload(state, texture, kTexDim2D);

    const uint8_t* source = data + ChainSize(width, height, 1, format, skip);
    const int levels = mipCount - skip;
    const int baseWidth = LevelSide(width, skip), baseHeight = LevelSide(height, skip);
    LevelWriter writer(path, format, colorSpace);
    writer.Reserve(baseWidth, baseHeight, 1);
    int64_t uploaded = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int w = LevelSide(baseWidth, level), h = LevelSide(baseHeight, level);
        uploaded += writer.Level2D(GL_TEXTURE_2D, level, w, h, source);
        source += CalculateImageSize(w, h, format);
    }
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    RecordGpuMemory(owner, texture, uploaded);
    return uploaded;
}

void UploadTextureSubData2DGLES30(DeviceStateGLES20& state, TextureID texture, const uint8_t* data, int64_t dataSize,
                                  int mipLevel, int x, int y, int width, int height, int format, int colorSpace)
{
    if (width < 1 || height < 1)
        return;
    const UploadPath path = ChoosePath(format);
    if (path == kPathRefused || !HasData(data, dataSize, CalculateImageSize(width, height, format)))
        return;
    BindForUpload(state, texture, kTexDim2D);
    LevelWriter writer(path, format, colorSpace);
    writer.SubImage(mipLevel, x, y, width, height, data);
}

int64_t UploadTextureCubeGLES30(DeviceStateGLES20& state, const void* owner, TextureID texture, const uint8_t* data,
                                int64_t dataSize, int bytesPerFace, int size, int format, int mipCount, int colorSpace)
{
    if (mipCount < 1 || size < 1)
        return 0;
    const UploadPath path = ChoosePath(format);
    const int64_t faceChain = ChainSize(size, size, 1, format, mipCount);
    if (path == kPathRefused)
        return 0;
    if (bytesPerFace < faceChain)
    {
        VOREL_ERROR_FORMAT("Cube map faces of %d bytes are shorter than their levels (%lld bytes)", bytesPerFace,
                           (long long)faceChain);
        return 0;
    }
    if (!HasData(data, dataSize, (int64_t)bytesPerFace * 5 + faceChain))
        return 0;
    BindForUpload(state, texture, kTexDimCube);
    LevelWriter writer(path, format, colorSpace);
    writer.Reserve(size, size, 1);
    int64_t uploaded = 0;
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* source = data + (int64_t)bytesPerFace * face;
        for (int level = 0; level < mipCount; ++level)
        {
            const int s = LevelSide(size, level);
            uploaded += writer.Level2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, s, s, source);
            source += CalculateImageSize(s, s, format);
        }
    }
    GLES().TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RecordGpuMemory(owner, texture, uploaded);
    return uploaded;
}

int64_t UploadTexture3DGLES30(DeviceStateGLES20& state, const void* owner, TextureID texture, const uint8_t* data,
                              int64_t dataSize, int width, int height, int depth, int format, int mipCount)
{
    if (mipCount < 1 || width < 1 || height < 1 || depth < 1)
        return 0;
    if (GetGLES30TextureFormatInfo(format).mode == kGLES30UploadCompressed)
    {
        VOREL_ERROR("Compressed 3D textures are not supported!");
        return 0;
    }
    const UploadPath path = ChoosePath(format);
    if (path == kPathRefused || !HasData(data, dataSize, ChainSize(width, height, depth, format, mipCount)))
        return 0;
    BindForUpload(state, texture, kTexDim3D);
    LevelWriter writer(path, format, 0);
    writer.Reserve(width, height, depth);
    const uint8_t* source = data;
    int64_t uploaded = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = LevelSide(width, level), h = LevelSide(height, level), d = LevelSide(depth, level);
        uploaded += writer.Level3D(level, w, h, d, source);
        source += CalculateImageSize(w, h, format) * d;
    }
    GLES().TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RecordGpuMemory(owner, texture, uploaded);
    return uploaded;
}
