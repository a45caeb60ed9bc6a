// The camera frame copy (bottom-up rows into a texture's frame buffer) next to a plain memcpy of
// the same bytes, and the engine's per-frame video update with two running readable cameras
// (without a graphics device: the fetch, padding and frame lock, no GL upload).

#include "Classes/VorelMain.h"
#include "Classes/Vorel/VideoTexture.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int kWidth = 1280, kHeight = 720;

void BM_CopyPixelBufferFlipped(benchmark::State& state)
{
    CVPixelBuffer* buffer = nullptr;
    CVPixelBufferCreate(kWidth, kHeight, kCVPixelFormatType_32BGRA, &buffer);
    FillCaptureTestPattern(buffer, 7);
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    uint32_t w = 0, h = 0;
    for (auto _ : state)
    {
        CopyPixelBufferFlipped(buffer, w, h, frame.data(), kWidth, kWidth, kHeight);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
    CVPixelBufferRelease(buffer);
}
BENCHMARK(BM_CopyPixelBufferFlipped)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kWidth) * kHeight * 4, 0x5a);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdateAllVideoTexturesTwoCameras(benchmark::State& state)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        RegisterTextureClasses();
        RegisterVideoTextureClasses();
        RegisterObjectModelStartupCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
    }
    // Frames advance the virtual clock; it is switched off again at the end, so that the clock
    // benchmarks that run later in the binary read the real clock.
    SetHostVirtualClockEnabled(true);
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.cameras.clear();
    for (const char* text : {"A|back|640x480||lock", "B|front|640x480||lock"})
    {
        HostCameraProfile camera;
        ParseCameraProfileText(text, camera);
        profile.cameras.push_back(camera);
    }
    HostDevice::Current().SetProfile(profile);
    SetSystemVersionFlags("7.1");
    WebCamTexture* cams[2];
    for (int i = 0; i < 2; ++i)
    {
        cams[i] = static_cast<WebCamTexture*>(Object::Produce(ClassID::WebCamTexture, 0, kMemTexture, kCreateObjectDefault));
        cams[i]->SetRequestedWidth(640);
        cams[i]->SetDeviceName(i ? "B" : "A");
        cams[i]->Play();
    }
    const uint64_t step = cams[0]->GetController()->CaptureSession()->FrameDurationNanoseconds();
    auto frame = [&] {
        PollCaptureSessions();
        for (WebCamTexture* c : cams)
            c->GetController()->GetQueue()->WaitUntilIdle();
        AdvanceHostVirtualClock(step);
    };
    frame();
    UpdateAllVideoTextures();
    for (auto _ : state)
    {
        state.PauseTiming();
        frame();
        state.ResumeTiming();
        UpdateAllVideoTextures();
    }
    for (WebCamTexture* c : cams)
        DeleteObjectLocked(c);
    SetHostVirtualClockEnabled(false);
    // The row measures the update without a device; one left installed by another row would add
    // its texture uploads.
    if (IsGfxDeviceCreated())
        state.SkipWithError("a graphics device left by another row took the frames' uploads");
}
BENCHMARK(BM_UpdateAllVideoTexturesTwoCameras)->Unit(benchmark::kMicrosecond);
} // namespace
