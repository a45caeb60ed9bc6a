#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/Textures/ETC2Decoder.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Texture2DDetail
{
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

int64_t OneImageSize(int width, int height, TextureFormat format, bool mipMap)
{
    return mipMap ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
}

int ExtraBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

// floor(log2(P(n))) where P(n) is the smallest power of two not below n.
int CeilLog2(int n)
{
    int log = 0;
    while ((1 << log) < n && log < 30)
        ++log;
    return log;
}
// Textures read on the loading thread, waiting for their upload on the main thread.
struct PendingUploads
{
    Mutex mutex;
    std::vector<Texture2D*> textures;
};

PendingUploads& GetPendingUploads()
{
    static PendingUploads pending;
    return pending;
}

constexpr int64_t kUnlockedUploadBytes = 512 * 1024;

const ColorRGBAf kFailedPixel = {1.0f, 1.0f, 1.0f, 1.0f};

// Decodes whole blocks of a level into width x height RGBA32 pixels (sides multiples of the
// format's minimum). ETC1 blocks are the ETC2 RGB blocks without the extra modes; a format
// without a software decoder reads as transparent black.
void DecodeCompressedLevel(TextureFormat format, int width, int height, const uint8_t* data, uint8_t* out)
{
    if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5)
    {
        const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
        ColorRGBA32 block[16];
        for (int by = 0; by < height / 4; ++by)
            for (int bx = 0; bx < width / 4; ++bx, data += blockBytes)
            {
                DecodeDXTBlock(format, data, block);
                for (int row = 0; row < 4; ++row)
                    std::memcpy(out + (size_t(by * 4 + row) * size_t(width) + size_t(bx * 4)) * 4, block + row * 4, 16);
            }
        return;
    }
    if (format == kTexFormatETC_RGB4)
    {
        DecompressETC2RGB(out, data, width, height, width, height);
        return;
    }
    if (!DecompressNativeTextureFormat(format, width, height, data, width, height, out))
        std::memset(out, 0, size_t(width) * size_t(height) * 4);
}

void LogUndefinedImage(const char* operation, int imageCount, int instanceID)
{
    char message[160];
    std::snprintf(message, sizeof(message), "%s called on an undefined image (valid values are 0 - %d", operation,
                  imageCount - 1);
    VOREL_ERROR_OBJECT(message, instanceID);
}
} // namespace Texture2DDetail

using namespace Texture2DDetail;

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_TexData(nullptr), m_Width(0), m_Height(0), m_TextureFormat(kTexFormatARGB32),
      m_CompleteImageSize(0), m_UnscaledTexID(0), m_ImageCount(0), m_TextureDimension(kTexDim2D), m_GLWidth(0),
      m_GLHeight(0), m_InitFlags(0), m_MipMap(false), m_PowerOfTwo(true), m_TextureUploaded(false),
      m_UnscaledTextureUploaded(false), m_IsReadable(true), m_ReadAllowed(true), m_IsUnreloadable(false)
{
    if (IsGfxDeviceCreated())
        m_UnscaledTexID = GetCurrentGfxDeviceForTexture().CreateTextureID();
}

Texture2D::~Texture2D()
{
    // A texture destroyed before its queued upload leaves the queue instead of being uploaded later.
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    pending.textures.erase(std::remove(pending.textures.begin(), pending.textures.end(), this), pending.textures.end());
    pending.mutex.Unlock();
    FreeImageData();
}

void Texture2D::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

MemoryLabel Texture2D::ImageDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

uint8_t* Texture2D::AllocateImageData(int64_t bytes, TextureFormat format) const
{
    const int64_t total = bytes + ExtraBytes(format);
    if (total <= 0 || total >= kMaxImageAllocation)
        return nullptr;
    return static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(ImageDataLabel(), size_t(total), 32));
}

void Texture2D::FreeImageData()
{
    if (m_TexData)
        VOREL_FREE(ImageDataLabel(), m_TexData);
    m_TexData = nullptr;
}

