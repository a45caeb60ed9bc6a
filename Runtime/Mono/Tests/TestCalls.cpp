// Bodies of the test assembly's internal calls (VorelTests.TestCalls).

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/HostServices/PlatformUtilities.h"

#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

#include "ICallPrototypes.gen.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
int s_DestructorCount = 0;
Mutex s_TestLock;

struct CountedString
{
    std::string text = "held while raising";
    ~CountedString() { ++s_DestructorCount; }
};

struct CountedLock
{
    CountedLock() { s_TestLock.Lock(); }
    ~CountedLock()
    {
        s_TestLock.Unlock();
        ++s_DestructorCount;
    }
};
}

int32_t ICall_VorelTests_TestCalls_RawAdd(int32_t a, int32_t b) { return a + b; }
int32_t ICall_VorelTests_TestCalls_RegularAdd(int32_t a, int32_t b) { return a + b; }
int32_t ICall_VorelTests_TestCalls_RegularEmpty(MonoObject* handle) { return handle != nullptr; }
double ICall_VorelTests_TestCalls_TypeRegistryHitNanoseconds(int32_t count)
{
    ScriptingTypeRegistry& types = GetScriptingManagerPtr()->GetTypeRegistry();
    volatile ScriptingClassPtr sink = types.GetType("VorelEngine.dll", "VorelEngine", "Component");
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
        sink = types.GetType("VorelEngine.dll", "VorelEngine", "Component");
    (void)sink;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / (count > 0 ? count : 1);
}

int32_t ICall_VorelTests_TestCalls_RawEmpty(MonoObject* handle) { return handle != nullptr; }
int32_t ICall_VorelTests_TestCalls_RawConvertTransform(MonoObject* handle) { return ScriptingObjectTo<Transform>(handle) != nullptr; }
void ICall_VorelTests_TestCalls_RawRunNative(void* function) { reinterpret_cast<void (*)()>(function)(); }

int32_t ICall_VorelTests_TestCalls_StdStringLength(MonoString* text) { return int32_t(ICallString(text).size()); }
int32_t ICall_VorelTests_TestCalls_StdStringCopyLength(MonoString* text) { return int32_t(ICallStringToStdString(&text).size()); }

void ICall_VorelTests_TestCalls_Raise(int32_t kind, int32_t length)
{
    std::string message(size_t(length > 0 ? length : 0), 'x');
    switch (kind)
    {
    case 0: RaiseIndexOutOfRange("%s", message.c_str());
    case 1: RaiseNullException("%s", message.c_str());
    case 2: RaiseArgumentException("%s", message.c_str());
    case 3: RaiseSecurityException("%s", message.c_str());
    case 4: RaiseEngineException("%s", message.c_str());
    case 5:
    {
        va_list none;
        auto raise = [&](const char* format, ...) {
            va_start(none, format);
            RaiseSystemException("InvalidOperationException", format, none);
        };
        raise("%s", message.c_str());
        return;
    }
    case 6: CheckNotNullOrRaise(static_cast<int*>(nullptr)); return;
    default: RaiseNullReferenceExceptionEmpty();
    }
}

void ICall_VorelTests_TestCalls_RaiseHoldingLock()
{
    CountedString text;
    CountedLock lock;
    RaiseArgumentException("raised with %s", text.text.c_str());
}

int32_t ICall_VorelTests_TestCalls_DestructorCount() { return s_DestructorCount; }

// Probed from another thread: the lock is recursive, so the calling thread would always get it.
MonoBoolean ICall_VorelTests_TestCalls_LockIsFree()
{
    bool free = false;
    std::thread probe([&] {
        free = s_TestLock.TryLock();
        if (free)
            s_TestLock.Unlock();
    });
    probe.join();
    return free;
}

void ICall_VorelTests_TestCalls_ThrowNative() { throw std::runtime_error("native failure"); }

namespace
{
std::unique_ptr<LogRecorder> s_ConsoleCapture;
}

void ICall_VorelTests_TestCalls_StartConsoleCapture()
{
    s_ConsoleCapture.reset();
    s_ConsoleCapture.reset(new LogRecorder(LogRecorder::kConsole));
}

MonoString* ICall_VorelTests_TestCalls_StopConsoleCapture()
{
    std::string text;
    if (s_ConsoleCapture)
    {
        s_ConsoleCapture->Stop();
        text = s_ConsoleCapture->Text();
    }
    return StdStringToScriptingString(text);
}

