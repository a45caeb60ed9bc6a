#include "Classes/Vorel/GlesHelper.h"

#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/LowerResBlit.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

namespace GlesHelperDetail
{
GLESPlatformDeviceHooks gDeviceHooks[2];
ScreenshotHooks gScreenshotHooks;
bool gDiscardSupported = false;
bool gMSAASupported = false;
bool gPackedDepthStencilSupported = false;

int SurfaceAPI(const VorelRenderingSurface& s)
{
    return s.context ? s.context->GetAPI() : 0;
}

GLESPlatformDeviceHooks& HooksForAPI(int api)
{
    return GetGLESPlatformDeviceHooks(api == 1 || api == 2 ? 2 : 3);
}

RenderSurfaceHandle MakeColor(int api, RenderSurfaceHandle reuse, unsigned tex, unsigned rb, unsigned w, unsigned h,
                              bool use32, int samples)
{
    GLESPlatformDeviceHooks& hooks = HooksForAPI(api);
    return hooks.CreateColorSurface ? hooks.CreateColorSurface(reuse, tex, rb, (int)w, (int)h, use32, samples, 1) : nullptr;
}

RenderSurfaceHandle MakeDepth(int api, RenderSurfaceHandle reuse, unsigned rb, unsigned w, unsigned h, bool use24,
                              int samples)
{
    GLESPlatformDeviceHooks& hooks = HooksForAPI(api);
    return hooks.CreateDepthSurface ? hooks.CreateDepthSurface(reuse, 0, rb, (int)w, (int)h, use24, samples, 1) : nullptr;
}

void RegisterPair(int api, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned fb)
{
    GLESPlatformDeviceHooks& hooks = HooksForAPI(api);
    if (hooks.GetFramebufferForSurfaces)
        hooks.GetFramebufferForSurfaces(api, color, depth, fb);
}

void DeleteRenderbuffer(unsigned& name)
{
    if (name)
        GLES().DeleteRenderbuffers(1, &name);
    name = 0;
}

void DeleteFramebuffer(unsigned& name)
{
    if (name)
        GLES().DeleteFramebuffers(1, &name);
    name = 0;
}

void RenderbufferStorage(int api, int samples, unsigned format, unsigned w, unsigned h)
{
    if (samples > 1 && gMSAASupported && api >= 3)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, (GLsizei)w, (GLsizei)h);
    else
        GLES().RenderbufferStorage(GL_RENDERBUFFER, format, (GLsizei)w, (GLsizei)h);
}

void Discard(int api, GLenum target, int count, const GLenum* attachments)
{
    if (api >= 3)
        glInvalidateFramebuffer(target, count, attachments);
}
} // namespace GlesHelperDetail

using namespace GlesHelperDetail;

GLESPlatformDeviceHooks& GetGLESPlatformDeviceHooks(int level)
{
    return gDeviceHooks[level >= 3 ? 1 : 0];
}

ScreenshotHooks& GetScreenshotHooks()
{
    return gScreenshotHooks;
}

ScopedCurrentContext::ScopedCurrentContext(EAGLContext* context)
    : m_Previous(EAGLContext::GetCurrentContext()), m_Switched(context != m_Previous)
{
    if (m_Switched)
        EAGLContext::SetCurrentContext(context);
}

ScopedCurrentContext::~ScopedCurrentContext()
{
    if (m_Switched)
        EAGLContext::SetCurrentContext(m_Previous);
}

bool IsGLESAPIAllowed(int api)
{
    if (api == 2)
        return true;
    if (api != 3)
        return false;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return true;
    const int target = settings->targetGlesGraphics;
    return target > 1 || target == -1;
}

EAGLContext* CreateEAGLContext(EAGLContext* shareWith)
{
    if (shareWith)
        return EAGLContext::InitWithAPISharegroup(shareWith->GetAPI(), shareWith);
    for (int api = IsSystemVersionAtLeast("7.0") ? 3 : 2; api >= 2; --api)
    {
        if (!IsGLESAPIAllowed(api))
            continue;
        if (EAGLContext* context = EAGLContext::InitWithAPI(api))
            return context;
    }
    return nullptr;
}

