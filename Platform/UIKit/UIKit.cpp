#include "Platform/UIKit/UIKit.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace UIKitDetail
{
std::unique_ptr<UIScreen> gMainScreen;
std::vector<std::unique_ptr<UIScreen>> gExternalScreens;
// The main screen and the external ones, kept in step with them: the frame's presents walk it.
std::vector<UIScreen*> gScreenList;

void RebuildScreenList()
{
    gScreenList.clear();
    if (gMainScreen)
        gScreenList.push_back(gMainScreen.get());
    for (const std::unique_ptr<UIScreen>& s : gExternalScreens)
        gScreenList.push_back(s.get());
}

UIWindow* gKeyWindow = nullptr;
int gRotationCount = 0;
bool gStatusBarHidden = false;
int gStatusBarStyle = 0;
int gStatusBarOrientation = kUIInterfaceOrientationPortrait;
bool gAnimationsEnabled = true;
UIAssertionHandler gAssertionHandler = nullptr;
NotificationCenter::ObserverToken gOrientationObserver = 0;

bool SystemAtLeast6()
{
    return CompareNumericStrings(HostDevice::Current().GetProfile().systemVersion.c_str(), "6.0") >= 0;
}

bool ScreenArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    int w, h;
    float s;
    if (arguments.size() == 2 && arguments[0] == "connect" && ParseScreenSizeText(arguments[1], w, h, s))
        return true;
    if (arguments.size() == 2 && arguments[0] == "disconnect" && atoi(arguments[1].c_str()) >= 1)
        return true;
    if (arguments.size() == 2 && arguments[0] == "main" && ParseScreenSizeText(arguments[1], w, h, s))
        return true;
    reason = "expected \"connect <w>x<h>[@<scale>]\", \"disconnect <n>\" or \"main <w>x<h>[@<scale>]\"";
    return false;
}

void HandleScreenEvent(const InputScriptEvent& e)
{
    if (e.arguments[0] == "connect")
    {
        int w, h;
        float s;
        ParseScreenSizeText(e.arguments[1], w, h, s);
        UIScreen::Connect(static_cast<float>(w), static_cast<float>(h), s);
    }
    else if (e.arguments[0] == "main")
    {
        int w, h;
        float s;
        ParseScreenSizeText(e.arguments[1], w, h, s);
        UIScreen::ResizeMainScreen(static_cast<float>(w), static_cast<float>(h), s);
    }
    else
        UIScreen::Disconnect(atoi(e.arguments[1].c_str()));
}

bool IsLandscape(int o)
{
    return o == kUIInterfaceOrientationLandscapeLeft || o == kUIInterfaceOrientationLandscapeRight;
}
} // namespace UIKitDetail

using namespace UIKitDetail;

CGAffineTransform CGAffineTransformMakeRotation(float angle)
{
    CGAffineTransform t;
    t.a = std::cos(angle);
    t.b = std::sin(angle);
    t.c = -std::sin(angle);
    t.d = std::cos(angle);
    return t;
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    CGAffineTransform r;
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const float det = t.a * t.d - t.b * t.c;
    if (det == 0.0f)
        return t;
    CGAffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}

// ---- screens ----

UIScreen::UIScreen(float width, float height, float scale) : m_Width(width), m_Height(height), m_Scale(scale)
{
    CGSize mode;
    mode.width = width * scale;
    mode.height = height * scale;
    m_Modes.push_back(mode);
}

CGRect UIScreen::GetBounds() const
{
    CGRect r;
    r.width = m_Width;
    r.height = m_Height;
    return r;
}

UIScreen* UIScreen::MainScreen()
{
    if (!gMainScreen)
    {
        const HostDeviceProfile& p = HostDevice::Current().GetProfile();
        gMainScreen.reset(new UIScreen(static_cast<float>(p.screenWidth), static_cast<float>(p.screenHeight), p.screenScale));
        RebuildScreenList();
    }
    return gMainScreen.get();
}

bool UIScreen::ResizeMainScreen(float width, float height, float scale)
{
    if (!(width > 0.0f) || !(height > 0.0f) || !(scale > 0.0f))
        return false;
    UIScreen* screen = MainScreen();
    screen->m_Width = width;
    screen->m_Height = height;
    screen->m_Scale = scale;
    CGSize mode;
    mode.width = width * scale;
    mode.height = height * scale;
    screen->m_Modes.assign(1, mode);
    if (screen->m_HasCurrentMode)
        screen->m_CurrentMode = mode;
    NotificationCenter::Default().Post("UIScreenModeDidChangeNotification", screen);
    return true;
}

const std::vector<UIScreen*>& UIScreen::Screens()
{
    MainScreen();
    return gScreenList;
}

UIScreen* UIScreen::Connect(float width, float height, float scale)
{
    gExternalScreens.emplace_back(new UIScreen(width, height, scale));
    UIScreen* screen = gExternalScreens.back().get();
    RebuildScreenList();
    NotificationCenter::Default().Post("UIScreenDidConnectNotification", screen);
    return screen;
}

