// Render surfaces and framebuffers of the ES 2.0 device: surface creation as textures or render
// buffers, the render-target setup with deferred binding, the framebuffer cache keyed by setup,
// discard on unbind and clear on bind, multisample resolve and copies of the current target.
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/FramebufferBitsGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace RenderSurfacesGLESDetail
{
auto SetupTie(const RenderTargetSetupGLES& s)
{
    return std::make_tuple((uintptr_t)s.color[0], (uintptr_t)s.color[1], (uintptr_t)s.color[2],
                           (uintptr_t)s.color[3], (uintptr_t)s.depth, s.colorCount, s.mipLevel, s.face);
}

unsigned HalfFloatType()
{
    const int type = GetGraphicsCaps().gles.halfFloatVertexType;
    return type ? (unsigned)type : 0x8D61u; // GL_HALF_FLOAT_OES
}

// GL format and component type of a colour render-texture format (0 when it has none).
void ColorFormatGL(int format, bool srgb, unsigned& glFormat, unsigned& type)
{
    glFormat = 0;
    type = 0;
    switch (format)
    {
    case 0: case 2: case 5: case 6: case 11: glFormat = GL_RGBA; break;
    case 4: glFormat = GL_RGB; break;
    case 12: case 13: glFormat = GL_RG_EXT; break;
    case 14: case 15: case 16: glFormat = GL_RED_EXT; break;
    default: break;
    }
    switch (format)
    {
    case 0: case 16: type = GL_UNSIGNED_BYTE; break;
    case 2: case 13: case 15: type = HalfFloatType(); break;
    case 4: type = GL_UNSIGNED_SHORT_5_6_5; break;
    case 5: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case 6: type = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case 11: case 12: case 14: type = GL_FLOAT; break;
    default: break;
    }
    if (srgb && format == 0)
        glFormat = GL_SRGB_ALPHA_EXT;
}

// Render-buffer storage of a colour format without a texture (0: none). Formats 5 and 6 get
// their 16-bit storage; an unsized 0 would make the framebuffer incomplete.
unsigned ColorRenderbufferFormat(int format)
{
    switch (format)
    {
    case 0: return GL_RGBA8_OES;
    case 4: return GL_RGB565;
    case 5: return GL_RGBA4;
    case 6: return GL_RGB5_A1;
    default: return 0;
    }
}

void RenderbufferStorage(unsigned internalFormat, int width, int height, int samples)
{
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (samples > 1 && ext.RenderbufferStorageMultisample != nullptr &&
        (GetGraphicsCaps().gles.hasMultisampleResolve || GetGraphicsCaps().gles.hasMultisampleRenderToTexture))
        ext.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        GLES().RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
}

bool HasResolvePath()
{
    return GetGraphicsCaps().gles.hasMultisampleResolve && GetGlesExtensions().ResolveMultisampleFramebuffer != nullptr;
}

GfxDeviceGLES20& CurrentDevice()
{
    return static_cast<GfxDeviceGLES20&>(GetGfxDevice());
}
} // namespace RenderSurfacesGLESDetail

using namespace RenderSurfacesGLESDetail;

bool RenderTargetSetupGLES::operator==(const RenderTargetSetupGLES& o) const
{
    return SetupTie(*this) == SetupTie(o);
}

bool RenderTargetSetupGLES::Uses(const RenderSurfaceGLES* surface) const
{
    if (surface == nullptr)
        return false;
    if (depth == surface)
        return true;
    for (int i = 0; i < colorCount && i < 4; ++i)
        if (color[i] == surface)
            return true;
    return false;
}

bool RenderTargetSetupLessGLES::operator()(const RenderTargetSetupGLES& a, const RenderTargetSetupGLES& b) const
{
    return SetupTie(a) < SetupTie(b);
}

void GfxDeviceGLES20::BindFramebufferGLES(unsigned framebuffer)
{
    if (m_BoundFramebuffer != (int)framebuffer)
    {
        GLES().BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m_BoundFramebuffer = (int)framebuffer;
    }
}