void SetSurfaceCapabilities(int api)
{
    gDiscardSupported = gMSAASupported = gPackedDepthStencilSupported = (api == 3);
}

bool SurfaceSupportsDiscard()
{
    return gDiscardSupported;
}

bool SurfaceSupportsMSAA()
{
    return gMSAASupported;
}

bool SurfaceSupportsPackedDepthStencil()
{
    return gPackedDepthStencilSupported;
}

void CheckGLError(const char* file, int line)
{
    const GLenum error = GLES().GetError();
    if (error != GL_NO_ERROR)
        VOREL_ERROR_FORMAT("OpenGLES error 0x%04X in %s:%i", error, file, line);
}

int RecreateRenderingSurface(VorelRenderingSurface& s, const RenderingSurfaceParams& p, unsigned displayW,
                             unsigned displayH)
{
    const bool sizeChanged = displayW != s.systemW || displayH != s.systemH;
    const bool renderSizeChanged = (p.renderW > 0 && (unsigned)p.renderW != s.targetW) ||
                                   (p.renderH > 0 && (unsigned)p.renderH != s.targetH) ||
                                   (p.renderW <= 0 && s.targetW != s.systemW) ||
                                   (p.renderH <= 0 && s.targetH != s.systemH);
    const bool msaaChanged = p.msaaSampleCount != s.msaaSamples && gMSAASupported;
    const bool colorChanged = p.use32bitColor != s.use32bitColor;
    const bool depthChanged = p.use24bitDepth != s.use24bitDepth;
    const bool cacheChanged = p.useCVTextureCache != s.useCVTextureCache;

    s.use32bitColor = p.use32bitColor;
    s.use24bitDepth = p.use24bitDepth;
    s.useCVTextureCache = p.useCVTextureCache;
    s.systemW = displayW;
    s.systemH = displayH;
    s.targetW = p.renderW > 0 ? (unsigned)p.renderW : s.systemW;
    s.targetH = p.renderH > 0 ? (unsigned)p.renderH : s.systemH;
    s.msaaSamples = gMSAASupported ? p.msaaSampleCount : 0;

    int rebuilt = 0;
    if (s.systemFB == 0 || sizeChanged || colorChanged)
    {
        BuildSystemSurface(s);
        rebuilt |= kRebuiltSystem;
    }
    if (sizeChanged || renderSizeChanged || msaaChanged || colorChanged || cacheChanged)
    {
        BuildTargetSurface(s);
        rebuilt |= kRebuiltTarget;
    }
    if (sizeChanged || renderSizeChanged || msaaChanged || depthChanged)
    {
        BuildDepthBuffer(s);
        rebuilt |= kRebuiltDepth;
    }
    if (rebuilt)
    {
        BuildEngineBuffers(s);
        rebuilt |= kRebuiltEngineBuffers;
    }
    return rebuilt;
}

void BuildSystemSurface(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    ReleaseSystemSurface(s);
    if (s.layer)
    {
        s.layer->opaque = true;
        s.layer->retainedBacking = false;
        s.layer->colorFormat = s.use32bitColor ? kEAGLColorFormatRGBA8 : kEAGLColorFormatRGB565;
    }
    s.colorFormat = s.use32bitColor ? 0x8058 : 0x8D62;
    GLES().GenRenderbuffers(1, &s.systemColorRB);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, s.systemColorRB);
    if (s.context)
        s.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, s.layer);
    VOREL_CHECK_GL_ERROR();
    GLES().GenFramebuffers(1, &s.systemFB);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, s.systemFB);
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.systemColorRB);
    VOREL_CHECK_GL_ERROR();
}

