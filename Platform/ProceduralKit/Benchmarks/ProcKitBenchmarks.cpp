#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKit.h"
#include "Platform/ProceduralKit/ProcKitCompiler.h"

namespace
{
// One 256 x 256 output of a generator in one format, level 0 only, computed per iteration; the
// RGBA8 row of each generator is the reference of the encoders' rows.
void BM_ProcKitOutput(benchmark::State& state, const char* generator, uint32_t format)
{
    std::vector<uint8_t> package;
    std::string error;
    ProcKitCompileDescriptionToBytes(std::string("prototype B\ninput 1 $outputsize int2 8 8 0 0\noutput 9 0 ") + generator + "\n", package, error);
    ProcKitContext* context = nullptr;
    ProcKitLinkerContext* linkerContext = nullptr;
    ProcKitLinkerHandle* linker = nullptr;
    ProcKitHandle* handle = nullptr;
    ProcKitContextInit(&context, nullptr, kProcKitContextVersion, 0);
    ProcKitLinkerContextInit(&linkerContext, kProcKitLinkerVersion, kProcKitLinkerPlatform);
    ProcKitLinkerHandleInit(&linker, linkerContext);
    ProcKitLinkerPushPackage(linker, package.data(), package.size());
    ProcKitChannelBlock block = {{{9, 0, 0, 0}, {9, 1, 0, 0}, {9, 2, 0, 0}, {9, 3, 0, 0}}, 0};
    uint32_t uid = 0;
    ProcKitLinkerShuffleOutput(linker, &uid, format, 1, 2, &block);
    ProcKitLinkerSelectOutputs(linker, 1, 9);
    const void* bytes = nullptr;
    size_t size = 0;
    if (ProcKitLinkerLink(linker, &bytes, &size) != 0 || ProcKitHandleInit(&handle, context, bytes, size, 0) != 0)
    {
        state.SkipWithError("the package did not link");
        return;
    }
    ProcKitHandleSelectOutputs(handle, 2, &uid, 1, 0);
    for (auto _ : state)
    {
        ProcKitHandleStart(handle, 0);
        ProcKitHandleFinish(handle);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
    ProcKitHandleRelease(handle);
    ProcKitLinkerHandleRelease(linker);
    ProcKitLinkerContextRelease(linkerContext);
    ProcKitContextRelease(context);
}

const char* const kNoise = "noise 0.2,0.3,0.1,1 0.6,0.7,0.5,1 8";
const char* const kChecker = "checker 1,0,0,1 0,0,1,1 8";
} // namespace

BENCHMARK_CAPTURE(BM_ProcKitOutput, NoiseRGBA8, kNoise, kProcKitRGBA8);
BENCHMARK_CAPTURE(BM_ProcKitOutput, NoiseDXT1, kNoise, kProcKitDXT1);
BENCHMARK_CAPTURE(BM_ProcKitOutput, NoiseDXT5, kNoise, kProcKitDXT5);
BENCHMARK_CAPTURE(BM_ProcKitOutput, NoiseETC1, kNoise, kProcKitETC1);
BENCHMARK_CAPTURE(BM_ProcKitOutput, NoisePVRTC4, kNoise, kProcKitPVRTC4);
BENCHMARK_CAPTURE(BM_ProcKitOutput, CheckerRGBA8, kChecker, kProcKitRGBA8);
BENCHMARK_CAPTURE(BM_ProcKitOutput, CheckerDXT1, kChecker, kProcKitDXT1);
BENCHMARK_CAPTURE(BM_ProcKitOutput, CheckerETC1, kChecker, kProcKitETC1);
