#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Textures/DecompressNativeTexture.h"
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
    return caps.npot == 2 || !m_MipMap;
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
    if (!m_TexData)
    {
        VOREL_ERROR_OBJECT("Texture is not accessible.", GetInstanceID());
        return false;
    }
    int level = std::max(CeilLog2(m_Width) - CeilLog2(destination->GetWidth()),
                         CeilLog2(m_Height) - CeilLog2(destination->GetHeight()));
    level = std::max(level, 0);
    level = m_MipMap ? std::min(level, CountMipmaps() - 1) : 0;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Block formats are decoded first; a format without a software decoder gives transparent
        // black. The level must lie whole inside the image data.
        if (imageIndex < 0 || imageIndex >= m_ImageCount)
            return false;
        const int width = std::max(m_Width >> level, 1), height = std::max(m_Height >> level, 1);
        const int64_t offset = CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
        if (offset + CalculateImageSize(width, height, m_TextureFormat) > m_CompleteImageSize)
            return false;
        Image decoded(width, height, kTexFormatRGBA32);
        if (!decoded.IsValid())
            return false;
        const uint8_t* data = GetRawImageData(imageIndex) + offset;
        if (!DecompressNativeTextureFormat(m_TextureFormat, width, height, data, width, height, decoded.GetImageData()))
            std::memset(decoded.GetImageData(), 0, size_t(decoded.GetRowBytes()) * size_t(height));
        destination->BlitImage(decoded, kBlitBilinearScale);
        return true;
    }
    ImageReference source;
    if (!GetImageReference(&source, imageIndex, level))
        return false;
    destination->BlitImage(source, kBlitBilinearScale);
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

void Texture2D::UploadTexture(bool force)
{
    if (!m_TexData)
    {
        VOREL_ERROR_OBJECT("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0 || !IsGfxDeviceCreated())
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    // The least texture uploads its own buffer at the data size; the scaled and padded copies for
    // devices without full non-power-of-two support come with the complete class.
    const int mipCount = m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
    const int baseLevel = std::min(GetMasterTextureLimit(), mipCount - 1);
    uint32_t uploadFlags = (force || !m_TextureUploaded) ? 1u : 0u;
    if (m_InitFlags & kUploadFlagMask)
        uploadFlags |= 2u;
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    GfxDevice& device = GetCurrentGfxDeviceForTexture();
    device.UploadTexture2D(m_TexID, TextureDimension(m_TextureDimension), m_TexData, m_CompleteImageSize, m_Width,
                           m_Height, m_TextureFormat, mipCount, uploadFlags, baseLevel, m_LightmapFormat, colorSpace);
    TextureIDMap::Insert(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, m_TextureDimension, m_MipMap, colorSpace);
    m_TextureUploaded = true;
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
        UploadTexture(true);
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
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    pending.textures.push_back(this);
    pending.mutex.Unlock();
    Thread::Sleep(0.001);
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
