#include "Classes/Vorel/FullScreenMovie.h"

#include "Classes/UI/Keyboard.h"
#include "Classes/UI/VorelView.h"
#include "Classes/AppState/ApplicationState.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
bool gPlaying = false;
MoviePlayerContext* gCurrentContext = nullptr;
// The latest context; replaced by the next start (a start happens only once the previous movie
// has finished).
std::unique_ptr<MoviePlayerContext> gHeldContext;
// Bumped per context, so a deferred start of a context that is gone does nothing.
unsigned gContextGeneration = 0;
UIViewController* gTestRoot = nullptr;
UIWindow* gTestWindow = nullptr;

UIViewController* MovieRoot()
{
    return gTestRoot ? gTestRoot : GetRootViewController();
}

UIWindow* MovieWindow()
{
    return gTestWindow ? gTestWindow : GetMainWindow();
}

// Script control mode -> control style and cancel on touch; others are taken as mode 0.
void MapControlMode(int controlMode, int& controlStyle, bool& cancelOnTouch)
{
    static const struct
    {
        int style;
        bool cancel;
    } kModes[] = {{kMPMovieControlStyleFullscreen, false},
                  {kMPMovieControlStyleEmbedded, false},
                  {kMPMovieControlStyleNone, true},
                  {kMPMovieControlStyleNone, false}};
    const int mode = controlMode >= 0 && controlMode < 4 ? controlMode : 0;
    controlStyle = kModes[mode].style;
    cancelOnTouch = kModes[mode].cancel;
}
}

bool CancelMovieView::HandleTouches(int phase, const void* touches, const void* allTouches)
{
    if (phase == kUITouchPhaseEnded)
        TouchesEnded(touches, allTouches);
    return true;
}

void CancelMovieView::TouchesEnded(const void*, const void*)
{
    // The context releases this view while it stops.
    MoviePlayerContext* context = moviePlayerContext;
    RemoveFromSuperview();
    if (context)
        context->Stop();
}

VorelVideoViewController::VorelVideoViewController(const MediaURL& url, int64_t duration, UIViewControllerClass* cls)
    : MPMoviePlayerViewController(url, duration, cls ? cls : &GetClass())
{
}

UIViewControllerClass& VorelVideoViewController::GetClass()
{
    static UIViewControllerClass cls("VorelVideoViewController", &GetUIViewControllerBaseClass());
    return cls;
}

void VorelVideoViewController::Initialize()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AddDefaultAutorotationMethods(GetClass());
}

void VorelVideoViewController::WillRotateToInterfaceOrientation(int orientation, double)
{
    int bit = 0;
    const int screenOrientation = InterfaceToScreenOrientationWithMask(orientation, &bit);
    if (VorelView* view = GetVorelView())
        view->WillRotateTo(screenOrientation);
}

void VorelVideoViewController::DidRotateFromInterfaceOrientation(int)
{
    if (ApplicationObjects* app = GetApplicationObjects())
        if (UIView* root = app->GetRootView())
            root->LayoutSubviews();
    if (VorelView* view = GetVorelView())
        view->DidRotate();
}

void VorelVideoViewController::ViewDidDisappear(bool)
{
    SetPlayerPaused(false);
}

MoviePlayerContext::~MoviePlayerContext()
{
    if (m_MovieController)
        Finish();
}

bool MoviePlayerContext::IsPlaying()
{
    return gPlaying;
}

MoviePlayerContext* MoviePlayerContext::CurrentPlayingContext()
{
    return gCurrentContext;
}

void MoviePlayerContext::InitAndPlay(const MediaURL& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                                     int scalingMode, bool cancelOnTouch)
{
    gPlaying = true;
    gCurrentContext = this;
    SetPlayerPause(kPlayerPausedBySystem);
    m_MoviePlayer = nullptr;
    m_MovieController = nullptr;
    m_AuxView = nullptr;
    m_BackgroundColor = backgroundColor;
    m_MovieControlMode = movieControlMode;
    m_ScalingMode = scalingMode;
    m_CancelOnTouch = cancelOnTouch;
    const unsigned generation = gContextGeneration;
    HostRunLoop::PerformAfterDelay(
        [this, generation, url]() {
            if (generation == gContextGeneration && gHeldContext.get() == this)
                ActuallyStartTheMovie(url);
        },
        0.0);
}

