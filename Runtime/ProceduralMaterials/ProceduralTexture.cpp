#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/GfxDevice/PropertySheet.h"

#include <algorithm>
#include <cstring>

TextureFormat GetProceduralOutputTextureFormat(int format)
{
    if (format & ~0x2)
        return kTexFormatRGBA32;
    return format == 0 ? kTexFormatPVRTC_RGBA4 : kTexFormatPVRTC_RGB4;
}

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Link.alphaSourceIsGrayscale = true;
}

ProceduralTexture::~ProceduralTexture()
{
    ProceduralMaterial* material = m_Material;
    if (!material)
    {
        Object* object = InstanceIDToObjectThreadSafe(m_SubstanceMaterial.GetInstanceID());
        if (object && IsDerivedFrom(object->GetClassID(), ClassID::ProceduralMaterial))
            material = static_cast<ProceduralMaterial*>(object);
    }
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // The removal may wait for the worker, which may need the creation lock.
        UnlockObjectCreation();
        system->RemoveTexture(this, material);
        LockObjectCreation();
    }
    if (material)
        material->ForgetTexture(this);
    UnloadFromGfxDevice(false);
}

ProceduralTexture* ProceduralTexture::CreateForMaterial(AwakeFromLoadMode mode, MemoryLabel label)
{
    Object* object = Object::Produce(ClassID::ProceduralTexture, 0, label, kCreateObjectDefault);
    if (!object)
        return nullptr;
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
    texture->Reset();
    texture->AfterLoad(mode);
    return texture;
}

ProceduralTexture* ProceduralTexture::Clone(ProceduralTexture& source, ProceduralMaterial* material)
{
    ProceduralTexture* copy = CreateForMaterial(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    if (!copy)
        return nullptr;
    copy->m_SubstanceMaterial = PPtr<ProceduralMaterial>(material ? material->GetInstanceID() : 0);
    copy->m_Material = material;
    copy->m_Link.packageUID = source.m_Link.packageUID;
    copy->m_Link.linkUID = source.m_Link.linkUID;
    copy->m_Type = source.m_Type;
    copy->m_Link.alphaSource = source.m_Link.alphaSource;
    copy->m_Link.alphaSourcePackageUID = source.m_Link.alphaSourcePackageUID;
    copy->m_Link.alphaSourceLinkUID = source.m_Link.alphaSourceLinkUID;
    copy->m_Link.mipmaps = source.m_Link.mipmaps;
    copy->m_Format = source.m_Format;
    copy->m_Link.textureFormat = source.m_Link.textureFormat;
    copy->m_SourceTextureID = source.GetTextureID();
    copy->SetName(source.GetName());
    copy->m_RuntimeFlags |= kReapplyToMaterial;
    copy->SetLightmapFormat(source.GetLightmapFormat());
    copy->SetStoredColorSpace(source.GetStoredColorSpace());
    return copy;
}

void ProceduralTexture::UpdateFormat()
{
    m_Link.textureFormat = GetProceduralOutputTextureFormat(m_Format);
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
    if ((m_LightmapFormat == 3 || m_LightmapFormat == 4) && m_Link.textureFormat == kTexFormatDXT1)
        m_Link.textureFormat = kTexFormatDXT5;
}

void ProceduralTexture::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (!(mode & kAwakeDidLoadThreaded))
        GetSubstanceMaterial();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        if (m_UploadState == kProceduralUploadNothing || m_UploadState == kProceduralUploadPlaceholder)
            UploadBakedData();
    }
    else if (m_UploadState == kProceduralUploadNothing)
        UploadPlaceholder();
    UpdateFormat();
}

void ProceduralTexture::SetUploadedParameters(const TextureParameters& parameters)
{
    m_UploadedParameters = parameters;
    m_UploadedWidth.store(parameters.width, std::memory_order_release);
}

void ProceduralTexture::Upload(const uint8_t* data, int64_t size, const TextureParameters& p, uint32_t flags,
                               int baseLevel, int colorSpace)
{
    if (!IsGfxDeviceCreated())
        return;
    GetCurrentGfxDeviceForTexture().UploadTexture2D(m_TexID, kTexDim2D, data, int(size), p.width, p.height,
                                                    TextureFormat(p.textureFormat), p.mipLevels, flags, baseLevel,
                                                    m_LightmapFormat, colorSpace);
    TextureIDMap::Insert(m_TexID, this);
    m_RuntimeFlags |= kUploaded;
}

