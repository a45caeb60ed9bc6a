// The script calls of VorelEngine.Input, Gyroscope, LocationService and Compass: thin adapters
// over the input manager's per-frame key and axis state and the platform's touch slots, motion
// sensors and location service. They keep no state. Bad key codes, unknown key names and bad
// indices raise VorelException; the key, axis, mouse and touch queries are raw calls, so names are
// converted by the raising converter (a name that is not UTF-16 raises instead of logging).

#include "Classes/Input/InputBindings.h"

namespace
{
TouchCopyTestHook gTouchCopyTestHook = nullptr;
}

void SetTouchCopyTestHook(TouchCopyTestHook hook) { gTouchCopyTestHook = hook; }

#if VOREL_HAS_SCRIPTING

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/LocationService.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Player/InputManager.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Axis, button and key names are short ASCII words: those are narrowed on the stack into the
// result (no scan for a terminator, no resize); any other text takes the raising converter, which
// gives the same answer for it.
std::string NameText(MonoString* name)
{
    if (name)
    {
        const int length = ScriptingStringLength(name);
        if (length <= 32)
        {
            const uint16_t* units = ScriptingStringUnits(name);
            char buffer[32];
            int i = 0;
            while (i < length && units[i] != 0 && units[i] < 0x80)
            {
                buffer[i] = char(units[i]);
                ++i;
            }
            if (i == length)
                return std::string(buffer, size_t(length));
        }
    }
    return ICallStringToStdString(&name);
}

// Key codes 1..569 are answered, 0 is no key (false); anything else raises.
bool CheckKeyCode(int32_t key)
{
    if (uint32_t(key) - 1u > uint32_t(kKeyCodeCount - 2))
    {
        if (key == 0)
            return false;
        RaiseEngineException("Invalid KeyCode enum.");
    }
    return true;
}

int KeyCodeOfNameOrRaise(MonoString* name)
{
    const std::string text = NameText(name);
    const int code = StringToKeyCode(text);
    if (code == 0)
        RaiseEngineException("Input Key named: %s is unknown", text.c_str());
    return code;
}

// Mouse button b is key code 323 + b; a sum outside the key codes answers false, so no bit outside
// the sets is read.
int MouseKeyCode(int32_t button)
{
    const int64_t code = int64_t(button) + kMouseButtonKeyCode;
    return code >= 0 && code < kKeyCodeCount ? int(code) : -1;
}

template<class Query>
MonoBoolean AskKey(int code, Query query)
{
    const InputManager* input = GetInputManagerPtr();
    return input && code >= 0 && query(*input, code);
}

// The names the axis and button queries were asked lately, as the script's UTF-16 units, with
// their axes: a name asked again is compared with them instead of converted and looked up among
// the axes (a frame asks a handful of names, the same ones every frame). They hold for one axes
// generation, which no other manager ever has (main thread only, like the manager); only names
// that NameText narrows itself (short ASCII) are kept. A new name replaces the oldest one kept.
struct NameAxes
{
    int length = -1;
    uint16_t units[32];
    uint64_t axes = 0;
};
struct RecentNames
{
    enum { kCount = 8 };
    uint64_t generation = 0;
    NameAxes names[kCount];
    int last = 0;   // the entry the last query found
    int oldest = 0; // the entry the next new name replaces
};
RecentNames gRecentNames;

inline uint64_t LoadWord(const uint16_t* units)
{
    uint64_t word;
    std::memcpy(&word, units, sizeof(word));
    return word;
}

