#include "Runtime/Mono/LivenessWalk.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>

struct LivenessState
{
    ScriptingGCHandle walker;
    MonoMethod* fromStatics;
    MonoMethod* fromRoot;
    MonoMethod* end;
};

namespace LivenessWalkDetail
{
enum : int
{
    kLivenessBatch = 64,
    kCommonEngineObjectEntry = 51
};

MonoClass* WalkerClass()
{
    MonoClass* engineObject = GetCommonScriptingClass(kCommonEngineObjectEntry);
    return engineObject ? mono_class_from_name(mono_class_get_image(engineObject), "VorelEngineInternal", "LivenessWalker")
                        : nullptr;
}

void InvokeWalker(LivenessState* state, MonoMethod* method, void** arguments)
{
    MonoObject* walker = mono_gchandle_get_target(state->walker);
    if (!walker || !method)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, walker, arguments, &exception);
    if (exception)
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, "Managed-heap walk: ");
}

// The unused-asset collection's walk: reports mark the wrappers' instance IDs.
struct UnusedAssetWalk
{
    LivenessState* state;
    UnusedAssetScriptingHooks::MarkFunction mark;
    void* collector;
};

void MarkReportedWrappers(ScriptingObjectPtr* objects, int count, void* userData)
{
    UnusedAssetWalk* walk = static_cast<UnusedAssetWalk*>(userData);
    for (int i = 0; i < count; ++i)
        if (const int instanceID = objects[i] ? GetScriptingObjectInstanceID(objects[i]) : 0)
            walk->mark(instanceID, walk->collector);
}

void* BeginUnusedAssetWalk(size_t capacity, UnusedAssetScriptingHooks::MarkFunction mark, void* collector)
{
    MonoClass* filter = GetCommonScriptingClass(kCommonEngineObjectEntry);
    if (!filter || !mark)
        return nullptr;
    UnusedAssetWalk* walk = new UnusedAssetWalk{nullptr, mark, collector};
    walk->state = LivenessWalkBegin(filter, capacity, &MarkReportedWrappers, walk);
    if (!walk->state)
    {
        delete walk;
        return nullptr;
    }
    return walk;
}

void WalkUnusedAssetStatics(void* walk) { LivenessWalkFromStatics(static_cast<UnusedAssetWalk*>(walk)->state); }

void WalkScriptComponent(void* opaque, Object& object)
{
    UnusedAssetWalk* walk = static_cast<UnusedAssetWalk*>(opaque);
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&object);
    if (!walk || !behaviour)
        return;
    if (const int script = behaviour->GetScriptInstanceID())
        walk->mark(script, walk->collector);
    if (ScriptingObjectPtr instance = behaviour->GetInstance())
        LivenessWalkFromRoot(walk->state, instance);
    for (Coroutine* coroutine = behaviour->GetCoroutineList().first; coroutine; coroutine = coroutine->next)
        if (coroutine->enumerator)
            LivenessWalkFromRoot(walk->state, coroutine->enumerator);
}

void EndUnusedAssetWalk(void* opaque)
{
    UnusedAssetWalk* walk = static_cast<UnusedAssetWalk*>(opaque);
    LivenessWalkEnd(walk->state);
    delete walk;
}

void NotifyScriptUnload(Object& object)
{
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&object))
        behaviour->WillUnloadScriptableObject();
}
}

using namespace LivenessWalkDetail;

LivenessState* LivenessWalkBegin(ScriptingClassPtr filter, size_t expectedObjects, LivenessReportCallback callback,
                                 void* userData)
{
    MonoClass* klass = WalkerClass();
    MonoMethod* constructor = klass ? mono_class_get_method_from_name(klass, ".ctor", 4) : nullptr;
    if (!constructor)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    MonoObject* walker = mono_object_new(domain, klass);
    if (!walker)
        return nullptr;
    MonoObject* filterType = filter ? reinterpret_cast<MonoObject*>(mono_type_get_object(domain, mono_class_get_type(filter))) : nullptr;
    int32_t expected = int32_t(std::min<size_t>(expectedObjects, 1u << 28));
    void* callbackWord = reinterpret_cast<void*>(callback);
    void* arguments[] = {filterType, &expected, &callbackWord, &userData};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(constructor, walker, arguments, &exception);
    if (exception)
    {
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, "Managed-heap walk: ");
        return nullptr;
    }
    LivenessState* state = new LivenessState;
    state->walker = mono_gchandle_new(walker, false);
    state->fromStatics = mono_class_get_method_from_name(klass, "WalkFromStatics", 0);
    state->fromRoot = mono_class_get_method_from_name(klass, "WalkFromRoot", 1);
    state->end = mono_class_get_method_from_name(klass, "End", 0);
    return state;
}

void LivenessWalkFromStatics(LivenessState* state)
{
    if (state)
        InvokeWalker(state, state->fromStatics, nullptr);
}

void LivenessWalkFromRoot(LivenessState* state, ScriptingObjectPtr root)
{
    if (!state || !root)
        return;
    void* arguments[] = {root};
    InvokeWalker(state, state->fromRoot, arguments);
}

void LivenessWalkEnd(LivenessState* state)
{
    if (!state)
        return;
    InvokeWalker(state, state->end, nullptr);
    mono_gchandle_free(state->walker);
    delete state;
}

// The batch's objects are copied out of the managed buffer; the callback allocates nothing managed.
void ICall_VorelEngineInternal_LivenessWalker_ReportLivenessBatch(MonoArray* batch, int32_t count, void* callback, void* userData)
{
    if (!batch || !callback || count <= 0)
        return;
    ScriptingObjectPtr objects[kLivenessBatch];
    const int n = std::min<int>(std::min<int>(count, kLivenessBatch), int(GetScriptingArrayLength(batch)));
    for (int i = 0; i < n; ++i)
        objects[i] = GetScriptingArrayObjectElement(batch, size_t(i));
    reinterpret_cast<LivenessReportCallback>(callback)(objects, n, userData);
}

void InstallScriptingUnusedAssetHooks()
{
    static const UnusedAssetScriptingHooks hooks = {&BeginUnusedAssetWalk, &WalkUnusedAssetStatics, &WalkScriptComponent,
                                                    &EndUnusedAssetWalk, &NotifyScriptUnload};
    SetUnusedAssetScriptingHooks(&hooks);
}
