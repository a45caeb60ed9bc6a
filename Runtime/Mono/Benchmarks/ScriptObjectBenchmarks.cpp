// The managed-heap walk's throughput, FindObjectsOfType of a script class, GetComponent by engine
// and by script class, one invoke scheduled and run, and 1,000 yield-null coroutine steps against
// 1,000 runtime invokes of their enumerators' MoveNext. Linked into ScriptingBenchmarks.

#include "Runtime/Mono/LivenessWalk.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingObjectCalls.h"
#include "Runtime/Mono/ScriptingSearches.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
MonoClass* BenchClass(const char* name) { return GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Bench", name); }

ScriptingSystemTypeObjectPtr TypeOf(MonoClass* klass)
{
    return reinterpret_cast<ScriptingSystemTypeObjectPtr>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

void CountReports(ScriptingObjectPtr*, int count, void* userData) { *static_cast<int64_t*>(userData) += count; }

// 100,000 nodes of ten references each, reached from one array root (1,100,000 references).
void BM_LivenessWalk100kObjects(benchmark::State& state)
{
    MonoClass* heap = BenchClass("BenchmarkHeap");
    MonoMethod* build = mono_class_get_method_from_name(heap, "Build", 1);
    int32_t count = 100000;
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    MonoObject* nodes = mono_runtime_invoke(build, nullptr, arguments, &exception);
    const uint32_t handle = mono_gchandle_new(nodes, false);
    int64_t reported = 0;
    for (auto _ : state)
    {
        LivenessState* walk = LivenessWalkBegin(nullptr, size_t(count), &CountReports, &reported);
        LivenessWalkFromRoot(walk, mono_gchandle_get_target(handle));
        LivenessWalkEnd(walk);
    }
    state.counters["references/s"] =
        benchmark::Counter(double(state.iterations()) * (count * 10.0 + count), benchmark::Counter::kIsRate);
    state.counters["reported"] = double(reported) / double(state.iterations());
    mono_gchandle_free(handle);
}
BENCHMARK(BM_LivenessWalk100kObjects)->Unit(benchmark::kMillisecond);

void BM_FindObjectsOfTypeScriptClass10k(benchmark::State& state)
{
    MonoClass* klass = BenchClass("BenchAsset");
    std::vector<int> made;
    for (int i = 0; i < 10000; ++i)
        if (MonoObject* instance = CreateScriptableObjectFromClass(klass))
            made.push_back(GetScriptingObjectInstanceID(instance));
    ScriptingSystemTypeObjectPtr type = TypeOf(klass);
    const uint32_t typeHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(type), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAllObjectsOfType(
            reinterpret_cast<ScriptingSystemTypeObjectPtr>(mono_gchandle_get_target(typeHandle)), kFindSceneObjects));
    mono_gchandle_free(typeHandle);
    for (int id : made)
        if (Object* object = InstanceIDToObjectNoLock(id))
            DeleteObjectLocked(object);
}
BENCHMARK(BM_FindObjectsOfTypeScriptClass10k)->Unit(benchmark::kMicrosecond);

// A game object with 8 components: the transform, six other scripts, the searched script last.
void BM_GetComponent8Components(benchmark::State& state)
{
    GameObject* gameObject = CreateGameObject("Bench", true, 0, {});
    const char* classes[] = {"Other1", "Other2", "Other3", "Other1", "Other2", "Other3", "Target"};
    for (const char* name : classes)
        GameObject::Internal_AddComponentWithType(*gameObject, BenchClass(name));
    MonoClass* searched = state.range(0) ? BenchClass("Target") : GetMonoManagerPtr()->GetClassForClassID(ClassID::Transform);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFirstComponentOfScriptingClass(*gameObject, searched));
    state.SetLabel(state.range(0) ? "script class, last of 8" : "engine class Transform");
    DestroyObjectImmediate(gameObject, false);
}
BENCHMARK(BM_GetComponent8Components)->Arg(0)->Arg(1);

void BM_InvokeScheduleAndDueCall(benchmark::State& state)
{
    GameObject* gameObject = CreateGameObject("Bench", true, 0, {});
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(GameObject::Internal_AddComponentWithType(*gameObject, BenchClass("InvokeTarget")));
    // The benchmark environment loads no managers: one is made for the run when missing.
    DelayedCallManager* made = nullptr;
    if (!GetDelayedCallManagerPtr())
    {
        made = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID::DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::DelayedCallManager, made);
    }
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager || !behaviour)
        state.SkipWithError("no delayed-call manager or no script component");
    else
        for (auto _ : state)
        {
            behaviour->InvokeDelayed("Tick", 0.0f, 0.0f);
            manager->Update(DelayedCallManager::kRunDynamicFrameRate);
        }
    DestroyObjectImmediate(gameObject, false);
    if (made)
    {
        SetManagerPtrInContext(ManagerSlot::DelayedCallManager, nullptr);
        DeleteObjectLocked(made);
    }
}
BENCHMARK(BM_InvokeScheduleAndDueCall);

