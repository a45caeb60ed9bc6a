// Script callbacks as the kit's mixer thread makes them, against the same managed method called
// with the same array from a managed loop on such a thread:
// - one script PCM read of 1024 stereo frames (attach, invoke, copy, detach);
// - one script filter block of 1024 stereo frames (attach, copy in, an empty OnAudioFilterRead,
//   copy out, detach); "gen0" counts the collections the blocks caused.
// Each iteration runs a fresh thread over a run of blocks and reports the time per block.

#include "Runtime/Audio/AudioClip.h"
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
const unsigned kBlockBytes = 1024 * 2 * 4;

MonoManager* s_Scripting = nullptr;
AudioClip* s_Clip = nullptr;
MonoClass* s_Reader = nullptr;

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

void KitReads()
{
    std::vector<float> block(kBlockBytes / 4);
    for (int i = 0; i < kBlocks; ++i)
        AudioClip::ScriptRead(s_Clip->GetSound(), block.data(), kBlockBytes);
    benchmark::DoNotOptimize(block.data());
}

void ManagedLoop()
{
    MonoThread* thread = mono_thread_attach(mono_get_root_domain());
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), kBlockBytes / 4);
    int count = kBlocks;
    void* arguments[2] = {array, &count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(s_Reader, "Loop", 2), nullptr, arguments, &exception);
    mono_thread_detach(thread);
}

void BM_ScriptReadFromKitThread(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimeOnThread(&KitReads) / kBlocks);
}
BENCHMARK(BM_ScriptReadFromKitThread)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_ScriptReadManagedLoopReference(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimeOnThread(&ManagedLoop) / kBlocks);
}
BENCHMARK(BM_ScriptReadManagedLoopReference)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

const unsigned kFrames = 1024;
MonoBehaviour* s_Behaviour = nullptr;
ScriptAudioFilter* s_Filter = nullptr;
MonoClass* s_FilterReference = nullptr;

void KitFilterBlocks()
{
    std::vector<float> in(2 * kFrames, 0.25f), out(2 * kFrames);
    FMOD::DSP_STATE state = {s_Filter->GetDSP(), s_Filter};
    for (int i = 0; i < kBlocks; ++i)
        ScriptAudioFilter::ReadCallback(&state, in.data(), out.data(), kFrames, 2, 2);
    benchmark::DoNotOptimize(out.data());
}

void ManagedFilterLoop()
{
    MonoThread* thread = mono_thread_attach(mono_get_root_domain());
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), 2 * kFrames);
    int count = kBlocks;
    void* arguments[3] = {s_Behaviour->GetInstance(), array, &count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(s_FilterReference, "Loop", 3), nullptr, arguments, &exception);
    mono_thread_detach(thread);
}

void BM_ScriptFilterFromKitThread(benchmark::State& state)
{
    const int before = mono_gc_collection_count(0);
    for (auto _ : state)
        state.SetIterationTime(TimeOnThread(&KitFilterBlocks) / kBlocks);
    state.counters["gen0"] = double(mono_gc_collection_count(0) - before);
}
BENCHMARK(BM_ScriptFilterFromKitThread)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_ScriptFilterManagedLoopReference(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimeOnThread(&ManagedFilterLoop) / kBlocks);
}
BENCHMARK(BM_ScriptFilterManagedLoopReference)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("VOREL_AUDIO_OUTPUT_FILE", "/dev/null", 1);
    s_Scripting = StartScriptingForTests(true);
    AudioManager* manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(ManagerSlot::AudioManager, manager);
    manager->AfterLoad(kAwakeDefault);
    s_Reader = s_Scripting->FindClassInAssemblies("VorelTests", "AudioReaderBenchmark");
    s_Clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    s_Clip->Reset();
    void* arguments[1] = {ObjectToManagedWrapper(s_Clip)};
    MonoObject* exception = nullptr;
    if (!s_Reader || !manager->GetStartedSystem())
        return 1;
    mono_runtime_invoke(mono_class_get_method_from_name(s_Reader, "Install", 1), nullptr, arguments, &exception);
    if (exception || !s_Clip->InitScriptClip("bench", 48000 * 600, 2, 48000, false, true))
        return 1;
    // A behaviour with an empty OnAudioFilterRead and its script filter.
    s_FilterReference = s_Scripting->FindClassInAssemblies("VorelTests", "AudioFilterBenchmark");
    MonoClass* filtering = s_Scripting->FindClassInAssemblies("VorelTests.Dispatch", "AudioFiltering");
    GameObject* gameObject = CreateGameObject("Filtered", true, 0, {});
    std::string error;
    s_Behaviour = filtering ? static_cast<MonoBehaviour*>(AddScriptComponentForTests(*gameObject, filtering, error)) : nullptr;
    s_Filter = s_Behaviour ? ScriptAudioFilter::FromDSP(s_Behaviour->GetAudioCustomFilter()) : nullptr;
    if (!s_FilterReference || !s_Filter)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    DestroyObjectImmediateWithRules(gameObject, false);
    DeleteObjectLocked(s_Clip);
    SetManagerPtrInContext(ManagerSlot::AudioManager, nullptr);
    DeleteObjectLocked(manager);
    StopScriptingForTests();
    return 0;
}