bool GfxDeviceGLES20::HasDiscard() const
{
    return !forceNoDiscard && GetGraphicsCaps().gles.hasDiscardFramebuffer &&
           GetGlesExtensions().DiscardFramebuffer != nullptr;
}

void GfxDeviceGLES20::UpdateDepthBufferFormat()
{
    const int bits = ReadBoundFramebufferDepthBitsGLES().depth;
    m_BackBufferDepthKind = bits == 0 ? 0 : (bits == 16 ? 1 : 2);
}

void GfxDeviceGLES20::CaptureDefaultFramebuffer()
{
    if (m_DefaultFramebufferCaptured)
        return;
    m_DefaultFramebufferCaptured = true;
    GLint bound = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    m_BoundFramebuffer = bound;
    m_BackBufferFramebuffer = (unsigned)bound;
    m_FramebufferCache[m_BackBufferSetup] = (unsigned)bound;
    UpdateDepthBufferFormat();
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction.

RenderSurfaceGLES* GfxDeviceGLES20::CreateColorSurfaceGLES(TextureID textureID, int width, int height, int dimension,
                                                           uint32_t flags, int format, int samples)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || format < 0 || format >= kRTFormatCount || !caps.supportsRenderTextureFormat[format])
        return nullptr;
    unsigned renderbufferFormat = 0;
    if (textureID == 0 && format != 1 && format != 3)
    {
        renderbufferFormat = ColorRenderbufferFormat(format);
        if (renderbufferFormat == 0)
            return nullptr;
    }
    RenderSurfaceGLES* rs = new RenderSurfaceGLES();
    rs->textureID = textureID;
    rs->width = width;
    rs->height = height;
    rs->samples = std::max(1, std::min(samples, std::max(1, caps.gles.maxSamples)));
    rs->flags = flags;
    rs->colorSurface = true;
    rs->format = format;
    rs->dimension = dimension == kTexDimCube ? kTexDimCube : kTexDim2D;
    if (format == 1 || format == 3)
        return rs;
    if (textureID == 0)
    {
        GLES().GenRenderbuffers(1, &rs->renderBuffer);
        GLES().BindRenderbuffer(GL_RENDERBUFFER, rs->renderBuffer);
        RenderbufferStorage(renderbufferFormat, width, height, rs->samples);
        return rs;
    }
    GetOrCreateGLTextureName(textureID);
    BindTextureForEditingGLES(m_State, textureID, rs->dimension);
    unsigned glFormat, type;
    ColorFormatGL(format, (flags & 4) != 0, glFormat, type);
    const GLenum target = rs->dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (rs->dimension == kTexDimCube)
    {
        for (int face = 0; face < 6; ++face)
            GLES().TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, (GLint)glFormat, width, height, 0, glFormat,
                              type, nullptr);
    }
    else
    {
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLES().TexImage2D(GL_TEXTURE_2D, 0, (GLint)glFormat, width, height, 0, glFormat, type, nullptr);
    }
    if (flags & 2)
        GLES().GenerateMipmap(target);
    return rs;
}

