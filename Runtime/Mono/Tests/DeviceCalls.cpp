// Test internal calls of the device binding tests: a movie bundle and host, the host's vibration
// record, the activity indicator, the device profile, file attributes and the screen state.

#include "Classes/AppState/ApplicationState.h"
#include "Classes/Input/InputScriptEvents.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/KeyboardBindings.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/VorelView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/Vorel/FullScreenMovie.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostObject.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Media/RawVideo.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/PlayerLoop.h"

#include "ICallPrototypes.gen.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
std::unique_ptr<UIWindow> s_MovieWindow;
std::unique_ptr<UIViewController> s_MovieRoot;
std::string s_Bundle;
HostDeviceProfile s_ProfileBefore;
bool s_ProfileSaved = false;
}

MonoString* ICall_VorelTests_DeviceCalls_BeginMovies()
{
    char folder[] = "/tmp/vorel_movies_XXXXXX";
    if (!mkdtemp(folder))
        RaiseArgumentException("no temporary folder");
    s_Bundle = folder;
    mkdir((s_Bundle + "/Data").c_str(), 0755);
    mkdir((s_Bundle + "/Data/Raw").c_str(), 0755);
    mkdir((s_Bundle + "/movies").c_str(), 0755);
    RawVideoHeader header;
    header.width = 4;
    header.height = 2;
    header.frameCount = 3;
    header.frameDurationMicroseconds = 100000;
    auto fill = [](uint32_t frame, uint8_t* bgra) { memset(bgra, int(frame), 4 * 2 * 4); };
    WriteRawVideoFile(s_Bundle + "/Data/Raw/intro.vraw", header, fill);
    WriteRawVideoFile(s_Bundle + "/movies/outro.vraw", header, fill);
    if (!IsHostVirtualClockEnabled())
        SetHostVirtualClockEnabled(true);
    s_MovieWindow.reset(new UIWindow(CGRect{0, 0, 320, 480}));
    s_MovieRoot.reset(new UIViewController());
    SetBundlePath(s_Bundle);
    SetFullScreenMovieHostForTests(s_MovieRoot.get(), s_MovieWindow.get());
    RegisterFullScreenMovie();
    return StdStringToScriptingString(s_Bundle);
}

void ICall_VorelTests_DeviceCalls_EndMovies()
{
    StopFullScreenMovie();
    HostRunLoop::RunDeferredCallsNow();
    SetFullScreenMovieHostForTests(nullptr, nullptr);
    SetBundlePath("");
    SetPlayerPause(kPlayerRunning);
    SetHostVirtualClockEnabled(false);
    s_MovieRoot.reset();
    s_MovieWindow.reset();
    if (!s_Bundle.empty())
        std::system(("rm -rf '" + s_Bundle + "'").c_str());
    s_Bundle.clear();
}

MonoBoolean ICall_VorelTests_DeviceCalls_PlayingMovie(MonoString** url, int32_t* controlStyle, int32_t* scalingMode,
                                                      MonoBoolean* cancelOnTouch, ColorRGBA* background)
{
    HostRunLoop::RunDeferredCallsNow();
    MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext();
    if (!context || !context->GetMoviePlayer())
        return false;
    const MPMoviePlayerController* player = context->GetMoviePlayer();
    const MediaURL& content = player->GetContentURL();
    *url = StdStringToScriptingString(content.IsFileURL() ? content.Path() : content.AbsoluteString());
    *controlStyle = player->controlStyle;
    *scalingMode = player->scalingMode;
    *cancelOnTouch = context->GetCancelOnTouch();
    const ColorRGBAf& c = context->GetBackgroundColor();
    *background = ColorRGBA(c.r, c.g, c.b, c.a);
    return true;
}

int32_t ICall_VorelTests_DeviceCalls_VibrationCount() { return HostApp::GetVibrationCount(); }

int32_t ICall_VorelTests_DeviceCalls_ActivityIndicatorStyle(MonoBoolean* onEngineView)
{
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    *onEngineView = indicator && GetVorelView() && indicator->GetSuperview() == static_cast<UIView*>(GetVorelView());
    return indicator ? indicator->GetStyle() : -1;
}

void ICall_VorelTests_DeviceCalls_SetDevice(MonoString* model, MonoString* advertisingIdentifier, MonoBoolean tracking)
{
    if (!s_ProfileSaved)
    {
        s_ProfileBefore = HostDevice::Current().GetProfile();
        s_ProfileSaved = true;
    }
    HostDeviceProfile profile = s_ProfileBefore;
    if (model)
    {
        profile.model = MonoStringToUTF8String(model);
        profile.hasAdvertisingFramework = true;
        profile.advertisingIdentifier = MonoStringToUTF8String(advertisingIdentifier);
        profile.advertisingTrackingEnabled = tracking != 0;
    }
    HostDevice::Current().SetProfile(profile);
    ResetDeviceInfoCaches();
}

int32_t ICall_VorelTests_DeviceCalls_NoBackupAttribute(MonoString* path)
{
    unsigned char value = 0;
    const ssize_t n = getxattr(MonoStringToUTF8String(path).c_str(), "user.com.apple.MobileBackup", &value, 1);
    return n == 1 ? value : -1;
}

