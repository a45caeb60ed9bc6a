#include "Runtime/Textures/RenderTexture.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace RenderTextureDetail
{
// The global list of awakened render textures (head and tail; nodes live in the textures).
RenderTexture* g_RTListHead = nullptr;
RenderTexture* g_RTListTail = nullptr;
size_t g_RTListCount = 0;
bool g_RenderTexturesEnabled = true;

// Bytes per pixel of the colour formats 0-20.
const int kRTColorFormatBytes[kRTFormatValueCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};

int RTMipCountForSize(int width, int height)
{
    int side = std::max(width, height);
    int count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

// Whether the device samples the format with filtering: half formats need half-float filtering,
// depth formats are always point-sampled.
bool CanFilterRTFormat(int format)
{
    if (IsDepthRenderTextureFormat(format))
        return false;
    return GetGraphicsCaps().hasHalfFloatFiltering;
}

bool RTMipMapAllowedForDimension(int dimension)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMipMappedRenderTextures)
        return false;
    if (dimension == kTexDimCube && caps.noMipMappedCubeRenderTextures)
        return false;
    if (dimension == kTexDim3D && caps.noMipMappedVolumeRenderTextures)
        return false;
    return true;
}

// Products of stored sizes saturate instead of overflowing: an estimate past 2^63 bytes is no
// texture that can exist.
int64_t SaturatingMultiplyRT(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_mul_overflow(a, b, &result))
        return INT64_MAX;
    return result;
}

int64_t SaturatingAddRT(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_add_overflow(a, b, &result))
        return INT64_MAX;
    return result;
}

bool IsRTColorFormatSupported(int format)
{
    return format >= 0 && format < kRTFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
}
} // namespace RenderTextureDetail

using namespace RenderTextureDetail;

bool IsDepthRenderTextureFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

bool IsPointFilterCandidateRenderTextureFormat(int format)
{
    return format == kRTFormatARGBHalf || format == kRTFormatRGHalf || format == kRTFormatRHalf ||
           IsDepthRenderTextureFormat(format);
}

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(256), m_Height(256), m_AntiAliasing(1), m_VolumeDepth(1),
      m_ColorFormat(kRTFormatARGB32), m_DepthFormat(kDepthFormat24), m_Dimension(kTexDim2D), m_MipMap(false),
      m_GenerateMips(true), m_SRGB(false), m_EnableRandomWrite(false), m_SurfaceFlagHint(false),
      m_DepthSurfaceHint(false), m_InvertProjectionWhenActive(true), m_SecondaryTexID(0), m_ColorHandle(nullptr),
      m_ResolvedColorHandle(nullptr), m_DepthHandle(nullptr), m_RegisteredMemory(0), m_ListPrev(nullptr),
      m_ListNext(nullptr), m_InList(false), m_DepthHasTexture(false)
{
    if (IsGfxDeviceCreated())
        m_SecondaryTexID = GetCurrentGfxDeviceForTexture().CreateTextureID();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    Release();
    LeaveList();
    if (m_SecondaryTexID != 0)
    {
        TextureIDMap::Remove(m_SecondaryTexID);
        if (IsGfxDeviceCreated())
            GetCurrentGfxDeviceForTexture().FreeTextureID(m_SecondaryTexID);
        m_SecondaryTexID = 0;
    }
}

void RenderTexture::JoinList()
{
    if (m_InList)
        return;
    m_ListPrev = g_RTListTail;
    m_ListNext = nullptr;
    if (g_RTListTail)
        g_RTListTail->m_ListNext = this;
    else
        g_RTListHead = this;
    g_RTListTail = this;
    m_InList = true;
    ++g_RTListCount;
}

void RenderTexture::LeaveList()
{
    if (!m_InList)
        return;
    if (m_ListPrev)
        m_ListPrev->m_ListNext = m_ListNext;
    else
        g_RTListHead = m_ListNext;
    if (m_ListNext)
        m_ListNext->m_ListPrev = m_ListPrev;
    else
        g_RTListTail = m_ListPrev;
    m_ListPrev = m_ListNext = nullptr;
    m_InList = false;
    --g_RTListCount;
}

