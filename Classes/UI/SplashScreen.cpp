#include "Classes/UI/SplashScreen.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/UI/VorelView.h"
#include "Classes/AppState/ApplicationState.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/InfoDictionary.h"

#include <algorithm>
#include <cmath>

namespace
{
SplashScreen* gSplash = nullptr;
SplashScreenController* gSplashController = nullptr;
ActivityIndicator* gIndicator = nullptr;
SplashOrientationSupportFlags gSplashFlags;
bool gMethodsAdded = false;

bool IsPad()
{
    return HostDevice::Current().GetProfile().idiom != kHostIdiomPhone;
}
}


SplashOrientationSupportFlags ReadSplashOrientationSupportFlags()
{
    const std::vector<std::string> list = GetMainBundleInfoDictionary().GetArray("UISupportedInterfaceOrientations");
    SplashOrientationSupportFlags f;
    const auto has = [&list](const char* name) { return std::find(list.begin(), list.end(), name) != list.end(); };
    f.portrait = has("UIInterfaceOrientationPortrait");
    f.upsideDown = has("UIInterfaceOrientationPortraitUpsideDown");
    f.landscapeRight = has("UIInterfaceOrientationLandscapeRight");
    f.landscapeLeft = has("UIInterfaceOrientationLandscapeLeft");
    f.mayRotate = list.size() > 1;
    return f;
}

std::string LaunchImageName(const LaunchImageQuery& q)
{
    std::string name = "LaunchImage";
    if (q.systemAtLeast7)
        name += "-700";
    if (q.isPad)
    {
        const bool supportsPortrait = q.flags.portrait || q.flags.upsideDown;
        const bool supportsLandscape = q.flags.landscapeLeft || q.flags.landscapeRight;
        const bool landscapeOrientation = q.orientation == 3 || q.orientation == 4;
        name += supportsPortrait && (!landscapeOrientation || !supportsLandscape) ? "-Portrait" : "-Landscape";
    }
    else if (q.screenHeight == 568.0f)
        name += "-568h";
    if (q.scale > 1.0f)
        name += "@2x";
    if (q.isPad)
        name += "~ipad";
    return name;
}

CGAffineTransform RotationForOrientation(int o)
{
    switch (o)
    {
    case 2: return CGAffineTransformMakeRotation(3.1415927f);
    case 3: return CGAffineTransformMakeRotation(1.5707964f);
    case 4: return CGAffineTransformMakeRotation(-1.5707964f);
    default: return CGAffineTransform();
    }
}

CGAffineTransform RelativeRotation(int from, int to)
{
    return CGAffineTransformConcat(CGAffineTransformInvert(RotationForOrientation(from)), RotationForOrientation(to));
}

void OrientViewToScreenOrientation(UIViewController* controller, UIView* view, int o)
{
    const CGAffineTransform t = IsSystemVersionAtLeast("8.0")
                                    ? RelativeRotation(InterfaceToScreenOrientation(controller->GetInterfaceOrientation()), o)
                                    : RotationForOrientation(o);
    const CGAffineTransform r = CGAffineTransformConcat(CGAffineTransformInvert(view->GetTransform()), t);
    const CGRect old = view->GetBounds();
    view->SetTransform(t);
    CGRect b;
    b.width = std::round(old.width * r.a + old.height * r.c);
    b.height = std::round(old.width * r.b + old.height * r.d);
    b.width = std::fabs(b.width);
    b.height = std::fabs(b.height);
    view->SetBounds(b);
}

SplashScreen* SplashScreen::Instance()
{
    return gSplash;
}

void SplashScreen::UpdateOrientation(int o)
{
    LaunchImageQuery q;
    q.systemAtLeast7 = IsSystemVersionAtLeast("7.0");
    q.isPad = IsPad();
    q.screenHeight = UIScreen::MainScreen()->GetBounds().height;
    q.scale = UIScreen::MainScreen()->GetScale();
    q.orientation = o;
    q.flags = gSplashFlags;
    const std::string path = UIPathForResource(LaunchImageName(q), "png");
    UnloadImage();
    if (!path.empty())
        m_Image = UIImageWithContentsOfFile(path);
    splashImageOrient = o;
}

UIViewControllerClass& GetSplashScreenControllerClass()
{
    static UIViewControllerClass cls("SplashScreenController", &GetUIViewControllerBaseClass());
    return cls;
}

SplashScreenController* SplashScreenController::Instance()
{
    return gSplashController;
}

