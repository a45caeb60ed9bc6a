#pragma once

// Class 186: one output texture of a procedural material. It uploads what it has: baked pixels at
// load, a one-pixel placeholder until the first computed output, then every output the system's
// update hands it. For readable materials it keeps a level-0 CPU copy of the last output for
// GetPixels32. Main thread, except UpdateFormat (loading thread, before the main thread sees the
// object) and the worker's unlocked reads of the identifiers and the uploaded width.

#include "Platform/ProceduralKit/ProcKit.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ProceduralMaterial;

// Width, height, mip count and engine format of an image (stored as "TextureParameters").
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
    bool operator==(const TextureParameters& o) const
    {
        return width == o.width && height == o.height && mipLevels == o.mipLevels && textureFormat == o.textureFormat;
    }
};

// A computed output as the kit delivers it (pixel data with label Substance, every level).
typedef ProcKitImage SubstanceOutputTexture;

enum ProceduralTextureUploadState
{
    kProceduralUploadNothing = 0,
    kProceduralUploadPlaceholder = 1,
    kProceduralUploadBaked = 3,
    kProceduralUploadGenerated = 4,
};

// 4 (RGBA32) for the uncompressed formats 1 and 3 and for any value with a bit other than 0x2;
// 33 for 0 and 32 for 2.
TextureFormat GetProceduralOutputTextureFormat(int format);

class ProceduralTexture : public Texture
{
    VOREL_OBJECT_CLASS(ProceduralTexture, Texture)
    VOREL_DECLARE_OBJECT_SERIALIZE()
public:
    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void AwakeOnLoadingThread() override { UpdateFormat(); }
    void AfterLoad(AwakeFromLoadMode mode) override;
    bool BooleanClassQuery() const override { return false; }
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_UploadedParameters.width; }
    int GetDataHeight() const override { return m_UploadedParameters.height; }
    bool HasMipMap() const override { return m_UploadedParameters.mipLevels != 1; }
    int CountUploadMipmaps() const override { return m_UploadedParameters.mipLevels; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    // Factory, run-time instance ID, Reset and AfterLoad with the mode.
    static ProceduralTexture* CreateForMaterial(AwakeFromLoadMode mode, MemoryLabel label);
    // The copy a copied material gets: the identity of the source, nothing uploaded, and the
    // re-apply flag so that its first upload replaces the source in the material's properties.
    static ProceduralTexture* Clone(ProceduralTexture& source, ProceduralMaterial* material);

    void UpdateFormat();
    void UploadBakedData();
    void UploadPlaceholder();
    // Main thread: uploads a computed output (its pixels stay the caller's).
    void UploadSubstanceOutput(SubstanceOutputTexture& output);
    // Makes the next computation pass produce this output again.
    void Invalidate();
    void ApplyToMaterialProperties();
    // Region arguments are not used: the whole CPU copy is written when outCount can hold it.
    bool GetPixels32(int x, int y, int width, int height, ColorRGBA32* out, size_t outCount);

    void SetSubstanceMaterial(ProceduralMaterial* material);
    // The material is being destroyed: the texture keeps its last upload and no pointer to it.
    void ForgetMaterial(ProceduralMaterial* material)
    {
        if (m_Material == material)
            m_Material = nullptr;
    }
    ProceduralMaterial* GetSubstanceMaterial();
    ProceduralMaterial* GetResolvedMaterial() const { return m_Material; }
    PPtr<ProceduralMaterial>& GetSubstanceMaterialPPtr() { return m_SubstanceMaterial; }
    void SetSubstanceTextureUID(uint32_t linkUID) { m_Link.linkUID = linkUID; }

    // The link fields (identifier halves, alpha source, mip count, formats) linking works on;
    // the lightmap format is refreshed from the texture's own before it is handed out.
    SubstanceTextureLink& GetLink()
    {
        m_Link.lightmapFormat = m_LightmapFormat;
        return m_Link;
    }
    uint32_t GetPackageUID() const { return m_Link.packageUID; }
    uint32_t GetLinkUID() const { return m_Link.linkUID; }
    void SetPackageUID(uint32_t uid) { m_Link.packageUID = uid; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_Link.alphaSource; }
    void SetAlphaSource(int usage) { m_Link.alphaSource = usage; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; }
    TextureFormat GetTextureFormat() const { return TextureFormat(m_Link.textureFormat); }
    int GetUploadState() const { return m_UploadState; }
    int GetUploadedWidth() const { return m_UploadedWidth.load(std::memory_order_acquire); }
    const TextureParameters& GetUploadedParameters() const { return m_UploadedParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    void SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t size);
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }
    bool IsUploaded() const { return (m_RuntimeFlags & kUploaded) != 0; }
    // The format scripts read: the uploaded one for behaviours 2 and 3, else the texture format.
    int GetScriptFormat();
    bool HasBeenGenerated() const { return m_UploadState == kProceduralUploadGenerated; }

private:
    enum { kUploaded = 0x2, kReapplyToMaterial = 0x4 };
    void SetUploadedParameters(const TextureParameters& parameters);
    void Upload(const uint8_t* data, int64_t size, const TextureParameters& parameters, uint32_t flags, int baseLevel,
                int colorSpace);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    SubstanceTextureLink m_Link;
    int32_t m_Type = 0;
    int32_t m_Format = 0;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;

    ProceduralMaterial* m_Material = nullptr;
    uint32_t m_RuntimeFlags = 0;
    int m_UploadState = kProceduralUploadNothing;
    TextureParameters m_UploadedParameters;
    std::atomic<int> m_UploadedWidth{0}; // the worker's copy of the uploaded width
    TextureID m_SourceTextureID = 0;
};
