#include "Classes/UI/DesktopWindowSession.h"

#include "Classes/AppState/ApplicationState.h"
#include "Classes/UI/VorelView.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/UIKit/UIKit.h"
#include "Platform/UIKit/UITextInput.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
InputScriptEvent MakeEvent(const char* name, std::vector<std::string> arguments)
{
    InputScriptEvent e;
    e.tick = 0;
    e.name = name;
    e.arguments = std::move(arguments);
    e.line = 0;
    return e;
}

std::string KeyWord(const std::string& name)
{
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

struct Session
{
    bool open = false;
    WindowInputTranslator translator;
    float scale = 1.0f;
    NotificationCenter::ObserverToken launched = 0;
    NotificationCenter::ObserverToken screenChanged = 0;
    std::vector<DesktopWindowEvent> events;
    std::vector<InputScriptEvent> scriptEvents;
};
Session gSession;

// The main view follows a resized main screen: the window takes the screen's bounds and the view
// fills it, so the next frame recreates the surface at the new size.
void OnMainScreenChanged(const HostNotification& n)
{
    UIScreen* screen = UIScreen::MainScreen();
    if (n.GetObject() != screen)
        return;
    ApplicationObjects* app = GetApplicationObjects();
    if (!app)
        return;
    const CGRect bounds = screen->GetBounds();
    if (UIWindow* window = app->GetWindow())
        window->SetFrame(bounds);
    if (VorelView* view = app->GetVorelView())
    {
        view->SetCenter(bounds.width * 0.5f, bounds.height * 0.5f);
        view->SetBounds(bounds);
    }
    gSession.translator.SetViewSize(bounds.width, bounds.height);
    PrintConsole("-> main view %gx%g points at scale %g, orientation %d\n", bounds.width, bounds.height, screen->GetScale(),
                 HostDevice::Current().GetOrientation());
}

// After the launch the main view exists and the player's settings are loaded: the view's layer is
// shown in the window, which takes the product's name.
void OnLaunched(const HostNotification&)
{
    ApplicationObjects* app = GetApplicationObjects();
    if (app && app->GetVorelView())
        SetEAGLWindowLayer(app->GetVorelView()->GetEAGLLayer());
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        if (!settings->productName.empty())
            DesktopWindow::SetTitle(settings->productName);
    }
}

void PumpWindowEvents(int64_t)
{
    gSession.events.clear();
    DesktopWindow::Poll(gSession.events);
    gSession.scriptEvents.clear();
    const bool keyboardUp = UIKeyboard::GetFirstResponder() != nullptr;
    for (size_t i = 0; i < gSession.events.size(); ++i)
    {
        const DesktopWindowEvent& e = gSession.events[i];
        // Of a run of pointer moves only the last counts: one touch moves once per frame.
        if (e.kind == DesktopWindowEvent::kPointerMove && i + 1 < gSession.events.size() &&
            gSession.events[i + 1].kind == DesktopWindowEvent::kPointerMove)
            continue;
        if (e.kind == DesktopWindowEvent::kLost)
            PrintConsole("desktop window: the X server went away; the run ends\n");
        gSession.translator.SetOrientation(HostDevice::Current().GetOrientation());
        gSession.translator.Translate(e, keyboardUp, gSession.scriptEvents);
    }
    for (const InputScriptEvent& e : gSession.scriptEvents)
        HostApp::DeliverInputEvent(e);
}
} // namespace

