// The ES devices' side of the platform's device hooks: their surface operations, factories and the
// present hook, filled when the device is part of the build.
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/PlatformEntryPoints.h"

#if __has_include("Runtime/GraphicsDevice/GfxDeviceGLES20.h")
#include "Runtime/GraphicsDevice/GfxDeviceGLES20.h"

namespace GLESDeviceSeamsDetail
{
RenderSurfaceGLES* AsGLES(RenderSurfaceHandle surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

RenderSurfaceHandle CreateColor20(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer, int w, int h,
                                  bool use32bitColor, int samples, int flags)
{
    return GLES20CreateColorSurface(AsGLES(reuse), texture, renderbuffer, w, h, use32bitColor, samples, flags != 0);
}

RenderSurfaceHandle CreateDepth20(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer, int w, int h,
                                  bool use24bitDepth, int samples, int flags)
{
    return GLES20CreateDepthSurface(AsGLES(reuse), texture, renderbuffer, w, h, use24bitDepth, samples, flags != 0);
}

void DestroyColor20(RenderSurfaceHandle surface)
{
    GLES20DestroyColorSurface(AsGLES(surface));
}

void DestroyDepth20(RenderSurfaceHandle surface)
{
    GLES20DestroyDepthSurface(AsGLES(surface));
}

void Framebuffer20(int, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer)
{
    GLES20GetFramebufferForSurfaces(AsGLES(color), AsGLES(depth), framebuffer);
}

void BackBuffer20(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GLES20SetBackBufferSurfaces(AsGLES(color), AsGLES(depth));
}

void Present(const GfxDeviceStats&)
{
    NotifyPresentCallback();
}
}

void RegisterGLESDeviceHooks()
{
    using namespace GLESDeviceSeamsDetail;
    GLESPlatformDeviceHooks& h = GetGLESPlatformDeviceHooks(2);
    // A record a test filled already is kept.
    if (h.CreateDevice)
        return;
    h.CreateColorSurface = &CreateColor20;
    h.CreateDepthSurface = &CreateDepth20;
    h.DestroyColorSurface = &DestroyColor20;
    h.DestroyDepthSurface = &DestroyDepth20;
    h.GetFramebufferForSurfaces = &Framebuffer20;
    h.SetBackBufferSurfaces = &BackBuffer20;
    h.CreateDevice = &CreateGfxDeviceGLES20;
    SetPresentCallback(&Present);
}
#else
void RegisterGLESDeviceHooks()
{
}
#endif
