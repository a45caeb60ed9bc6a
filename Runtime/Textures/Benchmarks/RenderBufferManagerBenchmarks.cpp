// The temporary pool on a warm free list: one GetTempBuffer plus ReleaseTempBuffer of a created
// texture, as a camera or image effect does every frame, with a few other descriptions waiting
// in the list. The device is the recording device with its per-call logging of the two
// operations a reuse reaches (texture parameters, discards) turned off, so the figure is the
// pool's own cost.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <benchmark/benchmark.h>

namespace
{
class QuietRecordingDevice : public GfxDeviceRecording
{
public:
    void SetTextureParams(TextureID, TextureDimension, int, int, int, bool) override { ++params; }
    void DiscardContents(RenderSurfaceHandle&) override { ++discards; }
    int params = 0, discards = 0;
};

void EnsureEngineForPoolBenchmarks()
{
    if (IsClassRegistered(ClassID::RenderTexture))
        return;
    RegisterObjectModelStartupCallbacks();
    RegisterTextureClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
}

void PoolGetAndRelease(benchmark::State& state)
{
    EnsureEngineForPoolBenchmarks();
    QuietRecordingDevice device;
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 4096;
    caps.npotRT = 2;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    RenderBufferManager::StaticInitialize();
    RenderBufferManager& pool = GetRenderBufferManager();
    const uint32_t flags = state.range(0) ? uint32_t(kTempBufferContentsNeedNotSurvive) : 0u;

    // Other descriptions wait ahead of the one asked for.
    RenderTexture* others[3];
    for (int i = 0; i < 3; ++i)
        others[i] = pool.GetTempBuffer(64 << i, 64, kDepthFormatNone, kRTFormatARGB32, 0, 0, 1);
    RenderTexture* warm = pool.GetTempBuffer(1024, 768, kDepthFormat24, kRTFormatARGB32, flags, 0, 1);
    warm->Create();
    for (RenderTexture* other : others)
        pool.ReleaseTempBuffer(other);
    pool.ReleaseTempBuffer(warm);

    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTempBuffer(1024, 768, kDepthFormat24, kRTFormatARGB32, flags, 0, 1);
        benchmark::DoNotOptimize(texture);
        pool.ReleaseTempBuffer(texture);
    }
    if (pool.GetCreatedCount() != 4)
        state.SkipWithError("the pool created a texture inside the loop");
    state.SetItemsProcessed(state.iterations());

    pool.ReleaseAll();
    RenderBufferManager::StaticCleanup();
    caps = saved;
    SetGfxDevice(nullptr);
}

BENCHMARK(PoolGetAndRelease)->Arg(0)->Arg(1)->ArgName("discard");
} // namespace