void ProceduralTexture::UploadBakedData()
{
    UnloadFromGfxDevice(false);
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    Upload(m_BakedData.data(), int64_t(m_BakedData.size()), m_BakedParameters, 1, 0, colorSpace);
    m_UploadState = kProceduralUploadBaked;
    SetUploadedParameters(m_BakedParameters);
    m_TextureSettings.Apply(m_TexID, 2, m_BakedParameters.mipLevels != 1, colorSpace);
    // The device has the pixels: the CPU copy is given up.
    std::vector<uint8_t>().swap(m_BakedData);
}

void ProceduralTexture::UploadPlaceholder()
{
    UnloadFromGfxDevice(false);
    static const uint8_t kPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
    TextureParameters one;
    one.width = one.height = one.mipLevels = 1;
    one.textureFormat = kTexFormatARGB32;
    Upload(kPixel, 4, one, 1, 0, 0);
    m_UploadState = kProceduralUploadPlaceholder;
    m_TextureSettings.Apply(m_TexID, 2, false, 0);
}

void ProceduralTexture::UploadSubstanceOutput(SubstanceOutputTexture& output)
{
    int mipCount = output.mipCount;
    if (mipCount == 0)
        mipCount = CalculateMipMapCount3D(output.width, output.height, 1);
    const TextureFormat format = GetTextureFormat();
    TextureParameters p;
    p.width = output.width;
    p.height = output.height;
    p.mipLevels = mipCount;
    p.textureFormat = format;
    uint32_t flags = 0;
    if (!(p == m_UploadedParameters) || !IsUploaded())
    {
        UnloadFromGfxDevice(false);
        flags = 1;
    }
    const int64_t size = CalculateMipMapOffset(p.width, p.height, format, mipCount);
    const int baseLevel = std::max(0, std::min(Texture::GetMasterTextureLimit(), mipCount - 1));
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    Upload(static_cast<const uint8_t*>(output.data), size, p, flags, baseLevel, colorSpace);
    SetUploadedParameters(p);

    ProceduralMaterial* material = m_Material;
    if (material && material->IsReadable() && (format == kTexFormatRGBA32 || format == kTexFormatARGB32) && output.data)
    {
        const size_t bytes = size_t(p.width) * size_t(p.height) * 4;
        m_BakedData.assign(static_cast<const uint8_t*>(output.data), static_cast<const uint8_t*>(output.data) + bytes);
        // The copy holds level 0 only: a reload must not read more levels than that.
        m_BakedParameters = p;
        m_BakedParameters.mipLevels = 1;
    }
    if (m_RuntimeFlags & kReapplyToMaterial)
        ApplyToMaterialProperties();
    m_TextureSettings.Apply(m_TexID, 2, mipCount != 1, colorSpace);
    m_UploadState = kProceduralUploadGenerated;
}

void ProceduralTexture::Invalidate()
{
    TextureParameters none;
    none.width = none.height = none.mipLevels = 0;
    none.textureFormat = 60;
    SetUploadedParameters(none);
}

void ProceduralTexture::ApplyToMaterialProperties()
{
    m_RuntimeFlags &= ~uint32_t(kReapplyToMaterial);
    ProceduralMaterial* material = m_Material;
    if (!material)
        return;
    Tintscript::PropertySheet* sheet = material->EnsurePropertySheet();
    if (!sheet)
        return;
    std::vector<FastPropertyName> names;
    for (const auto& entry : sheet->GetTexEnvs())
        if (entry.second.texEnv && entry.second.texEnv->m_TextureID == m_SourceTextureID)
            names.push_back(entry.first);
    for (FastPropertyName name : names)
        material->SetTexture(name, this);
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    if (!(m_RuntimeFlags & kUploaded))
        return;
    if (IsGfxDeviceCreated())
        GetCurrentGfxDeviceForTexture().DeleteTexture(m_TexID);
    m_RuntimeFlags &= ~uint32_t(kUploaded);
    m_UploadState = kProceduralUploadNothing;
}

void ProceduralTexture::UploadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        if (IsPersistent())
            GetPersistentManager().ReloadFromDisk(*this);
        return;
    }
    UploadBakedData();
}

