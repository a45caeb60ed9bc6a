#pragma once

// Class 171: a large tiled texture that exists only on the device. Create makes it; single tiles
// of single mip levels are then uploaded or unloaded. Tiles live only on the device: unloading the
// texture from the device loses them. Main thread only.

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"

class SparseTexture : public Texture
{
    VOREL_OBJECT_CLASS(SparseTexture, Texture)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxSide = 16384;

    SparseTexture(MemoryLabel label, ObjectCreationMode mode);
    ~SparseTexture() override;

    bool CleanupBeforeDestroy() override;

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountUploadMipmaps() const override { return m_MipCount; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override {}

    // mipCount -1 asks for the full chain; other counts are clamped to 1 .. the full chain.
    // Refused with an error: an invalid format, a device without sparse textures, a side outside
    // 1..16384, a format the device cannot tile.
    bool Create(int width, int height, TextureFormat format, int mipCount, bool linear);
    // Whether a tile call may reach the device; logs why not (no message without device support).
    bool CheckTileUpload(int tileX, int tileY, int mipLevel) const;
    // Uploads one tile of raw bytes in the texture's format; no bytes unloads the tile.
    void UploadTile(int tileX, int tileY, int mipLevel, const uint8_t* bytes, int byteCount);
    // Uploads one tile from 32-bit colours (converted to the texture's format); no colours unloads.
    void UpdateTile(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int colorCount);

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_Created; }
    TextureFormat GetTextureFormat() const { return TextureFormat(m_Format); }

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void ReadStored(BinaryReadTransfer& transfer);
    void DeleteDeviceTexture();

    int32_t m_Width;
    int32_t m_Height;
    int32_t m_MipCount;
    int32_t m_TileWidth;
    int32_t m_TileHeight;
    uint32_t m_Format;
    bool m_Created;
};

template<class TransferFunction>
void SparseTexture::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else if constexpr (TransferFunction::kIsReading)
        ReadStored(transfer);
    else
        TransferFields(transfer);
}
