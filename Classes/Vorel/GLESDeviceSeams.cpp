// The ES devices' side of the platform's device hooks: their surface operations, factories and the
// present hook, filled when the device is part of the build.
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/PlatformEntryPoints.h"

#if __has_include("Runtime/GraphicsDevice/GfxDeviceGLES20.h")
#include "Runtime/GraphicsDevice/GfxDeviceGLES20.h"
#include "Runtime/GraphicsDevice/gles30/GfxDeviceGLES30.h"
#include "Runtime/GraphicsDevice/gles30/RenderSurfacesGLES30.h"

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

RenderSurfaceGLES30* AsGLES30(RenderSurfaceHandle surface)
{
    return static_cast<RenderSurfaceGLES30*>(surface);
}

// The ES 3.0 row: the display's framebuffer wrapped as the ES 3.0 device's back buffer.
RenderSurfaceHandle CreateColor30(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer, int w, int h,
                                  bool use32bitColor, int samples, int flags)
{
    return GLES30CreateColorSurface(AsGLES30(reuse), texture, renderbuffer, w, h, use32bitColor, samples, flags != 0);
}

RenderSurfaceHandle CreateDepth30(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer, int w, int h,
                                  bool use24bitDepth, int samples, int flags)
{
    return GLES30CreateDepthSurface(AsGLES30(reuse), texture, renderbuffer, w, h, use24bitDepth, samples, flags != 0);
}

void DestroyColor30(RenderSurfaceHandle surface)
{
    GLES30DestroyColorSurface(AsGLES30(surface));
}

void DestroyDepth30(RenderSurfaceHandle surface)
{
    GLES30DestroyDepthSurface(AsGLES30(surface));
}

void Framebuffer30(int, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer)
{
    GLES30GetFramebufferForSurfaces(AsGLES30(color), AsGLES30(depth), (int)framebuffer);
}

void BackBuffer30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    GLES30SetBackBufferSurfaces(AsGLES30(color), AsGLES30(depth));
}

void Present(const GfxDeviceStats&)
{
    NotifyPresentCallback();
}
}

void RegisterGLESDeviceHooks()
{
    using namespace GLESDeviceSeamsDetail;
    // A record a test filled already is kept.
    GLESPlatformDeviceHooks& h = GetGLESPlatformDeviceHooks(2);
    if (!h.CreateDevice)
    {
        h.CreateColorSurface = &CreateColor20;
        h.CreateDepthSurface = &CreateDepth20;
        h.DestroyColorSurface = &DestroyColor20;
        h.DestroyDepthSurface = &DestroyDepth20;
        h.GetFramebufferForSurfaces = &Framebuffer20;
        h.SetBackBufferSurfaces = &BackBuffer20;
        h.CreateDevice = &CreateGfxDeviceGLES20;
    }
    // The device follows the context's level: an ES 3.0 context gets the ES 3.0 device.
    GLESPlatformDeviceHooks& h3 = GetGLESPlatformDeviceHooks(3);
    if (!h3.CreateDevice)
    {
        h3.CreateColorSurface = &CreateColor30;
        h3.CreateDepthSurface = &CreateDepth30;
        h3.DestroyColorSurface = &DestroyColor30;
        h3.DestroyDepthSurface = &DestroyDepth30;
        h3.GetFramebufferForSurfaces = &Framebuffer30;
        h3.SetBackBufferSurfaces = &BackBuffer30;
        h3.CreateDevice = &CreateGfxDeviceGLES30;
    }
    SetPresentCallback(&Present);
}
#else
void RegisterGLESDeviceHooks()
{
}
#endif