bool UIScreen::Disconnect(int index)
{
    if (index < 1 || index > static_cast<int>(gExternalScreens.size()))
        return false;
    std::unique_ptr<UIScreen> screen = std::move(gExternalScreens[static_cast<size_t>(index - 1)]);
    gExternalScreens.erase(gExternalScreens.begin() + (index - 1));
    RebuildScreenList();
    NotificationCenter::Default().Post("UIScreenDidDisconnectNotification", screen.get());
    return true;
}

void UIScreen::Reset()
{
    gExternalScreens.clear();
    gMainScreen.reset();
    gScreenList.clear();
}

// ---- views ----

UIView::UIView(const CGRect& frame, bool glLayer)
{
    if (glLayer)
        m_Layer.reset(new CAEAGLLayer());
    SetFrame(frame);
}

UIView::~UIView()
{
    RemoveFromSuperview();
    for (UIView* v : m_Subviews)
        v->m_Superview = nullptr;
}

CGRect UIView::GetFrame() const
{
    // The frame of an untransformed or quarter-turned view: the bounds around the centre.
    const bool swapped = std::fabs(m_Transform.b) > 0.5f;
    CGRect r;
    r.width = swapped ? m_Bounds.height : m_Bounds.width;
    r.height = swapped ? m_Bounds.width : m_Bounds.height;
    r.x = m_CenterX - r.width * 0.5f;
    r.y = m_CenterY - r.height * 0.5f;
    return r;
}

void UIView::SetFrame(const CGRect& frame)
{
    m_CenterX = frame.x + frame.width * 0.5f;
    m_CenterY = frame.y + frame.height * 0.5f;
    CGRect b = m_Bounds;
    b.width = frame.width;
    b.height = frame.height;
    SetBounds(b);
}

void UIView::SetBounds(const CGRect& bounds)
{
    const float dw = bounds.width - m_Bounds.width, dh = bounds.height - m_Bounds.height;
    const bool sizeChanged = dw != 0.0f || dh != 0.0f;
    m_Bounds = bounds;
    SyncLayer();
    if (!sizeChanged)
        return;
    if (m_AutoresizesSubviews)
    {
        for (UIView* v : std::vector<UIView*>(m_Subviews))
        {
            CGRect sb = v->GetBounds();
            if (v->m_AutoresizingMask & kUIViewAutoresizingFlexibleWidth)
                sb.width += dw;
            if (v->m_AutoresizingMask & kUIViewAutoresizingFlexibleHeight)
                sb.height += dh;
            if (v->m_AutoresizingMask & (kUIViewAutoresizingFlexibleWidth | kUIViewAutoresizingFlexibleHeight))
            {
                v->SetCenter(bounds.width * 0.5f, bounds.height * 0.5f);
                v->SetBounds(sb);
            }
        }
    }
    ++m_LayoutCount;
    LayoutSubviews();
}

void UIView::SetCenter(float x, float y)
{
    m_CenterX = x;
    m_CenterY = y;
}

void UIView::SetContentScaleFactor(float scale)
{
    m_ContentScale = scale;
    SyncLayer();
}

void UIView::SyncLayer()
{
    if (!m_Layer)
        return;
    m_Layer->boundsWidth = m_Bounds.width;
    m_Layer->boundsHeight = m_Bounds.height;
    m_Layer->contentsScale = m_ContentScale;
}

void UIView::AddSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void UIView::RemoveFromSuperview()
{
    if (!m_Superview)
        return;
    std::vector<UIView*>& list = m_Superview->m_Subviews;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == this)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_Superview = nullptr;
}

void UIView::BringSubviewToFront(UIView* view)
{
    for (size_t i = 0; i < m_Subviews.size(); ++i)
    {
        if (m_Subviews[i] == view)
        {
            m_Subviews.erase(m_Subviews.begin() + static_cast<std::ptrdiff_t>(i));
            m_Subviews.push_back(view);
            return;
        }
    }
}

UIWindow::~UIWindow()
{
    if (gKeyWindow == this)
        gKeyWindow = nullptr;
}

void UIWindow::MakeKeyAndVisible()
{
    SetHidden(false);
    gKeyWindow = this;
}

bool UIWindow::IsKeyWindow() const
{
    return gKeyWindow == this;
}

void UIWindow::SetRootViewController(UIViewController* controller)
{
    m_RootViewController = controller;
    if (controller && controller->GetView() && controller->GetView()->GetSuperview() != this)
        AddSubview(controller->GetView());
}

UIWindow* UIWindow::GetKeyWindow()
{
    return gKeyWindow;
}

// ---- view controllers ----

bool UIViewControllerClass::AddMethod(const std::string& selector, UIMethod method)
{
    if (m_Methods.count(selector))
        return false;
    m_Methods[selector] = std::move(method);
    return true;
}

const UIMethod* UIViewControllerClass::FindMethod(const std::string& selector) const
{
    for (const UIViewControllerClass* c = this; c; c = c->m_Superclass)
    {
        std::map<std::string, UIMethod>::const_iterator it = c->m_Methods.find(selector);
        if (it != c->m_Methods.end())
            return &it->second;
    }
    return nullptr;
}

