// The managed-heap walk's throughput, FindObjectsOfType of a script class, GetComponent by engine
// and by script class, and one invoke scheduled and run. Linked into ScriptingBenchmarks.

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
}
