#pragma once

// Class 28: a two-dimensional texture that keeps one or more images with their mip chains in main
// memory and uploads them to the graphics device. Image i starts at i x m_CompleteImageSize;
// level n of an image at the size of levels 0..n-1 (CalculateMipMapOffset). Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/Texture.h"

// One image as the device receives it: the texture's own buffer or a scaled or padded copy.
struct TextureUploadImage
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    TextureFormat format = 0;
    int imageSize = 0; // bytes of one image with its levels
};

class Texture2D : public Texture
{
    VOREL_OBJECT_CLASS(Texture2D, Texture)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Creation flags of InitTexture.
    enum
    {
        kMipmapMask = 1 << 0,
        kNoDeleteOldMask = 1 << 2, // keep the previous data and device textures
        kUploadFlagMask = 1 << 3,  // passed on to the device as upload flag bit 1
    };
    // Sides above this are refused.
    static constexpr int kMaxTextureSide = 10000;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    bool CleanupBeforeDestroy() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    // On the loading thread after reading: queues the texture for its upload on the main thread.
    void AwakeOnLoadingThread() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(Texture2D); }

    // Texture slots.
    int GetDimension() const override { return m_TextureDimension; }
    // Copies the level that best fits the destination, scaled bilinearly to its size.
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    TextureID GetUnscaledTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNPOTSizeSupported() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountUploadMipmaps() const override;
    // The base body, plus the settings of the padded copy when it is on the device.
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // From the buffer; a texture that dropped its pixels is read again from its file, keeping the
    // settings changed since.
    void UploadToGfxDevice() override;

    virtual void UploadTexture(bool force);
    // Sides above 10000 and invalid formats are refused with an error; flag bit 0 makes the chain.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = 1,
                             NativeHandle nativeTexture = 0);
    // Rebuilds levels 1 and up of every image from level 0 when the texture has a chain, then uploads.
    virtual void UpdateImageData();
    virtual void UpdateImageDataKeepMipmaps();
    virtual void RebuildMipMap();

    // A view of the level's pixels inside the buffer; false without data or for block formats.
    bool GetImageReference(ImageReference* image, int imageIndex = 0, int mipLevel = 0) const;
    int CountMipmaps() const;

    // Copies the level that best fits the destination's size: scaled bilinearly, or converted and
    // its last column and row repeated out to the destination. Block formats are decoded first.
    bool ExtractImageInternal(ImageReference* destination, bool scale, int imageIndex) const;
    // The images the device receives: the own buffer when the device takes the size, else a copy
    // scaled to the GL size (uploaded under the texture ID) and a padded one (under the unscaled
    // ID). Copies are new buffers the caller frees (FreeUploadImages).
    void PrepareUploadImages(TextureUploadImage& scaled, TextureUploadImage& padded);
    void FreeUploadImages(TextureUploadImage& scaled, TextureUploadImage& padded) const;

    // Script pixel access. Failures log an error and change nothing.
    bool CheckPixelAccess() const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    // (1, 1, 1, 1) on failure.
    ColorRGBAf GetPixel(int imageIndex, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v) const;
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mipLevel = 0,
                   int imageIndex = 0);
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* colors, int imageIndex = 0) const;
    // The level's width x height colours; false, writing nothing, when colorCount is smaller.
    bool GetPixels32(int mipLevel, ColorRGBA32* colors, size_t colorCount) const;
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, size_t colorCount);
    // Copies a rectangle of the current render target into level 0 at (destX, destY); the caller
    // applies the pixels afterwards.
    void ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipMap);
    // Rebuilds the chain (uncompressed formats with updateMipMaps) and uploads; makeNoLongerReadable
    // drops the pixels after the upload and keeps the device copy for good.
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    void Compress(bool highQuality);
    // Re-initialises the texture; the old pixels are lost.
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    // Level 0 of image 0 as a PNG (0) or JPG (1) file.
    bool EncodeTo(DynamicArray<uint8_t>& bytes, int fileType) const;
    bool EncodeToPNG(DynamicArray<uint8_t>& bytes) const { return EncodeTo(bytes, 0); }
    bool EncodeToJPG(DynamicArray<uint8_t>& bytes) const { return EncodeTo(bytes, 1); }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }
    TextureID GetUnscaledTextureIDAlways() const { return m_UnscaledTexID; }

    uint8_t* GetRawImageData(int imageIndex = 0) const
    {
        return m_TexData ? m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) : nullptr;
    }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetInitFlags() const { return m_InitFlags; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsPowerOfTwoSize() const { return m_PowerOfTwo; }

    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool GetIsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }

    // Main thread: uploads the textures the loading thread queued. With more than 512 KiB pending
    // the queue stays locked through the uploads, so the loading thread waits.
    static void ProcessPendingUploads();
    // The queue's append under its lock (AwakeOnLoadingThread without the 1 ms pacing sleep).
    static void QueuePendingUpload(Texture2D* texture);
    static size_t GetPendingUploadCount();

    // The size the device receives: block multiple, then power of two where the device needs it.
    static void GetTextureSizeForUpload(int& width, int& height, bool hasMipMap, TextureFormat format);

    // Places the textures side by side in the atlas (re-initialised at the size and format chosen)
    // and writes each input's normalised rectangle; null entries get (0, 0, 0, 0) and a texture
    // given twice gets the same rectangle. apply rebuilds the mip maps and uploads the atlas.
    static bool PackTextures(Texture2D* atlas, int maximumAtlasSize, int count, Texture2D* const* textures,
                             Rectf* outRects, int padding, bool apply, bool makeNoLongerReadable);

