#include "Classes/UI/DesktopWindowSession.h"

#include "Classes/AppState/ApplicationState.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VorelView.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/UIKit/UIKit.h"
#include "Platform/UIKit/UITextInput.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether the game shows an interface orientation of that aspect (portrait either way up, landscape
// either side): one the application declares in its Info ("UISupportedInterfaceOrientations", as
// the device's system holds every application to; none listed declares all) that the autorotation
// rules of the player take.
bool GameShowsAspect(bool landscape)
{
    const SplashOrientationSupportFlags declared = ReadSplashOrientationSupportFlags();
    const bool none = !declared.portrait && !declared.upsideDown && !declared.landscapeRight && !declared.landscapeLeft;
    const auto shows = [&](int orientation, bool listed) {
        return (none || listed) && ShouldAutorotateToInterfaceOrientationImpl(orientation);
    };
    return landscape ? shows(kUIInterfaceOrientationLandscapeRight, declared.landscapeRight) ||
                           shows(kUIInterfaceOrientationLandscapeLeft, declared.landscapeLeft)
                     : shows(kUIInterfaceOrientationPortrait, declared.portrait) ||
                           shows(kUIInterfaceOrientationPortraitUpsideDown, declared.upsideDown);
}

// The main view follows a resized main screen: the window takes the screen's bounds and the view
// fills it, so the next frame recreates the surface at the new size. When the game does not show
// the new aspect's orientation and shows the other one, the view keeps that orientation's aspect
// (the screen's sides swapped), as large as fits and centred: the window shows it letterboxed. Every
// run follows these steps, so a recorded window session replays headless to the same view.
void OnMainScreenChanged(const HostNotification& n)
{
    UIScreen* screen = UIScreen::MainScreen();
    if (n.GetObject() != screen)
        return;
    ApplicationObjects* app = GetApplicationObjects();
    if (!app)
        return;
    const CGRect bounds = screen->GetBounds();
    CGRect view = bounds;
    const bool landscape = bounds.width > bounds.height;
    const bool boxed = bounds.width != bounds.height && !GameShowsAspect(landscape) && GameShowsAspect(!landscape);
    if (boxed)
    {
        if (landscape)
            view.width = std::floor(bounds.height * bounds.height / bounds.width);
        else
            view.height = std::floor(bounds.width * bounds.width / bounds.height);
    }
    if (UIWindow* window = app->GetWindow())
        window->SetFrame(bounds);
    if (VorelView* vorelView = app->GetVorelView())
    {
        vorelView->SetCenter(bounds.width * 0.5f, bounds.height * 0.5f);
        vorelView->SetBounds(CGRect{0.0f, 0.0f, view.width, view.height});
    }
    gSession.translator.SetViewSize(bounds.width, bounds.height);
    if (boxed)
        PrintConsole("-> main view %gx%g points at scale %g, orientation %d, letterboxed in the screen's %gx%g\n", view.width,
                     view.height, screen->GetScale(), HostDevice::Current().GetOrientation(), bounds.width, bounds.height);
    else
        PrintConsole("-> main view %gx%g points at scale %g, orientation %d\n", view.width, view.height, screen->GetScale(),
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
            const float screenScale = m_ScreenScale > 0.0f ? m_ScreenScale : m_Scale;
            out.push_back(MakeEvent("screen", {"main", std::to_string(w) + "x" + std::to_string(h) + "@" + FormatScriptNumber(screenScale)}));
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
    // A window scaled down to fit the X screen has fewer pixels per point than the screen.
    const int opened = DesktopWindow::GetWidth();
    const float pixelsPerPoint = opened == width ? profile.screenScale : static_cast<float>(opened) / profile.screenWidth;
    gSession.open = true;
    gSession.scale = pixelsPerPoint;
    gSession.translator = WindowInputTranslator();
    gSession.events.clear();
    gSession.translator.SetScale(pixelsPerPoint);
    gSession.translator.SetScreenScale(profile.screenScale);
    // A resize offers an orientation when its aspect differs from the window's.
    gSession.translator.SetOrientation(DesktopWindow::GetWidth() > DesktopWindow::GetHeight() ? 3 : 1);
    gSession.translator.SetViewSize(static_cast<float>(profile.screenWidth), static_cast<float>(profile.screenHeight));
    HostRunLoop::SetRealTimePacing(true);
    HostRunLoop::SetEventPump(&PumpWindowEvents);
    gSession.launched = center.AddObserver("UIApplicationDidFinishLaunchingNotification", &OnLaunched);
    PrintConsole("-> desktop window %dx%d pixels\n", DesktopWindow::GetWidth(), DesktopWindow::GetHeight());
    return true;
}

bool CheckDesktopStart(int argc, const char* const* argv, std::string& refusal)
{
    bool window = false;
    const char* record = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-window") == 0)
            window = true;
        else if (std::strcmp(argv[i], "-record-input") == 0 && i + 1 < argc && argv[i + 1][0] != '\0')
            record = argv[i + 1];
    }
    if (record)
    {
        struct stat info;
        const bool existed = stat(record, &info) == 0;
        if (existed && !S_ISREG(info.st_mode))
        {
            refusal = std::string("cannot record the input: ") + record + ": not a regular file";
            return false;
        }
        FILE* file = std::fopen(record, "a");
        if (!file)
        {
            refusal = std::string("cannot record the input: ") + record + ": " + std::strerror(errno);
            return false;
        }
        std::fclose(file);
        if (!existed)
            unlink(record);
    }
    std::string error;
    if (window && !DesktopWindow::CanConnect(error))
    {
        refusal = "cannot open a window: " + error;
        return false;
    }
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
