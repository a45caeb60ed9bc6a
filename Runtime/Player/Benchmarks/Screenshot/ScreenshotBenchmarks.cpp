// The main thread's share of a 1920x1080 screenshot (factor 1: image, readback, hand-off to the
// writer) against a raw glReadPixels of the same rectangle, on Mesa. The writer's PNG encoding runs
// outside the timed part. Compare the medians of interleaved repetitions
// (--benchmark_enable_random_interleaving --benchmark_repetitions=10).
// The ES 3.0 rows weigh a pixel-pack buffer against the plain read on a level-3 context: the main
// thread's read into the buffer, and that read with the map the writer would need.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/RenderManager.h"

#include <GLES3/gl3.h>

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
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
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, kWidth, kHeight)));
    }
};

// A level-3 context with a 1080p colour buffer and a pixel-pack buffer of the frame's size.
struct BenchES3
{
    GLTestContext context;
    GLuint framebuffer = 0, colorBuffer = 0, pack = 0;

    static BenchES3& Get()
    {
        static BenchES3* instance = new BenchES3;
        instance->context.MakeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, instance->framebuffer);
        return *instance;
    }

    BenchES3()
    {
        Bench::Get();
        std::string error;
        if (!context.Create(3, error))
            abort();
        context.MakeCurrent();
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glGenBuffers(1, &pack);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(kWidth) * kHeight * 4, nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
};

// The ES 2.0 benchmarks draw on the first context: each makes it current again.
void UseES2Context()
{
    Bench& bench = Bench::Get();
    bench.context.MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, bench.framebuffer);
}

void BM_RawReadPixels1080p(benchmark::State& state)
{
    UseES2Context();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RawReadPixels1080p)->Unit(benchmark::kMillisecond);

// The same read into a destination that is not in this core's caches: between iterations another
// thread reads it and 64 MiB of other memory is written (untimed), as the writer's encoding does to
// the capture image a screenshot reads into.
void BM_RawReadPixels1080pColdDestination(benchmark::State& state)
{
    UseES2Context();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> other(size_t(64) << 20);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::thread reader([&] { benchmark::DoNotOptimize(std::accumulate(pixels.begin(), pixels.end(), 0u)); });
        reader.join();
        std::fill(other.begin(), other.end(), uint8_t(state.iterations()));
        benchmark::ClobberMemory();
        state.ResumeTiming();
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RawReadPixels1080pColdDestination)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_TakeScreenshot1080p(benchmark::State& state)
{
    UseES2Context();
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

void BM_RawReadPixels1080pES3(benchmark::State& state)
{
    BenchES3::Get();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RawReadPixels1080pES3)->Unit(benchmark::kMillisecond);

void BM_PixelPackRead1080pES3(benchmark::State& state)
{
    BenchES3& bench = BenchES3::Get();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, bench.pack);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFlush();
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}
BENCHMARK(BM_PixelPackRead1080pES3)->Unit(benchmark::kMillisecond);

void BM_PixelPackReadAndMap1080pES3(benchmark::State& state)
{
    BenchES3& bench = BenchES3::Get();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, bench.pack);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(kWidth) * kHeight * 4, GL_MAP_READ_BIT);
        benchmark::DoNotOptimize(mapped);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}
BENCHMARK(BM_PixelPackReadAndMap1080pES3)->Unit(benchmark::kMillisecond);
} // namespace