RenderSurfaceGLES* GfxDeviceGLES20::CreateDepthSurfaceGLES(TextureID textureID, int width, int height, uint32_t flags,
                                                           int depthFormat, int samples)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture)
        return nullptr;
    RenderSurfaceGLES* rs = new RenderSurfaceGLES();
    rs->textureID = textureID;
    rs->width = width;
    rs->height = height;
    rs->samples = std::max(1, std::min(samples, std::max(1, caps.gles.maxSamples)));
    rs->flags = flags;
    rs->format = depthFormat;
    unsigned internal, format, type;
    if (depthFormat == 2 && caps.gles.hasPackedDepthStencil)
    {
        rs->hasStencil = true;
        internal = GL_DEPTH24_STENCIL8_OES;
        format = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
    }
    else if (depthFormat == 2 && caps.gles.hasDepth24)
    {
        internal = GL_DEPTH_COMPONENT24_OES;
        format = GL_DEPTH_COMPONENT;
        type = GL_UNSIGNED_INT;
    }
    else
    {
        internal = caps.gles.hasNonLinearDepth16 ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
        format = GL_DEPTH_COMPONENT;
        type = GL_UNSIGNED_SHORT;
    }
    if (textureID != 0)
    {
        GetOrCreateGLTextureName(textureID);
        BindTextureForEditingGLES(m_State, textureID, kTexDim2D);
        GLES().TexImage2D(GL_TEXTURE_2D, 0, (GLint)format, width, height, 0, format, type, nullptr);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (flags & 8)
        {
            GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        GLES().BindTexture(GL_TEXTURE_2D, 0);
        m_State.textureUnits[0].glTexture = 0;
        return rs;
    }
    if (depthFormat == 0)
        return rs;
    GLES().GenRenderbuffers(1, &rs->renderBuffer);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, rs->renderBuffer);
    RenderbufferStorage(internal, width, height, rs->samples);
    return rs;
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                              int, TextureDimension dim, RenderTextureFormat format,
                                                              uint32_t createFlags)
{
    return CreateColorSurfaceGLES(textureID, width, height, dim, createFlags, format, samples);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                              TextureDimension, DepthBufferFormat depthFormat,
                                                              uint32_t createFlags)
{
    return CreateDepthSurfaceGLES(textureID, width, height, createFlags, depthFormat, samples);
}

void GfxDeviceGLES20::ReleaseRenderSurface(RenderSurfaceGLES* surface)
{
    const bool forget = IsForgettingLostContextNamesGLES();
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    for (auto it = m_FramebufferCache.begin(); it != m_FramebufferCache.end();)
    {
        if (!it->first.Uses(surface))
        {
            ++it;
            continue;
        }
        const unsigned framebuffer = it->second;
        if (!forget && framebuffer != 0 && framebuffer != m_BackBufferFramebuffer)
        {
            const int previous = m_BoundFramebuffer;
            BindFramebufferGLES(framebuffer);
            for (int i = 0; i < it->first.colorCount && i < 4; ++i)
                GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, 0);
            GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            BindFramebufferGLES(previous >= 0 && previous != (int)framebuffer ? (unsigned)previous
                                                                               : m_BackBufferFramebuffer);
            GLuint name = framebuffer;
            GLES().DeleteFramebuffers(1, &name);
        }
        it = m_FramebufferCache.erase(it);
    }
    if (m_CurrentSetup.Uses(surface))
    {
        VOREL_WARNING("RenderTexture warning: Destroying active render texture. Switching to main context.");
        m_CurrentSetup = m_ActiveSetup = m_BackBufferSetup;
        if (!forget)
            BindFramebufferGLES(m_BackBufferFramebuffer);
        m_SetupBound = true;
        ApplyViewportAndScissor();
    }
    else if (m_ActiveSetup.Uses(surface))
    {
        m_ActiveSetup = m_BackBufferSetup;
        if (!forget)
            BindFramebufferGLES(m_BackBufferFramebuffer);
    }
    if (surface->renderBuffer != 0 && !forget)
        GLES().DeleteRenderbuffers(1, &surface->renderBuffer);
    surface->renderBuffer = 0;
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(rs);
    if (surface == nullptr)
        return;
    if (!surface->backBuffer)
    {
        ReleaseRenderSurface(surface);
        delete surface;
        rs = nullptr;
    }
    InvalidateState();
}

// ---------------------------------------------------------------------------------------------
// Render-target setup.

bool GfxDeviceGLES20::SetRenderTargetsGLES(int count, RenderSurfaceGLES* const* colors, RenderSurfaceGLES* depth,
                                           int mipLevel, int face)
{
    RenderTargetSetupGLES setup;
    setup.colorCount = std::max(0, std::min(count, 4));
    for (int i = 0; i < setup.colorCount; ++i)
        setup.color[i] = colors ? colors[i] : nullptr;
    setup.depth = depth;
    setup.mipLevel = mipLevel;
    setup.face = face;
    if (setup == m_CurrentSetup)
        return false;
    ++m_Stats.counters.renderTargetChanges;
    CaptureDefaultFramebuffer();
    ApplyUnbindDiscards();
    m_CurrentSetup = setup;
    m_SetupBound = false;
    return true;
}

void GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int face)
{
    EnsureFramebufferName(m_State.scratchFramebuffers[0]);
    RenderSurfaceGLES* colors[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < count && i < 4; ++i)
        colors[i] = static_cast<RenderSurfaceGLES*>(colorHandles[i]);
    if (SetRenderTargetsGLES(count, colors, static_cast<RenderSurfaceGLES*>(depthHandle), mipLevel, face))
        m_State.currentBlendState = nullptr;
}

void GfxDeviceGLES20::CommitRenderTargets()
{
    if (m_SetupBound)
        return;
    m_SetupBound = true;
    RenderSurfaceGLES* previous = m_ActiveSetup.color[0];
    m_ActiveSetup = m_CurrentSetup;
    CaptureDefaultFramebuffer();
    BindFramebufferGLES(GetFramebufferForSetup(m_ActiveSetup));
    ApplyViewportAndScissor();
    m_State.colorTargetTakesColor = CurrentTargetHasColor() ? 1 : 0;
    m_State.colorTargetMultisampled = CurrentTargetIsMultisampled() ? 1 : 0;
    RenderSurfaceGLES* color = m_ActiveSetup.color[0];
    RenderSurfaceGLES* depth = m_ActiveSetup.depth;
    const bool clearColor = color && color->clearOnBind;
    const bool clearDepth = depth && depth->clearOnBind;
    if (color)
        color->clearOnBind = false;
    if (depth)
        depth->clearOnBind = false;
    if ((clearColor || clearDepth) && GetGraphicsCaps().gles.clearRenderTargetsAfterBind)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Clear((clearColor ? kGfxClearColor : 0) | (clearDepth ? kGfxClearDepth | kGfxClearStencil : 0), black, 1.0f,
              0);
    }
    if (previous && previous != color && (previous->flags & 2) && (previous->flags & 0x80) && previous->textureID)
    {
        SetTextureGLES(m_State, 0, previous->textureID, previous->dimension);
        GLES().GenerateMipmap(previous->dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
}

void GfxDeviceGLES20::BindBackBuffer(bool clear)
{
    m_BackColor.clearOnBind = clear;
    m_BackDepth.clearOnBind = clear;
    if (m_CurrentSetup != m_BackBufferSetup)
    {
        ApplyUnbindDiscards();
        m_CurrentSetup = m_BackBufferSetup;
        m_SetupBound = false;
    }
    else if (clear)
        m_SetupBound = false;
}

void GfxDeviceGLES20::ApplyUnbindDiscards()
{
    RenderSurfaceGLES* color = m_ActiveSetup.color[0];
    RenderSurfaceGLES* depth = m_ActiveSetup.depth;
    const bool discardColor = color && color->discardOnUnbind;
    const bool discardDepth = depth && depth->discardOnUnbind;
    if (color)
        color->discardOnUnbind = false;
    if (depth)
        depth->discardOnUnbind = false;
    if (discardColor || discardDepth)
        DiscardAttachments(discardColor, discardDepth, false);
}

void GfxDeviceGLES20::DiscardAttachments(bool color, bool depth, bool)
{
    if (!HasDiscard())
        return;
    const bool defaultNames = m_ActiveSetup.color[0] == &m_BackColor && m_BoundFramebuffer == 0;
    GLenum attachments[3];
    int n = 0;
    if (color)
        attachments[n++] = defaultNames ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0;
    if (depth)
    {
        attachments[n++] = defaultNames ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        attachments[n++] = defaultNames ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT;
    }
    if (n > 0)
        GetGlesExtensions().DiscardFramebuffer(GL_FRAMEBUFFER, n, attachments);
}

void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& rs)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(rs);
    if (surface == nullptr)
        return;
    const bool active = surface->colorSurface ? surface == m_ActiveSetup.color[0] : surface == m_ActiveSetup.depth;
    if (active && HasDiscard())
        surface->discardOnUnbind = true;
    if (GetGraphicsCaps().gles.clearRenderTargetsAfterBind)
        surface->clearOnBind = true;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < 4 ? m_CurrentSetup.color[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface()
{
    return m_CurrentSetup.depth;
}

bool GfxDeviceGLES20::CurrentTargetHasColor() const
{
    const RenderSurfaceGLES* color = m_CurrentSetup.color[0];
    return color != nullptr && !(color->textureID != 0 && (color->format == 1 || color->format == 3));
}

bool GfxDeviceGLES20::CurrentTargetIsMultisampled() const
{
    const RenderSurfaceGLES* color = m_CurrentSetup.color[0];
    return color != nullptr && color->samples > 1;
}

int GfxDeviceGLES20::GetCurrentTargetFormat() const
{
    const RenderSurfaceGLES* color = m_CurrentSetup.color[0];
    return color != nullptr ? color->format : DetectBackBufferFormat();
}

int GfxDeviceGLES20::DetectBackBufferFormat() const
{
    const FramebufferBitsGLES bits = ReadBoundFramebufferColorBitsGLES();
    if (bits.IsColor(4, 4, 4, 4))
        return 5;
    if (bits.IsColor(5, 6, 5, 0))
        return 4;
    if (bits.IsColor(5, 5, 5, 1))
        return 6;
    return 0;
}

unsigned GfxDeviceGLES20::GetFramebufferForSetup(const RenderTargetSetupGLES& setup)
{
    auto found = m_FramebufferCache.find(setup);
    if (found != m_FramebufferCache.end())
        return found->second;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    GLuint framebuffer = 0;
    GLES().GenFramebuffers(1, &framebuffer);
    BindFramebufferGLES(framebuffer);
    GLenum drawBuffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (int i = 0; i < setup.colorCount && i < 4; ++i)
    {
        const RenderSurfaceGLES* rs = setup.color[i];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        if (rs == nullptr)
            continue;
        drawBuffers[i] = attachment;
        const GLuint texture = (GLuint)GLTextureNameMap::Find(rs->textureID);
        if (texture == 0 || rs->format == 1 || rs->format == 3)
        {
            if (rs->renderBuffer != 0)
                GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rs->renderBuffer);
            else
                drawBuffers[i] = GL_NONE;
        }
        else if (rs->dimension == kTexDimCube)
        {
            const int face = setup.face < 0 ? 0 : std::min(setup.face, 5);
            GLES().FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture,
                                        setup.mipLevel);
        }
        else if (rs->samples > 1 && caps.gles.hasMultisampleRenderToTexture &&
                 ext.FramebufferTexture2DMultisample != nullptr)
            ext.FramebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, setup.mipLevel,
                                                rs->samples);
        else
            GLES().FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, setup.mipLevel);
    }
    if (caps.maxMRTs > 1 && ext.DrawBuffers != nullptr && setup.colorCount > 0)
        ext.DrawBuffers(setup.colorCount, drawBuffers);
    if (const RenderSurfaceGLES* depth = setup.depth)
    {
        const GLuint texture = (GLuint)GLTextureNameMap::Find(depth->textureID);
        if (texture != 0)
        {
            GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            if (caps.gles.hasDepthStencilTextureForStencil && depth->hasStencil)
                GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            else
                GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        else
        {
            GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderBuffer);
            if (depth->hasStencil)
                GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                               depth->renderBuffer);
        }
    }
    m_FramebufferCache[setup] = framebuffer;
    return framebuffer;
}

