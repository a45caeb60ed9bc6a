#include "Runtime/GfxDevice/GLES/ES30/RenderTargetsGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/ReadbackGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace RenderTargetsGLES30Detail
{
RenderTargetsGLES30* g_Current = nullptr;

// Creation flags of the surface operations.
enum
{
    kFlagSRGB = 4,
    kFlagShadowMap = 8,
    kFlagPlaceholder = 0x40
};

// Colour formats a screenshot reads as GL_RGBA / GL_UNSIGNED_BYTE.
bool IsScreenshotFormat(unsigned internalFormat)
{
    switch (internalFormat)
    {
    case GL_RGB8: case GL_RGBA4: case GL_RGB5_A1: case GL_RGBA8: case GL_RGB10_A2: case GL_R8: case GL_RG8:
    case GL_SRGB8: case GL_SRGB8_ALPHA8: case GL_RGB565:
        return true;
    default:
        return false;
    }
}

bool IsUsableSurface(const RenderSurfaceGLES30* surface)
{
    return surface != nullptr && !surface->IsPlaceholder();
}

void BindFramebufferName(GLenum target, unsigned name)
{
    GLES().BindFramebuffer(target, name);
}

void SetOneDrawBuffer(GLenum buffer)
{
    GLES().DrawBuffers(1, &buffer);
}

// Resolves the read buffer of the bound read framebuffer into the scratch framebuffer (from the
// origin to the rectangle's far corner) and reads the rectangle from there as RGBA8. The scratch
// framebuffer stays bound for reading and drawing.
void ReadThroughScratch(const FramebufferGLES30& scratch, GLenum readBuffer, int x, int y, int w, int h,
                        uint8_t* rgba32)
{
    BindFramebufferName(GL_DRAW_FRAMEBUFFER, scratch.name);
    SetOneDrawBuffer(GL_COLOR_ATTACHMENT0);
    GLES().ReadBuffer(readBuffer);
    GLES().BlitFramebuffer(0, 0, x + w, y + h, 0, 0, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindFramebufferName(GL_READ_FRAMEBUFFER, scratch.name);
    GLES().ReadBuffer(GL_COLOR_ATTACHMENT0);
    GLES().ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
}
} // namespace RenderTargetsGLES30Detail

using namespace RenderTargetsGLES30Detail;

RenderTargetsGLES30* GetCurrentRenderTargetsGLES30()
{
    return g_Current;
}

RenderTargetsGLES30::RenderTargetsGLES30(GfxDevice& device)
    : m_Device(device), m_PlaceholderColor(CreateBackBufferPlaceholderColor()),
      m_PlaceholderDepth(CreateBackBufferPlaceholderDepth())
{
    g_Current = this;
}

RenderTargetsGLES30::~RenderTargetsGLES30()
{
    delete m_Cache;
    m_Cache = nullptr;
    delete m_PlaceholderColor;
    delete m_PlaceholderDepth;
    if (g_Current == this)
        g_Current = nullptr;
}

void RenderTargetsGLES30::InstallBackBufferPlaceholders()
{
    m_Device.SetBackBufferColorSurface(m_PlaceholderColor);
    m_Device.SetBackBufferDepthSurface(m_PlaceholderDepth);
}

FramebufferCacheGLES30& RenderTargetsGLES30::GetFramebufferCache()
{
    if (m_Cache == nullptr)
        m_Cache = new FramebufferCacheGLES30;
    return *m_Cache;
}

void RenderTargetsGLES30::SetBackBufferSurfaces(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth)
{
    RenderSurfaceGLES30* colors[1] = {color ? color : m_PlaceholderColor};
    RenderSurfaceGLES30* depthSurface = depth ? depth : m_PlaceholderDepth;
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    cache.SetBackBufferFramebuffer(cache.GetFramebuffer(FramebufferKey(1, colors, depthSurface, -1)));
    cache.BindBackBufferFramebuffer();
    m_Current = nullptr;
    m_Device.SetBackBufferColorSurface(colors[0]);
    m_Device.SetBackBufferDepthSurface(depthSurface);
}

void RenderTargetsGLES30::CountRenderTargetChange()
{
    ++m_Device.GetFrameStats().counters.renderTargetChanges;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction.

RenderSurfaceGLES30* RenderTargetsGLES30::CreateTextureSurface(TextureID textureID, unsigned internalFormat, int width,
                                                               int height, TextureDimension dim) const
{
    if (dim == kTexDimCube)
        return new RenderTextureCubeGLES30(textureID, internalFormat, width, height);
    if (dim == kTexDim2D)
        return new RenderTexture2DGLES30(textureID, internalFormat, width, height, false);
    return nullptr;
}

RenderSurfaceGLES30* RenderTargetsGLES30::CreateRenderBufferSurface(unsigned internalFormat, int width, int height,
                                                                    int samples, TextureDimension dim) const
{
    const int clamped = std::max(1, std::min(samples, std::max(1, GetGraphicsCaps().gles.maxSamples)));
    if (dim == kTexDimCube)
        return new RenderBufferCubeGLES30(internalFormat, width, height, clamped);
    if (dim == kTexDim2D)
        return new RenderBufferGLES30(internalFormat, width, height, clamped);
    return nullptr;
}

RenderSurfaceHandle RenderTargetsGLES30::CreateRenderColorSurface(TextureID textureID, int width, int height,
                                                                  int samples, int, TextureDimension dim,
                                                                  RenderTextureFormat format, uint32_t createFlags)
{
    const unsigned internalFormat =
        (createFlags & kFlagSRGB) ? GL_SRGB8_ALPHA8 : GetColorRenderTextureInternalFormat(format);
    // The depth-only formats have no colour storage: their colour surface stands in for nothing.
    if ((createFlags & kFlagPlaceholder) || internalFormat == 0)
        return new DummyRenderSurfaceGLES30(width, height, true);
    RenderSurfaceGLES30* surface = textureID != 0 && samples < 2
                                       ? CreateTextureSurface(textureID, internalFormat, width, height, dim)
                                       : CreateRenderBufferSurface(internalFormat, width, height, samples, dim);
    if (surface)
        surface->colorSurface = true;
    return surface;
}

RenderSurfaceHandle RenderTargetsGLES30::CreateRenderDepthSurface(TextureID textureID, int width, int height,
                                                                  int samples, TextureDimension dim,
                                                                  DepthBufferFormat depthFormat, uint32_t createFlags)
{
    const bool shadowMap = (createFlags & kFlagShadowMap) != 0;
    const unsigned internalFormat =
        shadowMap ? GetShadowMapDepthInternalFormat(depthFormat) : GetDepthRenderBufferInternalFormat(depthFormat);
    if (depthFormat == 0 || (createFlags & kFlagPlaceholder) || internalFormat == 0)
        return new DummyRenderSurfaceGLES30(width, height, false);
    if (textureID == 0 || samples >= 2)
        return CreateRenderBufferSurface(internalFormat, width, height, samples, dim);
    RenderSurfaceGLES30* surface = CreateTextureSurface(textureID, internalFormat, width, height, dim);
    if (surface && shadowMap)
    {
        // The surface constructor left the texture bound on unit 0.
        const GLenum target = dim == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        GLES().TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        GLES().TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return surface;
}

void RenderTargetsGLES30::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    RenderSurfaceGLES30* surface = RenderSurfaceGLES30::FromHandle(rs);
    if (surface == nullptr)
        return;
    if (m_Current != nullptr && m_Current->key.Uses(surface))
    {
        if (!IsForgettingLostContextNamesGLES())
            GetFramebufferCache().BindBackBufferFramebuffer();
        m_Current = nullptr;
    }
    if (m_Cache != nullptr)
        m_Cache->RemoveSurfaceFramebuffers(surface);
    delete surface;
    rs = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Binding.

bool RenderTargetsGLES30::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles,
                                           RenderSurfaceHandle depthHandle, int, int face)
{
    RenderSurfaceGLES30* colors[4] = {nullptr, nullptr, nullptr, nullptr};
    const int n = std::max(0, std::min(count, 4));
    for (int i = 0; i < n; ++i)
        colors[i] = colorHandles ? RenderSurfaceGLES30::FromHandle(colorHandles[i]) : nullptr;
    RenderSurfaceGLES30* depth = RenderSurfaceGLES30::FromHandle(depthHandle);
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    if (colors[0] != nullptr && colors[0]->backBuffer && depth != nullptr && depth->backBuffer)
    {
        if (m_Current == nullptr)
            return false;
        cache.BindBackBufferFramebuffer();
        m_Current = nullptr;
        CountRenderTargetChange();
        return true;
    }
    FramebufferGLES30* framebuffer = cache.GetFramebuffer(FramebufferKey(n, colors, depth, face));
    if (framebuffer == m_Current)
        return false;
    cache.BindFramebuffer(framebuffer);
    m_Current = framebuffer;
    CountRenderTargetChange();
    return true;
}

void RenderTargetsGLES30::RebindCurrent()
{
    if (m_Current != nullptr)
        BindFramebufferName(GL_FRAMEBUFFER, m_Current->name);
    else
        GetFramebufferCache().BindBackBufferFramebuffer();
}

void RenderTargetsGLES30::RestoreBackBufferBinding()
{
    if (m_Current == nullptr)
        return;
    GetFramebufferCache().BindBackBufferFramebuffer();
    m_Current = nullptr;
}

void RenderTargetsGLES30::InvalidateBackBufferDepth()
{
    RestoreBackBufferBinding();
    // Framebuffer 0 names its buffers GL_COLOR, GL_DEPTH and GL_STENCIL: an attachment name there is
    // GL_INVALID_ENUM.
    const GLenum depth = GetFramebufferCache().GetBackBufferFramebufferName() == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    GLES().InvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
}

bool RenderTargetsGLES30::CurrentTargetHasColor() const
{
    if (m_Current == nullptr)
        return true;
    for (int i = 0; i < m_Current->key.colorCount; ++i)
        if (IsUsableSurface(m_Current->key.color[i]))
            return true;
    return false;
}

int RenderTargetsGLES30::CurrentColorIndex() const
{
    if (m_Current == nullptr)
        return -1;
    for (int i = 0; i < m_Current->key.colorCount; ++i)
        if (IsUsableSurface(m_Current->key.color[i]))
            return i;
    return -1;
}

bool RenderTargetsGLES30::IsBackBufferMultisampled() const
{
    GLint sampleBuffers = 0, samples = 0;
    GLES().GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    GLES().GetIntegerv(GL_SAMPLES, &samples);
    return sampleBuffers > 0 || samples > 1;
}

RenderSurfaceHandle RenderTargetsGLES30::GetActiveRenderColorSurface(int index) const
{
    return FramebufferCacheGLES30::GetFramebufferColor(m_Current, index);
}

RenderSurfaceHandle RenderTargetsGLES30::GetActiveRenderDepthSurface() const
{
    return FramebufferCacheGLES30::GetFramebufferDepth(m_Current);
}

void RenderTargetsGLES30::ForgetAfterContextLoss()
{
    if (m_Cache != nullptr)
        m_Cache->ForgetAfterContextLoss();
    m_Current = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Resolves and discards.

void RenderTargetsGLES30::ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst)
{
    RenderSurfaceGLES30* source = RenderSurfaceGLES30::FromHandle(src);
    RenderSurfaceGLES30* destination = RenderSurfaceGLES30::FromHandle(dst);
    if (!IsUsableSurface(source) || !IsUsableSurface(destination))
        return;
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    FramebufferGLES30* to = cache.GetFramebuffer(FramebufferKey(1, &destination, nullptr, -1));
    FramebufferGLES30* from = cache.GetFramebuffer(FramebufferKey(1, &source, nullptr, -1));
    BindFramebufferName(GL_READ_FRAMEBUFFER, from->name);
    BindFramebufferName(GL_DRAW_FRAMEBUFFER, to->name);
    const int w = destination->width, h = destination->height;
    GLES().BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    RebindCurrent();
}

void RenderTargetsGLES30::DiscardContents(RenderSurfaceHandle& rs)
{
    RenderSurfaceGLES30* surface = RenderSurfaceGLES30::FromHandle(rs);
    if (surface == nullptr)
        return;
    if (m_Current != nullptr)
    {
        const FramebufferKey& key = m_Current->key;
        GLenum attachments[5];
        int n = 0;
        for (int i = 0; i < key.colorCount; ++i)
            if (key.color[i] == surface)
                attachments[n++] = GL_COLOR_ATTACHMENT0 + i;
        if (key.depth == surface)
            attachments[n++] = GL_DEPTH_STENCIL_ATTACHMENT;
        if (n > 0)
        {
            GLES().InvalidateFramebuffer(GL_FRAMEBUFFER, n, attachments);
            return;
        }
    }
    surface->SetDiscardPending(true);
}

void RenderTargetsGLES30::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurfaceGLES30* color = RenderSurfaceGLES30::FromHandle(colorHandle);
    RenderSurfaceGLES30* depth = RenderSurfaceGLES30::FromHandle(depthHandle);
    if (!IsUsableSurface(depth))
        return;
    // Only a framebuffer object with a depth attachment has depth to copy.
    if (m_Current == nullptr || !IsUsableSurface(m_Current->key.depth))
    {
        VOREL_ERROR("ResolveDepthIntoTexture(): the active render target has no depth buffer to copy");
        return;
    }
    FramebufferGLES30* target = GetFramebufferCache().GetFramebuffer(FramebufferKey(1, &color, depth, -1));
    BindFramebufferName(GL_FRAMEBUFFER, target->name);
    GLES().ReadBuffer(GL_NONE);
    BindFramebufferName(GL_READ_FRAMEBUFFER, m_Current->name);
    BindFramebufferName(GL_DRAW_FRAMEBUFFER, target->name);
    const int w = depth->width, h = depth->height;
    GLES().BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    BindFramebufferName(GL_FRAMEBUFFER, m_Current->name);
}

// ---------------------------------------------------------------------------------------------
// Screenshots and readback.

bool RenderTargetsGLES30::CaptureScreenshot(int x, int y, int w, int h, uint8_t* rgba32)
{
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    if (m_Current != nullptr)
    {
        const int index = CurrentColorIndex();
        const RenderSurfaceGLES30* color = index >= 0 ? m_Current->key.color[index] : nullptr;
        if (color == nullptr || !IsScreenshotFormat(color->internalFormat))
        {
            VOREL_ERROR("Active FBO is not compatible with screenshots");
            return false;
        }
        if (color->samples < 2)
        {
            GLES().ReadBuffer(GL_COLOR_ATTACHMENT0 + index);
            GLES().ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
            return true;
        }
        ReadThroughScratch(*cache.GetScratchFramebuffer(color->internalFormat, 0, color->width, color->height),
                           GL_COLOR_ATTACHMENT0 + index, x, y, w, h, rgba32);
        BindFramebufferName(GL_FRAMEBUFFER, m_Current->name);
        return true;
    }
    if (!IsBackBufferMultisampled())
    {
        GLES().ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        return true;
    }
    const unsigned format = GetFramebufferColorInternalFormat();
    if (format == 0)
    {
        VOREL_ERROR("Active FBO is not compatible with screenshots");
        return false;
    }
    const GLenum backBuffer = cache.GetBackBufferFramebufferName() != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK;
    ReadThroughScratch(*cache.GetScratchFramebuffer(format, 0, x + w, y + h), backBuffer, x, y, w, h, rgba32);
    cache.BindBackBufferFramebuffer();
    GLES().ReadBuffer(backBuffer);
    return true;
}

bool RenderTargetsGLES30::ReadbackImage(ImageReference& image, int x, int y, int w, int h, int destX, int destY)
{
    int targetWidth = 0, targetHeight = 0;
    if (m_Current != nullptr)
    {
        const int index = CurrentColorIndex();
        if (index >= 0)
        {
            targetWidth = m_Current->key.color[index]->width;
            targetHeight = m_Current->key.color[index]->height;
        }
    }
    else if (const RenderSurfaceBase* back = m_Device.GetBackBufferColorSurface())
    {
        targetWidth = back->width;
        targetHeight = back->height;
    }
    if (!ReadbackRectangleFitsGLES(image, x, y, w, h, destX, destY, targetWidth, targetHeight))
        return false;
    if (image.GetFormat() == kTexFormatRGBA32 && destX == 0 && image.GetRowBytes() == w * 4)
        return CaptureScreenshot(x, y, w, h, image.GetRowPtr(destY));
    std::vector<uint8_t> rgba((size_t)w * 4 * h, 0);
    const bool read = CaptureScreenshot(x, y, w, h, rgba.data());
    if (read)
        BlitRGBA32IntoImageGLES(image, rgba.data(), w, h, destX, destY);
    return read;
}

// ---------------------------------------------------------------------------------------------
// Grabs.

void RenderTargetsGLES30::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle,
                                                int x, int y, int w, int h)
{
    RenderSurfaceGLES30* color = RenderSurfaceGLES30::FromHandle(colorHandle);
    RenderSurfaceGLES30* depth = RenderSurfaceGLES30::FromHandle(depthHandle);
    if (color == nullptr)
        return;
    // A placeholder depth surface has nothing to receive depth.
    if (depth != nullptr && depth->IsPlaceholder())
        depth = nullptr;
    if (color->IsMultisampled() || (depth != nullptr && depth->IsMultisampled()))
    {
        VOREL_ERROR("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
        return;
    }
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    // glCopyTexSubImage2D refuses a multisampled read framebuffer: that back buffer takes the blits.
    if (depth == nullptr && color->kind == RenderSurfaceGLES30::kKindTexture2D && m_Current == nullptr &&
        !IsBackBufferMultisampled())
    {
        m_Device.SetTexture(kShaderFragment, 0, 0, color->textureID, kTexDim2D, std::numeric_limits<float>::infinity());
        GLES().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, w, h);
        return;
    }

    unsigned sourceColorFormat = 0, sourceDepthFormat = 0;
    GLenum readBuffer = GL_COLOR_ATTACHMENT0;
    int sourceWidth, sourceHeight;
    bool copyColor, copyDepth, colorMultisampled, depthMultisampled;
    if (m_Current != nullptr)
    {
        const int index = CurrentColorIndex();
        RenderSurfaceGLES30* sourceDepth = IsUsableSurface(m_Current->key.depth) ? m_Current->key.depth : nullptr;
        if (index < 0 || (depth != nullptr && sourceDepth == nullptr))
        {
            VOREL_ERROR(index < 0 ? "GrabIntoRenderTexture(): the active render target has no color buffer to grab"
                                  : "GrabIntoRenderTexture(): the active render target has no depth buffer to grab");
            return;
        }
        const RenderSurfaceGLES30* sourceColor = m_Current->key.color[index];
        readBuffer = GL_COLOR_ATTACHMENT0 + index;
        sourceWidth = sourceColor->width;
        sourceHeight = sourceColor->height;
        sourceColorFormat = sourceColor->internalFormat;
        sourceDepthFormat = sourceDepth ? sourceDepth->internalFormat : 0;
        copyColor = true;
        copyDepth = depth != nullptr;
        colorMultisampled = sourceColor->IsMultisampled();
        depthMultisampled = depth != nullptr && sourceDepth->IsMultisampled();
    }
    else
    {
        sourceColorFormat = GetFramebufferColorInternalFormat();
        sourceDepthFormat = GetFramebufferDepthInternalFormat();
        if (cache.GetBackBufferFramebufferName() == 0)
            readBuffer = GL_BACK;
        sourceWidth = x + w;
        sourceHeight = y + h;
        copyColor = sourceColorFormat != 0;
        copyDepth = depth != nullptr && sourceDepthFormat != 0;
        colorMultisampled = depthMultisampled = IsBackBufferMultisampled();
    }
    const GLbitfield mask = (copyColor ? GL_COLOR_BUFFER_BIT : 0) | (copyDepth ? GL_DEPTH_BUFFER_BIT : 0);
    if (mask == 0)
        return;

    RenderSurfaceGLES30* colors[1] = {color};
    FramebufferGLES30* destination = cache.GetFramebuffer(FramebufferKey(1, colors, depth, -1));
    const bool colorResolves = copyColor && colorMultisampled;
    const bool depthResolves = copyDepth && depthMultisampled;
    const bool direct = (!colorResolves && !depthResolves) ||
                        (x == 0 && y == 0 && (!colorResolves || sourceColorFormat == color->internalFormat) &&
                         (!depthResolves || sourceDepthFormat == depth->internalFormat));
    if (direct)
    {
        BindFramebufferName(GL_DRAW_FRAMEBUFFER, destination->name);
        SetOneDrawBuffer(GL_COLOR_ATTACHMENT0);
        GLES().ReadBuffer(readBuffer);
    }
    else
    {
        FramebufferGLES30* resolved = cache.GetScratchFramebuffer(copyColor ? sourceColorFormat : 0,
                                                                  copyDepth ? sourceDepthFormat : 0, sourceWidth,
                                                                  sourceHeight);
        BindFramebufferName(GL_DRAW_FRAMEBUFFER, resolved->name);
        GLES().ReadBuffer(readBuffer);
        SetOneDrawBuffer(GL_COLOR_ATTACHMENT0);
        GLES().BlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, sourceWidth, sourceHeight, mask, GL_NEAREST);
        BindFramebufferName(GL_READ_FRAMEBUFFER, resolved->name);
        BindFramebufferName(GL_DRAW_FRAMEBUFFER, destination->name);
        GLES().ReadBuffer(GL_COLOR_ATTACHMENT0);
        SetOneDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    GLES().BlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, mask, GL_NEAREST);
    RebindCurrent();
    GLES().ReadBuffer(m_Current == nullptr && cache.GetBackBufferFramebufferName() == 0 ? GL_BACK
                                                                                       : GL_COLOR_ATTACHMENT0);
}