// Frames of the delayed-call clock: a yield of null waits for the next one.
int s_BenchFrame = 0;
double BenchFrameTime() { return 0.0; }
int BenchFrameCount() { return s_BenchFrame; }

// The behaviour and the delayed-call manager of the coroutine benchmarks; null when either is missing.
struct CoroutineBench
{
    GameObject* gameObject = CreateGameObject("Bench", true, 0, {});
    DelayedCallManager* made = nullptr;
    MonoBehaviour* behaviour = nullptr;
    CoroutineBench()
    {
        behaviour = static_cast<MonoBehaviour*>(GameObject::Internal_AddComponentWithType(
            *gameObject, GetMonoManagerPtr()->FindClassInAssemblies("VorelTests", "BenchStepper")));
        if (!GetDelayedCallManagerPtr())
        {
            made = static_cast<DelayedCallManager*>(
                Object::Produce(ClassID::DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerSlot::DelayedCallManager, made);
        }
        static const FrameClock clock = {&BenchFrameTime, &BenchFrameCount};
        SetDelayedCallClock(&clock);
    }
    ~CoroutineBench()
    {
        DestroyObjectImmediate(gameObject, false);
        SetDelayedCallClock(nullptr);
        if (made)
        {
            SetManagerPtrInContext(ManagerSlot::DelayedCallManager, nullptr);
            DeleteObjectLocked(made);
        }
    }
};

void NeverDue(Object*, void*) {}

// One frame's pass of 1,000 coroutines that each yield null forever; with argument 1 a call due in
// a minute waits behind them, as invokes of a scene do.
void BM_CoroutineStep1000(benchmark::State& state)
{
    CoroutineBench bench;
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager || !bench.behaviour)
    {
        state.SkipWithError("no delayed-call manager or no script component");
        return;
    }
    for (int i = 0; i < 1000; ++i)
        bench.behaviour->StartCoroutine("Forever", nullptr);
    const size_t pending = state.range(0) ? 1001 : 1000;
    if (state.range(0))
        manager->CallDelayed(&NeverDue, bench.behaviour->GetInstanceID(), 60.0f, nullptr, 0.0f, nullptr,
                             DelayedCallManager::kRunDynamicFrameRate);
    if (manager->GetPendingCallCount() != pending)
        state.SkipWithError("the coroutines did not all wait for the next frame");
    for (auto _ : state)
    {
        ++s_BenchFrame;
        manager->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    if (manager->GetPendingCallCount() != pending)
        state.SkipWithError("a coroutine stopped stepping");
    state.SetLabel(state.range(0) ? "a later call waiting" : "coroutines alone");
}
BENCHMARK(BM_CoroutineStep1000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: MoveNext of 1,000 such enumerators through the runtime invoke.
void BM_RawMoveNext1000(benchmark::State& state)
{
    MonoClass* klass = GetMonoManagerPtr()->FindClassInAssemblies("VorelTests", "BenchStepper");
    MonoObject* stepper = mono_object_new(mono_domain_get(), klass);
    const uint32_t stepperHandle = mono_gchandle_new(stepper, true);
    MonoMethod* forever = mono_class_get_method_from_name(klass, "Forever", 0);
    std::vector<MonoObject*> enumerators;
    std::vector<uint32_t> handles;
    for (int i = 0; i < 1000; ++i)
    {
        MonoObject* exception = nullptr;
        enumerators.push_back(mono_runtime_invoke(forever, stepper, nullptr, &exception));
        handles.push_back(mono_gchandle_new(enumerators.back(), true));
    }
    MonoMethod* moveNext = mono_class_get_method_from_name(mono_object_get_class(enumerators[0]),
                                                           "MoveNext", 0);
    for (auto _ : state)
        for (MonoObject* enumerator : enumerators)
        {
            MonoObject* exception = nullptr;
            benchmark::DoNotOptimize(mono_runtime_invoke(moveNext, enumerator, nullptr, &exception));
        }
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
    mono_gchandle_free(stepperHandle);
}
BENCHMARK(BM_RawMoveNext1000)->Unit(benchmark::kMicrosecond);
}