std::string FormatScriptNumber(float value)
{
    if (std::floor(value) == value && std::fabs(value) < 1e7f)
        return std::to_string(static_cast<long>(value));
    char text[32];
    for (int digits = 6; digits <= 9; ++digits)
    {
        snprintf(text, sizeof(text), "%.*g", digits, (double)value);
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

std::string QuoteScriptText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void WindowInputTranslator::SetViewSize(float width, float height)
{
    m_ViewWidth = width;
    m_ViewHeight = height;
}

void WindowInputTranslator::Touch(const char* phase, int finger, float x, float y, std::vector<InputScriptEvent>& out) const
{
    out.push_back(MakeEvent("touch", {phase, std::to_string(finger), FormatScriptNumber(x), FormatScriptNumber(y)}));
}

void WindowInputTranslator::Fingers(const char* phase, float x, float y, std::vector<InputScriptEvent>& out) const
{
    Touch(phase, 0, x, y, out);
    if (m_Gesture == kTwoFingerDrag)
        Touch(phase, 1, x + kTwoFingerOffset, y, out);
    else if (m_Gesture == kPinch)
        Touch(phase, 1, m_ViewWidth - x, m_ViewHeight - y, out);
}

void WindowInputTranslator::Translate(const DesktopWindowEvent& e, bool keyboardUp, std::vector<InputScriptEvent>& out)
{
    const float x = static_cast<float>(e.x) / m_Scale, y = static_cast<float>(e.y) / m_Scale;
    switch (e.kind)
    {
        case DesktopWindowEvent::kButtonDown:
            // One gesture at a time: another button pressed meanwhile is ignored.
            if (m_Gesture != kNone || (e.button != 1 && e.button != 3))
                return;
            m_Button = e.button;
            m_Gesture = e.button == 3 ? kTwoFingerDrag
                                      : ((e.modifiers & DesktopWindowEvent::kModifierControl) ? kPinch : kOneFinger);
            Fingers("began", x, y, out);
            return;
        case DesktopWindowEvent::kPointerMove:
            if (m_Gesture != kNone)
                Fingers("moved", x, y, out);
            return;
        case DesktopWindowEvent::kButtonUp:
            if (m_Gesture == kNone || e.button != m_Button)
                return;
            Fingers("ended", x, y, out);
            m_Gesture = kNone;
            m_Button = 0;
            return;
        case DesktopWindowEvent::kKeyDown:
            if (keyboardUp && e.key == "return")
                out.push_back(MakeEvent("return", {}));
            else if (keyboardUp && !e.text.empty())
                out.push_back(MakeEvent("text", {QuoteScriptText(e.text)}));
            else if (!e.key.empty() && !e.repeat && !keyboardUp && m_HeldKeys.insert(e.key).second)
                out.push_back(MakeEvent("key", {KeyWord(e.key), "down"}));
            return;
        case DesktopWindowEvent::kKeyUp:
            // Only a key that went down goes up (a key held while the keyboard came up, too).
            if (m_HeldKeys.erase(e.key))
                out.push_back(MakeEvent("key", {KeyWord(e.key), "up"}));
            return;
        case DesktopWindowEvent::kResize:
        {
            const int w = static_cast<int>(std::floor(static_cast<float>(e.width) / m_Scale));
            const int h = static_cast<int>(std::floor(static_cast<float>(e.height) / m_Scale));
            if (w < 1 || h < 1)
                return;
            const int orientation = w > h ? 3 : 1;
            if (orientation != m_Orientation)
                out.push_back(MakeEvent("orientation", {std::to_string(orientation)}));
            m_Orientation = orientation;
            out.push_back(MakeEvent("screen", {"main", std::to_string(w) + "x" + std::to_string(h) + "@" + FormatScriptNumber(m_Scale)}));
            return;
        }
        case DesktopWindowEvent::kClose:
        case DesktopWindowEvent::kLost:
            out.push_back(MakeEvent("terminate", {}));
            return;
    }
}

bool OpenDesktopWindowSession(const HostOptions& options, std::string& message)
{
    // Every run follows a resized main screen: a recorded window session replays headless.
    NotificationCenter& center = NotificationCenter::Default();
    if (gSession.screenChanged == 0)
        gSession.screenChanged = center.AddObserver("UIScreenModeDidChangeNotification", &OnMainScreenChanged);
    if (!options.window)
        return true;
    const HostDeviceProfile& profile = HostDevice::Current().GetProfile();
    const int width = static_cast<int>(std::lround(profile.screenWidth * profile.screenScale));
    const int height = static_cast<int>(std::lround(profile.screenHeight * profile.screenScale));
    std::string error;
    if (!DesktopWindow::Open(width, height, "vorel-player", error))
    {
        message = "cannot open a window: " + error;
        return false;
    }
    gSession.open = true;
    gSession.scale = profile.screenScale;
    gSession.translator = WindowInputTranslator();
    gSession.events.clear();
    gSession.translator.SetScale(profile.screenScale);
    gSession.translator.SetViewSize(static_cast<float>(profile.screenWidth), static_cast<float>(profile.screenHeight));
    HostRunLoop::SetRealTimePacing(true);
    HostRunLoop::SetEventPump(&PumpWindowEvents);
    gSession.launched = center.AddObserver("UIApplicationDidFinishLaunchingNotification", &OnLaunched);
    PrintConsole("-> desktop window %dx%d pixels\n", width, height);
    return true;
}

void RegisterDesktopWindowSession()
{
    SetHostPreLaunchStep(&OpenDesktopWindowSession);
}

void CloseDesktopWindowSession()
{
    NotificationCenter& center = NotificationCenter::Default();
    if (gSession.screenChanged != 0)
        center.RemoveObserver(gSession.screenChanged);
    gSession.screenChanged = 0;
    if (!gSession.open)
        return;
    center.RemoveObserver(gSession.launched);
    const EAGLWindowPresentMode mode = GetEAGLWindowPresentMode();
    PrintConsole("-> desktop window: %lld frames shown (%s)\n", (long long)GetEAGLWindowPresentCount(),
                 mode == kEAGLWindowPresentSurfaceBlit ? "blit into the window's EGL surface"
                 : mode == kEAGLWindowPresentReadBack ? "read back into the window" : "none");
    DesktopWindow::Close();
    gSession = Session();
}