void Texture2D::DestroyDeviceTextures()
{
    if (!IsGfxDeviceCreated())
    {
        m_TextureUploaded = m_UnscaledTextureUploaded = false;
        return;
    }
    if (m_TextureUploaded)
    {
        GetCurrentGfxDeviceForTexture().DeleteTexture(m_TexID);
        m_TextureUploaded = false;
    }
    if (m_UnscaledTextureUploaded)
    {
        GetCurrentGfxDeviceForTexture().DeleteTexture(GetUnscaledTextureID());
        m_UnscaledTextureUploaded = false;
    }
}

bool Texture2D::CleanupBeforeDestroy()
{
    DestroyDeviceTextures();
    TextureIDMap::Remove(m_UnscaledTexID);
    if (m_UnscaledTexID && IsGfxDeviceCreated())
        GetCurrentGfxDeviceForTexture().FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    return Texture::CleanupBeforeDestroy();
}

void Texture2D::GetTextureSizeForUpload(int& width, int& height, bool hasMipMap, TextureFormat format)
{
    const int multiple = GetFormatBlockMultiple(format);
    width = (width + multiple - 1) / multiple * multiple;
    height = (height + multiple - 1) / multiple * multiple;
    const int npot = GetGraphicsCaps().npot;
    if (IsCompressedTextureFormat(format) && npot < 2)
    {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    if (npot == 2 || (npot > 0 && !hasMipMap))
        return;
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
}

bool Texture2D::IsNPOTSizeSupported() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npot == 0)
        return false;
    if (caps.npot == 1 && caps.compressedNPOTRequiresPOT && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return caps.npot == 2 || !m_MipMap;
}

bool IsNPOTTextureSupported(bool full)
{
    return full ? GetGraphicsCaps().npot == 2 : GetGraphicsCaps().npot > 0;
}

void Texture2D::UpdatePOTStatus()
{
    m_PowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!m_PowerOfTwo && !m_MipMap && GetGraphicsCaps().npot == 1)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                            NativeHandle nativeTexture)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        VOREL_ERROR_OBJECT("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        VOREL_ERROR_OBJECT("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMap = (flags & kMipmapMask) != 0;
    const int64_t imageSize = OneImageSize(width, height, format, mipMap);
    const int64_t total = imageSize * std::max(imageCount, 0);
    if (imageCount < 0 || total + ExtraBytes(format) >= kMaxImageAllocation)
    {
        VOREL_ERROR_OBJECT("Texture is too large: its image data would need 2 GB or more", GetInstanceID());
        return false;
    }

    uint8_t* data = nullptr;
    if (nativeTexture)
    {
        if (IsGfxDeviceCreated())
            GetCurrentGfxDeviceForTexture().RegisterNativeTexture(m_TexID, nativeTexture);
    }
    else if (total > 0)
    {
        data = AllocateImageData(total, format);
        std::memset(data, 205, size_t(total + ExtraBytes(format)));
    }

    if (!(flags & kNoDeleteOldMask))
    {
        FreeImageData();
        DestroyDeviceTextures();
    }
    else if (m_TexData)
    {
        // The previous buffer is replaced either way; only the device textures are kept.
        FreeImageData();
    }
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = int32_t(imageSize);
    m_TexData = data;
    m_MipMap = mipMap;
    m_InitFlags = flags;
    m_ImageCount = imageCount;
    UpdatePOTStatus();
    GetTextureSizeForUpload(m_GLWidth = width, m_GLHeight = height, m_MipMap, format);
    SetTexelSize(m_GLWidth ? 1.0f / m_GLWidth : 1.0f, m_GLHeight ? 1.0f / m_GLHeight : 1.0f);
    return true;
}

