// The script calls of VorelEngine.TouchScreenKeyboard and VorelEngine.iPhoneKeyboard over the
// platform's one on-screen keyboard. Each script object holds (in m_Ptr) the record of the settings
// it opened the keyboard with; calls on an object without a record answer the defaults. Destroy,
// run by the finalizer on the runtime's finalizer thread, queues the release of the record (main-
// thread state of the keyboard delegate) for the main thread's next drain.

#include "Classes/UI/KeyboardBindings.h"

#include <atomic>

namespace
{
std::atomic<int> gReleases{0};
}

int GetKeyboardRecordReleaseCount() { return gReleases.load(); }

#if VOREL_HAS_SCRIPTING

#include "Classes/UI/Keyboard.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

#include <string>

namespace
{
OnScreenKeyboardRecord* RecordOf(MonoObject* self)
{
    return self ? static_cast<OnScreenKeyboardRecord*>(GetPointerWrapperRecord(self)) : nullptr;
}

void ReleaseRecord(void* pointer)
{
    OnScreenKeyboardRecord* record = static_cast<OnScreenKeyboardRecord*>(pointer);
    DestroyOnScreenKeyboard(*record);
    delete record;
    ++gReleases;
}

void CreateKeyboard(MonoObject* self, const std::string& text, const std::string& placeholder, uint32_t keyboardType,
                    uint32_t autocorrection, uint32_t multiline, uint32_t secure, uint32_t alert)
{
    CheckNotNullOrRaise(self);
    OnScreenKeyboardRecord* record = new OnScreenKeyboardRecord();
    CreateOnScreenKeyboard(*record, text.c_str(), int(keyboardType), autocorrection != 0, multiline != 0, secure != 0, alert != 0,
                           placeholder.c_str());
    // A second constructor call on one object would otherwise lose the first record.
    if (OnScreenKeyboardRecord* previous = RecordOf(self))
        ReleaseRecord(previous);
    SetPointerWrapperRecord(self, record);
}

// The object's record is taken out at once; off the main thread its release is queued.
void DestroyKeyboard(MonoObject* self)
{
    OnScreenKeyboardRecord* record = RecordOf(self);
    if (!record)
        return;
    SetPointerWrapperRecord(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
        ReleaseRecord(record);
    else
        PushDeferredRelease(&ReleaseRecord, record);
}

MonoString* KeyboardText(MonoObject* self)
{
    return StdStringToScriptingString(RecordOf(self) ? GetOnScreenKeyboardText() : std::string());
}

void SetKeyboardText(MonoObject* self, MonoString* text)
{
    if (RecordOf(self))
        SetOnScreenKeyboardText(MonoStringToUTF8String(text));
}

MonoBoolean KeyboardActive(MonoObject* self) { return RecordOf(self) && IsOnScreenKeyboardActive(); }

void SetKeyboardActive(MonoObject* self, MonoBoolean active)
{
    if (const OnScreenKeyboardRecord* record = RecordOf(self))
        SetOnScreenKeyboardActive(*record, active != 0);
}

MonoBoolean KeyboardDone(MonoObject* self) { return RecordOf(self) && IsOnScreenKeyboardDone(); }

ScriptingRect KeyboardArea()
{
    ScriptingRect area{0.0f, 0.0f, 0.0f, 0.0f};
    GetOnScreenKeyboardArea(&area.m_XMin, &area.m_YMin, &area.m_Width, &area.m_Height);
    return area;
}
} // namespace

// TouchScreenKeyboard.

void ICall_VorelEngine_TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(MonoObject* self,
                                                                                         ScriptingKeyboardArguments* arguments,
                                                                                         MonoString* text, MonoString* placeholder)
{
    const ScriptingKeyboardArguments& a = *CheckArgNotNullOrRaise(arguments);
    CreateKeyboard(self, MonoStringToUTF8String(text), MonoStringToUTF8String(placeholder), a.keyboardType, a.autocorrection,
                   a.multiline, a.secure, a.alert);
}
void ICall_VorelEngine_TouchScreenKeyboard_Destroy(MonoObject* self) { DestroyKeyboard(self); }
MonoString* ICall_VorelEngine_TouchScreenKeyboard_get_text(MonoObject* self) { return KeyboardText(self); }
void ICall_VorelEngine_TouchScreenKeyboard_set_text(MonoObject* self, MonoString* text) { SetKeyboardText(self, text); }
MonoBoolean ICall_VorelEngine_TouchScreenKeyboard_get_hideInput() { return IsOnScreenKeyboardInputHidden(); }
void ICall_VorelEngine_TouchScreenKeyboard_set_hideInput(MonoBoolean hide) { SetOnScreenKeyboardInputHidden(hide != 0); }
MonoBoolean ICall_VorelEngine_TouchScreenKeyboard_get_active(MonoObject* self) { return KeyboardActive(self); }
void ICall_VorelEngine_TouchScreenKeyboard_set_active(MonoObject* self, MonoBoolean active) { SetKeyboardActive(self, active); }
MonoBoolean ICall_VorelEngine_TouchScreenKeyboard_get_done(MonoObject* self) { return KeyboardDone(self); }
MonoBoolean ICall_VorelEngine_TouchScreenKeyboard_get_wasCanceled(MonoObject* self)
{
    return RecordOf(self) && WasOnScreenKeyboardCanceled();
}
ScriptingRect ICall_VorelEngine_TouchScreenKeyboard_get_area() { return KeyboardArea(); }
MonoBoolean ICall_VorelEngine_TouchScreenKeyboard_get_visible() { return IsOnScreenKeyboardVisible(); }

// iPhoneKeyboard: the same over its by-value arguments; its instance calls test the object as
// TouchScreenKeyboard's do (no object, or no record, answers the defaults).

void ICall_VorelEngine_iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self, ScriptingiPhoneKeyboardArguments arguments)
{
    CreateKeyboard(self, MonoStringToUTF8String(arguments.text), MonoStringToUTF8String(arguments.textPlaceholder),
                   arguments.keyboardType, arguments.autocorrection, arguments.multiline, arguments.secure, arguments.alert);
}
void ICall_VorelEngine_iPhoneKeyboard_Destroy(MonoObject* self) { DestroyKeyboard(self); }
MonoString* ICall_VorelEngine_iPhoneKeyboard_get_text(MonoObject* self) { return KeyboardText(self); }
void ICall_VorelEngine_iPhoneKeyboard_set_text(MonoObject* self, MonoString* text) { SetKeyboardText(self, text); }
MonoBoolean ICall_VorelEngine_iPhoneKeyboard_get_hideInput() { return IsOnScreenKeyboardInputHidden(); }
void ICall_VorelEngine_iPhoneKeyboard_set_hideInput(MonoBoolean hide) { SetOnScreenKeyboardInputHidden(hide != 0); }
MonoBoolean ICall_VorelEngine_iPhoneKeyboard_get_active(MonoObject* self) { return KeyboardActive(self); }
void ICall_VorelEngine_iPhoneKeyboard_set_active(MonoObject* self, MonoBoolean active) { SetKeyboardActive(self, active); }
MonoBoolean ICall_VorelEngine_iPhoneKeyboard_get_done(MonoObject* self) { return KeyboardDone(self); }
ScriptingRect ICall_VorelEngine_iPhoneKeyboard_get_area() { return KeyboardArea(); }
MonoBoolean ICall_VorelEngine_iPhoneKeyboard_get_visible() { return IsOnScreenKeyboardVisible(); }

#endif