void ReleaseSystemSurface(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, 0);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (s.systemColorRB)
    {
        GLES().BindRenderbuffer(GL_RENDERBUFFER, s.systemColorRB);
        if (s.context)
            s.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        GLES().BindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(s.systemColorRB);
    }
    // Without a target or multisample framebuffer the depth buffer belongs to the system one.
    if (s.depthRB && !s.targetFB && !s.msaaFB)
        DeleteRenderbuffer(s.depthRB);
    DeleteFramebuffer(s.systemFB);
    VOREL_CHECK_GL_ERROR();
}

void BuildTargetSurface(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    ReleaseTargetSurface(s);
    const int api = SurfaceAPI(s);
    // There is no video texture cache on this platform: a cache request renders into an
    // ordinary target texture.
    if (s.targetW != s.systemW || s.targetH != s.systemH || s.useCVTextureCache)
    {
        GLES().GenTextures(1, &s.targetColorRT);
        GLES().BindTexture(GL_TEXTURE_2D, s.targetColorRT);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (s.use32bitColor)
            GLES().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)s.targetW, (GLsizei)s.targetH, 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, nullptr);
        else
            GLES().TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, (GLsizei)s.targetW, (GLsizei)s.targetH, 0, GL_RGB,
                              GL_UNSIGNED_SHORT_5_6_5, nullptr);
        GLES().GenFramebuffers(1, &s.targetFB);
        GLES().BindFramebuffer(GL_FRAMEBUFFER, s.targetFB);
        GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetColorRT, 0);
        GLES().BindTexture(GL_TEXTURE_2D, 0);
        VOREL_CHECK_GL_ERROR();
    }
    if (gMSAASupported && s.msaaSamples > 1)
    {
        GLES().GenRenderbuffers(1, &s.msaaColorRB);
        GLES().GenFramebuffers(1, &s.msaaFB);
        GLES().BindFramebuffer(GL_FRAMEBUFFER, s.msaaFB);
        GLES().BindRenderbuffer(GL_RENDERBUFFER, s.msaaColorRB);
        RenderbufferStorage(api, s.msaaSamples, s.colorFormat, s.targetW, s.targetH);
        GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msaaColorRB);
        VOREL_CHECK_GL_ERROR();
    }
}

void ReleaseTargetSurface(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    if (s.targetColorRT && !s.cvTextureCacheTexture)
        GLES().DeleteTextures(1, &s.targetColorRT);
    s.targetColorRT = 0;
    s.cvTextureCacheTexture = nullptr;
    s.cvPixelBuffer = nullptr;
    s.cvTextureCache = nullptr;
    DeleteFramebuffer(s.targetFB);
    DeleteRenderbuffer(s.msaaColorRB);
    DeleteFramebuffer(s.msaaFB);
    VOREL_CHECK_GL_ERROR();
}

void BuildDepthBuffer(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    ReleaseDepthBuffer(s);
    const bool packed = s.use24bitDepth && gPackedDepthStencilSupported;
    s.depthFormat = packed ? 0x88F0 : (s.use24bitDepth ? 0x81A6 : 0x81A5);
    GLES().GenRenderbuffers(1, &s.depthRB);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, s.depthRB);
    RenderbufferStorage(SurfaceAPI(s), gMSAASupported ? s.msaaSamples : 0, s.depthFormat, s.targetW, s.targetH);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, s.msaaFB ? s.msaaFB : (s.targetFB ? s.targetFB : s.systemFB));
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRB);
    if (packed)
        GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthRB);
    VOREL_CHECK_GL_ERROR();
}

void ReleaseDepthBuffer(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    DeleteRenderbuffer(s.depthRB);
}

