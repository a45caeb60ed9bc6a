// The player's empty frame on both device levels in one run (argument: the level), on a display
// surface the platform made and through its present path, finished with glFinish so the driver's
// work for the frame is inside the time: the back buffer installed at the repaint, the device's
// begin, end and present, the present callback's resolve, discard, renderbuffer bind and present.
// Compare the two levels' medians of interleaved repetitions.
#include "Classes/Vorel/GlesHelper.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/Player/HookOwners/GfxDevicePlayerHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace EmptyFrameBench
{
struct Display
{
    EAGLContext* context = nullptr;
    CAEAGLLayer layer;
    VorelRenderingSurface surface;
    std::unique_ptr<GfxDevice> device;
    GraphicsCaps caps;
};

Display* g_Current = nullptr;

void PresentSurface(const GfxDeviceStats&)
{
    VorelRenderingSurface& s = g_Current->surface;
    PreparePresentRenderingSurface(s, s.context);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, s.systemColorRB);
    s.context->PresentRenderbuffer(GL_RENDERBUFFER);
}

// One display per level, made once: a 640 x 960 surface (the player's default size) and the
// level's device on its context. The two devices keep their own capability records and tables.
Display& Get(int level)
{
    static Display* s_Displays[4] = {};
    if (s_Displays[level] == nullptr)
    {
        Display* d = new Display();
        HostDevice::Current().SetProfile(HostDeviceProfile());
        d->context = EAGLContext::InitWithAPI(level);
        if (d->context == nullptr)
            abort();
        EAGLContext::SetCurrentContext(d->context);
        RegisterGLESDeviceHooks();
        SetSurfaceCapabilities(level);
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        d->device.reset(GetGLESPlatformDeviceHooks(level).CreateDevice());
        SetGfxDevice(d->device.get());
        memset(&d->surface, 0, sizeof(d->surface));
        d->layer.boundsWidth = 640;
        d->layer.boundsHeight = 960;
        d->surface.layer = &d->layer;
        d->surface.context = d->context;
        RenderingSurfaceParams p;
        p.msaaSampleCount = 1;
        p.renderW = p.renderH = 0;
        p.use32bitColor = p.use24bitDepth = true;
        p.useCVTextureCache = false;
        RecreateRenderingSurface(d->surface, p, 640, 960);
        RegisterGfxDevicePlayerHooks();
        d->caps = GetGraphicsCaps();
        s_Displays[level] = d;
    }
    return *s_Displays[level];
}

void BM_PlayerEmptyFrame(benchmark::State& state)
{
    const int level = (int)state.range(0);
    Display& d = Get(level);
    g_Current = &d;
    EAGLContext::SetCurrentContext(d.context);
    SetGfxDevice(d.device.get());
    GetGraphicsCaps() = d.caps;
    SetPresentCallback(&PresentSurface);
    // Each device's functions and capabilities are current while it runs.
    SetCurrentGlesExtensions(level == 3 ? &GetGles3ExtensionFunctions() : &GetGles2ExtensionFunctions());
    d.device->InvalidateState();
    const int64_t presents = GetEAGLTotalPresentCount();
    for (auto _ : state)
    {
        BindSurfaceAsBackBuffer(d.surface);
        PlayerHook::GfxDeviceIsValidState();
        PlayerRender(true);
        glFinish();
    }
    // One present per frame, or the loop measured nothing.
    state.counters["presents_per_frame"] =
        (double)(GetEAGLTotalPresentCount() - presents) / (double)std::max<int64_t>(1, state.iterations());
    // The displays stay made for the next run of this row, but the process goes back to having no
    // device: a row that runs after this one (the display-link tick) must not find this device
    // and run its frames through it.
    SetPresentCallback(nullptr);
    SetGfxDevice(nullptr);
    g_Current = nullptr;
}
BENCHMARK(BM_PlayerEmptyFrame)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
} // namespace EmptyFrameBench
