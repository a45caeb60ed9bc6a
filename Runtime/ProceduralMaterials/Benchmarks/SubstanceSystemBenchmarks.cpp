// The procedural-material system: the per-frame update when idle, routing an input value into a
// queued job, and the path from an input set on the main thread to its 256 x 256 output uploaded
// (frames and worker time, with the kit's own compute time shown apart).

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Runtime/ProceduralMaterials/Benchmarks/ProceduralBenchmarkWorld.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const kBenchmarkPackage = "prototype Stone\n"
                                      "input 7 tint float4 1 1 1 1 0 1\n"
                                      "input 8 tiles int 4 0 0 0 0 64\n"
                                      "output 200 1 checker @7 0,0,0,1 @8\n";

// One linked Stone material with a 256 x 256 output, its first result uploaded.
struct SystemWorld
{
    SystemWorld()
    {
        EnsureProceduralBenchmarkWorld();
        std::vector<uint8_t> bytes;
        std::string error;
        ProcKitCompileDescriptionToBytes(kBenchmarkPackage, bytes, error);
        ProcKitPackage package;
        ProcKitCompileDescription(kBenchmarkPackage, package, error);
        archive = static_cast<SubstanceArchive*>(Object::Produce(ClassID::SubstanceArchive, 0, kMemBaseObject, kCreateObjectDefault));
        archive->SetPackageData(bytes.data(), bytes.size());
        material = static_cast<ProceduralMaterial*>(Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetName("Stone");
        material->GetSubstancePackage() = PPtr<SubstanceArchive>(archive->GetInstanceID());
        material->SetPrototypeName("Stone");
        const ProcKitPrototype& proto = package.prototypes[0];
        for (size_t i = 0; i < proto.inputs.size(); ++i)
        {
            SubstanceInput input;
            input.name = proto.inputs[i].name;
            input.internalType = int32_t(proto.inputs[i].type);
            input.internalIdentifier = proto.inputs[i].identifier;
            input.internalIndex = uint32_t(i);
            for (int c = 0; c < 4; ++c)
                input.value.scalar[c] = proto.inputs[i].defaultValue[c];
            input.alteredTexturesUID.insert(200);
            material->GetInputs().push_back(input);
        }
        texture = static_cast<ProceduralTexture*>(Object::Produce(ClassID::ProceduralTexture, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetPackageUID(200);
        texture->SetFormat(1);
        texture->UpdateFormat();
        texture->GetSubstanceMaterialPPtr() = PPtr<ProceduralMaterial>(material->GetInstanceID());
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        material->ResolveTextures(false);
        GetSubstanceSystem()->QueueForLinking(material);
        GetSubstanceSystem()->WaitUntilIdle(nullptr);
    }
    SubstanceArchive* archive;
    ProceduralMaterial* material;
    ProceduralTexture* texture;
};

SystemWorld& World()
{
    static SystemWorld* world = new SystemWorld;
    return *world;
}

void BM_SubstanceSystemUpdateIdle(benchmark::State& state)
{
    World();
    SubstanceSystem& system = *GetSubstanceSystem();
    for (auto _ : state)
        system.Update(0);
}
BENCHMARK(BM_SubstanceSystemUpdateIdle);

// A value for a material whose job is waiting in the render queue: it joins the job's values.
void BM_QueueInputValueIntoQueuedJob(benchmark::State& state)
{
    SystemWorld& w = World();
    SubstanceSystem& system = *GetSubstanceSystem();
    SubstanceInputValue value;
    value.scalar[0] = 3;
    const std::string name = "tiles";
    // Without a wake-up the worker leaves the job queued.
    system.QueueRebuild(w.material);
    for (auto _ : state)
    {
        value.scalar[0] += 1;
        system.QueueInputValue(w.material, name, value);
    }
    system.WaitUntilIdle(nullptr);
}
BENCHMARK(BM_QueueInputValueIntoQueuedJob);

// The kit's own compute of the material's output on this thread (the worker is idle).
double KitComputeSeconds(SystemWorld& w)
{
    ProcKitHandle* handle = w.material->GetSubstanceHandle();
    const uint32_t uid = w.texture->GetLinkUID();
    ProcKitHandleSelectOutputs(handle, kProcKitSelectCompute, &uid, 1, 0);
    const auto start = std::chrono::steady_clock::now();
    ProcKitHandleStart(handle, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ProcKitHandleFinish(handle);
    return seconds;
}

// From the setter to the uploaded 256 x 256 output, unpaced: the frame that wakes the worker, the
// worker's time until the job is finished (polled, no further wake-up), the frame that uploads.
// Counters: worker_us, and kit_us, the kit's own compute of the output measured apart.
void BM_InputToUploadedOutput(benchmark::State& state)
{
    SystemWorld& w = World();
    SubstanceSystem& system = *GetSubstanceSystem();
    double workerSeconds = 0, kitSeconds = 0;
    int tiles = 2;
    for (auto _ : state)
    {
        tiles = tiles % 60 + 2;
        w.material->SetProceduralFloat("tiles", float(tiles));
        w.material->RebuildTextures();
        const auto woken = std::chrono::steady_clock::now();
        system.Update(0);
        while (system.GetFinishedCount() == 0)
        {
        }
        workerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - woken).count();
        system.Update(0);
        state.PauseTiming();
        kitSeconds += KitComputeSeconds(w);
        state.ResumeTiming();
    }
    state.counters["worker_us"] = benchmark::Counter(workerSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["kit_us"] = benchmark::Counter(kitSeconds * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InputToUploadedOutput)->Unit(benchmark::kMicrosecond);

// The same path paced as the player loop runs it (one update per 60 Hz frame): the frames from
// the frame that sets the value to the frame whose update uploads the output.
void BM_InputToUploadedOutputFramesAt60Hz(benchmark::State& state)
{
    SystemWorld& w = World();
    SubstanceSystem& system = *GetSubstanceSystem();
    const auto frame = std::chrono::microseconds(16667);
    double frames = 0;
    int tiles = 2;
    for (auto _ : state)
    {
        tiles = tiles % 60 + 2;
        w.material->SetProceduralFloat("tiles", float(tiles));
        w.material->RebuildTextures();
        auto next = std::chrono::steady_clock::now();
        do
        {
            system.Update(0);
            frames += 1;
            next += frame;
            std::this_thread::sleep_until(next);
        } while (system.IsProcessing(w.material));
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InputToUploadedOutputFramesAt60Hz)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
