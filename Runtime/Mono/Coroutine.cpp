#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/loader.h>

#include "ICallPrototypes.gen.h"

#include <cstring>

namespace CoroutineDetail
{
enum : int
{
    kCommonIEnumerator = 24,
    kCommonWaitForSeconds = 36,
    kCommonWaitForFixedUpdate = 37,
    kCommonWaitForEndOfFrame = 38,
    kCommonWWW = 42,
    kCommonCoroutine = 44,
    kCommonMoveNext = 74,
    kCommonGetCurrent = 76,
    kCommonAsyncOperation = 90
};
// Delayed-call modes: the per-frame passes after Update (never the scheduling frame), the fixed
// step, the end of the frame.
const int kNextFrameMode = 10;
const int kFixedStepMode = 1;
const int kEndOfFrameMode = 32;
const uint32_t kPlainMessageMode = 4;

int s_LiveRecords = 0;
int s_TouchesOffMainThread = 0;

void CheckMainThread()
{
    if (!Thread::CurrentThreadIsMainThread())
        ++s_TouchesOffMainThread;
}

MonoClassField* FieldOf(MonoClass* klass, const char* name)
{
    return klass ? mono_class_get_field_from_name(klass, name) : nullptr;
}

void* NativePointerOf(MonoObject* handle)
{
    MonoClassField* field = FieldOf(mono_object_get_class(handle), "m_Ptr");
    void* pointer = nullptr;
    if (field)
        mono_field_get_value(handle, field, &pointer);
    return pointer;
}

Coroutine* RecordOfHandle(MonoObject* handle) { return static_cast<Coroutine*>(NativePointerOf(handle)); }

void ReleaseOperationOnMainThread(void* operation)
{
    ThreadSharedObjectRelease(static_cast<AsyncOperation*>(operation));
}

// Calls a parameterless method of the enumerator; an exception is logged against the behaviour.
void LogEnumeratorException(Coroutine* coroutine, MonoObject* exception)
{
    const int instanceID = coroutine->behaviour ? coroutine->behaviour->GetInstanceID() : 0;
    LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), instanceID, "");
}

MonoObject* CallEnumerator(Coroutine* coroutine, MonoMethod* method, bool& raised)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, coroutine->enumerator, nullptr, &exception);
    raised = exception != nullptr;
    if (exception)
    {
        LogEnumeratorException(coroutine, exception);
        return nullptr;
    }
    return result;
}

typedef MonoBoolean (*MoveNextThunk)(MonoObject* self, MonoException** exception);
typedef MonoObject* (*CurrentThunk)(MonoObject* self, MonoException** exception);

bool CallMoveNext(Coroutine* coroutine, bool& raised)
{
    if (!coroutine->moveNextThunk)
    {
        MonoObject* answer = CallEnumerator(coroutine, coroutine->moveNext, raised);
        return !raised && answer && *static_cast<MonoBoolean*>(mono_object_unbox(answer));
    }
    MonoException* exception = nullptr;
    const MonoBoolean moved = reinterpret_cast<MoveNextThunk>(coroutine->moveNextThunk)(coroutine->enumerator, &exception);
    raised = exception != nullptr;
    if (exception)
        LogEnumeratorException(coroutine, reinterpret_cast<MonoObject*>(exception));
    return !raised && moved;
}

MonoObject* CallCurrent(Coroutine* coroutine, bool& raised)
{
    if (!coroutine->currentThunk)
        return CallEnumerator(coroutine, coroutine->current, raised);
    MonoException* exception = nullptr;
    MonoObject* current = reinterpret_cast<CurrentThunk>(coroutine->currentThunk)(coroutine->enumerator, &exception);
    raised = exception != nullptr;
    if (exception)
    {
        LogEnumeratorException(coroutine, reinterpret_cast<MonoObject*>(exception));
        return nullptr;
    }
    return current;
}

void Schedule(Coroutine* coroutine, float delay, int mode)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager || !coroutine->behaviour)
        return;
    ++coroutine->refCount;
    manager->CallDelayed(&Coroutine::ContinueCoroutine, coroutine->behaviour->GetInstanceID(), delay, coroutine, 0.0f,
                         &Coroutine::CleanupCoroutine, mode);
}

bool IsCoroutineCall(void* callUserData, void*) { return callUserData != nullptr; }

bool HasCreatorNamed(void* callUserData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    return coroutine->method && std::strcmp(mono_method_get_name(coroutine->method->method),
                                            static_cast<const char*>(name)) == 0;
}

bool HoldsEnumerator(void* callUserData, void* enumerator)
{
    return static_cast<Coroutine*>(callUserData)->enumerator == enumerator;
}