protected:
    // A subclass's own refusal of a stored record that the Texture2D rules accept (null: accepted),
    // asked before anything is replaced.
    virtual const char* CheckStoredImages() const { return nullptr; }
    void FreeImageData();
    void DestroyDeviceTextures();
    bool CheckImageIndex(int imageIndex, const char* operation) const;
    // Fills one level of both copies from the texture's level of the same size class.
    void FillUploadImageLevel(TextureUploadImage& scaled, TextureUploadImage& padded, int imageIndex, int level);

    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void ReadStoredImageData(BinaryReadTransfer& transfer);
    void UpdatePOTStatus();
    uint8_t* AllocateImageData(int64_t bytes, TextureFormat format) const;
    MemoryLabel ImageDataLabel() const;

    uint8_t* m_TexData;
    int32_t m_Width;
    int32_t m_Height;
    TextureFormat m_TextureFormat;
    int32_t m_CompleteImageSize;
    TextureID m_UnscaledTexID;
    int32_t m_ImageCount;
    int32_t m_TextureDimension;
    int32_t m_GLWidth;
    int32_t m_GLHeight;
    int32_t m_InitFlags;
    bool m_MipMap;
    bool m_PowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;
};

template<class TransferFunction>
void Texture2D::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Width, "m_Width", kMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kMetaNotEditable);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kMetaNotEditable);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kMetaHideInEditor);
    transfer.Transfer(m_MipMap, "m_MipMap", kMetaNotEditable);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kMetaNotEditable);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kMetaNotEditable);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaHideInEditor);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return; // no references beyond the name part
    else if constexpr (TransferFunction::kIsReading)
        ReadStoredImageData(transfer);
    else if constexpr (TransferFunction::kIsWriting)
    {
        TransferFields(transfer);
        const uint32_t count = m_TexData ? uint32_t(int64_t(m_CompleteImageSize) * m_ImageCount) : 0;
        transfer.WriteTypelessSize(count);
        transfer.WriteTypelessData(count, m_TexData);
    }
    else if constexpr (TransferFunction::kIsTypeTree)
    {
        TransferFields(transfer);
        transfer.TransferTypelessData("image data", nullptr, 0);
        transfer.EndTypelessData();
    }
}

// With full set: whether the device's non-power-of-two support is full; else whether it has any.
bool IsNPOTTextureSupported(bool full);

// A new Texture2D made the way a script constructor makes one: produced by the class factory with
// a run-time instance ID, reset, then its after-load step run with the mode.
Texture2D* NewTexture2DObject(AwakeFromLoadMode mode = kAwakeInstantiateOrCreateFromCode,
                              MemoryLabel label = kMemTexture);
