#pragma once

// Class 84: a texture that cameras, image effects and scripts render into. It holds the target's
// settings (size, anti-aliasing, colour and depth formats, dimension, mipmaps, sRGB) and, once
// created, up to three device surfaces: colour, a resolve surface for multisampled targets on
// devices that cannot resolve by themselves, and depth. Surfaces are made on first activation
// (or by Create) and dropped by Release; the settings change only while there are none. Every
// awakened render texture is in one global list so that all can be released at once (device
// loss, graphics reload). Main thread only.

#include "Runtime/Textures/Texture.h"

enum RenderTextureFormatValue
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatA2R10G10B10 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatValueCount = 21
};

enum DepthBufferFormatValue
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2 // with stencil where the device has one
};

// Formats 1 and 3.
bool IsDepthRenderTextureFormat(int format);
// Formats that the device may be unable to filter: 2, 13, 15 and the depth formats.
bool IsPointFilterCandidateRenderTextureFormat(int format);
// The single-sample memory estimate in bytes of a render texture of that description: colour
// bytes per pixel (none for depth and shadow-map formats the device keeps in its depth buffer),
// times six faces or the volume depth, a third more with mipmaps, plus the depth buffer.
int64_t EstimateRenderTextureMemory(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                    int dimension, bool mipMap);

// Flags of RenderTexture::SetActive and SetActiveBuffers.
enum
{
    kRTActiveKeepViewport = 1, // leave the viewport alone
    kRTActiveResolve = 2,      // resolve the previous multisampled target even when rebinding it
    kRTActiveDeviceFlagsShift = 2 // bits 2-3 travel to the device as its bits 0-1
};

class RenderTexture : public Texture
{
    VOREL_OBJECT_CLASS(RenderTexture, Texture)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    // Releases, leaves the global list, gives the depth texture ID back.
    ~RenderTexture() override;

    // Clamps the stored settings, joins the global list and updates the texel size.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // The memory estimate times the anti-aliasing factor.
    size_t GetRuntimeMemorySize() const override;

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountUploadMipmaps() const override { return 1; }
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Queries.
    static bool IsSupported();
    // The device has a stencil buffer and the depth format (the back buffer's for null) is 24-bit.
    static bool SupportsStencil(const RenderTexture* texture);
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    static RenderTexture* GetActive();

    // Creation and release. Create logs every failure and leaves the texture without surfaces.
    bool Create();
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    void Release();
    // Makes the back buffer active, then releases every render texture of the global list.
    static void ReleaseAll();
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Activation: the texture's surfaces (created when needed) or, for null, the back buffer.
    // False when the same surfaces were already active.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int face = -1, uint32_t flags = 0);
    static bool SetActiveBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* texture, int mipLevel, int face, uint32_t flags);
    static void SetSRGBWriteForActive(const RenderTexture* texture);
    void ResolveAntiAliasedSurface();

    // Contents. For null, DiscardContents works on the back buffer's surfaces.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void DiscardContentsAll() { DiscardContents(this, true, true); }
    void MarkRestoreExpected();
    void GrabPixels(int x, int y, int width, int height);
    void CorrectVerticalTexelSize(bool positive);
    void SetGlobalShaderProperty(const char* name);

    // Setters: each refuses (with its error) once the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool enable);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }

    // Set by the temporary pool: the contents need not survive (passed to the device as a
    // surface flag), and the depth surface hint (creation flag 0x20).
    void SetSurfaceFlagHint(bool hint) { m_SurfaceFlagHint = hint; }
    bool GetSurfaceFlagHint() const { return m_SurfaceFlagHint; }
    void SetDepthSurfaceHint(bool hint) { m_DepthSurfaceHint = hint; }
    bool GetDepthSurfaceHint() const { return m_DepthSurfaceHint; }
    // Set by camera code: flip the projection while this texture is active.
    void SetInvertProjectionWhenActive(bool invert) { m_InvertProjectionWhenActive = invert; }

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool GetDepthHasTexture() const { return m_DepthHasTexture; }
    int64_t GetRegisteredMemory() const { return m_RegisteredMemory; }

    // The single-sample estimate in bytes (64-bit: large float cubes exceed 32 bits).
    int64_t EstimateMemory() const;

    // The global list, in joining order.
    static size_t GetLiveCount();

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void DestroySurfaces();
    void UpdateTexelSize();
    void JoinList();
    void LeaveList();
    bool RefuseIfCreated(const char* message);

    int32_t m_Width, m_Height;
    int32_t m_AntiAliasing;
    int32_t m_VolumeDepth;
    int32_t m_ColorFormat;
    int32_t m_DepthFormat;
    int32_t m_Dimension;
    bool m_MipMap, m_GenerateMips, m_SRGB, m_EnableRandomWrite;
    bool m_SurfaceFlagHint;
    bool m_DepthSurfaceHint;
    bool m_InvertProjectionWhenActive;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    int64_t m_RegisteredMemory;
    RenderTexture* m_ListPrev;
    RenderTexture* m_ListNext;
    bool m_InList;
    bool m_DepthHasTexture;
};

template<class TransferFunction>
void RenderTexture::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return; // no references
    else if constexpr (TransferFunction::kIsReading)
    {
        // Damaged data leaves the settings as they were; the reader reports it.
        const int32_t ints[5] = {m_Width, m_Height, m_AntiAliasing, m_DepthFormat, m_ColorFormat};
        const bool flags[3] = {m_MipMap, m_GenerateMips, m_SRGB};
        const GLTextureSettings settings = m_TextureSettings;
        TransferFields(transfer);
        if (transfer.IsCorrupted())
        {
            m_Width = ints[0];
            m_Height = ints[1];
            m_AntiAliasing = ints[2];
            m_DepthFormat = ints[3];
            m_ColorFormat = ints[4];
            m_MipMap = flags[0];
            m_GenerateMips = flags[1];
            m_SRGB = flags[2];
            m_TextureSettings = settings;
        }
    }
    else
        TransferFields(transfer);
}