bool ProceduralTexture::GetPixels32(int, int, int, int, ColorRGBA32* out, size_t outCount)
{
    ProceduralMaterial* material = m_Material ? m_Material : GetSubstanceMaterial();
    const char* name = material ? material->GetName() : GetName();
    if (m_Format != 1)
    {
        VOREL_WARNING_OBJECT(FormatString("Procedural material %s should be set to RAW in order to use GetPixels32 on its "
                                          "texture outputs.", name),
                             GetInstanceID());
        return false;
    }
    if (!material || !material->IsReadable())
    {
        VOREL_WARNING_OBJECT(FormatString("The isReadable property of procedural material %s should be set to true in "
                                          "order to use GetPixels32 on its texture outputs.", name),
                             GetInstanceID());
        return false;
    }
    const TextureFormat format = TextureFormat(m_BakedParameters.textureFormat);
    if (m_BakedData.empty() || (format != kTexFormatRGBA32 && format != kTexFormatARGB32))
        return false;
    const int w = m_BakedParameters.width, h = m_BakedParameters.height;
    const size_t count = size_t(w) * size_t(h);
    if (w <= 0 || h <= 0 || !out || outCount < count || m_BakedData.size() < count * 4)
        return false;
    ImageReference source(w, h, GetRowBytesFromWidthAndFormat(w, format), format, m_BakedData.data());
    ImageReference target(w, h, w * 4, kTexFormatRGBA32, out);
    target.BlitImage(source, kBlitCopy);
    return true;
}

void ProceduralTexture::SetSubstanceMaterial(ProceduralMaterial* material)
{
    if (!m_Material)
        m_Material = material;
}

ProceduralMaterial* ProceduralTexture::GetSubstanceMaterial()
{
    Object* object = DereferencePPtr(m_SubstanceMaterial.GetInstanceID());
    if (object && IsDerivedFrom(object->GetClassID(), ClassID::ProceduralMaterial))
        return static_cast<ProceduralMaterial*>(object);
    return nullptr;
}

void ProceduralTexture::SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t size)
{
    m_BakedParameters = parameters;
    m_BakedData.assign(bytes, bytes + size);
}

int ProceduralTexture::GetScriptFormat()
{
    ProceduralMaterial* material = m_Material ? m_Material : GetSubstanceMaterial();
    const int behaviour = material ? material->GetLoadingBehavior() : 1;
    return behaviour == 2 || behaviour == 3 ? m_UploadedParameters.textureFormat : m_Link.textureFormat;
}

namespace
{
// Whether baked bytes are as many as their parameters describe (overflow-safe).
bool BakedDataMatchesParameters(const TextureParameters& p, size_t size)
{
    if (p.width <= 0 || p.height <= 0 || p.width > 16384 || p.height > 16384 || p.mipLevels < 1 || p.mipLevels > 15)
        return false;
    const int64_t expected = CalculateMipMapOffset(p.width, p.height, TextureFormat(p.textureFormat), p.mipLevels);
    return expected > 0 && uint64_t(expected) == uint64_t(size);
}
} // namespace

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    uint64_t uid = (uint64_t(m_Link.packageUID) << 32) | m_Link.linkUID;
    transfer.Transfer(uid, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_Link.alphaSource, "AlphaSource");
    uint64_t alphaUID = (uint64_t(m_Link.alphaSourcePackageUID) << 32) | m_Link.alphaSourceLinkUID;
    transfer.Transfer(alphaUID, "m_AlphaSourceUID");
    transfer.Transfer(m_Link.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Align();
    transfer.Transfer(m_Link.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Format, "Format");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (TransferFunction::kIsReading)
    {
        m_Link.packageUID = uint32_t(uid >> 32);
        m_Link.linkUID = uint32_t(uid);
        m_Link.alphaSourcePackageUID = uint32_t(alphaUID >> 32);
        m_Link.alphaSourceLinkUID = uint32_t(alphaUID);
        if (!m_BakedData.empty() && !BakedDataMatchesParameters(m_BakedParameters, m_BakedData.size()))
        {
            VOREL_ERROR_OBJECT(FormatString("ProceduralTexture %s: the baked data does not match its parameters and is "
                                            "ignored", GetName()),
                               GetInstanceID());
            std::vector<uint8_t>().swap(m_BakedData);
            m_BakedParameters = TextureParameters();
        }
    }
    if (m_Format > 3)
        m_Format = 0;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)
VOREL_IMPLEMENT_CLASS(ProceduralTexture, nullptr, nullptr, nullptr)