namespace
{
// The frame clock the tests can step: real time plus an offset, or, while a step is set, a time
// that advances by the step before every frame RunPlayerLoopFrames runs. Switching keeps the time
// continuous, so no frame sees a jump back.
double s_FrameClockOffset = 0.0;
double s_SteppedNow = 0.0;
double s_FrameStep = 0.0;

double TestFrameClock()
{
    return s_FrameStep > 0.0 ? s_SteppedNow : GetTimeSinceStartup() + s_FrameClockOffset;
}
}

void ICall_VorelTests_TestCalls_SetFrameStep(double seconds)
{
    const double now = TestFrameClock();
    SetTimeManagerClock(&TestFrameClock);
    if (seconds > 0.0 && seconds < 1.0e6)
    {
        // From the last frame's start, so the next frame lasts one step (within the clock reads'
        // microseconds; the frames after it exactly).
        const TimeManager* time = GetTimeManagerPtr();
        const double sinceFrame = time ? time->GetRealtimeSinceStartup() - time->GetRealtimeAtFrameStart() : 0.0;
        s_SteppedNow = now - (sinceFrame > 0.0 ? sinceFrame : 0.0);
        s_FrameStep = seconds;
    }
    else
    {
        s_FrameStep = 0.0;
        s_FrameClockOffset = now - GetTimeSinceStartup();
    }
}

int32_t ICall_VorelTests_TestCalls_RunPlayerLoopFrames(int32_t count)
{
    const int first = GetGlobalFrameCount();
    for (int32_t frame = 0; frame < count; ++frame)
    {
        if (s_FrameStep > 0.0)
            s_SteppedNow += s_FrameStep;
        PlayerLoop();
    }
    return int32_t(GetGlobalFrameCount() - first);
}

TestRecord ICall_VorelTests_RecordCalls_Doubled(TestRecord record)
{
    record.count *= 2;
    record.weight *= 2;
    return record;
}

void ICall_VorelTests_RecordCalls_Increment(TestRecord* record) { ++record->count; }

// The message-queue receivers' appends (VorelTests.Messages.Receiver).
#include "Classes/SendMessageQueue.h"

#include <atomic>
#include <chrono>

void ICall_VorelTests_Messages_Receiver_QueueMessage(MonoString* path, MonoString* method, int32_t value)
{
    QueueSendMessage(ICallString(path).c_str(), ICallString(method).c_str(),
                     SendMessageValue::Int(value));
}

namespace
{
std::thread s_ForeignAppender;
}

// Appends from a new thread while the delivery pass runs; answers whether that append finished
// within 300 ms (it must not: the pass holds the queue). The thread is joined by the next call or
// by JoinForeignAppender.
MonoBoolean ICall_VorelTests_Messages_Receiver_StartForeignAppend(MonoString* path, MonoString* method, int32_t value)
{
    if (s_ForeignAppender.joinable())
        s_ForeignAppender.join();
    static std::atomic<bool> started, finished;
    started = false;
    finished = false;
    std::string p = ICallStringToStdString(&path), m = ICallStringToStdString(&method);
    s_ForeignAppender = std::thread([p, m, value] {
        started = true;
        QueueSendMessage(p.c_str(), m.c_str(), SendMessageValue::Int(value));
        finished = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto wait = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!finished && std::chrono::steady_clock::now() < wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return finished.load() ? 1 : 0;
}

void JoinForeignAppender()
{
    if (s_ForeignAppender.joinable())
        s_ForeignAppender.join();
}

namespace
{
int32_t s_RegistrationValues[3] = {};
}

int32_t ICall_VorelTests_RegistrationCalls_get_OnProperty() { return s_RegistrationValues[0]; }
void ICall_VorelTests_RegistrationCalls_set_OnProperty(int32_t value) { s_RegistrationValues[0] = value; }
int32_t ICall_VorelTests_RegistrationCalls_get_OnGetter() { return s_RegistrationValues[1]; }
void ICall_VorelTests_RegistrationCalls_set_OnGetter(int32_t value) { s_RegistrationValues[1] = value; }
int32_t ICall_VorelTests_RegistrationCalls_get_OnNeither() { return s_RegistrationValues[2]; }
void ICall_VorelTests_RegistrationCalls_set_OnNeither(int32_t value) { s_RegistrationValues[2] = value; }

void ICall_VorelTests_RegistrationCalls_RaiseRaw(MonoString* message)
{
    RaiseArgumentException("%s", ICallString(message).c_str());
}

// The font tests' hook, run from inside a font's texture-rebuilt callback (null: nothing).
void (*g_TestFontReentry)(Object* font) = nullptr;

void ICall_VorelTests_FontRebuildCalls_ReenterFromCallback(MonoObject* font)
{
    if (g_TestFontReentry)
        g_TestFontReentry(ScriptingObjectToObject(font));
}
