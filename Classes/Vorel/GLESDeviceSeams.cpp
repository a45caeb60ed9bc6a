// The ES devices' side of the platform's device hooks: their surface operations, factories and the
// present hook, filled when the device is part of the build.
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/PlatformEntryPoints.h"

#if __has_include("Runtime/GfxDevice/GLES/GfxDeviceGLES20.h")
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Platform/EAGL/EAGL.h"

namespace GLESDeviceSeamsDetail
{
// One row's adapters from the platform's handles to the surface type of the row's device.
template <class Surface> struct Row
{
    typedef Surface* (*CreateFn)(Surface*, unsigned, unsigned, int, int, bool, int, bool);
    typedef void (*DestroyFn)(Surface*);
    typedef void (*PairFn)(Surface*, Surface*);

    template <CreateFn Create>
    static RenderSurfaceHandle CreateSurface(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer, int w,
                                             int h, bool bits, int samples, int flags)
    {
        return Create(static_cast<Surface*>(reuse), texture, renderbuffer, w, h, bits, samples, flags != 0);
    }
    template <DestroyFn Destroy> static void DestroySurface(RenderSurfaceHandle surface)
    {
        Destroy(static_cast<Surface*>(surface));
    }
    template <PairFn Install> static void BackBuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        Install(static_cast<Surface*>(color), static_cast<Surface*>(depth));
    }
};

void Framebuffer20(int, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer)
{
    GLES20GetFramebufferForSurfaces(static_cast<RenderSurfaceGLES*>(color), static_cast<RenderSurfaceGLES*>(depth),
                                    framebuffer);
}

void Framebuffer30(int, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer)
{
    GLES30GetFramebufferForSurfaces(static_cast<RenderSurfaceGLES30*>(color),
                                    static_cast<RenderSurfaceGLES30*>(depth), (int)framebuffer);
}

void Present(const GfxDeviceStats&)
{
    NotifyPresentCallback();
}

// The contexts' own GL calls go through the engine's call table (and its test layers).
void TableRenderbufferStorage(unsigned target, unsigned internalFormat, int width, int height)
{
    GLES().RenderbufferStorage(target, internalFormat, width, height);
}
void TableFlush() { GLES().Flush(); }

// A lost context of the main display: its surface is made again on a new context, and its records
// registered again around the device's resource recreation.
DisplayConnection* MainDisplay()
{
    DisplayManager* manager = DisplayManager::Existing();
    return manager ? manager->GetMainDisplay() : nullptr;
}
bool RemakeMainSurface(void*)
{
    DisplayConnection* main = MainDisplay();
    return main != nullptr && RemakeRenderingSurfaceOnNewContext(main->GetSurface());
}
void ReinstallMainSurface(void*)
{
    if (DisplayConnection* main = MainDisplay())
        ReinstallRenderingSurface(main->GetSurface());
}
}

void RegisterGLESDeviceHooks()
{
    using namespace GLESDeviceSeamsDetail;
    typedef Row<RenderSurfaceGLES> Row20;
    typedef Row<RenderSurfaceGLES30> Row30;
    // A record a test filled already is kept.
    GLESPlatformDeviceHooks& h = GetGLESPlatformDeviceHooks(2);
    if (!h.CreateDevice)
    {
        h.CreateColorSurface = &Row20::CreateSurface<&GLES20CreateColorSurface>;
        h.CreateDepthSurface = &Row20::CreateSurface<&GLES20CreateDepthSurface>;
        h.DestroyColorSurface = &Row20::DestroySurface<&GLES20DestroyColorSurface>;
        h.DestroyDepthSurface = &Row20::DestroySurface<&GLES20DestroyDepthSurface>;
        h.GetFramebufferForSurfaces = &Framebuffer20;
        h.SetBackBufferSurfaces = &Row20::BackBuffer<&GLES20SetBackBufferSurfaces>;
        h.CreateDevice = &CreateGfxDeviceGLES20;
    }
    // The device follows the context's level: an ES 3.0 context gets the ES 3.0 device, whose
    // back buffer is the display's framebuffer wrapped with the ES 3.0 surface functions.
    GLESPlatformDeviceHooks& h3 = GetGLESPlatformDeviceHooks(3);
    if (!h3.CreateDevice)
    {
        h3.CreateColorSurface = &Row30::CreateSurface<&GLES30CreateColorSurface>;
        h3.CreateDepthSurface = &Row30::CreateSurface<&GLES30CreateDepthSurface>;
        h3.DestroyColorSurface = &Row30::DestroySurface<&GLES30DestroyColorSurface>;
        h3.DestroyDepthSurface = &Row30::DestroySurface<&GLES30DestroyDepthSurface>;
        h3.GetFramebufferForSurfaces = &Framebuffer30;
        h3.SetBackBufferSurfaces = &Row30::BackBuffer<&GLES30SetBackBufferSurfaces>;
        h3.CreateDevice = &CreateGfxDeviceGLES30;
    }
    SetPresentCallback(&Present);
    const EAGLGLCalls calls = {&TableRenderbufferStorage, &TableFlush};
    SetEAGLGLCalls(calls);
    const LostContextHooksGLES lost = {&RemakeMainSurface, &ReinstallMainSurface, nullptr};
    SetLostContextHooksGLES(&lost);
}
#else
void RegisterGLESDeviceHooks()
{
}
#endif