bool UIViewControllerClass::IsSubclassOf(const UIViewControllerClass* other) const
{
    for (const UIViewControllerClass* c = this; c; c = c->m_Superclass)
    {
        if (c == other)
            return true;
    }
    return false;
}

UIViewControllerClass& GetUIViewControllerBaseClass()
{
    static UIViewControllerClass base("UIViewController");
    return base;
}

UIViewController::UIViewController(UIViewControllerClass* cls) : m_Class(cls ? cls : &GetUIViewControllerBaseClass())
{
}

int UIViewController::Perform(const std::string& selector, int argument, int whenMissing)
{
    const UIMethod* m = m_Class->FindMethod(selector);
    return m ? (*m)(this, argument) : whenMissing;
}

bool UIRotateToDeviceOrientation(int o)
{
    if (o < 1 || o > 4 || !gKeyWindow || !gKeyWindow->GetRootViewController())
        return false;
    UIViewController* controller = gKeyWindow->GetRootViewController();
    const int from = controller->GetInterfaceOrientation();
    if (o == from)
        return false;
    bool allowed;
    if (!SystemAtLeast6())
        allowed = controller->Perform("shouldAutorotateToInterfaceOrientation:", o, o == kUIInterfaceOrientationPortrait) != 0;
    else
        allowed = controller->Perform("shouldAutorotate", 0, 1) != 0 &&
                  (controller->Perform("supportedInterfaceOrientations", 0, 26) & (1 << o)) != 0;
    if (!allowed)
        return false;
    controller->WillRotateToInterfaceOrientation(o, 0.3);
    controller->SetInterfaceOrientation(o);
    UIView* view = controller->GetView();
    if (view && IsLandscape(o) != IsLandscape(from))
    {
        CGRect b = view->GetBounds();
        std::swap(b.width, b.height);
        view->SetBounds(b);
    }
    controller->DidRotateFromInterfaceOrientation(from);
    gStatusBarOrientation = o;
    ++gRotationCount;
    return true;
}

void UIAttemptRotationToDeviceOrientation()
{
    UIRotateToDeviceOrientation(HostDevice::Current().GetOrientation());
}

int GetUIRotationCount()
{
    return gRotationCount;
}

bool UIStatusBar::IsHidden()
{
    return gStatusBarHidden;
}
void UIStatusBar::SetHidden(bool hidden)
{
    gStatusBarHidden = hidden;
}
int UIStatusBar::GetStyle()
{
    return gStatusBarStyle;
}
void UIStatusBar::SetStyle(int style)
{
    gStatusBarStyle = style;
}
int UIStatusBar::GetOrientation()
{
    return gStatusBarOrientation;
}
void UIStatusBar::SetOrientation(int o)
{
    gStatusBarOrientation = o;
}
float UIStatusBar::GetHeight()
{
    return gStatusBarHidden ? 0.0f : 20.0f;
}

void UIViewSetAnimationsEnabled(bool enabled)
{
    gAnimationsEnabled = enabled;
}

bool UIViewAreAnimationsEnabled()
{
    return gAnimationsEnabled;
}

void SetUIAssertionHandler(UIAssertionHandler handler)
{
    gAssertionHandler = handler;
}

void UIHandleAssertionFailure(const char* file, int line, const char* text)
{
    if (gAssertionHandler)
    {
        gAssertionHandler(file, line, text);
        return;
    }
    PrintConsole("*** Assertion failure in %s:%d\n*** %s\n", file, line, text);
    abort();
}

std::shared_ptr<UIImage> UIImageWithContentsOfFile(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    unsigned char header[24];
    const size_t n = fread(header, 1, sizeof(header), f);
    fclose(f);
    if (n < sizeof(header) || png_sig_cmp(header, 0, 8) != 0)
        return nullptr;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return nullptr;
    std::shared_ptr<UIImage> result(new UIImage());
    result->path = path;
    result->width = static_cast<int>(image.width);
    result->height = static_cast<int>(image.height);
    png_image_free(&image);
    return result;
}

std::string UIPathForResource(const std::string& name, const std::string& type)
{
    const std::string path = GetBundlePath() + "/" + name + "." + type;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

void RegisterUIKitHostEvents()
{
    RegisterInputScriptEvent("screen", &ScreenArguments, &HandleScreenEvent);
    if (gOrientationObserver == 0)
        gOrientationObserver = NotificationCenter::Default().AddObserver(
            "UIDeviceOrientationDidChangeNotification",
            [](const HostNotification&) { UIRotateToDeviceOrientation(HostDevice::Current().GetOrientation()); });
}

void ResetUIKitState()
{
    if (gOrientationObserver != 0)
        NotificationCenter::Default().RemoveObserver(gOrientationObserver);
    gOrientationObserver = 0;
    UIScreen::Reset();
    gKeyWindow = nullptr;
    gRotationCount = 0;
    gStatusBarHidden = false;
    gStatusBarStyle = 0;
    gStatusBarOrientation = kUIInterfaceOrientationPortrait;
    gAnimationsEnabled = true;
}