void SplashScreenController::Create(UIWindow* window)
{
    gSplashFlags = ReadSplashOrientationSupportFlags();
    UIScreen* main = UIScreen::MainScreen();
    gSplash = new SplashScreen(main->GetBounds());
    gSplash->SetContentScaleFactor(main->GetScale());
    if (IsPad())
    {
        gSplash->SetAutoresizingMask(kUIViewAutoresizingFlexibleWidth | kUIViewAutoresizingFlexibleHeight);
        gSplash->SetAutoresizesSubviews(true);
    }
    SetView(gSplash);
    wantsFullScreenLayout = true;
    window->AddSubview(gSplash);
    window->SetRootViewController(this);
    window->BringSubviewToFront(gSplash);
    const int o = InterfaceToScreenOrientation(GetInterfaceOrientation());
    gSplash->UpdateOrientation(o);
    OrientViewToScreenOrientation(this, gSplash, IsPad() ? o : 1);
}

void SplashScreenController::WillRotateToInterfaceOrientation(int orientation, double)
{
    if (IsPad() && gSplash)
        gSplash->UpdateOrientation(InterfaceToScreenOrientation(orientation));
}

void SplashScreenController::DidRotateFromInterfaceOrientation(int)
{
    if (!IsPad() && gSplash)
        OrientViewToScreenOrientation(this, gSplash, 1);
}

void ShowSplashScreen(UIWindow* window)
{
    if (!gMethodsAdded)
    {
        gMethodsAdded = true;
        UIViewControllerClass& cls = GetSplashScreenControllerClass();
        AddLegacyAutorotateMethod(cls, [](UIViewController*, int o) {
            switch (o)
            {
            case 1: return gSplashFlags.portrait ? 1 : 0;
            case 2: return gSplashFlags.upsideDown ? 1 : 0;
            case 3: return gSplashFlags.landscapeRight ? 1 : 0;
            case 4: return gSplashFlags.landscapeLeft ? 1 : 0;
            default: return 0;
            }
        });
        cls.AddMethod("shouldAutorotate", [](UIViewController*, int) { return gSplashFlags.mayRotate ? 1 : 0; });
        cls.AddMethod("supportedInterfaceOrientations", [](UIViewController*, int) {
            return (gSplashFlags.portrait ? 2 : 0) | (gSplashFlags.upsideDown ? 4 : 0) | (gSplashFlags.landscapeRight ? 8 : 0) |
                   (gSplashFlags.landscapeLeft ? 16 : 0);
        });
        AddStatusBarMethods(cls);
    }
    delete gSplashController;
    gSplashController = new SplashScreenController();
    gSplashController->Create(window);
}

void HideSplashScreen()
{
    if (gSplash)
    {
        gSplash->RemoveFromSuperview();
        gSplash->UnloadImage();
        delete gSplash;
        gSplash = nullptr;
    }
    // The window no longer shows the launch image's controller.
    UIWindow* window = UIWindow::GetKeyWindow();
    if (gSplashController && window && window->GetRootViewController() == gSplashController)
        window->SetRootViewController(nullptr);
    delete gSplashController;
    gSplashController = nullptr;
}

ActivityIndicator::ActivityIndicator(int style) : UIView(CGRect()), m_Style(style)
{
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return gIndicator;
}

void ActivityIndicator::Show(UIView* parent)
{
    m_Parent = parent;
    if (parent)
        parent->AddSubview(this);
    m_Animating = true;
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    const float x = m_Parent ? m_Parent->GetBounds().width * 0.5f : 0.0f;
    const float y = m_Parent ? m_Parent->GetBounds().height * 0.5f : 0.0f;
    SetCenter(x, y);
}

void ShowActivityIndicator(UIView* parent, int style)
{
    if (gIndicator || style < 0)
        return;
    gIndicator = new ActivityIndicator(style);
    gIndicator->SetContentScaleFactor(UIScreen::MainScreen()->GetScale());
    gIndicator->Show(parent);
}

void HideActivityIndicator()
{
    if (!gIndicator)
        return;
    gIndicator->StopAnimating();
    gIndicator->RemoveFromSuperview();
    delete gIndicator;
    gIndicator = nullptr;
}

void ShowLoadingActivityIndicator()
{
    ShowActivityIndicator(GetVorelView(), GetActivityIndicatorStyleSetting());
}

void HideLoadingActivityIndicator()
{
    HideActivityIndicator();
}