void MoviePlayerContext::ActuallyStartTheMovie(const MediaURL& url)
{
    // A movie stopped before it was shown stays stopped.
    if (gCurrentContext != this)
        return;
    UIViewController* root = MovieRoot();
    VorelVideoViewController::Initialize();
    m_MovieController = root ? MPMoviePlayerViewController::InitWithContentURL<VorelVideoViewController>(url) : nullptr;
    m_MoviePlayer = m_MovieController ? m_MovieController->GetMoviePlayer() : nullptr;
    if (!m_MoviePlayer)
    {
        // Without a movie there will be no movie view to disappear: drop the controller that was
        // never shown, end here and resume the engine.
        delete m_MovieController;
        m_MovieController = nullptr;
        Finish();
        return;
    }
    UIColorRGBA color;
    color.r = m_BackgroundColor.r;
    color.g = m_BackgroundColor.g;
    color.b = m_BackgroundColor.b;
    color.a = m_BackgroundColor.a;
    m_MoviePlayer->GetBackgroundView()->backgroundColor = color;
    m_MoviePlayer->controlStyle = m_MovieControlMode;
    m_MoviePlayer->scalingMode = m_ScalingMode;

    NotificationCenter& center = NotificationCenter::Default();
    const void* player = m_MoviePlayer;
    auto finished = [this, player](const HostNotification& n) {
        if (n.GetObject() == player)
            MoviePlayBackDidFinish(n);
    };
    m_FinishObserver = center.AddObserver(kMPMoviePlayerPlaybackDidFinishNotification, finished);
    m_ExitObserver = center.AddObserver(kMPMoviePlayerDidExitFullscreenNotification, finished);

    m_Presenter = root;
    PresentMoviePlayerViewController(root, m_MovieController);

    if (m_CancelOnTouch)
        if (UIWindow* window = MovieWindow())
        {
            m_AuxView = new CancelMovieView(window->GetFrame(), this);
            window->AddSubview(m_AuxView);
        }
}

void MoviePlayerContext::MoviePlayBackDidFinish(const HostNotification&)
{
    Finish();
    bool hidden = false;
    GetMainBundleInfoDictionary().GetBool("UIStatusBarHidden", hidden);
    UIStatusBar::SetHidden(hidden);
}

void MoviePlayerContext::Finish()
{
    const bool wasCurrent = gCurrentContext == this;
    if (wasCurrent)
        gCurrentContext = nullptr;
    if (m_AuxView)
    {
        m_AuxView->RemoveFromSuperview();
        delete m_AuxView;
        m_AuxView = nullptr;
    }
    if (m_MoviePlayer)
    {
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        NotificationCenter::Default().RemoveObserver(m_FinishObserver);
        NotificationCenter::Default().RemoveObserver(m_ExitObserver);
        m_FinishObserver = m_ExitObserver = 0;
    }
    if (m_MovieController)
    {
        // The dismissal's viewDidDisappear: resumes the engine.
        DismissMoviePlayerViewController(m_Presenter);
        delete m_MovieController;
        m_MovieController = nullptr;
        m_MoviePlayer = nullptr;
    }
    else if (wasCurrent)
        SetPlayerPaused(false);
    gPlaying = false;
}

MediaURL MakeMovieURL(const std::string& path, bool isURL)
{
    if (isURL)
        return MediaURL::URLWithString(path);
    // stringByAppendingPathComponent: one separator between the parts.
    std::string full = GetBundlePath();
    while (!full.empty() && full.back() == '/')
        full.pop_back();
    size_t start = 0;
    while (start < path.size() && path[start] == '/')
        ++start;
    full += '/';
    return MediaURL::FileURLWithPath(full + path.substr(start));
}

void StartFullScreenMovie(const std::string& path, const unsigned char color[4], int controlMode, int scalingMode,
                          bool isURL)
{
    if (MoviePlayerContext::IsPlaying() || path.empty())
        return;
    const std::string moviePath = isURL || path[0] == '/' ? path : "Data/Raw/" + path;
    const MediaURL url = MakeMovieURL(moviePath, isURL);
    HideOnScreenKeyboard();
    int controlStyle = 0;
    bool cancelOnTouch = false;
    MapControlMode(controlMode, controlStyle, cancelOnTouch);
    const ColorRGBAf background = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f};
    ++gContextGeneration;
    gHeldContext.reset(new MoviePlayerContext());
    gHeldContext->InitAndPlay(url, background, controlStyle, scalingMode, cancelOnTouch);
}

int PlayFullScreenMovie(const char* path, const unsigned char color[4], int controlMode, int scalingMode)
{
    const std::string text = path ? path : "";
    StartFullScreenMovie(text, color, controlMode, scalingMode, text.find("://") != std::string::npos);
    return 1;
}

void StopFullScreenMovie()
{
    if (MoviePlayerContext* context = MoviePlayerContext::CurrentPlayingContext())
        context->Stop();
}

void RegisterFullScreenMovie()
{
    GetPlatformEngineHooks().StopFullScreenMovie = &StopFullScreenMovie;
    RegisterMediaInputScriptEvents();
}

void SetFullScreenMovieHostForTests(UIViewController* root, UIWindow* window)
{
    gTestRoot = root;
    gTestWindow = window;
}