size_t RenderTexture::GetLiveCount()
{
    return g_RTListCount;
}

void RenderTexture::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::min(std::max(m_AntiAliasing, 1), 8);
    const bool depthFormat = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depthFormat)
        m_MipMap = false;
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (depthFormat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsPointFilterCandidateRenderTextureFormat(m_ColorFormat) && !CanFilterRTFormat(m_ColorFormat))
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
    JoinList();
    UpdateTexelSize();
}

int64_t EstimateRenderTextureMemory(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                    int dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int64_t bytesPerPixel = 0;
    if (colorFormat >= 0 && colorFormat < kRTFormatValueCount)
        bytesPerPixel = kRTColorFormatBytes[colorFormat];
    if ((colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
        (colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap))
        bytesPerPixel = 0;
    const int64_t pixels = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0));
    int64_t color = SaturatingMultiplyRT(bytesPerPixel, pixels);
    if (dimension == kTexDimCube)
        color = SaturatingMultiplyRT(color, 6);
    else if (dimension == kTexDim3D)
        color = SaturatingMultiplyRT(color, std::max(volumeDepth, 1));
    if (caps.hasMipMappedRenderTextures && mipMap)
        color = SaturatingAddRT(color, color / 3);
    const int64_t depthBytes = depthFormat == kDepthFormat16 ? 2 : (depthFormat == kDepthFormat24 ? 4 : 0);
    return SaturatingAddRT(color, SaturatingMultiplyRT(pixels, depthBytes));
}

int64_t RenderTexture::EstimateMemory() const
{
    return EstimateRenderTextureMemory(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                       m_MipMap);
}

size_t RenderTexture::GetRuntimeMemorySize() const
{
    return size_t(SaturatingMultiplyRT(EstimateMemory(), std::max(m_AntiAliasing, 1)));
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthHasTexture)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.Apply(m_TexID, m_Dimension, m_MipMap, colorSpace);
    if (m_DepthHasTexture)
        m_TextureSettings.Apply(m_SecondaryTexID, m_Dimension, m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

bool RenderTexture::IsSupported()
{
    return GetGraphicsCaps().hasRenderToTexture && g_RenderTexturesEnabled;
}

bool RenderTexture::SupportsStencil(const RenderTexture* texture)
{
    if (!GetGraphicsCaps().hasStencil)
        return false;
    const int depthFormat = texture ? texture->m_DepthFormat : GetGfxDevice().GetBackBufferDepthKind();
    return depthFormat == kDepthFormat24;
}

RenderTexture* RenderTexture::GetActive()
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    return static_cast<RenderTexture*>(GetGfxDevice().GetActiveRenderTexture());
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.GetFrameStats().extraMemory -= m_RegisteredMemory;
    m_RegisteredMemory = 0;
    if (m_ColorHandle)
        device.DestroyRenderSurface(m_ColorHandle);
    if (m_ResolvedColorHandle)
        device.DestroyRenderSurface(m_ResolvedColorHandle);
    if (m_DepthHandle)
        device.DestroyRenderSurface(m_DepthHandle);
    m_ColorHandle = m_ResolvedColorHandle = m_DepthHandle = nullptr;
}

