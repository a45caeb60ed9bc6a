#include "Runtime/Textures/Texture3D.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImagePixel.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Texture3DDetail
{
bool IsVolumeFormat(uint32_t format)
{
    return format <= uint32_t(kTexFormatChannel16) && IsValidTextureFormat(TextureFormat(format));
}

int LevelSide(int side, int level)
{
    return std::max(side >> level, 1);
}

int64_t LevelBytes(int width, int height, int depth, TextureFormat format, int level)
{
    return int64_t(GetBytesPerPixel(format)) * LevelSide(width, level) * LevelSide(height, level) *
           LevelSide(depth, level);
}

int MipCount(int width, int height, int depth, bool mipChain)
{
    return mipChain ? CalculateMipMapCount3D(width, height, depth) : 1;
}

int64_t VolumeSize(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    return Texture3D::LevelOffset(width, height, depth, format, MipCount(width, height, depth, mipChain));
}
} // namespace Texture3DDetail

using namespace Texture3DDetail;

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_Depth(0), m_Format(kTexFormatARGB32), m_Data(nullptr),
      m_DataSize(0), m_MipMap(false), m_Uploaded(false)
{
}

Texture3D::~Texture3D()
{
    FreeData();
    DeleteDeviceTexture();
}

int64_t Texture3D::LevelOffset(int width, int height, int depth, TextureFormat format, int mipLevel)
{
    int64_t offset = 0;
    for (int level = 0; level < mipLevel; ++level)
        offset += LevelBytes(width, height, depth, format, level);
    return offset;
}

uint8_t* Texture3D::AllocateData(int64_t bytes, TextureFormat format) const
{
    const int64_t total = bytes + GetBytesPerPixel(format);
    if (bytes <= 0 || total >= kMaxImageAllocation)
        return nullptr;
    return static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemTexture, size_t(total), 32));
}