bool Texture2D::GetImageReference(ImageReference* image, int imageIndex, int mipLevel) const
{
    if (!m_TexData || IsCompressedTextureFormat(m_TextureFormat))
        return false;
    if (imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= CountMipmaps())
        return false;
    const int64_t offset = CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel) +
                           int64_t(imageIndex) * m_CompleteImageSize;
    const int width = std::max(m_Width >> mipLevel, 1), height = std::max(m_Height >> mipLevel, 1);
    *image = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat), m_TextureFormat,
                            m_TexData + offset);
    return image->IsValid();
}

int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountUploadMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

bool Texture2D::ExtractImage(ImageReference* destination, int imageIndex) const
{
    return ExtractImageInternal(destination, true, imageIndex);
}

bool Texture2D::ExtractImageInternal(ImageReference* destination, bool scale, int imageIndex) const
{
    if (!m_TexData)
    {
        VOREL_ERROR_OBJECT("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount || !destination->IsValid())
        return false;
    int level = std::max(CeilLog2(m_Width) - CeilLog2(destination->GetWidth()),
                         CeilLog2(m_Height) - CeilLog2(destination->GetHeight()));
    level = std::max(level, 0);
    level = m_MipMap ? std::min(level, CountMipmaps() - 1) : 0;
    const int width = std::max(m_Width >> level, 1), height = std::max(m_Height >> level, 1);
    // Unscaled: the level lands in the bottom-left corner and its last column and row are repeated.
    auto place = [&](const ImageReference& source) {
        if (scale)
            destination->BlitImage(source, kBlitBilinearScale);
        else
        {
            destination->BlitImage(source, kBlitCopy);
            PadImageBorder(*destination, std::min(width, destination->GetWidth()),
                           std::min(height, destination->GetHeight()));
        }
    };
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // The level must lie whole inside the image data.
        const int64_t offset = CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
        if (offset + CalculateImageSize(width, height, m_TextureFormat) > m_CompleteImageSize)
            return false;
        const int decodedWidth = (width + 3) & ~3, decodedHeight = (height + 3) & ~3;
        Image decoded(decodedWidth, decodedHeight, kTexFormatRGBA32);
        if (!decoded.IsValid())
            return false;
        const uint8_t* data = GetRawImageData(imageIndex) + offset;
        // Block formats without a software decoder give transparent black.
        DecodeCompressedLevel(m_TextureFormat, decodedWidth, decodedHeight, data, decoded.GetImageData());
        place(decoded.ClipImage(0, 0, width, height));
        return true;
    }
    ImageReference source;
    if (!GetImageReference(&source, imageIndex, level))
        return false;
    place(source);
    return true;
}

void Texture2D::RebuildMipMap()
{
    if (!m_TexData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        VOREL_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMap(GetRawImageData(i), m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataKeepMipmaps()
{
    UploadTexture(false);
}

void Texture2D::PrepareUploadImages(TextureUploadImage& scaled, TextureUploadImage& padded)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    const int multiple = GetFormatBlockMultiple(m_TextureFormat);
    if (m_Width % multiple == 0 && m_Height % multiple == 0 && (m_PowerOfTwo || IsNPOTSizeSupported()))
    {
        scaled = TextureUploadImage{m_TexData, m_Width, m_Height, m_TextureFormat, m_CompleteImageSize};
        padded = scaled;
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        return;
    }
    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    const TextureFormat scaledFormat = compressed ? TextureFormat(kTexFormatRGBA32) : m_TextureFormat;
    const int64_t scaledSize = OneImageSize(m_GLWidth, m_GLHeight, scaledFormat, m_MipMap);
    const int64_t paddedSize = OneImageSize(m_GLWidth, m_GLHeight, m_TextureFormat, m_MipMap);
    const int images = std::max(m_ImageCount, 1);
    scaled = TextureUploadImage{AllocateImageData(scaledSize * images, scaledFormat), m_GLWidth, m_GLHeight,
                                scaledFormat, int(scaledSize)};
    padded = TextureUploadImage{AllocateImageData(paddedSize * images, m_TextureFormat), m_GLWidth, m_GLHeight,
                                m_TextureFormat, int(paddedSize)};
    if (!scaled.data || !padded.data)
    {
        FreeUploadImages(scaled, padded);
        return;
    }
    const int levels = CountUploadMipmaps();
    for (int image = 0; image < m_ImageCount; ++image)
        for (int level = 0; level < levels; ++level)
            FillUploadImageLevel(scaled, padded, image, level);
}

void Texture2D::FillUploadImageLevel(TextureUploadImage& scaled, TextureUploadImage& padded, int imageIndex,
                                     int level)
{
    const int width = std::max(m_GLWidth >> level, 1), height = std::max(m_GLHeight >> level, 1);
    uint8_t* scaledLevel = scaled.data + int64_t(imageIndex) * scaled.imageSize +
                           CalculateMipMapOffset(m_GLWidth, m_GLHeight, scaled.format, level);
    ImageReference scaledImage(width, height, GetRowBytesFromWidthAndFormat(width, scaled.format), scaled.format,
                               scaledLevel);
    ExtractImageInternal(&scaledImage, true, imageIndex);

    uint8_t* paddedLevel = padded.data + int64_t(imageIndex) * padded.imageSize +
                           CalculateMipMapOffset(m_GLWidth, m_GLHeight, padded.format, level);
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // The source level of the same index, its blocks placed at the corner, the rest zero.
        const int sourceLevel = std::min(level, CountMipmaps() - 1);
        const int sourceWidth = std::max(m_Width >> sourceLevel, 1), sourceHeight = std::max(m_Height >> sourceLevel, 1);
        const uint8_t* source =
            GetRawImageData(imageIndex) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, sourceLevel);
        CopyCompressedImageBlocks(m_TextureFormat, source, sourceWidth, sourceHeight, paddedLevel, width, height, true);
        return;
    }
    ImageReference paddedImage(width, height, GetRowBytesFromWidthAndFormat(width, padded.format), padded.format,
                               paddedLevel);
    ExtractImageInternal(&paddedImage, false, imageIndex);
}

void Texture2D::FreeUploadImages(TextureUploadImage& scaled, TextureUploadImage& padded) const
{
    for (TextureUploadImage* image : {&scaled, &padded})
    {
        if (image->data && image->data != m_TexData)
            VOREL_FREE(ImageDataLabel(), image->data);
        image->data = nullptr;
    }
}

void Texture2D::UploadTexture(bool force)
{
    if (!m_TexData)
    {
        VOREL_ERROR_OBJECT("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0 || !IsGfxDeviceCreated())
        return;
    TextureUploadImage scaled, padded;
    PrepareUploadImages(scaled, padded);
    if (!scaled.data)
        return;
    // The chain of the size sent (equal to the GL size whenever copies are made).
    const int mipCount = m_MipMap ? CalculateMipMapCount3D(scaled.width, scaled.height, 1) : 1;
    const int baseLevel = std::min(GetMasterTextureLimit(), mipCount - 1);
    const uint32_t extraFlag = (m_InitFlags & kUploadFlagMask) ? 2u : 0u;
    const uint32_t uploadFlags = ((force || !m_TextureUploaded) ? 1u : 0u) | extraFlag;
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    GfxDevice& device = GetCurrentGfxDeviceForTexture();
    device.UploadTexture2D(m_TexID, TextureDimension(m_TextureDimension), scaled.data, scaled.imageSize, scaled.width,
                           scaled.height, scaled.format, mipCount, uploadFlags, baseLevel, m_LightmapFormat,
                           colorSpace);
    TextureIDMap::Insert(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, m_TextureDimension, m_MipMap, colorSpace);
    m_TextureUploaded = true;

    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        const uint32_t unscaledFlags = ((force || !m_UnscaledTextureUploaded) ? 1u : 0u) | extraFlag;
        m_UnscaledTextureUploaded = true;
        device.UploadTexture2D(m_UnscaledTexID, TextureDimension(m_TextureDimension), padded.data, padded.imageSize,
                               padded.width, padded.height, padded.format, mipCount, unscaledFlags, baseLevel,
                               m_LightmapFormat, colorSpace);
        TextureIDMap::Insert(m_UnscaledTexID, this);
        m_TextureSettings.Apply(m_UnscaledTexID, m_TextureDimension, m_MipMap, colorSpace);
    }
    FreeUploadImages(scaled, padded);
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The pixels were dropped after the last upload: read the asset again, keeping the settings
    // changed at run time.
    const GLTextureSettings settings = m_TextureSettings;
    if (FilePersistentManager* manager = GetPersistentManagerIfCreated())
        manager->ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DestroyDeviceTextures();
}

void Texture2D::AfterLoad(AwakeFromLoadMode mode)
{
    Texture::AfterLoad(mode);
    if ((mode & ~4) == 0 && !m_TexData)
        return;
    if ((mode & 2) && m_TextureUploaded)
        return;
    if (m_TexData)
        UploadTexture(false);
}

void Texture2D::AwakeOnLoadingThread()
{
    QueuePendingUpload(this);
    // Paces the loading thread against the main thread's uploads.
    Thread::Sleep(0.001);
}

void Texture2D::QueuePendingUpload(Texture2D* texture)
{
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    pending.textures.push_back(texture);
    pending.mutex.Unlock();
}

void Texture2D::ProcessPendingUploads()
{
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    std::vector<Texture2D*> textures;
    textures.swap(pending.textures);
    if (textures.empty())
    {
        pending.mutex.Unlock();
        return;
    }
    int64_t bytes = 0;
    for (Texture2D* texture : textures)
        bytes += texture->m_CompleteImageSize;
    bool locked = true;
    if (bytes <= kUnlockedUploadBytes)
    {
        pending.mutex.Unlock();
        locked = false;
    }
    for (Texture2D* texture : textures)
        if (texture->m_TexData)
            texture->UploadTexture(false);
    if (locked)
        pending.mutex.Unlock();
}

size_t Texture2D::GetPendingUploadCount()
{
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    const size_t count = pending.textures.size();
    pending.mutex.Unlock();
    return count;
}

void Texture2D::ReadStoredImageData(BinaryReadTransfer& transfer)
{
    struct Stored
    {
        int32_t width, height, completeImageSize;
        TextureFormat format;
        bool mipMap, isReadable, readAllowed;
        int32_t imageCount, dimension;
        GLTextureSettings settings;
        int32_t lightmapFormat, colorSpace;
    };
    const Stored old = {m_Width,     m_Height,          m_CompleteImageSize, m_TextureFormat, m_MipMap,
                        m_IsReadable, m_ReadAllowed,    m_ImageCount,        m_TextureDimension, m_TextureSettings,
                        m_LightmapFormat, m_ColorSpace};
    TransferFields(transfer);
    uint32_t count = 0;
    transfer.ReadTypelessSize(count);

    // The stored counts must agree with each other and with the size rules, so that every later
    // upload and pixel read stays inside the buffer.
    const char* problem = nullptr;
    int64_t total = 0;
    if (transfer.IsCorrupted())
        problem = "the data ends early";
    else if (m_Width < 0 || m_Height < 0 || m_Width > kMaxTextureSide || m_Height > kMaxTextureSide)
        problem = "the size is out of range";
    else if (!IsValidTextureFormat(m_TextureFormat))
        problem = "the texture format is invalid";
    else if (m_ImageCount < 0)
        problem = "the image count is negative";
    // 2 (a stored 1 is the older form of it), and the cube for cubemaps: any other value would
    // reach the device as a dimension it has no target for.
    else if (m_TextureDimension != 1 && m_TextureDimension != kTexDim2D &&
             !(m_TextureDimension == kTexDimCube && IsDerivedFrom(GetClassID(), ClassID::Cubemap)))
        problem = "m_TextureDimension is not the dimension of this texture";
    else
    {
        total = int64_t(m_CompleteImageSize) * m_ImageCount;
        if (m_CompleteImageSize != 0 && m_CompleteImageSize != OneImageSize(m_Width, m_Height, m_TextureFormat, m_MipMap))
            problem = "m_CompleteImageSize does not match the size and format";
        else if (total + ExtraBytes(m_TextureFormat) >= kMaxImageAllocation)
            problem = "the image data is too large";
        else if (int64_t(count) != total)
            problem = "the image data size does not match m_CompleteImageSize x m_ImageCount";
        else if (!transfer.CheckCount(count, 1))
            problem = "the image data is longer than the stored bytes";
        else
            problem = CheckStoredImages();
    }
    if (problem)
    {
        const char* className = ::GetClassName(GetClassID());
        VOREL_ERROR_OBJECT(std::string(*className ? className : "Texture2D") + " data is corrupted: " + problem +
                               "; the texture is left unchanged",
                           GetInstanceID());
        m_Width = old.width;
        m_Height = old.height;
        m_CompleteImageSize = old.completeImageSize;
        m_TextureFormat = old.format;
        m_MipMap = old.mipMap;
        m_IsReadable = old.isReadable;
        m_ReadAllowed = old.readAllowed;
        m_ImageCount = old.imageCount;
        m_TextureDimension = old.dimension;
        m_TextureSettings = old.settings;
        m_LightmapFormat = old.lightmapFormat;
        m_ColorSpace = old.colorSpace;
        return;
    }

    FreeImageData();
    DestroyDeviceTextures();
    if (count)
    {
        m_TexData = AllocateImageData(count, m_TextureFormat);
        transfer.ReadTypelessData(count, m_TexData);
        if (const int extra = ExtraBytes(m_TextureFormat))
            std::memset(m_TexData + count, 0, size_t(extra));
    }
    m_InitFlags = m_MipMap ? kMipmapMask : 0;
    m_GLWidth = m_Width;
    m_GLHeight = m_Height;
    GetTextureSizeForUpload(m_GLWidth, m_GLHeight, m_MipMap, m_TextureFormat);
    SetTexelSize(m_GLWidth ? 1.0f / m_GLWidth : 1.0f, m_GLHeight ? 1.0f / m_GLHeight : 1.0f);
    UpdatePOTStatus();
}

bool Texture2D::CheckPixelAccess() const
{
    if (m_TexData)
        return true;
    char message[320];
    if (m_IsReadable)
        std::snprintf(message, sizeof(message), "Texture '%s' has no data", GetName());
    else
        std::snprintf(message, sizeof(message),
                      "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                      "make the texture readable in the Texture Import Settings.",
                      GetName());
    VOREL_ERROR_OBJECT(message, GetInstanceID());
    return false;
}

bool Texture2D::CheckImageIndex(int imageIndex, const char* operation) const
{
    if (imageIndex >= 0 && imageIndex < m_ImageCount)
        return true;
    LogUndefinedImage(operation, m_ImageCount, GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess() || !CheckImageIndex(imageIndex, "SetPixel"))
        return;
    ImageReference image;
    if (GetImageReference(&image, imageIndex, 0))
        SetImagePixel(image, x, y, m_TextureSettings.m_WrapMode, color);
    else if (IsCompressedTextureFormat(m_TextureFormat))
        VOREL_ERROR_OBJECT("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", GetInstanceID());
    else
        VOREL_ERROR_OBJECT("Unable to retrieve image reference", GetInstanceID());
}

ColorRGBAf Texture2D::GetPixel(int imageIndex, int x, int y) const
{
    if (!CheckPixelAccess() || !CheckImageIndex(imageIndex, "GetPixel"))
        return kFailedPixel;
    ColorRGBA32 color;
    GetImagePixelColor(color, GetRawImageData(imageIndex), m_Width, m_Height, m_TextureFormat,
                       m_TextureSettings.m_WrapMode, x, y);
    return ColorRGBAf{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
}

ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    if (!CheckPixelAccess() || !CheckImageIndex(imageIndex, "GetPixelBilinear"))
        return kFailedPixel;
    ColorRGBAf color = kFailedPixel;
    GetImagePixelBilinear(color, GetRawImageData(imageIndex), m_Width, m_Height, m_TextureFormat,
                          m_TextureSettings.m_WrapMode, u, v);
    return color;
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mipLevel,
                          int imageIndex)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckPixelAccess())
        return;
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        VOREL_ERROR_OBJECT("Invalid mip level", GetInstanceID());
        return;
    }
    if (!CheckImageIndex(imageIndex, "SetPixels"))
        return;
    uint8_t* level = GetRawImageData(imageIndex) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    SetImagePixelBlock(level, std::max(1, m_Width >> mipLevel), std::max(1, m_Height >> mipLevel), m_TextureFormat, x,
                       y, width, height, colorCount, colors);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* colors, int imageIndex) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess())
        return false;
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        VOREL_ERROR_OBJECT("Invalid mip level", GetInstanceID());
        return false;
    }
    if (!CheckImageIndex(imageIndex, "GetPixels"))
        return false;
    const int levelWidth = std::max(1, m_Width >> mipLevel), levelHeight = std::max(1, m_Height >> mipLevel);
    const uint8_t* level =
        GetRawImageData(imageIndex) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // The block read reports a rectangle outside the level and writes nothing then.
    GetImagePixelBlock(level, levelWidth, levelHeight, m_TextureFormat, x, y, width, height, colors);
    return x >= 0 && y >= 0 && width > 0 && height > 0 && int64_t(x) + width <= levelWidth &&
           int64_t(y) + height <= levelHeight;
}

bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* colors, size_t colorCount) const
{
    if (!m_TexData || mipLevel < 0 || mipLevel >= CountMipmaps())
        return false;
    ImageReference level;
    if (GetImageReference(&level, 0, mipLevel))
    {
        if (colorCount < size_t(level.GetWidth()) * size_t(level.GetHeight()))
            return false;
        ImageReference out(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, colors);
        out.BlitImage(level, kBlitCopy);
        return true;
    }
    if (!IsCompressedTextureFormat(m_TextureFormat))
        return false;
    const int minimum = GetFormatMinimumSize(m_TextureFormat);
    const int width = std::max(minimum, m_Width >> mipLevel), height = std::max(minimum, m_Height >> mipLevel);
    if (colorCount < size_t(width) * size_t(height))
        return false;
    const int64_t offset = CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    const int decodedWidth = (width + minimum - 1) / minimum * minimum;
    const int decodedHeight = (height + minimum - 1) / minimum * minimum;
    if (offset + CalculateImageSize(decodedWidth, decodedHeight, m_TextureFormat) > m_CompleteImageSize)
        return false;
    const uint8_t* data = m_TexData + offset;
    if (decodedWidth == width && decodedHeight == height)
    {
        DecodeCompressedLevel(m_TextureFormat, width, height, data, reinterpret_cast<uint8_t*>(colors));
        return true;
    }
    std::vector<uint8_t> decoded(size_t(decodedWidth) * size_t(decodedHeight) * 4);
    DecodeCompressedLevel(m_TextureFormat, decodedWidth, decodedHeight, data, decoded.data());
    for (int y = 0; y < height; ++y)
        std::memcpy(colors + size_t(y) * width, decoded.data() + size_t(y) * decodedWidth * 4, size_t(width) * 4);
    return true;
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, size_t colorCount)
{
    ImageReference level;
    if (!GetImageReference(&level, 0, mipLevel))
        return;
    if (colorCount != size_t(level.GetWidth()) * size_t(level.GetHeight()))
        return;
    ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                          const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source, kBlitCopy);
}