bool RenderTexture::Create()
{
    if (!IsSupported())
        return false;
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();

    if (m_Width < 1 || m_Height < 1)
    {
        VOREL_ERROR_OBJECT("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || m_Width != m_Height))
    {
        VOREL_ERROR_OBJECT("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                           GetInstanceID());
        return false;
    }
    while (!device.CanCreateRenderTarget(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            VOREL_ERROR_OBJECT("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        if (caps.maxRenderTextureSize <= 3)
        {
            VOREL_ERROR_OBJECT("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        const int width = std::max(m_Width / 2, 4);
        const int height = std::max(m_Height / 2, 4);
        // A device that refuses even the smallest size would otherwise be asked forever.
        if (width == m_Width && height == m_Height)
        {
            VOREL_ERROR_OBJECT("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        m_Width = width;
        m_Height = height;
    }
    if (!IsRTColorFormatSupported(m_ColorFormat))
    {
        VOREL_ERROR_OBJECT("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!powerOfTwo && caps.npotRT == 0)
    {
        VOREL_ERROR_OBJECT("RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        VOREL_ERROR_OBJECT("RenderTexture.Create failed: cubemap not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.has3DTexture || !caps.hasRenderTo3D))
    {
        VOREL_ERROR_OBJECT("RenderTexture.Create failed: volume texture not supported.", GetInstanceID());
        return false;
    }

    int samples = std::min(std::max(m_AntiAliasing, 1), 8);
    if (!(m_Dimension == kTexDim2D && caps.hasMultiSample))
        samples = 1;
    const bool mipMapped = m_MipMap && RTMipMapAllowedForDimension(m_Dimension) && powerOfTwo && samples < 2;
    const bool separateResolve = samples >= 2 && !caps.hasMultiSampleAutoResolve;

    TextureID colorTexID = 0, resolveTexID = 0, depthTexID = 0;
    m_DepthHasTexture = false;
    if ((m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
        (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap))
        depthTexID = m_TexID;
    else
    {
        if (separateResolve)
            resolveTexID = m_TexID;
        else
            colorTexID = m_TexID;
        if (m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone && caps.hasNativeDepthTexture &&
            samples == 1 && !caps.noSampledRenderTargetDepth)
        {
            depthTexID = m_SecondaryTexID;
            m_DepthHasTexture = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mipMapped)
        colorFlags |= 2;
    if (m_GenerateMips)
        colorFlags |= 0x80;
    if (m_SRGB)
        colorFlags |= 4;
    if (m_EnableRandomWrite)
        colorFlags |= 0x10;
    if (colorTexID == 0 && samples < 2)
        colorFlags |= 0x40;

    m_ColorHandle = device.CreateRenderColorSurface(colorTexID, m_Width, m_Height, samples, m_VolumeDepth,
                                                    (TextureDimension)m_Dimension, m_ColorFormat, colorFlags);
    // The resolve surface carries the texture; a depth-format target keeps its texture on the
    // depth surface and needs none.
    if (separateResolve && resolveTexID != 0)
        m_ResolvedColorHandle = device.CreateRenderColorSurface(resolveTexID, m_Width, m_Height, 1, m_VolumeDepth,
                                                                (TextureDimension)m_Dimension, m_ColorFormat,
                                                                colorFlags);
    uint32_t depthFlags = m_ColorFormat == kRTFormatShadowMap ? 8 : 0;
    if (m_DepthSurfaceHint)
        depthFlags |= 0x20;
    m_DepthHandle = device.CreateRenderDepthSurface(depthTexID, m_Width, m_Height, samples,
                                                    (TextureDimension)m_Dimension, m_DepthFormat, depthFlags);

    if (!m_ColorHandle && !m_DepthHandle)
    {
        if (m_ResolvedColorHandle)
            device.DestroyRenderSurface(m_ResolvedColorHandle);
        m_ResolvedColorHandle = nullptr;
        m_DepthHasTexture = false;
        VOREL_ERROR_OBJECT("RenderTexture.Create failed", GetInstanceID());
        return false;
    }

    m_RegisteredMemory = (int64_t)GetRuntimeMemorySize();
    device.GetFrameStats().extraMemory += m_RegisteredMemory;
    if (m_SurfaceFlagHint)
    {
        if (m_ColorHandle)
            device.SetRenderSurfaceFlags(m_ColorHandle, 2, ~3u);
        if (m_DepthHandle)
            device.SetRenderSurfaceFlags(m_DepthHandle, 2, ~3u);
    }
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySettings();
    UpdateTexelSize();
    return true;
}

RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (!IsSupported() || texture == nullptr)
        return nullptr;
    if (texture->m_ColorHandle)
        return texture;
    if (!texture->m_DepthHandle)
        texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

void RenderTexture::Release()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.GetActiveRenderTexture() == this)
    {
        VOREL_ERROR_OBJECT("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device.SetActiveRenderTexture(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    if (!IsGfxDeviceCreated())
        return;
    SetActive(nullptr);
    for (RenderTexture* texture = g_RTListHead; texture; texture = texture->m_ListNext)
        texture->Release();
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
        ReleaseAll();
    g_RenderTexturesEnabled = enabled;
}

bool RenderTexture::IsEnabled()
{
    return g_RenderTexturesEnabled;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    RenderTexture* target = CreateIfNeeded(texture);
    if (target)
    {
        color = target->m_ColorHandle;
        depth = target->m_DepthHandle;
        if (!target->m_MipMap)
            mipLevel = 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    return SetActiveBuffers(1, &color, depth, target, mipLevel, face, flags);
}

bool RenderTexture::SetActiveBuffers(int count, const RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depth,
                                     RenderTexture* texture, int mipLevel, int face, uint32_t flags)
{
    enum { kMaxColors = 8 };
    GfxDevice& device = GetGfxDevice();
    count = std::min(std::max(count, 1), (int)kMaxColors);
    RenderSurfaceHandle colors[kMaxColors] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = colorSurfaces ? colorSurfaces[i] : nullptr;

    if (!IsSupported())
    {
        for (int i = 0; i < count; ++i)
            colors[i] = nullptr;
        colors[0] = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        texture = nullptr;
    }

    const bool textureSurface = colors[0] != nullptr && !colors[0]->backBuffer;
    const int clampWidth = textureSurface ? colors[0]->width : 1;
    const int clampHeight = textureSurface ? colors[0]->height : 1;
    mipLevel = std::min(std::max(mipLevel, 0), RTMipCountForSize(clampWidth, clampHeight) - 1);

    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    RenderTexture* previous = static_cast<RenderTexture*>(device.GetActiveRenderTexture());
    if ((colors[0] != previousColor || (flags & kRTActiveResolve)) && previous && previous->m_AntiAliasing > 1)
        previous->ResolveAntiAliasedSurface();

    uint32_t deviceFlags = (flags & kRTActiveResolve) ? 8u : 0u;
    deviceFlags |= (flags >> kRTActiveDeviceFlagsShift) & 3u;
    device.SetRenderTargetsWithFlags(count, colors, depth, mipLevel, face, deviceFlags);

    if (colors[0] == previousColor && depth == previousDepth && textureSurface)
        return false;

    device.SetActiveRenderTexture(texture);
    const bool textureTarget = texture != nullptr && textureSurface;
    if (!(flags & kRTActiveKeepViewport))
    {
        if (textureTarget)
            device.SetViewport(0, 0, texture->m_Width >> mipLevel, texture->m_Height >> mipLevel);
        else
        {
            const RectInt& window = GetRenderManager().GetWindowPixelRect();
            device.SetViewport(window.x, window.y, window.width, window.height);
        }
    }
    device.SetInvertProjectionMatrix(textureTarget && texture->m_InvertProjectionWhenActive &&
                                     !device.UsesGLClipSpace());
    return true;
}

void RenderTexture::SetSRGBWriteForActive(const RenderTexture* texture)
{
    const bool linear = GetActiveColorSpace() == 1;
    GetGfxDevice().SetSRGBWrite(linear && (texture == nullptr || texture->m_SRGB));
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    if (m_ResolvedColorHandle)
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    if (texture == nullptr)
    {
        RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
        RenderSurfaceHandle backDepth = device.GetBackBufferDepthSurface();
        if (color && backColor)
            device.DiscardContents(backColor);
        if (depth && backDepth)
            device.DiscardContents(backDepth);
        return;
    }
    if (!texture->IsCreated())
        return;
    if (color)
    {
        if (texture->m_ColorHandle)
            device.DiscardContents(texture->m_ColorHandle);
        if (texture->m_ResolvedColorHandle)
            device.DiscardContents(texture->m_ResolvedColorHandle);
    }
    if (depth && texture->m_DepthHandle)
        device.DiscardContents(texture->m_DepthHandle);
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice& device = GetGfxDevice();
    if (m_ColorHandle)
        device.ExpectRestoreOnSurface(m_ColorHandle);
    if (m_DepthHandle)
        device.ExpectRestoreOnSurface(m_DepthHandle);
    if (m_ResolvedColorHandle)
        device.ExpectRestoreOnSurface(m_ResolvedColorHandle);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    CreateIfNeeded(this);
    // A multisampled texture is read from its resolve surface when it has one.
    RenderSurfaceHandle target = (m_AntiAliasing > 1 && m_ResolvedColorHandle) ? m_ResolvedColorHandle : m_ColorHandle;
    if (!target)
        return;
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(target, m_DepthHandle, x, y, width, height);
    ++device.GetFrameStats().counters.renderTargetChanges;
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    if (GetGfxDevice().UsesGLClipSpace())
        return;
    const float size = std::fabs(m_TexelSizeY);
    m_TexelSizeY = positive ? size : -size;
}

void RenderTexture::SetGlobalShaderProperty(const char* name)
{
    Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties();
    if (sheet == nullptr)
        return;
    const FastPropertyName property(name);
    sheet->SetTexture(property, this);
    if (Tintscript::TexEnv* env = sheet->GetTexEnv(property))
    {
        env->m_MatrixName = -1;
        env->m_Matrix.SetIdentity();
        env->SetScale(1.0f, 1.0f);
        env->SetOffset(0.0f, 0.0f);
        env->m_IsIdentity = 1;
    }
}

bool RenderTexture::RefuseIfCreated(const char* message)
{
    if (!IsCreated())
        return false;
    VOREL_ERROR_OBJECT(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseIfCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseIfCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseIfCreated("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseIfCreated("Changing format of render texture that is loaded not supported!"))
        return;
    if (format == kRTFormatDefault)
        format = GetGfxDevice().GetDefaultRTFormat();
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (RefuseIfCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth)
        return;
    if (RefuseIfCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
        VOREL_ERROR_OBJECT("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
    if (samples == m_AntiAliasing)
        return;
    if (RefuseIfCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    const bool value = mipMap && RTMipMapAllowedForDimension(m_Dimension);
    if (value == m_MipMap)
        return;
    if (RefuseIfCreated("Setting mipmap mode of render texture that is loaded not supported!"))
        return;
    m_MipMap = value;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (RefuseIfCreated("Can't change mipmap generation of already created RenderTexture"))
        return;
    if (!generate && m_MipMap && m_DepthFormat != kDepthFormatNone)
    {
        VOREL_WARNING_OBJECT("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                             GetInstanceID());
        return;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseIfCreated("Changing srgb mode of render texture that is loaded not supported!"))
        return;
    m_SRGB = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (enable == m_EnableRandomWrite)
        return;
    if (RefuseIfCreated("Can't change random write mode of already created render texture!"))
        return;
    m_EnableRandomWrite = enable;
}

namespace RenderTextureDetail
{
void RenderTextureStaticInitialize()
{
    RegisterReloadGraphicsStep(kReloadRenderTextures, &RenderTexture::ReleaseAll);
}
} // namespace RenderTextureDetail

VOREL_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
VOREL_IMPLEMENT_CLASS(RenderTexture, &RenderTextureDetail::RenderTextureStaticInitialize, nullptr, nullptr)
