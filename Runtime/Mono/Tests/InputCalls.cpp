// Test internal calls of the input tests: an engine view of its own for the input script's
// touches, frames of input-script lines, key and axis state of the input manager.

#include "Classes/AppState/ApplicationState.h"
#include "Classes/Input/InputBindings.h"
#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Input/LocationService.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/VorelView.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/InputScript.h"
#include "Platform/UIKit/CoreLocation.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Player/InputManager.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<UIWindow> s_Window;
VorelView* s_View = nullptr;
std::vector<InputAxis> s_SavedAxes;
bool s_AxesSaved = false;

// The test window and view as the application's objects, so the view switches reach the view.
class TestApplicationObjects : public ApplicationObjects
{
public:
    UIWindow* GetWindow() const override { return s_Window.get(); }
    UIView* GetRootView() const override { return s_View; }
    UIViewController* GetRootViewController() const override { return nullptr; }
    VorelView* GetVorelView() const override { return s_View; }
    int GetContentOrientation() const override { return 1; }
    VorelView* InitVorelView() override { return s_View; }
    void UpdateOrientationFromController(UIViewController*) override {}
};
TestApplicationObjects s_Objects;
bool s_ObjectsInstalled = false;

void ResetInputState()
{
    ResetHostTouchState();
    ResetTouchSlots();
    ResetMouseEmulationState();
    ClearAccelerationQueue();
    ResetMotionSensorValues();
    ResetLocationService();
    SetTouchCopyTestHook(nullptr);
    SetGUIModalWindowQuery(nullptr);
    InputManager& input = GetInputManager();
    input.ResetInput();
    input.EndFrame();
    input.SetSimulateMouseWithTouches(true);
    input.SetEatKeyPressOnTextFieldFocus(true);
}

void EmptySlotsOnce()
{
    ClearTouchSlots();
    SetTouchCopyTestHook(nullptr);
}
} // namespace

void ICall_VorelTests_InputCalls_BeginInputFrames()
{
    InitializeScreenManager();
    RegisterHostInputScriptEvents();
    RegisterInputHostEvents();
    if (!s_Window)
    {
        s_Window.reset(new UIWindow(CGRect{0, 0, 320, 480}));
        s_View = new VorelView(CGRect{0, 0, 320, 480}, 2.0f);
        s_Window->AddSubview(s_View);
    }
    SetHostTouchWindow(s_Window.get());
    if (!GetApplicationObjects())
    {
        SetApplicationObjects(&s_Objects);
        s_ObjectsInstalled = true;
    }
    ResetInputState();
}

void ICall_VorelTests_InputCalls_EndInputFrames()
{
    ResetInputState();
    SetGyroEnabled(false);
    SetHostTouchWindow(nullptr);
    if (s_ObjectsInstalled)
        SetApplicationObjects(nullptr);
    s_ObjectsInstalled = false;
    // Nothing of the view outlives the tests (the platform's statics go at exit).
    if (s_View)
    {
        s_View->RemoveFromSuperview();
        delete s_View;
        s_View = nullptr;
    }
    s_Window.reset();
}

void ICall_VorelTests_InputCalls_Frame(MonoString* lines)
{
    GetInputManager().EndFrame();
    std::istringstream in(MonoStringToUTF8String(lines));
    std::string script, line;
    while (std::getline(in, line))
        if (!line.empty())
            script += "@1 " + line + "\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    if (!ParseInputScript(script.data(), script.size(), "test.input", events, error))
        RaiseArgumentException("%s", error.c_str());
    for (const InputScriptEvent& e : events)
        GetInputScriptEventHandler(e.name)(e);
    FlushHostTouchEvents();
    UpdateMotionSensors();
    UpdateTouchSlots();
}

void ICall_VorelTests_InputCalls_SetKey(int32_t code, MonoBoolean down) { GetInputManager().SetKeyState(code, down != 0); }

void ICall_VorelTests_InputCalls_SetAxes(MonoArray* names, MonoArray* values, MonoArray* types, MonoArray* keys)
{
    std::vector<InputAxis>& axes = GetInputManager().GetAxes();
    if (!s_AxesSaved)
    {
        s_SavedAxes = axes;
        s_AxesSaved = true;
    }
    axes.clear();
    const uintptr_t count = mono_array_length(names);
    for (uintptr_t i = 0; i < count; ++i)
    {
        InputAxis axis(MonoStringToUTF8String(mono_array_get(names, MonoString*, i)));
        axis.type = mono_array_get(types, int32_t, i);
        axis.positiveButton = mono_array_get(keys, int32_t, i);
        axis.value = axis.rawValue = mono_array_get(values, float, i);
        axes.push_back(axis);
    }
}

void ICall_VorelTests_InputCalls_RestoreAxes()
{
    if (s_AxesSaved)
        GetInputManager().GetAxes() = s_SavedAxes;
    s_AxesSaved = false;
}

int32_t ICall_VorelTests_InputCalls_KeyCodeOfName(MonoString* name) { return StringToKeyCode(MonoStringToUTF8String(name)); }

Touch ICall_VorelTests_InputCalls_SlotRecord(int32_t slot) { return GetTouchSlot(slot).record; }

void ICall_VorelTests_InputCalls_EmptySlotsInsideNextGetTouch() { SetTouchCopyTestHook(&EmptySlotsOnce); }

float ICall_VorelTests_InputCalls_LocationSetting(int32_t which)
{
    const CLLocationManager* manager = GetLocationManager();
    if (!manager)
        return -1.0f;
    return float(which == 0 ? manager->desiredAccuracy : manager->distanceFilter);
}

void ICall_VorelTests_InputCalls_StoreLocation(LocationInfo info) { SetLastLocation(info); }

void ICall_VorelTests_InputCalls_SetGyro(float x, float y, float z, float w)
{
    SetGyroRotationRate(x, y, z);
    SetGyroAttitude(x, y, z, w);
}

void ICall_VorelTests_InputCalls_SetCompositionString(MonoString* text)
{
    GetInputManager().GetCompositionString() = MonoStringToUTF8String(text);
}

void ICall_VorelTests_InputCalls_QueueAcceleration(float x, float y, float z, double timestamp)
{
    AddAccelerationSample(x, y, z, timestamp);
}

namespace
{
bool ModalWindowIsOpen() { return true; }
}

void ICall_VorelTests_InputCalls_SetModalWindowOpen(MonoBoolean open)
{
    SetGUIModalWindowQuery(open ? &ModalWindowIsOpen : nullptr);
}
