// The platform layer's cost per display-link tick around an empty PlayerLoop (context scope, back
// buffer, orientation and surface checks, frame input, the frame, the main display's present),
// next to a raw EGL loop that binds the same framebuffer and flushes, in the same run.

#include "Classes/UI/VorelView.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
class BenchmarkController : public VorelAppController
{
public:
    bool SetUp()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        HostDevice::Current().SetProfile(HostDeviceProfile());
        DisplayManager::Destroy();
        DisplayManager::Initialize();
        m_MainDisplay = DisplayManager::Instance().GetMainDisplay();
        m_MainDisplay->CreateView(true, false);
        m_Window = m_MainDisplay->GetWindow();
        m_MainDisplay->CreateContext(nullptr);
        if (!m_MainDisplay->GetSurface().context)
            return false;
        EAGLContext::SetCurrentContext(m_MainDisplay->GetSurface().context);
        SetSurfaceCapabilities(m_MainDisplay->GetSurface().context->GetAPI());
        GetVorelPlatformFlags().glReady = true;
        m_VorelView->RecreateGLESSurface();
        return true;
    }
    ~BenchmarkController() override
    {
        DisplayManager::Destroy();
        GetVorelPlatformFlags() = VorelPlatformFlags();
    }
    void Tick()
    {
        RepaintDisplayLink();
        m_MainDisplay->Present();
    }
};

void BM_PlatformTickAroundEmptyPlayerLoop(benchmark::State& state)
{
    BenchmarkController controller;
    if (!controller.SetUp())
    {
        state.SkipWithError("no EGL context");
        return;
    }
    const int recreates = controller.GetVorelView()->GetRecreateCount();
    const int64_t frames = controller.GetTickFrameCount();
    for (auto _ : state)
        controller.Tick();
    glFinish();
    if (controller.GetVorelView()->GetRecreateCount() != recreates)
        state.SkipWithError("the surface was rebuilt in steady state");
    else if (controller.GetTickFrameCount() - frames != int64_t(state.iterations()))
        state.SkipWithError("a tick skipped its frame");
    else if (IsGfxDeviceCreated())
        state.SkipWithError("a graphics device left by another row ran the frames");
}
BENCHMARK(BM_PlatformTickAroundEmptyPlayerLoop)->Unit(benchmark::kMicrosecond);

void BM_RawEGLBindAndFlush(benchmark::State& state)
{
    BenchmarkController controller;
    if (!controller.SetUp())
    {
        state.SkipWithError("no EGL context");
        return;
    }
    const unsigned fb = controller.GetMainDisplay()->GetSurface().systemFB;
    const unsigned rb = controller.GetMainDisplay()->GetSurface().systemColorRB;
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glFlush();
    }
    glFinish();
}
BENCHMARK(BM_RawEGLBindAndFlush)->Unit(benchmark::kMicrosecond);
}
