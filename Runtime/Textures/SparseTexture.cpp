#include "Runtime/Textures/SparseTexture.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <algorithm>
#include <string>
#include <vector>

namespace SparseTextureDetail
{
int TileCount(int side, int tileSide)
{
    return tileSide > 0 ? (side + tileSide - 1) / tileSide : 0;
}

bool IsSparseFormat(uint32_t format)
{
    return format < uint32_t(kTexFormatCount) && IsValidTextureFormat(TextureFormat(format));
}
} // namespace SparseTextureDetail

using namespace SparseTextureDetail;

SparseTexture::SparseTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_MipCount(1), m_TileWidth(1), m_TileHeight(1),
      m_Format(kTexFormatARGB32), m_Created(false)
{
}

SparseTexture::~SparseTexture()
{
    DeleteDeviceTexture();
}

void SparseTexture::DeleteDeviceTexture()
{
    DeleteMainDeviceTexture(m_Created);
}

bool SparseTexture::CleanupBeforeDestroy()
{
    DeleteDeviceTexture();
    return Texture::CleanupBeforeDestroy();
}

void SparseTexture::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

bool SparseTexture::Create(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (format < 0 || !IsSparseFormat(uint32_t(format)))
    {
        VOREL_ERROR("Invalid texture format for SparseTexture");
        return false;
    }
    if (!caps.hasSparseTextures || !IsGfxDeviceCreated())
    {
        VOREL_ERROR("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    {
        VOREL_ERROR("SparseTexture has out of range width / height");
        return false;
    }
    if (!caps.supportsSparseTextureFormat[format])
    {
        VOREL_ERROR("SparseTexture format is not supported on this platform");
        return false;
    }
    const int full = CalculateMipMapCount3D(width, height, 1);
    m_MipCount = mipCount == -1 ? full : std::min(std::max(mipCount, 1), full);
    m_ColorSpace = linear ? 0 : 1;
    m_Format = uint32_t(format);
    m_Width = width;
    m_Height = height;
    m_Created = true;
    const int deviceColorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    const SparseTextureInfo tiles = GetCurrentGfxDeviceForTexture().CreateSparseTexture(
        m_TexID, width, height, format, m_MipCount, deviceColorSpace);
    m_TileWidth = tiles.tileWidth;
    m_TileHeight = tiles.tileHeight;
    TextureIDMap::Insert(m_TexID, this);
    ApplySettings();
    return true;
}

bool SparseTexture::CheckTileUpload(int tileX, int tileY, int mipLevel) const
{
    if (!GetGraphicsCaps().hasSparseTextures)
        return false;
    const char* problem = nullptr;
    if (!m_Created)
        problem = "Uploading sparse texture tile before the texture is initialized!";
    else if (mipLevel < 0 || mipLevel >= m_MipCount)
        problem = "Invalid mip level for sparse texture tile upload";
    else if (tileX < 0 || tileX >= TileCount(m_Width, m_TileWidth))
        problem = "Invalid tile X index for sparse texture tile upload";
    else if (tileY < 0 || tileY >= TileCount(m_Height, m_TileHeight))
        problem = "Invalid tile Y index for sparse texture tile upload";
    if (problem)
    {
        VOREL_ERROR_OBJECT(problem, GetInstanceID());
        return false;
    }
    return true;
}

void SparseTexture::UploadTile(int tileX, int tileY, int mipLevel, const uint8_t* bytes, int byteCount)
{
    if (!CheckTileUpload(tileX, tileY, mipLevel) || !IsGfxDeviceCreated())
        return;
    const int width = std::min(std::max(m_Width >> mipLevel, 1), m_TileWidth);
    const int height = std::min(std::max(m_Height >> mipLevel, 1), m_TileHeight);
    const int64_t size = CalculateImageSize(width, height, TextureFormat(m_Format));
    if (bytes && byteCount < size)
    {
        VOREL_ERROR_OBJECT("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    GetCurrentGfxDeviceForTexture().UploadSparseTextureTile(m_TexID, tileX, tileY, mipLevel, bytes, byteCount,
                                                            int(size / height));
}

void SparseTexture::UpdateTile(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int colorCount)
{
    if (!CheckTileUpload(tileX, tileY, mipLevel))
        return;
    const TextureFormat format = TextureFormat(m_Format);
    if (IsCompressedTextureFormat(format))
    {
        VOREL_ERROR_OBJECT("Can't upload color data into a compressed sparse texture", GetInstanceID());
        return;
    }
    if (!colors)
    {
        UploadTile(tileX, tileY, mipLevel, nullptr, 0);
        return;
    }
    const int width = std::min(std::max(m_Width >> mipLevel, 1), m_TileWidth);
    const int height = std::min(std::max(m_Height >> mipLevel, 1), m_TileHeight);
    if (colorCount < width * height)
    {
        VOREL_ERROR_OBJECT("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    if (format == kTexFormatRGBA32)
    {
        UploadTile(tileX, tileY, mipLevel, reinterpret_cast<const uint8_t*>(colors), colorCount * 4);
        return;
    }
    const int rowBytes = width * GetBytesPerPixel(format);
    std::vector<uint8_t> converted(size_t(rowBytes) * size_t(height));
    ImageReference destination(width, height, rowBytes, format, converted.data());
    destination.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)));
    UploadTile(tileX, tileY, mipLevel, converted.data(), int(converted.size()));
}

void SparseTexture::ReadStored(BinaryReadTransfer& transfer)
{
    const int32_t oldWidth = m_Width, oldHeight = m_Height, oldMipCount = m_MipCount, oldColorSpace = m_ColorSpace;
    const uint32_t oldFormat = m_Format;
    const GLTextureSettings oldSettings = m_TextureSettings;
    TransferFields(transfer);

    // A stored record must be one Create could have made (or the empty texture), since a later
    // tile call sizes its data from these fields.
    const char* problem = nullptr;
    if (transfer.IsCorrupted())
        problem = "the data ends early";
    else if (m_Width < 0 || m_Height < 0 || m_Width > kMaxSide || m_Height > kMaxSide)
        problem = "the size is out of range";
    else if (!IsSparseFormat(m_Format))
        problem = "the texture format is invalid";
    else if (m_MipCount < 1 || m_MipCount > CalculateMipMapCount3D(m_Width, m_Height, 1))
        problem = "the mip count does not match the size";
    else if (m_ColorSpace < 0 || m_ColorSpace > 1)
        problem = "the colour space is invalid";
    if (problem)
    {
        VOREL_ERROR_OBJECT(std::string("SparseTexture data is corrupted: ") + problem + "; the texture is left unchanged",
                           GetInstanceID());
        m_Width = oldWidth;
        m_Height = oldHeight;
        m_MipCount = oldMipCount;
        m_ColorSpace = oldColorSpace;
        m_Format = oldFormat;
        m_TextureSettings = oldSettings;
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)
VOREL_IMPLEMENT_CLASS(SparseTexture, nullptr, nullptr, nullptr)