void ReleaseOnMainThread(void* coroutine) { Coroutine::ReleaseCoroutine(static_cast<Coroutine*>(coroutine)); }
}

using namespace CoroutineDetail;

int GetLiveCoroutineRecordCount() { return s_LiveRecords; }
int GetCoroutineTouchesOffMainThread() { return s_TouchesOffMainThread; }

void CoroutineList::Append(Coroutine* coroutine)
{
    coroutine->previous = last;
    coroutine->next = nullptr;
    if (last)
        last->next = coroutine;
    else
        first = coroutine;
    last = coroutine;
    coroutine->list = this;
}

void Coroutine::RemoveFromList()
{
    if (!list)
        return;
    if (previous)
        previous->next = next;
    else
        list->first = next;
    if (next)
        next->previous = previous;
    else
        list->last = previous;
    previous = next = nullptr;
    list = nullptr;
}

void Coroutine::Run(Coroutine* coroutine)
{
    CheckMainThread();
    RunInStep(coroutine);
}

void Coroutine::RunInStep(Coroutine* coroutine)
{
    ++coroutine->refCount;
    bool raised = false;
    const bool moved = CallMoveNext(coroutine, raised);
    const int count = coroutine->refCount;
    ReleaseInStep(coroutine);
    if (count == 1 || raised)
        return;
    if (moved)
    {
        if (coroutine->behaviour)
            ProcessCurrent(coroutine);
        return;
    }
    if (Coroutine* waiting = coroutine->waiting)
    {
        coroutine->waiting = nullptr;
        waiting->waitedFor = nullptr;
        if (waiting->behaviour)
            RunInStep(waiting);
        ReleaseInStep(waiting);
    }
}

void Coroutine::Release(Coroutine* coroutine)
{
    CheckMainThread();
    ReleaseInStep(coroutine);
}

void Coroutine::ReleaseInStep(Coroutine* coroutine)
{
    if (--coroutine->refCount != 0)
        return;
    coroutine->done = 1;
    if (Coroutine* waiting = coroutine->waiting)
    {
        coroutine->waiting = nullptr;
        waiting->waitedFor = nullptr;
        ReleaseInStep(waiting);
    }
    if (Coroutine* waitedFor = coroutine->waitedFor)
    {
        waitedFor->waiting = nullptr;
        coroutine->waitedFor = nullptr;
    }
    coroutine->RemoveFromList();
    coroutine->DetachOperation();
    if (coroutine->handle)
        mono_gchandle_free(coroutine->handle);
    coroutine->handle = 0;
    coroutine->enumerator = nullptr;
    if (!coroutine->referencedByManaged)
    {
        --s_LiveRecords;
        delete coroutine;
    }
}

bool Coroutine::DetachOperation()
{
    AsyncOperation* operation = waitedForOperation;
    if (!operation)
        return false;
    waitedForOperation = nullptr;
    // The operation may be waited for by another record since its callback ran.
    const bool ours = operation->HasCompletionCallback() && operation->GetCompletionUserData() == this;
    if (ours)
        CallbackRecordInit(operation, nullptr, nullptr, nullptr, nullptr);
    ThreadSharedObjectRelease(operation);
    return ours;
}

void Coroutine::CleanupCoroutine(void* coroutine) { Release(static_cast<Coroutine*>(coroutine)); }

void Coroutine::ContinueCoroutine(Object* object, void* data)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    if (object && object == coroutine->behaviour)
        Run(coroutine);
    else
        VOREL_ERROR("Coroutine continue failure");
}