// Whether length units (at most 32) are equal: four units at a time, the last four overlapping
// the ones before; a name of fewer than four units unit by unit. Inline and without a library
// call: a repeated name of ten units costs three compares instead of ten.
inline bool SameUnits(const uint16_t* a, const uint16_t* b, int length)
{
    if (length < 4)
    {
        for (int i = 0; i < length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    uint64_t difference = LoadWord(a + length - 4) ^ LoadWord(b + length - 4);
    for (int i = 0; i < length - 4; i += 4)
        difference |= LoadWord(a + i) ^ LoadWord(b + i);
    return difference == 0;
}

inline bool IsName(const NameAxes& entry, const uint16_t* units, int length)
{
    return entry.length == length && SameUnits(entry.units, units, length);
}

// A name that is not the last one: found among the other recent names, or narrowed, looked up
// among the axes and kept in place of the oldest. Out of line, so the repeated name's path keeps a
// small frame.
[[gnu::noinline]] bool AxesOfOtherName(const InputManager& input, const uint16_t* units, int length, uint64_t& axes)
{
    RecentNames& recent = gRecentNames;
    if (recent.generation == input.GetAxesGeneration())
    {
        for (int i = 0; i < RecentNames::kCount; ++i)
            if (IsName(recent.names[i], units, length))
            {
                recent.last = i;
                axes = recent.names[i].axes;
                return true;
            }
    }
    else
    {
        for (NameAxes& entry : recent.names)
            entry.length = -1;
        recent.generation = input.GetAxesGeneration();
    }
    char buffer[32];
    int beforeNul = 0;
    if (!CopyAsciiUTF16ToChars(buffer, units, length, &beforeNul) || beforeNul != length)
        return false;
    if (!input.FindAxesNamed(std::string(buffer, size_t(length)), axes))
        return false;
    NameAxes& entry = recent.names[recent.oldest];
    entry.length = length;
    std::memcpy(entry.units, units, size_t(length) * sizeof(uint16_t));
    entry.axes = axes;
    recent.last = recent.oldest;
    recent.oldest = (recent.oldest + 1) % RecentNames::kCount;
    return true;
}

// The axes of the name as bits; false when the name is null, not a short ASCII word, or matches
// an axis the bits cannot hold (the caller then asks by converted name). Inline: the repeated name
// is the common case.
inline bool AxesOfName(const InputManager& input, MonoString* name, uint64_t& axes)
{
    if (!name)
        return false;
    const int length = ScriptingStringLength(name);
    if (length > 32)
        return false;
    const uint16_t* units = ScriptingStringUnits(name);
    const RecentNames& recent = gRecentNames;
    const NameAxes& last = recent.names[recent.last];
    if (recent.generation == input.GetAxesGeneration() && IsName(last, units, length))
    {
        axes = last.axes;
        return true;
    }
    return AxesOfOtherName(input, units, length, axes);
}

// A name AxesOfName does not resolve, asked by its converted text; out of line like AxesOfOtherName.
template<class ByName>
[[gnu::noinline]] auto AskByConvertedName(const InputManager& input, MonoString* name, ByName byName)
{
    return byName(input, NameText(name));
}

// Axis and button queries by name, over the name's axes when AxesOfName gives them; no manager
// answers 0 / false.
template<class ByAxes, class ByName>
auto AskByName(MonoString* name, ByAxes byAxes, ByName byName) -> decltype(byAxes(*GetInputManagerPtr(), uint64_t()))
{
    const InputManager* input = GetInputManagerPtr();
    if (!input)
        return decltype(byAxes(*input, uint64_t()))();
    uint64_t axes;
    return AxesOfName(*input, name, axes) ? byAxes(*input, axes) : AskByConvertedName(*input, name, byName);
}

Vector3f ToVector3(const float v[3]) { return Vector3f(v[0], v[1], v[2]); }

} // namespace

// Keys and buttons.

int32_t ICall_VorelEngine_Input_mainGyroIndex_Internal() { return 0; }

MonoBoolean ICall_VorelEngine_Input_GetKeyInt(int32_t key)
{
    return CheckKeyCode(key) && AskKey(key, [](const InputManager& m, int k) { return m.GetKey(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetKeyDownInt(int32_t key)
{
    return CheckKeyCode(key) && AskKey(key, [](const InputManager& m, int k) { return m.GetKeyDown(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetKeyUpInt(int32_t key)
{
    return CheckKeyCode(key) && AskKey(key, [](const InputManager& m, int k) { return m.GetKeyUp(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetKeyString(MonoString* name)
{
    return AskKey(KeyCodeOfNameOrRaise(name), [](const InputManager& m, int k) { return m.GetKey(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetKeyDownString(MonoString* name)
{
    return AskKey(KeyCodeOfNameOrRaise(name), [](const InputManager& m, int k) { return m.GetKeyDown(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetKeyUpString(MonoString* name)
{
    return AskKey(KeyCodeOfNameOrRaise(name), [](const InputManager& m, int k) { return m.GetKeyUp(k); });
}

float ICall_VorelEngine_Input_GetAxis(MonoString* name)
{
    return AskByName(
        name, [](const InputManager& m, uint64_t axes) { return m.GetAxisOf(axes); },
        [](const InputManager& m, const std::string& n) { return m.GetAxis(n); });
}
float ICall_VorelEngine_Input_GetAxisRaw(MonoString* name)
{
    return AskByName(
        name, [](const InputManager& m, uint64_t axes) { return m.GetAxisRawOf(axes); },
        [](const InputManager& m, const std::string& n) { return m.GetAxisRaw(n); });
}
MonoBoolean ICall_VorelEngine_Input_GetButton(MonoString* name)
{
    return AskByName(
        name, [](const InputManager& m, uint64_t axes) { return m.GetButtonOf(axes); },
        [](const InputManager& m, const std::string& n) { return m.GetButton(n); });
}
MonoBoolean ICall_VorelEngine_Input_GetButtonDown(MonoString* name)
{
    return AskByName(
        name, [](const InputManager& m, uint64_t axes) { return m.GetButtonDownOf(axes); },
        [](const InputManager& m, const std::string& n) { return m.GetButtonDown(n); });
}
MonoBoolean ICall_VorelEngine_Input_GetButtonUp(MonoString* name)
{
    return AskByName(
        name, [](const InputManager& m, uint64_t axes) { return m.GetButtonUpOf(axes); },
        [](const InputManager& m, const std::string& n) { return m.GetButtonUp(n); });
}

MonoBoolean ICall_VorelEngine_Input_GetMouseButton(int32_t button)
{
    return AskKey(MouseKeyCode(button), [](const InputManager& m, int k) { return m.GetKey(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetMouseButtonDown(int32_t button)
{
    return AskKey(MouseKeyCode(button), [](const InputManager& m, int k) { return m.GetKeyDown(k); });
}
MonoBoolean ICall_VorelEngine_Input_GetMouseButtonUp(int32_t button)
{
    return AskKey(MouseKeyCode(button), [](const InputManager& m, int k) { return m.GetKeyUp(k); });
}

MonoBoolean ICall_VorelEngine_Input_get_anyKey()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetAnyKey();
}
MonoBoolean ICall_VorelEngine_Input_get_anyKeyDown()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetAnyKeyDown();
}

MonoString* ICall_VorelEngine_Input_get_inputString()
{
    InputManager* input = GetInputManagerPtr();
    return StdStringToScriptingString(input ? input->GetInputString() : std::string());
}

void ICall_VorelEngine_Input_ResetInputAxes() { ResetPlatformInput(); }

// Mouse.

Vector3f ICall_VorelEngine_Input_get_mousePosition()
{
    const InputManager* input = GetInputManagerPtr();
    if (!input)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector2f& p = input->GetMousePosition();
    return Vector3f(p.x, p.y, 0.0f);
}
// Scripts always see a mouse: without one the touches drive it.
MonoBoolean ICall_VorelEngine_Input_get_mousePresent() { return true; }
MonoBoolean ICall_VorelEngine_Input_get_simulateMouseWithTouches()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetSimulateMouseWithTouches();
}
void ICall_VorelEngine_Input_set_simulateMouseWithTouches(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetSimulateMouseWithTouches(value != 0);
}

// Sensors.

MonoBoolean ICall_VorelEngine_Input_get_compensateSensors() { return GetCompensateSensors(); }
void ICall_VorelEngine_Input_set_compensateSensors(MonoBoolean value) { SetCompensateSensors(value != 0); }
MonoBoolean ICall_VorelEngine_Input_get_isGyroAvailable() { return IsGyroAvailable(); }

MonoArray* ICall_VorelEngine_Input_GetJoystickNames()
{
    std::vector<std::string> names;
    GetJoystickNames(names);
    return StringVectorToScriptingArray(names);
}

Vector3f ICall_VorelEngine_Input_get_acceleration()
{
    float a[3];
    GetAcceleration(a);
    return ToVector3(a);
}
int32_t ICall_VorelEngine_Input_get_accelerationEventCount() { return GetAccelerationEventCount(); }

AccelerationEvent ICall_VorelEngine_Input_GetAccelerationEvent(int32_t index)
{
    AccelerationEvent event{};
    if (index < 0 || index >= GetAccelerationEventCount())
        RaiseEngineException("Index out of bounds.");
    // A sample arriving in between only lengthens the queue; a shrunk one keeps the zero record.
    GetAccelerationEvent(index, event);
    return event;
}

// Touches.

int32_t ICall_VorelEngine_Input_get_touchCount() { return GetTouchCount(); }

// The record is written only by a copy that succeeds; a raise leaves it as it was. The copy
// checks the index against the count itself, so a copy that succeeds needs no count first; one
// that fails (or the test hook between count and copy) takes the checks in their order.
void ICall_VorelEngine_Input_GetTouch(int32_t index, Touch* touch)
{
    CheckArgNotNullOrRaise(touch);
    if (!gTouchCopyTestHook && GetTouch(index, *touch))
        return;
    if (index < 0 || index >= GetTouchCount())
        RaiseEngineException("Index out of bounds.");
    if (gTouchCopyTestHook)
        gTouchCopyTestHook();
    if (!GetTouch(index, *touch))
        RaiseEngineException("Internal error.");
}

MonoBoolean ICall_VorelEngine_Input_get_multiTouchEnabled() { return IsMultiTouchEnabled(); }
void ICall_VorelEngine_Input_set_multiTouchEnabled(MonoBoolean value) { SetMultiTouchEnabled(value != 0); }
int32_t ICall_VorelEngine_Input_get_deviceOrientation() { return GetDeviceOrientation(); }

// Text input.

MonoBoolean ICall_VorelEngine_Input_get_eatKeyPressOnTextFieldFocus()
{
    const InputManager* input = GetInputManagerPtr();
    return input ? Input::GetEatKeyPressOnTextFieldFocus(*input) : IsGUIModalWindowOpen();
}
void ICall_VorelEngine_Input_set_eatKeyPressOnTextFieldFocus(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetEatKeyPressOnTextFieldFocus(value != 0);
}
int32_t ICall_VorelEngine_Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManagerPtr();
    return input ? input->GetIMECompositionMode() : 0;
}
void ICall_VorelEngine_Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}
MonoString* ICall_VorelEngine_Input_get_compositionString()
{
    InputManager* input = GetInputManagerPtr();
    return StdStringToScriptingString(input ? input->GetCompositionString() : std::string());
}
MonoBoolean ICall_VorelEngine_Input_get_imeIsSelected()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetIMEIsSelected();
}
void ICall_VorelEngine_Input_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    const InputManager* input = GetInputManagerPtr();
    *CheckArgNotNullOrRaise(value) = input ? input->GetCompositionCursorPos() : Vector2f(0.0f, 0.0f);
}
void ICall_VorelEngine_Input_INTERNAL_set_compositionCursorPos(Vector2f* value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(*CheckArgNotNullOrRaise(value));
}

// The gyroscope: one device, whatever the index.

Vector3f ICall_VorelEngine_Gyroscope_rotationRate_Internal(int32_t)
{
    float v[3];
    GetGyroRotationRate(v);
    return ToVector3(v);
}
Vector3f ICall_VorelEngine_Gyroscope_rotationRateUnbiased_Internal(int32_t)
{
    float v[3];
    GetGyroRotationRateUnbiased(v);
    return ToVector3(v);
}
Vector3f ICall_VorelEngine_Gyroscope_gravity_Internal(int32_t)
{
    float v[3];
    GetGyroGravity(v);
    return ToVector3(v);
}
Vector3f ICall_VorelEngine_Gyroscope_userAcceleration_Internal(int32_t)
{
    float v[3];
    GetGyroUserAcceleration(v);
    return ToVector3(v);
}
Quaternionf ICall_VorelEngine_Gyroscope_attitude_Internal(int32_t)
{
    float q[4];
    GetGyroAttitude(q);
    return Quaternionf(q[0], q[1], q[2], q[3]);
}
MonoBoolean ICall_VorelEngine_Gyroscope_getEnabled_Internal(int32_t) { return IsGyroEnabled(); }
void ICall_VorelEngine_Gyroscope_setEnabled_Internal(int32_t, MonoBoolean enabled) { SetGyroEnabled(enabled == 1); }
float ICall_VorelEngine_Gyroscope_getUpdateInterval_Internal(int32_t) { return GetGyroUpdateInterval(); }
void ICall_VorelEngine_Gyroscope_setUpdateInterval_Internal(int32_t, float seconds) { SetGyroUpdateInterval(seconds); }

// The location service and the compass (the object argument is ignored).

MonoBoolean ICall_VorelEngine_LocationService_get_isEnabledByUser(MonoObject*) { return IsLocationServiceEnabledByUser(); }
int32_t ICall_VorelEngine_LocationService_get_status(MonoObject*) { return GetLocationServiceStatus(); }
LocationInfo ICall_VorelEngine_LocationService_get_lastData(MonoObject*)
{
    if (GetLocationServiceStatus() != 2)
        PrintConsole("Location service updates are not enabled. Check Handheld.locationServiceStatus before querying "
                     "last location.\n");
    return GetLastLocation();
}
void ICall_VorelEngine_LocationService_Start(MonoObject*, float desiredAccuracy, float updateDistance)
{
    SetLocationDesiredAccuracy(desiredAccuracy);
    SetLocationDistanceFilter(updateDistance);
    StartLocationUpdates();
}
void ICall_VorelEngine_LocationService_Stop(MonoObject*) { StopLocationUpdates(); }

float ICall_VorelEngine_Compass_get_magneticHeading(MonoObject*) { return GetCompassState().magneticHeading; }
float ICall_VorelEngine_Compass_get_trueHeading(MonoObject*) { return GetCompassState().trueHeading; }
float ICall_VorelEngine_Compass_get_headingAccuracy(MonoObject*) { return GetCompassState().headingAccuracy; }
Vector3f ICall_VorelEngine_Compass_get_rawVector(MonoObject*)
{
    const HeadingInfo& h = GetCompassState();
    return Vector3f(h.rawX, h.rawY, h.rawZ);
}
double ICall_VorelEngine_Compass_get_timestamp(MonoObject*) { return GetCompassState().timestamp; }
MonoBoolean ICall_VorelEngine_Compass_get_enabled(MonoObject*) { return IsCompassEnabled(); }
void ICall_VorelEngine_Compass_set_enabled(MonoObject*, MonoBoolean enabled) { SetCompassEnabled(enabled != 0); }

#endif
