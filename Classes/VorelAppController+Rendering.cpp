#include "Classes/VorelAppController.h"

#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/VorelView.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// VOREL_FRAME_TIMES_FILE=<path>: each display-link frame's time in nanoseconds, one a line, for the
// frame-time reports (opened at the first frame; the C library flushes it at exit, a run paced to
// real time after every line).
FILE* FrameTimesFile()
{
    static FILE* file = [] {
        const char* path = std::getenv("VOREL_FRAME_TIMES_FILE");
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    return file;
}
}

int DisplayLinkIntervalAtCreation(int targetFrameRate)
{
    const int target = targetFrameRate < 1 ? 30 : (targetFrameRate > 60 ? 60 : targetFrameRate);
    return static_cast<int>(60.0 / static_cast<double>(static_cast<float>(target)));
}

int DisplayLinkIntervalOnChange(int n)
{
    const int interval = n <= 0 ? 1 : static_cast<int>(60.0f / static_cast<float>(n));
    return interval < 1 ? 1 : interval;
}

void VorelAppController::CreateDisplayLink()
{
    const int interval = DisplayLinkIntervalAtCreation(GetDisplayLinkTargetFrameRate());
    if (interval < 1)
    {
        UIHandleAssertionFailure("Classes/VorelAppController+Rendering", __LINE__, "animationFrameInterval >= 1");
        return;
    }
    m_FrameInterval = interval;
    m_HasDisplayLink = true;
    // One run-loop pass per display-link tick: the pass lasts interval refreshes of 60 Hz, so the
    // virtual clock advances exactly interval / 60 s per tick.
    HostRunLoop::SetTickInterval(m_FrameInterval / 60.0);
    HostRunLoop::SetTickCallback([this](int64_t) { RepaintDisplayLink(); });
}

void VorelAppController::CallbackFramerateChange(int frameRate)
{
    m_FrameInterval = DisplayLinkIntervalOnChange(frameRate);
    if (m_HasDisplayLink)
        HostRunLoop::SetTickInterval(m_FrameInterval / 60.0);
}

void VorelAppController::RepaintDisplayLink()
{
    if (GetVorelPlatformFlags().inactive)
        return;
    const uint64_t start = GetTimeTicks();
    Repaint();
    // Presenting another display rebinds GL under the device: the main surface goes back in as
    // the back buffer then. With the main display alone the frame's one bind (in Repaint) stands.
    if (DisplayManager::Instance().PresentAllButMain())
        BindSurfaceAsBackBuffer(m_MainDisplay->GetSurface());
    ++m_TickFrames;
    const uint64_t elapsed = GetTimeTicks() - start;
    m_TickTicks += elapsed;
    if (FILE* times = FrameTimesFile())
    {
        std::fprintf(times, "%llu\n", (unsigned long long)TimeTicksToNanoseconds(elapsed));
        // A window session is watched while it runs (its lines count the ticks): each line at once.
        if (HostRunLoop::IsRealTimePacing())
            std::fflush(times);
    }
}

uint64_t VorelAppController::GetTickFrameNanoseconds() const
{
    return TimeTicksToNanoseconds(m_TickTicks);
}

void VorelAppController::Repaint()
{
    ScopedCurrentContext scope(m_MainDisplay->GetSurface().context);
    BindSurfaceAsBackBuffer(m_MainDisplay->GetSurface());
    const int requested = GetRequestedOrientation();
    if (m_VorelView && requested != kAutoRotation && requested != m_VorelView->GetContentOrientation() && requested >= 1 &&
        requested <= 4)
        OrientVorel(requested);
    if (m_VorelView)
        m_VorelView->RecreateGLESSurfaceIfNeeded();
    ProcessFrameInput();
    RunPlayerFrame();
}

void VorelAppController::CallbackPresent(const void*)
{
    if (GetVorelPlatformFlags().skipPresent || GetVorelPlatformFlags().inactive)
        return;
    m_MainDisplay->Present();
}

void VorelAppController::CallbackGfxInited()
{
    VorelRenderingSurface& surface = m_MainDisplay->GetSurface();
    SetSurfaceCapabilities(surface.context ? surface.context->GetAPI() : 0);
    GetVorelPlatformFlags().glReady = true;
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate)
        m_RenderDelegate->Perform(kSelMainDisplayInited, &surface);
    if (m_VorelView)
        m_VorelView->RecreateGLESSurface();
    surface.allowScreenshot = true;
    BindSurfaceAsBackBuffer(surface);
    // Through the device, so its viewport record and GL agree.
    if (surface.context && IsGfxDeviceCreated())
    {
        ScopedCurrentContext scope(surface.context);
        GetGfxDevice().SetViewport(0, 0, (int)surface.targetW, (int)surface.targetH);
    }
}