void Coroutine::ProcessCurrent(Coroutine* coroutine)
{
    bool raised = false;
    MonoObject* current = CallCurrent(coroutine, raised);
    if (raised)
        return;
    if (!current)
    {
        Schedule(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    MonoClass* klass = mono_object_get_class(current);
    MonoClass* waitForSeconds = GetCommonScriptingClass(kCommonWaitForSeconds);
    if (waitForSeconds && (klass == waitForSeconds || mono_class_is_subclass_of(klass, waitForSeconds, false)))
    {
        float seconds = 0.0f;
        if (MonoClassField* field = FieldOf(waitForSeconds, "m_Seconds"))
            mono_field_get_value(current, field, &seconds);
        Schedule(coroutine, seconds, kNextFrameMode);
        return;
    }
    if (klass == GetCommonScriptingClass(kCommonWaitForFixedUpdate))
    {
        Schedule(coroutine, 0.0f, kFixedStepMode);
        return;
    }
    if (klass == GetCommonScriptingClass(kCommonWaitForEndOfFrame))
    {
        Schedule(coroutine, 0.0f, kEndOfFrameMode);
        return;
    }
    if (klass == GetCommonScriptingClass(kCommonCoroutine))
    {
        if (Coroutine* target = RecordOfHandle(current))
        {
            if (target->done)
            {
                ContinueCoroutine(coroutine->behaviour, coroutine);
                return;
            }
            if (target->waiting)
            {
                WriteLogEntry("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                              "can wait for another coroutine!",
                              0, "", 0, kPlainMessageMode, coroutine->behaviour->GetInstanceID());
                return;
            }
            ++coroutine->refCount;
            target->waiting = coroutine;
            coroutine->waitedFor = target;
            return;
        }
    }
    MonoClass* www = GetCommonScriptingClass(kCommonWWW);
    if (www && (klass == www || mono_class_is_subclass_of(klass, www, false)))
    {
        // The download resumes the coroutine when it completes; without a native download (or
        // while no download subsystem takes the callback) nothing resumes it.
        if (WWW* download = ScriptingHook::GetNativeWWW(current))
        {
            ++coroutine->refCount;
            if (!ScriptingHook::WWWCallWhenDone(download, &Coroutine::ContinueCoroutine, coroutine->behaviour, coroutine,
                                                &Coroutine::CleanupCoroutine))
                --coroutine->refCount;
        }
        return;
    }
    MonoClass* asyncOperation = GetCommonScriptingClass(kCommonAsyncOperation);
    if (asyncOperation && (klass == asyncOperation || mono_class_is_subclass_of(klass, asyncOperation, false)))
    {
        if (AsyncOperation* operation = static_cast<AsyncOperation*>(NativePointerOf(current)))
        {
            if (operation->IsDone())
            {
                Schedule(coroutine, 0.0f, kNextFrameMode);
                return;
            }
            if (!operation->HasCompletionCallback())
            {
                ++coroutine->refCount;
                CallbackRecordInit(operation, &Coroutine::ContinueCoroutine, coroutine->behaviour, coroutine,
                                   &Coroutine::CleanupCoroutine);
                if (coroutine->waitedForOperation)
                    ThreadSharedObjectRelease(coroutine->waitedForOperation);
                ThreadSharedObjectRetain(operation);
                coroutine->waitedForOperation = operation;
                return;
            }
            VOREL_ERROR("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                        "operation can only be yielded once.");
            Schedule(coroutine, 0.0f, kNextFrameMode);
            return;
        }
    }
    Schedule(coroutine, 0.0f, kNextFrameMode);
}

void Coroutine::ReleaseCoroutine(Coroutine* coroutine)
{
    CheckMainThread();
    if (!coroutine || !coroutine->referencedByManaged)
        return;
    if (coroutine->refCount > 0)
    {
        coroutine->referencedByManaged = false;
        return;
    }
    if (coroutine->IsInList())
    {
        VOREL_ERROR("coroutine->IsInList()");
        coroutine->RemoveFromList();
    }
    --s_LiveRecords;
    delete coroutine;
}

// ---- the behaviour's side ----

Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethod* method)
{
    ScriptingMethod* moveNext = GetCommonScriptingMethod(kCommonMoveNext);
    ScriptingMethod* current = GetCommonScriptingMethod(kCommonGetCurrent);
    MonoMethod* moveNextImpl = enumerator && moveNext ? mono_object_get_virtual_method(enumerator, moveNext->method) : nullptr;
    MonoMethod* currentImpl = enumerator && current ? mono_object_get_virtual_method(enumerator, current->method) : nullptr;
    if (!moveNextImpl || !currentImpl)
    {
        const std::string text = method ? std::string("Coroutine '") + mono_method_get_name(method->method) +
                                              "' couldn't be started!"
                                        : std::string("Coroutine couldn't be started!");
        WriteLogEntry(text.c_str(), 0, "", 0, kPlainMessageMode, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    ++s_LiveRecords;
    coroutine->enumerator = enumerator;
    coroutine->handle = mono_gchandle_new(enumerator, true);
    coroutine->method = method;
    coroutine->moveNext = moveNextImpl;
    coroutine->current = currentImpl;
    if (!mono_class_is_valuetype(mono_object_get_class(enumerator)))
    {
        coroutine->moveNextThunk = mono_method_get_unmanaged_thunk(moveNextImpl);
        coroutine->currentThunk = mono_method_get_unmanaged_thunk(currentImpl);
    }
    coroutine->behaviour = this;
    m_Coroutines.Append(coroutine);
    Coroutine::Run(coroutine);
    const int count = coroutine->refCount;
    Coroutine::Release(coroutine);
    return count < 2 ? nullptr : coroutine;
}

Coroutine* MonoBehaviour::StartCoroutineIfEnumerator(ScriptingMethod* method, ScriptingObjectPtr result)
{
    if (!method || !result)
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method->method));
    if (!returnType || mono_class_from_mono_type(returnType) != GetCommonScriptingClass(kCommonIEnumerator))
        return nullptr;
    return CreateCoroutine(result, method);
}

ScriptingObjectPtr MonoBehaviour::WrapCoroutine(Coroutine* coroutine)
{
    MonoClass* klass = GetCommonScriptingClass(kCommonCoroutine);
    if (!coroutine || !klass)
        return nullptr;
    coroutine->referencedByManaged = true;
    MonoObject* handle = NewScriptingObject(klass);
    void* pointer = coroutine;
    if (MonoClassField* field = FieldOf(klass, "m_Ptr"))
        mono_field_set_value(handle, field, &pointer);
    return handle;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutine(const char* name, ScriptingObjectPtr argument)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy())
    {
        VOREL_ERROR_FORMAT("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                           GetName());
        return nullptr;
    }
    ScriptingMethod* method = FindMethodByName(name);
    if (!method)
    {
        VOREL_ERROR_FORMAT("Coroutine '%s' couldn't be started!", name);
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    CallMethodOrStartCoroutine(method, argument, &coroutine);
    return WrapCoroutine(coroutine);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutine_Auto(ScriptingObjectPtr enumerator)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy())
    {
        VOREL_ERROR_FORMAT("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName());
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(enumerator, nullptr));
}

void MonoBehaviour::StopCoroutineRecord(Coroutine* coroutine)
{
    coroutine->RemoveFromList();
    coroutine->behaviour = nullptr;
    if (Coroutine* waitedFor = coroutine->waitedFor)
    {
        waitedFor->waiting = nullptr;
        coroutine->waitedFor = nullptr;
        Coroutine::Release(coroutine);
    }
    // The operation's callback is detached first, so that its clean-up cannot release again.
    else if (coroutine->DetachOperation())
        Coroutine::Release(coroutine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    while (Coroutine* coroutine = m_Coroutines.first)
        StopCoroutineRecord(coroutine);
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (!name)
        return;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &HasCreatorNamed,
                                   const_cast<char*>(name));
    for (Coroutine* coroutine = m_Coroutines.first; coroutine; coroutine = coroutine->next)
        if (HasCreatorNamed(coroutine, const_cast<char*>(name)))
        {
            StopCoroutineRecord(coroutine);
            return;
        }
}

void MonoBehaviour::StopCoroutine_Auto(ScriptingObjectPtr enumerator)
{
    if (!enumerator)
        return;
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &HoldsEnumerator, enumerator);
    for (Coroutine* coroutine = m_Coroutines.first; coroutine; coroutine = coroutine->next)
        if (coroutine->enumerator == enumerator)
        {
            StopCoroutineRecord(coroutine);
            return;
        }
}

// ---- internal calls of the script API ----

namespace CoroutineDetail
{
MonoBehaviour* ScriptBehaviourOf(MonoObject* self)
{
    return dynamic_cast<MonoBehaviour*>(self ? GetScriptingObjectCachedPtr(self) : nullptr);
}
}

MonoObject* ICall_VorelEngine_MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = ScriptBehaviourOf(self);
    if (!behaviour)
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return behaviour->StartCoroutine_Auto(routine);
}

MonoObject* ICall_VorelEngine_MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = ScriptBehaviourOf(self);
    if (!behaviour)
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return behaviour->StartCoroutine(MonoStringToUTF8String(methodName).c_str(), value);
}

void ICall_VorelEngine_MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = ScriptBehaviourOf(self))
        behaviour->StopCoroutine(MonoStringToUTF8String(methodName).c_str());
}

void ICall_VorelEngine_MonoBehaviour_StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = ScriptBehaviourOf(self);
    if (!behaviour)
        RaiseArgumentException("Coroutines can only be stopped on a MonoBehaviour");
    behaviour->StopCoroutine_Auto(routine);
}

void ICall_VorelEngine_MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    if (MonoBehaviour* behaviour = ScriptBehaviourOf(self))
        behaviour->StopAllCoroutines();
}

// The finalizer thread only queues the release: coroutine records are main-thread state.
void ICall_VorelEngine_Coroutine_ReleaseCoroutine(MonoObject* self)
{
    if (Coroutine* coroutine = RecordOfHandle(self))
        PushDeferredRelease(&CoroutineDetail::ReleaseOnMainThread, coroutine);
}

// Finalizer thread: the operation is released on the main thread.
void ICall_VorelEngine_AsyncOperation_InternalDestroy(MonoObject* self)
{
    if (void* operation = NativePointerOf(self))
        PushDeferredRelease(&CoroutineDetail::ReleaseOperationOnMainThread, operation);
}