void GfxDeviceGLES20::StoreFramebufferForSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth,
                                                  unsigned framebuffer)
{
    RenderTargetSetupGLES setup;
    setup.color[0] = color ? color : &m_PlaceholderColor;
    setup.depth = depth ? depth : &m_PlaceholderDepth;
    setup.colorCount = 1;
    m_FramebufferCache[setup] = framebuffer;
}

void GfxDeviceGLES20::SetBackBufferSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth)
{
    // The same buffers again (the platform installs them every frame): the depth format read
    // from GL cannot have changed.
    const bool same = m_DefaultFramebufferCaptured && color && depth && color->renderBuffer == m_BackColor.renderBuffer &&
                      color->textureID == m_BackColor.textureID && color->width == m_BackColor.width &&
                      color->height == m_BackColor.height && depth->renderBuffer == m_BackDepth.renderBuffer &&
                      depth->width == m_BackDepth.width && depth->height == m_BackDepth.height;
    const unsigned installedFramebuffer = m_BackBufferFramebuffer;
    if (color)
        m_BackColor = *color;
    if (depth)
        m_BackDepth = *depth;
    m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
    m_BackColor.colorSurface = true;
    m_BackDepth.colorSurface = false;
    RenderTargetSetupGLES pair;
    pair.color[0] = color ? color : &m_PlaceholderColor;
    pair.depth = depth ? depth : &m_PlaceholderDepth;
    pair.colorCount = 1;
    const unsigned framebuffer = GetFramebufferForSetup(pair);
    m_FramebufferCache[m_BackBufferSetup] = framebuffer;
    m_BackBufferFramebuffer = framebuffer;
    m_DefaultFramebufferCaptured = true;
    m_BackColor.clearOnBind = m_BackDepth.clearOnBind = true;
    m_CurrentSetup = m_BackBufferSetup;
    m_SetupBound = false;
    if (same && installedFramebuffer == framebuffer)
        return;
    const int previous = m_BoundFramebuffer;
    BindFramebufferGLES(framebuffer);
    UpdateDepthBufferFormat();
    if (previous >= 0)
        BindFramebufferGLES((unsigned)previous);
}

