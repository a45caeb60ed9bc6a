// One script filter block of 1024 stereo frames as the kit's mixer thread makes it (attach, copy
// in, invoke an empty OnAudioFilterRead, copy out, detach) against the same managed method called
// with the same array from a managed loop on such a thread. Each iteration runs a fresh thread over
// 1,000 blocks and reports the time per block; "gen0" counts the collections the blocks caused.

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptAudioFilter.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);

namespace
{
const int kBlocks = 1000;
const unsigned kFrames = 1024;

MonoBehaviour* s_Behaviour = nullptr;
ScriptAudioFilter* s_Filter = nullptr;
MonoClass* s_Reference = nullptr;

double TimeOnThread(void (*run)())
{
    double seconds = 0;
    std::thread thread([&] {
        const auto start = std::chrono::steady_clock::now();
        run();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    thread.join();
    return seconds;
}

void KitBlocks()
{
    std::vector<float> in(2 * kFrames, 0.25f), out(2 * kFrames);
    FMOD::DSP_STATE state = {s_Filter->GetDSP(), s_Filter};
    for (int i = 0; i < kBlocks; ++i)
        ScriptAudioFilter::ReadCallback(&state, in.data(), out.data(), kFrames, 2, 2);
    benchmark::DoNotOptimize(out.data());
}

void ManagedLoop()
{
    MonoThread* thread = mono_thread_attach(mono_get_root_domain());
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), 2 * kFrames);
    int count = kBlocks;
    void* arguments[3] = {s_Behaviour->GetInstance(), array, &count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(s_Reference, "Loop", 3), nullptr, arguments, &exception);
    mono_thread_detach(thread);
}

void BM_ScriptFilterFromKitThread(benchmark::State& state)
{
    const int before = mono_gc_collection_count(0);
    for (auto _ : state)
        state.SetIterationTime(TimeOnThread(&KitBlocks) / kBlocks);
    state.counters["gen0"] = double(mono_gc_collection_count(0) - before);
}
BENCHMARK(BM_ScriptFilterFromKitThread)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_ScriptFilterManagedLoopReference(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimeOnThread(&ManagedLoop) / kBlocks);
}
BENCHMARK(BM_ScriptFilterManagedLoopReference)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("VOREL_AUDIO_OUTPUT_FILE", "/dev/null", 1);
    MonoManager* scripting = StartScriptingForTests(true);
    AudioManager* manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(ManagerSlot::AudioManager, manager);
    manager->AfterLoad(kAwakeDefault);
    s_Reference = scripting->FindClassInAssemblies("VorelTests", "AudioFilterBenchmark");
    MonoClass* filtering = scripting->FindClassInAssemblies("VorelTests.Dispatch", "AudioFiltering");
    if (!s_Reference || !filtering || !manager->GetStartedSystem())
        return 1;
    GameObject* gameObject = CreateGameObject("Filtered", true, 0, {});
    std::string error;
    s_Behaviour = static_cast<MonoBehaviour*>(AddScriptComponentForTests(*gameObject, filtering, error));
    FMOD::DSP* dsp = s_Behaviour ? s_Behaviour->GetAudioCustomFilter() : nullptr;
    s_Filter = ScriptAudioFilter::FromDSP(dsp);
    if (!s_Filter)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    DestroyObjectImmediateWithRules(gameObject, false);
    SetManagerPtrInContext(ManagerSlot::AudioManager, nullptr);
    DeleteObjectLocked(manager);
    StopScriptingForTests();
    return 0;
}
