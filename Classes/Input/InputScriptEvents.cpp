#include "Classes/Input/InputScriptEvents.h"

#include "Classes/Input/MotionSensors.h"
#include "Classes/UI/VorelView.h"
#include "Classes/AppState/ApplicationState.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Classes/Input/TouchSlots.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/InputScript.h"
#include "Platform/UIKit/CoreLocation.h"
#include "Platform/UIKit/CoreMotion.h"
#include "Platform/UIKit/UITextInput.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Platform/UIKit/UITouch.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// The host's touch objects by script id; an object lives as long as the host state and keeps its
// identity across events (and after a reuse under another id).
struct HostTouchState
{
    std::map<long, UITouch*> byId;
    std::vector<std::unique_ptr<UITouch>> objects;
    UITouchSet allTouches;
    // The events of the current tick, delivered in batches of one phase at the next flush.
    struct Pending
    {
        UITouch* touch;
        int phase;
        CGPoint location;
        int tapCount;
    };
    std::vector<Pending> pending;
};
HostTouchState* gTouchState = nullptr;
UIView* gHostTouchWindow = nullptr;

HostTouchState& TouchState()
{
    if (!gTouchState)
        gTouchState = new HostTouchState();
    return *gTouchState;
}

bool ParseInputFloatArgument(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseInputDoubleArgument(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseInputIdArgument(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0)
        return false;
    out = v;
    return true;
}

int TouchPhaseByName(const std::string& name)
{
    static const char* const kNames[] = {"began", "moved", nullptr, "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
        if (kNames[i] && name == kNames[i])
            return i;
    return -1;
}

bool CheckTouchArguments(const std::vector<std::string>& a, std::string& reason)
{
    long id = 0, other = 0;
    if (!a.empty() && a[0] == "reuse")
    {
        if (a.size() != 3 || !ParseInputIdArgument(a[1], id) || !ParseInputIdArgument(a[2], other))
        {
            reason = "expected \"touch reuse <old id> <new id>\"";
            return false;
        }
        return true;
    }
    float x, y;
    long tap = 0;
    const bool ok = (a.size() == 4 || (a.size() == 6 && a[4] == "tap" && ParseInputIdArgument(a[5], tap))) &&
                    TouchPhaseByName(a[0]) >= 0 && ParseInputIdArgument(a[1], id) && ParseInputFloatArgument(a[2], x) &&
                    ParseInputFloatArgument(a[3], y);
    if (!ok)
        reason = "expected \"touch <began|moved|ended|cancelled> <id> <x> <y> [tap <n>]\"";
    return ok;
}

bool CheckTouchDropArguments(const std::vector<std::string>& a, std::string& reason)
{
    long id;
    if (a.size() == 1 && ParseInputIdArgument(a[0], id))
        return true;
    reason = "expected \"touch-drop <id>\"";
    return false;
}

bool CheckAccelArguments(const std::vector<std::string>& a, std::string& reason)
{
    float v;
    double t;
    const bool ok = (a.size() == 3 || (a.size() == 4 && ParseInputDoubleArgument(a[3], t))) && ParseInputFloatArgument(a[0], v) &&
                    ParseInputFloatArgument(a[1], v) && ParseInputFloatArgument(a[2], v);
    if (!ok)
        reason = "expected \"accel <x> <y> <z> [<timestamp>]\"";
    return ok;
}

// A key name: a plain word, or a quoted one for names with blanks ("left shift").
bool KeyNameArgument(const std::string& word, std::string& name)
{
    if (word.empty())
        return false;
    if (word[0] != '"')
    {
        name = word;
        return true;
    }
    if (word.size() < 3 || word.back() != '"' || word.find('"', 1) != word.size() - 1 || word.find('\\') != std::string::npos)
        return false;
    name = word.substr(1, word.size() - 2);
    return true;
}

bool CheckKeyArguments(const std::vector<std::string>& a, std::string& reason)
{
    std::string name;
    if (a.size() == 2 && KeyNameArgument(a[0], name) && (a[1] == "down" || a[1] == "up"))
        return true;
    reason = "expected \"key <name> <down|up>\"";
    return false;
}

// The platform's own key path: the key name's code held or released through ForwardJoystickKey.
void HandleKeyEvent(const InputScriptEvent& e)
{
    std::string name;
    KeyNameArgument(e.arguments[0], name);
    const int code = KeyCodeFromName(name.c_str());
    if (code == 0)
    {
        VOREL_WARNING(FormatString("Input script line %d: unknown key \"%s\"", e.line, name.c_str()));
        return;
    }
    ForwardJoystickKey(code, e.arguments[1] == "down");
}

void HandleTouchEvent(const InputScriptEvent& e)
{
    const std::vector<std::string>& a = e.arguments;
    long id = 0;
    ParseInputIdArgument(a[1], id);
    if (a[0] == "reuse")
    {
        long newId = 0;
        ParseInputIdArgument(a[2], newId);
        QueueHostTouchReuse(id, newId);
        return;
    }
    float x = 0, y = 0;
    long tap = 0;
    ParseInputFloatArgument(a[2], x);
    ParseInputFloatArgument(a[3], y);
    if (a.size() == 6)
        ParseInputIdArgument(a[5], tap);
    QueueHostTouchEvent(TouchPhaseByName(a[0]), id, x, y, (int)tap);
}

void HandleTouchDropEvent(const InputScriptEvent& e)
{
    long id = 0;
    ParseInputIdArgument(e.arguments[0], id);
    DropHostTouch(id);
}

void HandleAccelEvent(const InputScriptEvent& e)
{
    CMAccelerometerData data;
    float v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        ParseInputFloatArgument(e.arguments[i], v[i]);
    data.acceleration.x = v[0];
    data.acceleration.y = v[1];
    data.acceleration.z = v[2];
    data.timestamp = (double)HostAbsoluteTime() * 1e-9;
    if (e.arguments.size() == 4)
        ParseInputDoubleArgument(e.arguments[3], data.timestamp);
    if (CMMotionManager* manager = CMMotionManager::Current())
        manager->PostAccelerometerSample(data);
}

bool CheckFloatArguments(const std::vector<std::string>& a, size_t count, std::string& reason, const char* usage)
{
    float v;
    bool ok = a.size() == count;
    for (size_t i = 0; ok && i < count; ++i)
        ok = ParseInputFloatArgument(a[i], v);
    if (!ok)
        reason = usage;
    return ok;
}

bool CheckLocationArguments(const std::vector<std::string>& a, std::string& reason)
{
    return CheckFloatArguments(a, 5, reason, "expected \"location <lat> <lon> <alt> <hacc> <vacc>\"");
}

bool CheckHeadingArguments(const std::vector<std::string>& a, std::string& reason)
{
    return CheckFloatArguments(a, 5, reason, "expected \"heading <magnetic> <true> <x> <y> <z>\"");
}

bool CheckNoArguments(const std::vector<std::string>& a, std::string& reason)
{
    if (a.empty())
        return true;
    reason = "expected no arguments";
    return false;
}

double SecondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double ArgumentAsDouble(const std::string& text)
{
    double v = 0.0;
    ParseInputDoubleArgument(text, v);
    return v;
}

CLLocationManagerDelegate* LocationDelegate()
{
    CLLocationManager* manager = CLLocationManager::Current();
    return manager ? manager->GetDelegate() : nullptr;
}

void HandleLocationEvent(const InputScriptEvent& e)
{
    CLLocation location;
    location.timestamp = SecondsSince1970();
    location.latitude = ArgumentAsDouble(e.arguments[0]);
    location.longitude = ArgumentAsDouble(e.arguments[1]);
    location.altitude = ArgumentAsDouble(e.arguments[2]);
    location.horizontalAccuracy = ArgumentAsDouble(e.arguments[3]);
    location.verticalAccuracy = ArgumentAsDouble(e.arguments[4]);
    if (CLLocationManagerDelegate* delegate = LocationDelegate())
        delegate->DidUpdateToLocation(&location);
}

void HandleHeadingEvent(const InputScriptEvent& e)
{
    CLHeading heading;
    heading.magneticHeading = ArgumentAsDouble(e.arguments[0]);
    heading.trueHeading = ArgumentAsDouble(e.arguments[1]);
    heading.x = ArgumentAsDouble(e.arguments[2]);
    heading.y = ArgumentAsDouble(e.arguments[3]);
    heading.z = ArgumentAsDouble(e.arguments[4]);
    heading.timestamp = SecondsSince1970();
    if (CLLocationManagerDelegate* delegate = LocationDelegate())
        delegate->DidUpdateHeading(heading);
}

void HandleLocationFailEvent(const InputScriptEvent&)
{
    if (CLLocationManagerDelegate* delegate = LocationDelegate())
        delegate->DidFailWithError();
}

void DeliverHostTouchBatch(const UITouchSet& batch, int phase, UIView* view)
{
    HostTouchState& state = TouchState();
    const void* touches = &batch;
    const void* all = &state.allTouches;
    if (VorelView* engineView = dynamic_cast<VorelView*>(view))
    {
        switch (phase)
        {
            case kUITouchPhaseBegan: engineView->TouchesBegan(touches, all); break;
            case kUITouchPhaseMoved: engineView->TouchesMoved(touches, all); break;
            case kUITouchPhaseEnded: engineView->TouchesEnded(touches, all); break;
            default: engineView->TouchesCancelled(touches, all); break;
        }
    }
    else if (view && view->HandleTouches(phase, touches, all))
        return;
    else if (GetPlatformEngineHooks().ProcessTouchEvent)
        GetPlatformEngineHooks().ProcessTouchEvent(touches, all);
}
}

void QueueHostTouchEvent(int phase, long id, float x, float y, int tapCount)
{
    HostTouchState& state = TouchState();
    UITouch*& touch = state.byId[id];
    if (!touch)
    {
        state.objects.emplace_back(new UITouch());
        touch = state.objects.back().get();
    }
    HostTouchState::Pending p;
    p.touch = touch;
    p.phase = phase;
    p.location.x = x;
    p.location.y = y;
    p.tapCount = tapCount > 0 ? tapCount : 1;
    state.pending.push_back(p);
}

void QueueHostTouchReuse(long oldId, long newId)
{
    HostTouchState& state = TouchState();
    auto it = state.byId.find(oldId);
    if (it == state.byId.end())
        return;
    UITouch* touch = it->second;
    state.byId.erase(it);
    state.byId[newId] = touch;
}

void DropHostTouch(long id)
{
    HostTouchState& state = TouchState();
    auto it = state.byId.find(id);
    if (it == state.byId.end())
        return;
    for (size_t i = 0; i < state.allTouches.size(); ++i)
        if (state.allTouches[i] == it->second)
        {
            state.allTouches.erase(state.allTouches.begin() + i);
            break;
        }
}

void FlushHostTouchEvents()
{
    HostTouchState& state = TouchState();
    if (state.pending.empty())
        return;
    std::vector<HostTouchState::Pending> pending;
    pending.swap(state.pending);
    const double now = (double)HostAbsoluteTime() * 1e-9;
    size_t i = 0;
    while (i < pending.size())
    {
        // Consecutive events of one phase and one view form one batch.
        UITouchSet batch;
        const int phase = pending[i].phase;
        UIView* view = nullptr;
        for (; i < pending.size() && pending[i].phase == phase; ++i)
        {
            UITouch* t = pending[i].touch;
            if (phase == kUITouchPhaseBegan)
            {
                t->view = HitTestWindowPoint(gHostTouchWindow ? gHostTouchWindow : GetMainWindow(), pending[i].location);
                t->previousWindowLocation = pending[i].location;
                bool member = false;
                for (const UITouch* m : state.allTouches)
                    member = member || m == t;
                if (!member)
                    state.allTouches.push_back(t);
            }
            else
                t->previousWindowLocation = t->windowLocation;
            if (!view)
                view = t->view;
            else if (t->view != view)
                break;
            t->windowLocation = pending[i].location;
            t->phase = phase;
            t->tapCount = pending[i].tapCount;
            t->timestamp = now;
            batch.push_back(t);
        }
        DeliverHostTouchBatch(batch, phase, view);
        if (phase == kUITouchPhaseEnded || phase == kUITouchPhaseCancelled)
            for (const UITouch* t : batch)
                for (size_t k = 0; k < state.allTouches.size(); ++k)
                    if (state.allTouches[k] == t)
                    {
                        state.allTouches.erase(state.allTouches.begin() + k);
                        break;
                    }
    }
}

void SetHostTouchWindow(UIView* window)
{
    gHostTouchWindow = window;
}

void ResetHostTouchState()
{
    delete gTouchState;
    gTouchState = nullptr;
}

void RegisterInputHostEvents()
{
    RegisterInputScriptEvent("touch", &CheckTouchArguments, &HandleTouchEvent);
    RegisterInputScriptEvent("touch-drop", &CheckTouchDropArguments, &HandleTouchDropEvent);
    RegisterInputScriptEvent("accel", &CheckAccelArguments, &HandleAccelEvent);
    RegisterInputScriptEvent("location", &CheckLocationArguments, &HandleLocationEvent);
    RegisterInputScriptEvent("heading", &CheckHeadingArguments, &HandleHeadingEvent);
    RegisterInputScriptEvent("location-fail", &CheckNoArguments, &HandleLocationFailEvent);
    RegisterInputScriptEvent("key", &CheckKeyArguments, &HandleKeyEvent);
    RegisterTextInputHostEvents();
}