// ---------------------------------------------------------------------------------------------
// Resolve and copies.

void GfxDeviceGLES20::ResolveMultisample(RenderSurfaceGLES* destination)
{
    if (!HasResolvePath())
        return;
    RenderSurfaceGLES* depth = m_ActiveSetup.depth;
    if (depth && depth->discardOnUnbind)
    {
        DiscardAttachments(false, true, false);
        depth->discardOnUnbind = false;
    }
    GLint multisampled = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &multisampled);
    RenderTargetSetupGLES setup;
    setup.color[0] = destination ? destination : &m_PlaceholderColor;
    setup.depth = &m_PlaceholderDepth;
    setup.colorCount = 1;
    const unsigned resolved = GetFramebufferForSetup(setup);
    GLES().BindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, resolved);
    GLES().BindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, (GLuint)multisampled);
    GetGlesExtensions().ResolveMultisampleFramebuffer();
    if (HasDiscard())
    {
        const GLenum color = GL_COLOR_ATTACHMENT0;
        GetGlesExtensions().DiscardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, 1, &color);
    }
    if (m_ActiveSetup.color[0])
        m_ActiveSetup.color[0]->discardOnUnbind = false;
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)multisampled);
    m_BoundFramebuffer = multisampled;
}

void GfxDeviceGLES20::ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst)
{
    EnsureFramebufferName(m_State.scratchFramebuffers[0]);
    EnsureFramebufferName(m_State.scratchFramebuffers[1]);
    RenderSurfaceGLES* source = static_cast<RenderSurfaceGLES*>(src);
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(dst);
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        VOREL_WARNING("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (GLTextureNameMap::Find(destination->textureID) == 0 || source->renderBuffer == 0)
    {
        VOREL_WARNING("RenderTexture: Resolving NULL buffers.");
        return;
    }
    ResolveMultisample(destination);
}

RenderSurfaceGLES* GfxDeviceGLES20::ResolveToTemporary()
{
    const RenderSurfaceGLES* color = m_CurrentSetup.color[0];
    if (color == nullptr || color->samples < 2 || !HasResolvePath())
        return nullptr;
    RenderSurfaceGLES* temporary =
        CreateColorSurfaceGLES(CreateTextureID(), color->width, color->height, kTexDim2D, 0, color->format, 1);
    if (temporary == nullptr)
        return nullptr;
    ResolveMultisample(temporary);
    RenderTargetSetupGLES setup;
    setup.color[0] = temporary;
    setup.depth = &m_PlaceholderDepth;
    setup.colorCount = 1;
    BindFramebufferGLES(GetFramebufferForSetup(setup));
    return temporary;
}

void GfxDeviceGLES20::ReleaseTemporarySurface(int previousFramebuffer, RenderSurfaceGLES* surface)
{
    BindFramebufferGLES((unsigned)previousFramebuffer);
    if (surface == nullptr)
        return;
    ReleaseRenderSurface(surface);
    delete surface;
}

void GfxDeviceGLES20::CopyCurrentTargetToSurface(RenderSurfaceGLES* destination, int x, int y, int width, int height)
{
    if (destination == nullptr || destination->backBuffer)
        return;
    CommitRenderTargets();
    const int previous = m_BoundFramebuffer;
    RenderSurfaceGLES* temporary = nullptr;
    const RenderSurfaceGLES* color = m_CurrentSetup.color[0];
    if (CurrentTargetIsMultisampled() && HasResolvePath())
    {
        if (x == 0 && y == 0 && width == color->width && height == color->height)
        {
            ResolveMultisample(destination);
            BindFramebufferGLES((unsigned)previous);
            return;
        }
        temporary = ResolveToTemporary();
    }
    BindTextureForEditingGLES(m_State, destination->textureID, destination->dimension);
    GLES().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLES().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    if (temporary)
        ReleaseTemporarySurface(previous, temporary);
}

// ---------------------------------------------------------------------------------------------
// The platform's surfaces.

namespace RenderSurfacesGLESDetail
{
// The fields both kinds of platform surface share; the callers set the format.
RenderSurfaceGLES* PlatformSurface(RenderSurfaceGLES* existing, unsigned glName, unsigned renderBuffer, int width,
                                   int height, int samples, bool backBuffer, bool colorSurface)
{
    RenderSurfaceGLES* rs = existing ? existing : new RenderSurfaceGLES();
    if (rs->textureID == 0)
        rs->textureID = GetGfxDevice().CreateTextureID();
    if (glName != 0)
        GLTextureNameMap::Register(rs->textureID, (NativeHandle)glName);
    rs->renderBuffer = renderBuffer;
    rs->width = width;
    rs->height = height;
    rs->samples = std::max(samples, 1);
    rs->colorSurface = colorSurface;
    rs->backBuffer = backBuffer;
    rs->dimension = kTexDim2D;
    rs->flags = 0;
    return rs;
}
} // namespace RenderSurfacesGLESDetail

RenderSurfaceGLES* GLES20CreateColorSurface(RenderSurfaceGLES* existing, unsigned glColorName, unsigned renderBuffer,
                                            int width, int height, bool bits32, int samples, bool backBuffer)
{
    RenderSurfaceGLES* rs =
        PlatformSurface(existing, glColorName, renderBuffer, width, height, samples, backBuffer, true);
    rs->format = bits32 ? 0 : 4;
    return rs;
}

RenderSurfaceGLES* GLES20CreateDepthSurface(RenderSurfaceGLES* existing, unsigned glDepthName, unsigned renderBuffer,
                                            int width, int height, bool bits24, int samples, bool backBuffer)
{
    RenderSurfaceGLES* rs =
        PlatformSurface(existing, glDepthName, renderBuffer, width, height, samples, backBuffer, false);
    rs->format = bits24 ? 2 : 1;
    rs->hasStencil = bits24 && GetGraphicsCaps().gles.hasPackedDepthStencil;
    return rs;
}

void GLES20DestroyColorSurface(RenderSurfaceGLES* surface)
{
    delete surface;
}

void GLES20DestroyDepthSurface(RenderSurfaceGLES* surface)
{
    delete surface;
}

void GLES20GetFramebufferForSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, unsigned framebuffer)
{
    CurrentDevice().StoreFramebufferForSurfaces(color, depth, framebuffer);
}

void GLES20SetBackBufferSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth)
{
    CurrentDevice().SetBackBufferSurfaces(color, depth);
}
