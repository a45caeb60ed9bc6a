// Registry hits, script behaviour updates against raw runtime invokes, method-cache builds and
// script messages, and the one-off costs of registering the internal-call table and of starting the
// runtime with the first assembly load (measured once, reported as counters).

#include "Classes/SendMessageQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);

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

MonoBehaviour* MakeScriptBehaviour(GameObject* gameObject, MonoClass* klass)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    if (gameObject)
        gameObject->AddComponentInternal(*behaviour);
    behaviour->CreateScriptInstance(klass, nullptr);
    behaviour->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return behaviour;
}

// 1,000 behaviours with an empty Update: one tick of the Update queue against the same 1,000
// methods invoked directly through the runtime.
void BM_UpdatePhase1000(benchmark::State& state)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("Game", "Player");
    MonoClass* startOnly = s_Manager->FindClassInAssemblies("VorelTests.Caches", "PlainStart");
    GameObject* gameObject = CreateGameObject("Bench", true, 0, {});
    std::vector<MonoBehaviour*> behaviours;
    for (int i = 0; i < 1000; ++i)
        behaviours.push_back(MakeScriptBehaviour(gameObject, klass));
    if (state.range(0))
        for (int i = 0; i < 1000; ++i)
            behaviours.push_back(MakeScriptBehaviour(gameObject, startOnly));
    for (MonoBehaviour* b : behaviours)
        b->CallStartIfNeeded();
    for (auto _ : state)
        GetBehaviourManager().Tick();
    for (MonoBehaviour* b : behaviours)
        DeleteObjectLocked(b);
    DeleteObjectLocked(gameObject);
}
BENCHMARK(BM_UpdatePhase1000)->Arg(0)->Arg(1);

void BM_RawInvoke1000(benchmark::State& state)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("Game", "Player");
    MonoMethod* update = mono_class_get_method_from_name(klass, "Update", 0);
    std::vector<MonoObject*> instances;
    std::vector<uint32_t> handles;
    for (int i = 0; i < 1000; ++i)
    {
        instances.push_back(mono_object_new(mono_domain_get(), klass));
        handles.push_back(mono_gchandle_new(instances.back(), true));
    }
    for (auto _ : state)
        for (MonoObject* instance : instances)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(update, instance, nullptr, &exception);
        }
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
}
BENCHMARK(BM_RawInvoke1000);

void BM_MethodCacheBuild50Methods(benchmark::State& state)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("VorelTests.Caches", "FiftyMethods");
    for (auto _ : state)
    {
        MonoScriptCache* cache = GetOrCreateMonoScriptCache(klass, false, nullptr);
        benchmark::DoNotOptimize(cache->methods.data());
        cache->RemoveReference();
    }
}
BENCHMARK(BM_MethodCacheBuild50Methods);

void BM_HandleScriptMessageObjectArgument(benchmark::State& state)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("VorelTests.Dispatch", "Receiver");
    MonoBehaviour* behaviour = MakeScriptBehaviour(nullptr, klass);
    const int index = GetMessageHandlerRegistry().GetMessageIndex("OnCollisionEnter");
    MessageData data;
    data.type = 100003;
    data.scriptParameter = reinterpret_cast<intptr_t>(behaviour->GetInstance());
    for (auto _ : state)
        MonoBehaviour::HandleScriptMessage(behaviour, index, data);
    DeleteObjectLocked(behaviour);
}
BENCHMARK(BM_HandleScriptMessageObjectArgument);

// 1,000 queued native-to-script messages with int arguments delivered by one pass.
void BM_DeliverQueuedMessages1000(benchmark::State& state)
{
    MonoClass* klass = s_Manager->FindClassInAssemblies("VorelTests.Messages", "Receiver");
    GameObject* target = CreateGameObject("Counter", true, 0, {"Transform"});
    std::string error;
    AddScriptComponentForTests(*target, klass, error);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i)
            QueueSendMessage("Counter", "Count", SendMessageValue::Int(i));
        state.ResumeTiming();
        ProcessSendMessageQueue(GetSendMessageQueue());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    DestroyObjectImmediateWithRules(target, false);
}
BENCHMARK(BM_DeliverQueuedMessages1000)->Unit(benchmark::kMicrosecond);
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