int32_t ICall_VorelTests_DeviceCalls_ScreenOrientation(MonoBoolean requested)
{
    const IPhoneScreenState& state = GetIPhoneScreenState();
    return requested ? state.requestedOrientation : state.currentOrientation;
}

void ICall_VorelTests_DeviceCalls_SetScreenOrientation(int32_t orientation)
{
    GetIPhoneScreenState().currentOrientation = orientation;
}


// The keyboard's host.

namespace
{
std::unique_ptr<UIWindow> s_KeyboardWindow;
std::unique_ptr<UIView> s_KeyboardMain;

void TwoPasses()
{
    HostRunLoop::RunDeferredCallsNow();
    HostRunLoop::RunDeferredCallsNow();
}
}

void ICall_VorelTests_KeyboardCalls_BeginKeyboard()
{
    RegisterInputHostEvents();
    s_KeyboardWindow.reset(new UIWindow(CGRect{0, 0, 320, 480}));
    s_KeyboardMain.reset(new UIView(CGRect{0, 0, 320, 480}));
    s_KeyboardWindow->AddSubview(s_KeyboardMain.get());
    s_KeyboardWindow->MakeKeyAndVisible();
    SetKeyboardMainView(s_KeyboardMain.get());
    UIStatusBar::SetHidden(false);
    UIStatusBar::SetOrientation(kUIInterfaceOrientationPortrait);
}

void ICall_VorelTests_KeyboardCalls_EndKeyboard()
{
    DrainDeferredReleases();
    KeyboardDelegate::Destroy();
    UIKeyboard::Reset();
    ResetOnScreenKeyboardState();
    SetKeyboardMainView(nullptr);
    s_KeyboardMain->RemoveFromSuperview();
    TwoPasses();
    s_KeyboardMain.reset();
    s_KeyboardWindow.reset();
}

void ICall_VorelTests_KeyboardCalls_Pass() { TwoPasses(); }

void ICall_VorelTests_KeyboardCalls_Run(MonoString* lines)
{
    std::istringstream in(MonoStringToUTF8String(lines));
    std::string script, line;
    while (std::getline(in, line))
        if (!line.empty())
            script += "@1 " + line + "\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    if (!ParseInputScript(script.data(), script.size(), "keyboard.input", events, error))
        RaiseArgumentException("%s", error.c_str());
    for (const InputScriptEvent& e : events)
    {
        GetInputScriptEventHandler(e.name)(e);
        HostRunLoop::RunDeferredCallsNow();
    }
}

MonoBoolean ICall_VorelTests_KeyboardCalls_Shown(int32_t* keyboardType, MonoBoolean* secure, MonoBoolean* multiline, MonoString** text,
                                                 MonoString** placeholder)
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (!keyboard || !IsOnScreenKeyboardActive())
        return false;
    const bool isView = UIKeyboard::GetFirstResponder() == keyboard->GetTextView();
    const UITextInputView* input = isView ? static_cast<const UITextInputView*>(keyboard->GetTextView())
                                          : static_cast<const UITextInputView*>(keyboard->GetTextField());
    *keyboardType = input->keyboardType;
    *secure = input->secureTextEntry;
    *multiline = isView;
    *text = StdStringToScriptingString(input->text);
    *placeholder = StdStringToScriptingString(keyboard->GetTextField()->placeholder);
    return true;
}

MonoBoolean ICall_VorelTests_KeyboardCalls_ShownTraits(MonoBoolean* autocorrection, MonoBoolean* alert)
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (!keyboard || !IsOnScreenKeyboardActive())
        return false;
    const bool isView = UIKeyboard::GetFirstResponder() == keyboard->GetTextView();
    const UITextInputView* input = isView ? static_cast<const UITextInputView*>(keyboard->GetTextView())
                                          : static_cast<const UITextInputView*>(keyboard->GetTextField());
    // The platform's values: autocorrection type 0 is "default" (on), 1 "no"; appearance 1 is the alert style.
    *autocorrection = input->autocorrectionType == 0;
    *alert = input->keyboardAppearance == 1;
    return true;
}

void* ICall_VorelTests_DeviceCalls_NewPlatformError(int32_t code, MonoString* description, MonoString* reason)
{
    return new HostError(code, MonoStringToUTF8String(description), MonoStringToUTF8String(reason));
}

void* ICall_VorelTests_DeviceCalls_NewPlatformNotification(MonoString* name)
{
    return new HostNotification(MonoStringToUTF8String(name), nullptr, PlatformValue());
}

int32_t ICall_VorelTests_DeviceCalls_RetainCount(void* platformObject) { return static_cast<HostObject*>(platformObject)->GetRetainCount(); }

void ICall_VorelTests_DeviceCalls_ReleasePlatformObject(void* platformObject) { static_cast<HostObject*>(platformObject)->Release(); }

int32_t ICall_VorelTests_KeyboardCalls_ReleasedRecords() { return GetKeyboardRecordReleaseCount(); }

int32_t ICall_VorelTests_KeyboardCalls_DrainReleases() { return DrainDeferredReleases(); }