void Texture3D::FreeData()
{
    if (m_Data)
        VOREL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture3D::DeleteDeviceTexture()
{
    DeleteMainDeviceTexture(m_Uploaded);
}

bool Texture3D::CleanupBeforeDestroy()
{
    DeleteDeviceTexture();
    return Texture::CleanupBeforeDestroy();
}

void Texture3D::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

int Texture3D::CountUploadMipmaps() const
{
    return MipCount(m_Width, m_Height, m_Depth, m_MipMap);
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        VOREL_ERROR_OBJECT("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format < 0 || !IsVolumeFormat(uint32_t(format)))
    {
        VOREL_ERROR_OBJECT("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    // The byte count is a 32-bit field: 1024^3 texels of four bytes would wrap it to 0.
    const int64_t size = VolumeSize(width, height, depth, format, mipChain);
    if (width > kMaxSide || height > kMaxSide || depth > kMaxSide ||
        size + GetBytesPerPixel(format) >= kMaxImageAllocation)
    {
        VOREL_ERROR_OBJECT("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    uint8_t* data = AllocateData(size, format);
    if (!data)
        return false;
    std::memset(data, 205, size_t(size + GetBytesPerPixel(format)));
    FreeData();
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = uint32_t(format);
    m_MipMap = mipChain;
    m_Data = data;
    m_DataSize = uint32_t(size);
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

bool Texture3D::UploadTexture(bool force)
{
    if (!IsGfxDeviceCreated() || !GetGraphicsCaps().has3DTexture)
        return false;
    const uint32_t uploadFlags = (force || !m_Uploaded) ? 1u : 0u;
    GetCurrentGfxDeviceForTexture().UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth,
                                                    TextureFormat(m_Format), CountUploadMipmaps(), uploadFlags);
    TextureIDMap::Insert(m_TexID, this);
    ApplySettings();
    m_Uploaded = true;
    return true;
}

void Texture3D::AfterLoad(AwakeFromLoadMode mode)
{
    Texture::AfterLoad(mode);
    if ((mode & ~kAwakeInstantiateOrCreateFromCode) != 0 || m_Data)
        UploadTexture(false);
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

void Texture3D::UploadToGfxDevice()
{
    UploadTexture(true);
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || !m_Data)
        return;
    if (IsCompressedTextureFormat(TextureFormat(m_Format)))
    {
        VOREL_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, TextureFormat(m_Format));
}

void Texture3D::Apply(bool updateMipChain)
{
    if (updateMipChain)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::SetPixels(int colorCount, const ColorRGBAf* colors, int mipLevel)
{
    if (colorCount == 0 || !colors)
        return;
    if (!m_Data)
    {
        VOREL_ERROR_OBJECT("Texture has no data", GetInstanceID());
        return;
    }
    if (mipLevel < 0 || mipLevel >= CountUploadMipmaps())
    {
        VOREL_ERROR_OBJECT("Invalid mip level", GetInstanceID());
        return;
    }
    const TextureFormat format = TextureFormat(m_Format);
    const int width = LevelSide(m_Width, mipLevel);
    const int rows = LevelSide(m_Height, mipLevel) * LevelSide(m_Depth, mipLevel);
    uint8_t* level = m_Data + LevelOffset(m_Width, m_Height, m_Depth, format, mipLevel);
    SetImagePixelBlock(level, width, rows, format, 0, 0, width, rows, colorCount, colors);
}

bool Texture3D::GetPixels(ColorRGBAf* colors, int mipLevel) const
{
    if (!colors)
        return true;
    if (!m_Data)
    {
        VOREL_ERROR_OBJECT("Texture has no data", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountUploadMipmaps())
    {
        VOREL_ERROR_OBJECT("Invalid mip level", GetInstanceID());
        return false;
    }
    const TextureFormat format = TextureFormat(m_Format);
    const int width = LevelSide(m_Width, mipLevel);
    const int rows = LevelSide(m_Height, mipLevel) * LevelSide(m_Depth, mipLevel);
    const uint8_t* level = m_Data + LevelOffset(m_Width, m_Height, m_Depth, format, mipLevel);
    GetImagePixelBlock(level, width, rows, format, 0, 0, width, rows, colors);
    return true;
}

bool Texture3D::ExtractImage(ImageReference* image, int) const
{
    if (!m_Data)
        return false;
    const TextureFormat format = TextureFormat(m_Format);
    const ImageReference slice(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, format), format, m_Data);
    if (!slice.IsValid())
        return false;
    image->BlitImage(slice, kBlitBilinearScale);
    return true;
}

void Texture3D::ReadStored(BinaryReadTransfer& transfer)
{
    const int32_t oldWidth = m_Width, oldHeight = m_Height, oldDepth = m_Depth;
    const uint32_t oldFormat = m_Format, oldDataSize = m_DataSize;
    const bool oldMipMap = m_MipMap;
    const GLTextureSettings oldSettings = m_TextureSettings;
    TransferFields(transfer);
    uint32_t count = 0;
    transfer.ReadTypelessSize(count);

    // The byte count must be the one the sizes, format and mip flag give, so that every level the
    // pixel calls and the upload reach lies inside the buffer. All zero is the empty texture.
    const bool empty = m_Width == 0 && m_Height == 0 && m_Depth == 0 && m_DataSize == 0 && count == 0;
    const char* problem = nullptr;
    if (transfer.IsCorrupted())
        problem = "the data ends early";
    else if (!empty && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || !IsPowerOfTwo(m_Depth) ||
                        m_Width > kMaxSide || m_Height > kMaxSide || m_Depth > kMaxSide))
        problem = "the size is out of range";
    else if (!IsVolumeFormat(m_Format))
        problem = "the texture format is invalid";
    else if (!empty)
    {
        const int64_t size = VolumeSize(m_Width, m_Height, m_Depth, TextureFormat(m_Format), m_MipMap);
        if (size + GetBytesPerPixel(TextureFormat(m_Format)) >= kMaxImageAllocation)
            problem = "the image data is too large";
        else if (int64_t(m_DataSize) != size || int64_t(count) != size)
            problem = "the image data size does not match the size and format";
        else if (!transfer.CheckCount(count, 1))
            problem = "the image data is longer than the stored bytes";
    }
    if (problem)
    {
        VOREL_ERROR_OBJECT(std::string("Texture3D data is corrupted: ") + problem + "; the texture is left unchanged",
                           GetInstanceID());
        m_Width = oldWidth;
        m_Height = oldHeight;
        m_Depth = oldDepth;
        m_Format = oldFormat;
        m_DataSize = oldDataSize;
        m_MipMap = oldMipMap;
        m_TextureSettings = oldSettings;
        return;
    }

    const uint32_t size = m_DataSize;
    FreeData();
    DeleteDeviceTexture();
    if (size)
    {
        m_Data = AllocateData(size, TextureFormat(m_Format));
        transfer.ReadTypelessData(size, m_Data);
        std::memset(m_Data + size, 0, size_t(GetBytesPerPixel(TextureFormat(m_Format))));
    }
    m_DataSize = size;
    SetTexelSize(m_Width ? 1.0f / m_Width : 1.0f, m_Height ? 1.0f / m_Height : 1.0f);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
VOREL_IMPLEMENT_CLASS(Texture3D, nullptr, nullptr, nullptr)
