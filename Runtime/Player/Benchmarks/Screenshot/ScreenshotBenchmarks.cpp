// The main thread's share of a 1920x1080 screenshot (factor 1: image, readback, hand-off to the
// writer) against a raw glReadPixels of the same rectangle, on Mesa. The writer's PNG encoding runs
// outside the timed part. Compare the medians of interleaved repetitions
// (--benchmark_enable_random_interleaving --benchmark_repetitions=10).
#include <benchmark/benchmark.h>

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
enum { kWidth = 1920, kHeight = 1080 };

int Silent(int, const char*, va_list) { return 0; }

struct Bench
{
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    GLuint framebuffer = 0, colorBuffer = 0;

    static Bench& Get()
    {
        static Bench* instance = new Bench;
        return *instance;
    }

    Bench()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        char folder[] = "/tmp/vorel-screenshot-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        setenv("XDG_DATA_HOME", folder, 1);
        std::string error;
        if (!context.Create(2, error))
            abort();
        SetLogOutputCallback(&Silent);
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kWidth, kHeight);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
    }
};

void BM_RawReadPixels1080p(benchmark::State& state)
{
    Bench::Get();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RawReadPixels1080p)->Unit(benchmark::kMillisecond);

void BM_TakeScreenshot1080p(benchmark::State& state)
{
    Bench::Get();
    for (auto _ : state)
    {
        state.PauseTiming();
        JoinScreenshotWriter();
        Application::CaptureScreenshot("bench.png", 1);
        state.ResumeTiming();
        TakeScreenshot();
    }
    WaitForScreenshotWriter();
}
// Each iteration waits (untimed) for the previous PNG to be written: a fixed count keeps the run short.
BENCHMARK(BM_TakeScreenshot1080p)->Unit(benchmark::kMillisecond)->Iterations(30);
} // namespace
