// One script PCM read of 1024 stereo frames as the kit's mixer thread makes it (attach, invoke,
// copy, detach) against the same managed reader called with the same array from a managed loop on
// such a thread. Each iteration runs a fresh thread over a run of blocks and reports the time per
// block.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    DeleteObjectLocked(s_Clip);
    SetManagerPtrInContext(ManagerSlot::AudioManager, nullptr);
    DeleteObjectLocked(manager);
    StopScriptingForTests();
    return 0;
}