void BuildEngineBuffers(VorelRenderingSurface& s)
{
    const int api = SurfaceAPI(s);
    unsigned fb, colorTexture = 0, colorRB = 0;
    if (s.msaaFB)
    {
        fb = s.msaaFB;
        colorRB = s.msaaColorRB;
    }
    else if (s.targetFB)
    {
        fb = s.targetFB;
        colorTexture = s.targetColorRT;
    }
    else
    {
        fb = s.systemFB;
        colorRB = s.systemColorRB;
    }
    s.vorelColorBuffer = MakeColor(api, s.vorelColorBuffer, colorTexture, colorRB, s.targetW, s.targetH,
                                   s.use32bitColor, s.msaaSamples);
    s.vorelDepthBuffer = MakeDepth(api, s.vorelDepthBuffer, s.depthRB, s.targetW, s.targetH, s.use24bitDepth,
                                   s.msaaSamples);
    RegisterPair(api, s.vorelColorBuffer, s.vorelDepthBuffer, fb);
    if (s.msaaFB || s.targetFB)
    {
        s.systemColorBuffer = MakeColor(api, s.systemColorBuffer, 0, s.systemColorRB, s.systemW, s.systemH,
                                        s.use32bitColor, 1);
        s.systemDepthBuffer = MakeDepth(api, s.systemDepthBuffer, 0, s.systemW, s.systemH, s.use24bitDepth, 1);
        RegisterPair(api, s.systemColorBuffer, s.systemDepthBuffer, s.systemFB);
    }
    else
    {
        GLESPlatformDeviceHooks& hooks = HooksForAPI(api);
        if (s.systemColorBuffer && hooks.DestroyColorSurface)
            hooks.DestroyColorSurface(s.systemColorBuffer);
        if (s.systemDepthBuffer && hooks.DestroyDepthSurface)
            hooks.DestroyDepthSurface(s.systemDepthBuffer);
        s.systemColorBuffer = s.systemDepthBuffer = nullptr;
    }
}

void ReleaseEngineBuffers(VorelRenderingSurface& s)
{
    ScopedCurrentContext scope(s.context);
    GLESPlatformDeviceHooks& hooks = HooksForAPI(SurfaceAPI(s));
    if (hooks.DestroyColorSurface)
    {
        if (s.vorelColorBuffer)
            hooks.DestroyColorSurface(s.vorelColorBuffer);
        if (s.systemColorBuffer)
            hooks.DestroyColorSurface(s.systemColorBuffer);
    }
    if (hooks.DestroyDepthSurface)
    {
        if (s.vorelDepthBuffer)
            hooks.DestroyDepthSurface(s.vorelDepthBuffer);
        if (s.systemDepthBuffer)
            hooks.DestroyDepthSurface(s.systemDepthBuffer);
    }
    s.vorelColorBuffer = s.systemColorBuffer = s.vorelDepthBuffer = s.systemDepthBuffer = nullptr;
}

void DestroyRenderingSurface(VorelRenderingSurface& s)
{
    if (s.context)
    {
        ReleaseSystemSurface(s);
        ReleaseTargetSurface(s);
        ReleaseDepthBuffer(s);
        ReleaseEngineBuffers(s);
        delete s.context;
    }
    memset(&s, 0, sizeof(s));
}

void BindSurfaceAsBackBuffer(const VorelRenderingSurface& s)
{
    GLESPlatformDeviceHooks& hooks = HooksForAPI(SurfaceAPI(s));
    if (hooks.SetBackBufferSurfaces)
        hooks.SetBackBufferSurfaces(s.vorelColorBuffer, s.vorelDepthBuffer);
}

bool RemakeRenderingSurfaceOnNewContext(VorelRenderingSurface& s)
{
    EAGLContext* lost = s.context;
    if (lost == nullptr)
        return false;
    EAGLContext* fresh = EAGLContext::InitWithAPI(lost->GetAPI());
    if (fresh == nullptr || !EAGLContext::SetCurrentContext(fresh))
    {
        delete fresh;
        return false;
    }
    s.context = fresh;
    delete lost;
    s.systemFB = s.systemColorRB = s.targetFB = s.targetColorRT = s.msaaFB = s.msaaColorRB = s.depthRB = 0;
    RenderingSurfaceParams p;
    p.msaaSampleCount = s.msaaSamples;
    p.renderW = s.targetW != s.systemW ? (int)s.targetW : 0;
    p.renderH = s.targetH != s.systemH ? (int)s.targetH : 0;
    p.use32bitColor = s.use32bitColor;
    p.use24bitDepth = s.use24bitDepth;
    p.useCVTextureCache = s.useCVTextureCache;
    const unsigned w = s.systemW, h = s.systemH;
    // A size of 0 rebuilds every group.
    s.systemW = s.systemH = 0;
    RecreateRenderingSurface(s, p, w, h);
    return s.systemFB != 0;
}

