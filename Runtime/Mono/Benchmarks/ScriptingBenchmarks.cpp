// Registry hits, and the one-off costs of registering the internal-call table and of starting the
// runtime with the first assembly load (measured once, reported as counters).

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
MonoManager* s_Manager = nullptr;
double s_StartSeconds = 0;

void BM_TypeRegistryHit(benchmark::State& state)
{
    ScriptingTypeRegistry& types = s_Manager->GetTypeRegistry();
    types.GetType("VorelEngine.dll", "VorelEngine", "Component");
    for (auto _ : state)
        benchmark::DoNotOptimize(types.GetType("VorelEngine.dll", "VorelEngine", "Component"));
}
BENCHMARK(BM_TypeRegistryHit);

void BM_MethodRegistryHit(benchmark::State& state)
{
    ScriptingClassPtr klass = s_Manager->GetTypeRegistry().GetType("VorelEngine.dll", "VorelEngine", "Component");
    ScriptingMethodRegistry& methods = s_Manager->GetMethodRegistry();
    methods.GetMethod(klass, "GetInstanceID", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(methods.GetMethod(klass, "GetInstanceID", 0));
}
BENCHMARK(BM_MethodRegistryHit);

void BM_RegisterInternalCallTable(benchmark::State& state)
{
    for (auto _ : state)
    {
        RegisterInternalCallTable();
        RegisterTestInternalCallTable();
    }
}
BENCHMARK(BM_RegisterInternalCallTable);

void BM_StartRuntimeAndFirstLoad(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(s_StartSeconds);
    state.counters["seconds"] = s_StartSeconds;
}
BENCHMARK(BM_StartRuntimeAndFirstLoad)->UseManualTime()->Iterations(1);
}

int main(int argc, char** argv)
{
    auto start = std::chrono::steady_clock::now();
    s_Manager = StartScriptingForTests(true);
    s_StartSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    StopScriptingForTests();
    return 0;
}
