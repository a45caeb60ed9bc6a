#pragma once

// Class 117: a volume texture with a chain of volumes kept in main memory (level 0 first; the
// slices of a level one after another), editable by scripts and uploaded whole. Sides are powers
// of two up to 1024, formats the uncompressed codes 1-9, and the buffer stays below 2 GB. Main
// thread only.

#include "Runtime/Textures/Texture.h"

struct ColorRGBAf;

class Texture3D : public Texture
{
    VOREL_OBJECT_CLASS(Texture3D, Texture)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxSide = 1024;

    Texture3D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    bool CleanupBeforeDestroy() override;
    // Uploads when the mode is more than a creation from code, or when there is data.
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return m_DataSize; }

    int GetDimension() const override { return kTexDim3D; }
    // The first slice of level 0, scaled bilinearly into the destination; false without data.
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountUploadMipmaps() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    // Refuses, with an error naming the texture: a side that is not a power of two (0 included),
    // a format outside 1-9, a side above 1024, a buffer of 2 GB or more. New buffers hold 205s.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipChain);
    // False when the device has no volume textures.
    bool UploadTexture(bool force);
    // Rebuilds the chain when asked, then uploads.
    void Apply(bool updateMipChain);
    void RebuildMipMap();

    // A level is read and written as one image of the level's width and height x depth; the
    // colours are that many, row by row and slice by slice.
    void SetPixels(int colorCount, const ColorRGBAf* colors, int mipLevel);
    bool GetPixels(ColorRGBAf* colors, int mipLevel) const;

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return TextureFormat(m_Format); }
    uint32_t GetDataSize() const { return m_DataSize; }
    const uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetImageData() { return m_Data; }
    bool IsUploaded() const { return m_Uploaded; }

    // Bytes of the levels before mipLevel (the level's offset) of a volume.
    static int64_t LevelOffset(int width, int height, int depth, TextureFormat format, int mipLevel);

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void ReadStored(BinaryReadTransfer& transfer);
    void DeleteDeviceTexture();
    void FreeData();
    uint8_t* AllocateData(int64_t bytes, TextureFormat format) const;

    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Depth;
    uint32_t m_Format;
    uint8_t* m_Data;
    uint32_t m_DataSize;
    bool m_MipMap;
    bool m_Uploaded;
};

template<class TransferFunction>
void Texture3D::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Width, "m_Width", kMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kMetaNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kMetaNotEditable);
    transfer.Transfer(m_Format, "m_Format", kMetaNotEditable);
    transfer.Transfer(m_MipMap, "m_MipMap", kMetaNotEditable);
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", kMetaNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else if constexpr (TransferFunction::kIsReading)
        ReadStored(transfer);
    else if constexpr (TransferFunction::kIsWriting)
    {
        TransferFields(transfer);
        const uint32_t count = m_Data ? m_DataSize : 0;
        transfer.WriteTypelessSize(count);
        transfer.WriteTypelessData(count, m_Data);
    }
    else if constexpr (TransferFunction::kIsTypeTree)
    {
        TransferFields(transfer);
        transfer.TransferTypelessData("image data", nullptr, 0);
        transfer.EndTypelessData();
    }
}
