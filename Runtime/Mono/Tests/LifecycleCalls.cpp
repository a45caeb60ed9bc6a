// Bodies of VorelTests.LifecycleCalls: game objects and script components for the hosted lifecycle
// tests, which then run frames of the real player loop.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include <mono/metadata/object.h>
#include <mono/metadata/class.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/TimeManager.h"

#include "ICallPrototypes.gen.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);

namespace LifecycleCallsDetail
{
std::string s_LastError;

// What is logged from the first start on: the entries through the preprocess step (handed on to
// the hook installed before), and what the script log listener hears, which includes the exception
// reports that skip that step.
std::unique_ptr<LogRecorder> s_Preprocessed;
std::unique_ptr<LogRecorder> s_Heard;

MonoClass* ClassByName(MonoString* ns, MonoString* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->FindClassInAssemblies(MonoStringToUTF8String(ns).c_str(), MonoStringToUTF8String(name).c_str())
                   : nullptr;
}

template<class T>
T* ObjectOf(int32_t id)
{
    Object* object = InstanceIDToObjectNoLock(id);
    return dynamic_cast<T*>(object);
}
}

using namespace LifecycleCallsDetail;

int32_t ICall_VorelTests_LifecycleCalls_CreateGameObject(MonoString* name, MonoBoolean active)
{
    GameObject* gameObject = CreateGameObject(MonoStringToUTF8String(name).c_str(), active != 0, 0, {});
    return gameObject ? gameObject->GetInstanceID() : 0;
}

int32_t ICall_VorelTests_LifecycleCalls_AddScript(int32_t gameObjectID, MonoString* ns, MonoString* name)
{
    s_LastError.clear();
    GameObject* gameObject = ObjectOf<GameObject>(gameObjectID);
    MonoClass* klass = ClassByName(ns, name);
    if (!gameObject || !klass)
    {
        s_LastError = "no such game object or class";
        return 0;
    }
    Component* component = AddScriptComponentForTests(*gameObject, klass, s_LastError);
    return component ? component->GetInstanceID() : 0;
}

MonoString* ICall_VorelTests_LifecycleCalls_LastError() { return NewScriptingStringOrEmpty(s_LastError.c_str()); }

int32_t ICall_VorelTests_LifecycleCalls_ComponentCount(int32_t gameObjectID)
{
    GameObject* gameObject = ObjectOf<GameObject>(gameObjectID);
    return gameObject ? int32_t(gameObject->GetComponentCount()) : -1;
}

void ICall_VorelTests_LifecycleCalls_SetActive(int32_t gameObjectID, MonoBoolean active)
{
    if (GameObject* gameObject = ObjectOf<GameObject>(gameObjectID))
        gameObject->Activate(active != 0);
}

void ICall_VorelTests_LifecycleCalls_SetEnabled(int32_t behaviourID, MonoBoolean enabled)
{
    if (Behaviour* behaviour = ObjectOf<Behaviour>(behaviourID))
        behaviour->SetEnabled(enabled != 0);
}

MonoBoolean ICall_VorelTests_LifecycleCalls_IsEnabled(int32_t behaviourID)
{
    Behaviour* behaviour = ObjectOf<Behaviour>(behaviourID);
    return behaviour && behaviour->GetEnabled();
}

void ICall_VorelTests_LifecycleCalls_DestroyImmediate(int32_t instanceID)
{
    if (Object* object = InstanceIDToObjectNoLock(instanceID))
        DestroyObjectImmediateWithRules(object, false);
}

MonoBoolean ICall_VorelTests_LifecycleCalls_Exists(int32_t instanceID) { return InstanceIDToObjectNoLock(instanceID) != nullptr; }

MonoObject* ICall_VorelTests_LifecycleCalls_Instance(int32_t behaviourID)
{
    MonoBehaviour* behaviour = ObjectOf<MonoBehaviour>(behaviourID);
    return behaviour ? behaviour->GetInstance() : nullptr;
}

int32_t ICall_VorelTests_LifecycleCalls_FrameCount() { return GetGlobalFrameCount(); }

void ICall_VorelTests_LifecycleCalls_SetExecutionOrder(MonoString* ns, MonoString* name, int32_t order)
{
    MonoClass* klass = ClassByName(ns, name);
    if (!klass)
        return;
    MonoScript* script = FindScriptByClass(klass);
    if (!script)
        script = CreateMonoScriptForClass(klass);
    if (script)
        script->SetExecutionOrder(order);
}

int32_t ICall_VorelTests_LifecycleCalls_CreateScriptableInstance(MonoString* ns, MonoString* name)
{
    MonoClass* klass = ClassByName(ns, name);
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemScriptManager, kCreateObjectDefault));
    if (!behaviour)
        return 0;
    behaviour->Reset();
    behaviour->CreateScriptInstance(klass, nullptr);
    behaviour->FinishCreation();
    return behaviour->GetInstanceID();
}