void ReinstallRenderingSurface(VorelRenderingSurface& s)
{
    BuildEngineBuffers(s);
    BindSurfaceAsBackBuffer(s);
}

void PreparePresentRenderingSurface(VorelRenderingSurface& s, EAGLContext* mainContext)
{
    const int api = SurfaceAPI(s);
    {
        ScopedCurrentContext scope(s.context);
        if (s.allowScreenshot && gScreenshotHooks.IsScreenshotRequested && gScreenshotHooks.IsScreenshotRequested())
        {
            GLES().BindFramebuffer(GL_FRAMEBUFFER, s.targetFB ? s.targetFB : s.systemFB);
            if (gScreenshotHooks.TakePendingScreenshot)
                gScreenshotHooks.TakePendingScreenshot();
        }
    }
    CallRenderDelegate(kRenderDelegateOnFrameResolved);
    if (s.targetColorRT)
    {
        ScopedCurrentContext scope(mainContext);
        if (s.systemColorBuffer == nullptr || s.systemDepthBuffer == nullptr)
            UIHandleAssertionFailure("Classes/Vorel/GlesHelper", __LINE__,
                                     "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else
        {
            GLESPlatformDeviceHooks& hooks = HooksForAPI(api);
            if (hooks.SetBackBufferSurfaces)
                hooks.SetBackBufferSurfaces(s.systemColorBuffer, s.systemDepthBuffer);
            BlitTargetToSystem(s.targetColorRT, s.targetW, s.targetH, s.systemW, s.systemH);
        }
    }
    // A system framebuffer that was the device's back buffer had its depth invalidated by the
    // device at the frame's end: only a frame resolved or blitted from another framebuffer leaves
    // contents to throw away here.
    if (gDiscardSupported && (s.msaaFB || s.targetFB))
    {
        ScopedCurrentContext scope(s.context);
        const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (s.msaaFB)
            Discard(api, GL_READ_FRAMEBUFFER, 3, all);
        if (s.targetFB)
        {
            GLES().BindFramebuffer(GL_FRAMEBUFFER, s.targetFB);
            Discard(api, GL_FRAMEBUFFER, 3, all);
        }
        GLES().BindFramebuffer(GL_FRAMEBUFFER, s.systemFB);
        Discard(api, GL_FRAMEBUFFER, 2, all + 1);
        VOREL_CHECK_GL_ERROR();
    }
}

bool CreateMainContextForDevice(void** window, int* width, int* height, int* api)
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    if (!main)
        return false;
    // The preset rule reads the main connection's drawable size in pixels.
    const int screenW = (int)main->GetScreenSize().width;
    const int screenH = (int)main->GetScreenSize().height;
    int w = screenW, h = screenH;
    GetTargetResolution(GetTargetResolutionSetting(), GetDeviceGeneration(), screenW, screenH, w, h);
    main->CreateContext(nullptr);
    EAGLContext* context = main->GetSurface().context;
    if (!context)
        return false;
    if (window)
        *window = main->GetWindow();
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (api)
        *api = context->GetAPI();
    EAGLContext::SetCurrentContext(context);
    return true;
}

GfxDevice* CreateGfxDeviceForPlatform_iOS()
{
    int width = 0, height = 0, api = 0;
    if (!CreateMainContextForDevice(nullptr, &width, &height, &api))
        return nullptr;
    const Rectf window(0.0f, 0.0f, (float)width, (float)height);
    GetRenderManager().SetWindowRect(window);
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(window));
    if (api != 2 && api != 3)
        return nullptr;
    GLESPlatformDeviceHooks& hooks = GetGLESPlatformDeviceHooks(api);
    return hooks.CreateDevice ? hooks.CreateDevice() : nullptr;
}