void Texture2D::ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destX, int destY,
                           bool flip, bool rebuildMipMap)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        VOREL_ERROR_OBJECT("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        VOREL_ERROR_OBJECT("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = RenderTexture::GetActive();
    if (!device.IsInsideFrame() && active == nullptr)
        VOREL_ERROR_OBJECT("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                           "frame.",
                           GetInstanceID());
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "ReadPixels called on undefined image %d (valid values are 0 - %d",
                      imageIndex, m_ImageCount - 1);
        VOREL_ERROR_OBJECT(message, GetInstanceID());
        return;
    }
    const GfxDeviceRenderer renderer = device.GetRenderer();
    const bool esDevice =
        renderer == kGfxRendererGLES20 || renderer == kGfxRendererGLES20Alt || renderer == kGfxRendererGLES30;
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatARGB32 &&
        !(esDevice && m_TextureFormat == kTexFormatAlpha8))
    {
        VOREL_ERROR_OBJECT("Unsupported image format - the texture needs to be ARGB32 or RGB24", GetInstanceID());
        return;
    }
    ImageReference image;
    if (!GetImageReference(&image, imageIndex, 0))
    {
        VOREL_ERROR_OBJECT("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    if (active == nullptr)
    {
        const Rectf& window = GetRenderManager().GetWindowRect();
        sourceX += int(window.x);
        sourceY += int(window.y);
    }
    int copyWidth = width, copyHeight = height;
    if (sourceX < 0)
    {
        copyWidth += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        copyHeight += sourceY;
        sourceY = 0;
    }
    copyWidth = std::min(copyWidth, m_Width - destX);
    copyHeight = std::min(copyHeight, m_Height - destY);
    if (copyWidth <= 0 || copyHeight <= 0)
        return;
    device.ReadbackImage(image, sourceX, sourceY, copyWidth, copyHeight, destX, destY);
    if (flip)
    {
        ImageReference written = image.ClipImage(destX, destY, copyWidth, copyHeight);
        written.FlipImageY();
    }
    if (rebuildMipMap && m_MipMap)
        RebuildMipMap();
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    if (IsCompressedTextureFormat(m_TextureFormat) || !updateMipMaps)
        UpdateImageDataKeepMipmaps();
    else
        UpdateImageData();
}

void Texture2D::Compress(bool /*highQuality*/)
{
    // Textures stay in the format they were given; only the unreadable case is reported.
    if (m_IsReadable)
        return;
    char message[320];
    std::snprintf(message, sizeof(message),
                  "Texture '%s' is not readable, Compress will not work. You can make the texture readable in the Texture "
                  "Import Settings.",
                  GetName());
    VOREL_ERROR_OBJECT(message, GetInstanceID());
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    if (!m_IsReadable)
    {
        VOREL_ERROR_OBJECT("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        VOREL_ERROR_OBJECT("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, mipMap ? kMipmapMask : 0, 1, 0);
}

bool Texture2D::EncodeTo(DynamicArray<uint8_t>& bytes, int fileType) const
{
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        VOREL_ERROR_OBJECT("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!GetImageReference(&image, 0, 0))
    {
        VOREL_ERROR_OBJECT("Unable to retrieve image reference", GetInstanceID());
        return false;
    }
    const bool encoded = fileType == 0 ? ConvertImageToPNGBuffer(image, bytes) : ConvertImageToJPGBuffer(image, bytes);
    if (!encoded)
    {
        VOREL_ERROR_OBJECT(fileType == 0 ? "Failed to encode to PNG" : "Failed to encode to JPG", GetInstanceID());
        return false;
    }
    return true;
}

Texture2D* NewTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, label, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->AfterLoad(mode);
    return texture;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
VOREL_IMPLEMENT_CLASS(Texture2D, nullptr, nullptr, nullptr)