int32_t ICall_VorelTests_LifecycleCalls_ClassIDOf(MonoString* ns, MonoString* name)
{
    MonoClass* klass = ClassByName(ns, name);
    return klass ? ClassIDForScriptingClass(klass) : -1;
}

void ICall_VorelTests_LifecycleCalls_StartLogCapture()
{
    if (s_Preprocessed)
        s_Preprocessed->Clear();
    else
        s_Preprocessed.reset(new LogRecorder(LogRecorder::kPreprocess, LogRecorder::kPassOn));
    // Installed on every start: a script log callback registered since may have replaced it.
    s_Heard.reset();
    s_Heard.reset(new LogRecorder(LogRecorder::kScriptLog));
}

// Entries containing the text: with a mode, those of the preprocess step with that mode; with a
// negative one, those the listener heard.
int32_t ICall_VorelTests_LifecycleCalls_CapturedLogCount(MonoString* text, int32_t mode)
{
    const std::string wanted = MonoStringToUTF8String(text);
    if (mode < 0)
        return s_Heard ? int32_t(s_Heard->Count(wanted)) : 0;
    int32_t count = 0;
    if (s_Preprocessed)
        for (const LogRecorder::Entry& entry : s_Preprocessed->Entries())
            count += entry.message.find(wanted) != std::string::npos && entry.mode == uint32_t(mode);
    return count;
}

int32_t ICall_VorelTests_LifecycleCalls_CapturedLogContext(MonoString* text)
{
    const std::string wanted = MonoStringToUTF8String(text);
    if (s_Preprocessed)
        for (const LogRecorder::Entry& entry : s_Preprocessed->Entries())
            if (entry.message.find(wanted) != std::string::npos)
                return entry.instanceID;
    return 0;
}

int32_t ICall_VorelTests_LifecycleCalls_LiveCoroutineRecords() { return GetLiveCoroutineRecordCount(); }

int32_t ICall_VorelTests_LifecycleCalls_DrainDeferredReleases() { return DrainDeferredReleases(); }

namespace LifecycleCallsDetail
{
class TestOperation final : public AsyncOperation
{
public:
    bool done = false;
    int priority = 0;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    int GetPriority() override { return priority; }
    void SetPriority(int value) override { priority = value; }
};

const int kCommonAsyncOperationEntry = 90;

TestOperation* TestOperationOf(MonoObject* handle)
{
    if (!handle)
        return nullptr;
    MonoClassField* field = mono_class_get_field_from_name(GetCommonScriptingClass(kCommonAsyncOperationEntry), "m_Ptr");
    void* pointer = nullptr;
    mono_field_get_value(handle, field, &pointer);
    return static_cast<TestOperation*>(pointer);
}
}

MonoObject* ICall_VorelTests_LifecycleCalls_CreateTestOperation(MonoBoolean done)
{
    MonoClass* klass = GetCommonScriptingClass(kCommonAsyncOperationEntry);
    MonoObject* handle = NewScriptingObject(klass);
    TestOperation* operation = new TestOperation();
    operation->done = done != 0;
    void* pointer = operation;
    mono_field_set_value(handle, mono_class_get_field_from_name(klass, "m_Ptr"), &pointer);
    return handle;
}

void ICall_VorelTests_LifecycleCalls_CompleteTestOperation(MonoObject* handle)
{
    if (TestOperation* operation = TestOperationOf(handle))
    {
        operation->done = true;
        operation->InvokeCompletionCallback();
    }
}

int32_t ICall_VorelTests_LifecycleCalls_TestOperationRefCount(MonoObject* handle)
{
    TestOperation* operation = TestOperationOf(handle);
    return operation ? operation->GetRefCount() : 0;
}

int32_t ICall_VorelTests_LifecycleCalls_CoroutineTouchesOffMainThread() { return GetCoroutineTouchesOffMainThread(); }

double ICall_VorelTests_LifecycleCalls_RawInvokeNanoseconds(MonoObject* target, MonoString* name, int32_t count)
{
    MonoMethod* method = target ? mono_class_get_method_from_name(mono_object_get_class(target),
                                                                  MonoStringToUTF8String(name).c_str(), 0)
                                : nullptr;
    if (!method || count <= 0)
        return 0;
    MonoObject* exception = nullptr;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
        mono_runtime_invoke(method, target, nullptr, &exception);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / count;
}

// ---- fake time ----

namespace LifecycleCallsDetail
{
struct FakeTime
{
    bool on = false;
    double now = 0.0;
    double frameSeconds = 0.0;
    int stepsPerFrame = 0;
    int stepsLeft = 0;
    void (*update)() = nullptr;
    bool (*stepFixed)() = nullptr;
};
FakeTime s_FakeTime;

// The time manager still counts frames; only the clock and the fixed steps are fake.
void FakeTimeUpdate()
{
    if (s_FakeTime.update)
        s_FakeTime.update();
    s_FakeTime.now += s_FakeTime.frameSeconds;
    s_FakeTime.stepsLeft = s_FakeTime.stepsPerFrame;
}

bool FakeTimeStepFixed()
{
    if (s_FakeTime.stepsLeft <= 0)
        return false;
    --s_FakeTime.stepsLeft;
    return true;
}

double FakeClockTime() { return s_FakeTime.now; }

int FakeClockFrame()
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetFrameCount() : 0;
}
}

void ICall_VorelTests_LifecycleCalls_UseFakeTime(MonoBoolean on, double frameSeconds, int32_t fixedStepsPerFrame)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (on)
    {
        if (!s_FakeTime.on)
        {
            s_FakeTime.update = hooks.TimeManagerUpdate;
            s_FakeTime.stepFixed = hooks.TimeManagerStepFixed;
            const TimeManager* manager = GetTimeManagerPtr();
            // A whole number of seconds: delays and frame lengths of binary fractions add up exactly.
            s_FakeTime.now = std::floor(manager ? manager->GetCurTime() : 0.0) + 1.0;
        }
        s_FakeTime.on = true;
        s_FakeTime.frameSeconds = frameSeconds;
        s_FakeTime.stepsPerFrame = fixedStepsPerFrame;
        s_FakeTime.stepsLeft = 0;
        hooks.TimeManagerUpdate = &FakeTimeUpdate;
        hooks.TimeManagerStepFixed = &FakeTimeStepFixed;
        const FrameClock clock = {&FakeClockTime, &FakeClockFrame};
        SetDelayedCallClock(&clock);
    }
    else if (s_FakeTime.on)
    {
        hooks.TimeManagerUpdate = s_FakeTime.update;
        hooks.TimeManagerStepFixed = s_FakeTime.stepFixed;
        InstallTimeManagerFrameClock();
        s_FakeTime = FakeTime();
    }
}

// ---- scripted real time ----

namespace LifecycleCallsDetail
{
// The time manager's clock under test: the real time since start-up is `seconds` at frame
// `frame` and moves by `step` per frame after it. The time manager reads real time as its clock
// less the clock's value at its reset (`resetClock`), so the clock answers that sum.
struct FakeRealTime
{
    bool on = false;
    double resetClock = 0.0;
    double seconds = 0.0;
    double step = 0.0;
    int frame = 0;
};
FakeRealTime s_FakeRealTime;

double ZeroClock() { return 0.0; }

// The frame count moves first thing in the time manager's update, so every read of a frame,
// the time manager's own included, sees that frame's value.
double FakeRealClock()
{
    const FakeRealTime& fake = s_FakeRealTime;
    return fake.resetClock + fake.seconds + double(FakeClockFrame() - fake.frame) * fake.step;
}
}

void ICall_VorelTests_LifecycleCalls_UseFakeRealTime(MonoBoolean on, double start, double secondsPerFrame)
{
    FakeRealTime& fake = s_FakeRealTime;
    if (!on)
    {
        if (fake.on)
            SetTimeManagerClock(nullptr);
        fake = FakeRealTime();
        return;
    }
    if (!fake.on)
    {
        // With a clock of 0 the real time since start-up is exactly minus the reset value.
        const TimeManager* manager = GetTimeManagerPtr();
        SetTimeManagerClock(&ZeroClock);
        fake.resetClock = manager ? -manager->GetRealtimeSinceStartup() : 0.0;
    }
    fake.on = true;
    fake.seconds = start;
    fake.step = secondsPerFrame;
    fake.frame = FakeClockFrame();
    SetTimeManagerClock(&FakeRealClock);
}

void ICall_VorelTests_LifecycleCalls_SetFakeRealTime(double seconds)
{
    FakeRealTime& fake = s_FakeRealTime;
    if (!fake.on)
        return;
    fake.seconds = seconds;
    fake.frame = FakeClockFrame();
}

int32_t ICall_VorelTests_LifecycleCalls_ComponentClassID(int32_t gameObjectID, int32_t index)
{
    GameObject* gameObject = ObjectOf<GameObject>(gameObjectID);
    if (!gameObject || index < 0 || index >= int32_t(gameObject->GetComponentCount()))
        return -1;
    Component* component = gameObject->GetComponentPtrAtIndex(index);
    return component ? component->GetClassID() : -1;
}

MonoObject* ICall_VorelTests_LifecycleCalls_CreateTextAsset(MonoArray* bytes, MonoBoolean keepAsIs)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    if (!asset)
        return nullptr;
    asset->Reset();
    const size_t length = bytes ? mono_array_length(bytes) : 0;
    std::string text(length, '\0');
    if (length)
        std::memcpy(&text[0], mono_array_addr_with_size(bytes, 1, 0), length);
    asset->AssignText(text, keepAsIs != 0);
    return ObjectToManagedWrapper(asset);
}
