#pragma once

// The view layer of the host: screens, windows, views, view controllers, the status bar and
// autorotation, in the shape the platform layer calls them. Main thread only.
//
// Screens: the main screen follows the host's device profile; external screens are connected
// and disconnected by the input script ("screen connect 1024x768@1", "screen disconnect <n>",
// n counting from 1 for the first external screen), each posting "UIScreenDidConnectNotification"
// or "UIScreenDidDisconnectNotification" with the screen as object (a disconnected screen lives
// until the notification has been delivered).
//
// Autorotation: a device-orientation change (the input script's "orientation" event) asks the
// key window's root controller whether to rotate (below system "6.0"
// shouldAutorotateToInterfaceOrientation:, from "6.0" shouldAutorotate and
// supportedInterfaceOrientations), then sends willRotate, swaps the root view's bounds when the
// orientation changes between portrait and landscape, sends didRotate and sets the status-bar
// orientation.

#include "Platform/EAGL/EAGL.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CGSize
{
    float width = 0.0f, height = 0.0f;
};

struct CGRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct CGAffineTransform
{
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
};

CGAffineTransform CGAffineTransformMakeRotation(float angle);
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);

// Interface orientations: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
enum
{
    kUIInterfaceOrientationPortrait = 1,
    kUIInterfaceOrientationPortraitUpsideDown = 2,
    kUIInterfaceOrientationLandscapeRight = 3,
    kUIInterfaceOrientationLandscapeLeft = 4
};

// Autoresizing: flexible width 2, flexible height 16.
enum
{
    kUIViewAutoresizingFlexibleWidth = 2,
    kUIViewAutoresizingFlexibleHeight = 16
};

class UIScreen
{
public:
    UIScreen(float width, float height, float scale);

    CGRect GetBounds() const;
    float GetScale() const { return m_Scale; }
    // Modes in pixels; the preferred one is the first.
    const std::vector<CGSize>& GetAvailableModes() const { return m_Modes; }
    bool RespondsToPreferredMode() const { return true; }
    CGSize GetPreferredMode() const { return m_Modes.empty() ? CGSize() : m_Modes[0]; }
    bool HasCurrentMode() const { return m_HasCurrentMode; }
    CGSize GetCurrentMode() const { return m_CurrentMode; }
    void SetCurrentMode(const CGSize& mode)
    {
        m_CurrentMode = mode;
        m_HasCurrentMode = true;
    }
    bool RespondsToOverscanCompensation() const { return true; }
    int GetOverscanCompensation() const { return m_Overscan; }
    void SetOverscanCompensation(int value) { m_Overscan = value; }

    // The main screen, made from the device profile on first use (and again after a reset).
    static UIScreen* MainScreen();
    // The main screen first, then the connected external screens in connection order. The list
    // changes with Connect, Disconnect and Reset: walk it without connecting or disconnecting.
    static const std::vector<UIScreen*>& Screens();
    // Connects an external screen of the given points and scale (posts the notification).
    static UIScreen* Connect(float width, float height, float scale);
    // Disconnects the n-th external screen (1 is the first); false when there is none.
    static bool Disconnect(int index);
    // Forgets every screen (tests; the next MainScreen reads the profile again).
    static void Reset();
    // The main screen takes a new size in points and a scale (a desktop window resized) and posts
    // "UIScreenModeDidChangeNotification" with the screen; the main display's window and views
    // follow it. False for a size or scale that is not positive.
    static bool ResizeMainScreen(float width, float height, float scale);

private:
    float m_Width, m_Height, m_Scale;
    std::vector<CGSize> m_Modes;
    CGSize m_CurrentMode;
    bool m_HasCurrentMode = false;
    int m_Overscan = 0;
};

class UIView
{
public:
    explicit UIView(const CGRect& frame, bool glLayer = false);
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect GetFrame() const;
    void SetFrame(const CGRect& frame);
    CGRect GetBounds() const { return m_Bounds; }
    // A size change lays the view out at once (layoutSubviews) and resizes the subviews whose
    // autoresizing mask follows the superview.
    void SetBounds(const CGRect& bounds);
    float GetCenterX() const { return m_CenterX; }
    float GetCenterY() const { return m_CenterY; }
    void SetCenter(float x, float y);
    const CGAffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const CGAffineTransform& t) { m_Transform = t; }
    int GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int mask) { m_AutoresizingMask = mask; }
    bool GetAutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool v) { m_AutoresizesSubviews = v; }
    float GetContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(float scale);
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;

    // Subviews are not owned: the platform layer owns its views.
    void AddSubview(UIView* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    UIView* GetSuperview() const { return m_Superview; }
    const std::vector<UIView*>& GetSubviews() const { return m_Subviews; }

    // The GL layer of a view whose layer class is CAEAGLLayer (null otherwise); it follows the
    // view's bounds and content scale.
    CAEAGLLayer* GetEAGLLayer() const { return m_Layer.get(); }

    virtual void LayoutSubviews() {}
    // Touches of a view of the platform layer's own (phase as UITouch's, touch sets as UITouchSet);
    // false when the view does not take touches (they go to the touch hook then).
    virtual bool HandleTouches(int phase, const void* touches, const void* allTouches) { return false; }
    int GetLayoutCount() const { return m_LayoutCount; }

private:
    void SyncLayer();

    CGRect m_Bounds;
    float m_CenterX = 0.0f, m_CenterY = 0.0f;
    CGAffineTransform m_Transform;
    int m_AutoresizingMask = 0;
    bool m_AutoresizesSubviews = true;
    float m_ContentScale = 1.0f;
    bool m_Hidden = false;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
    std::unique_ptr<CAEAGLLayer> m_Layer;
    int m_LayoutCount = 0;
};

class UIViewController;

class UIWindow : public UIView
{
public:
    explicit UIWindow(const CGRect& frame) : UIView(frame) {}
    ~UIWindow() override;
    UIScreen* GetScreen() const { return m_Screen; }
    void SetScreen(UIScreen* screen) { m_Screen = screen; }
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    UIViewController* GetRootViewController() const { return m_RootViewController; }
    void SetRootViewController(UIViewController* controller);
    static UIWindow* GetKeyWindow();

private:
    UIScreen* m_Screen = nullptr;
    UIViewController* m_RootViewController = nullptr;
};

// A run-time method table per view-controller class: AddMethod never replaces an entry.
// Methods take the controller and one integer argument and answer an integer.
typedef std::function<int(UIViewController*, int)> UIMethod;

class UIViewControllerClass
{
public:
    explicit UIViewControllerClass(const char* name, UIViewControllerClass* superclass = nullptr)
        : m_Name(name), m_Superclass(superclass) {}
    const std::string& GetName() const { return m_Name; }
    // class_addMethod: false (nothing changes) when the class itself has the selector.
    bool AddMethod(const std::string& selector, UIMethod method);
    // The class's entry, else its superclass's; null when none answers.
    const UIMethod* FindMethod(const std::string& selector) const;
    bool HasOwnMethod(const std::string& selector) const { return m_Methods.count(selector) != 0; }
    UIViewControllerClass* GetSuperclass() const { return m_Superclass; }
    bool IsSubclassOf(const UIViewControllerClass* other) const;
    void RemoveAllMethods() { m_Methods.clear(); }

private:
    std::string m_Name;
    UIViewControllerClass* m_Superclass;
    std::map<std::string, UIMethod> m_Methods;
};

UIViewControllerClass& GetUIViewControllerBaseClass();

class UIViewController
{
public:
    explicit UIViewController(UIViewControllerClass* cls = nullptr);
    virtual ~UIViewController() {}

    UIViewControllerClass* GetClass() const { return m_Class; }
    bool RespondsTo(const std::string& selector) const { return m_Class->FindMethod(selector) != nullptr; }
    // Performs the run-time method; whenMissing when the class has none.
    int Perform(const std::string& selector, int argument = 0, int whenMissing = 0);

    UIView* GetView() const { return m_View; }
    void SetView(UIView* view) { m_View = view; }
    int GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int o) { m_InterfaceOrientation = o; }
    bool wantsFullScreenLayout = false;

    virtual void WillRotateToInterfaceOrientation(int orientation, double duration) {}
    virtual void DidRotateFromInterfaceOrientation(int fromOrientation) {}

    // Modal presentation: the presented controller (not owned) or null.
    void PresentViewController(UIViewController* controller) { m_Presented = controller; }
    void DismissViewController() { m_Presented = nullptr; }
    UIViewController* GetPresentedViewController() const { return m_Presented; }

private:
    UIViewControllerClass* m_Class;
    UIView* m_View = nullptr;
    UIViewController* m_Presented = nullptr;
    int m_InterfaceOrientation = kUIInterfaceOrientationPortrait;
};

// The autorotation decision and rotation of the key window's root controller for a device
// orientation (1-4; others are ignored). True when it rotated.
bool UIRotateToDeviceOrientation(int deviceOrientation);
// attemptRotationToDeviceOrientation: rotates to the current device orientation when allowed.
void UIAttemptRotationToDeviceOrientation();
int GetUIRotationCount();

namespace UIStatusBar
{
bool IsHidden();
void SetHidden(bool hidden);
int GetStyle();
void SetStyle(int style);
int GetOrientation();
void SetOrientation(int interfaceOrientation);
// 20 points while shown, 0 while hidden.
float GetHeight();
}

// setAnimationsEnabled: of views.
void UIViewSetAnimationsEnabled(bool enabled);
bool UIViewAreAnimationsEnabled();

// The assertion handler: logs file, line and text and ends the process (abort). A test installs
// a recording handler that returns instead; the caller then carries on.
typedef void (*UIAssertionHandler)(const char* file, int line, const char* text);
void SetUIAssertionHandler(UIAssertionHandler handler);
void UIHandleAssertionFailure(const char* file, int line, const char* text);

// imageWithContentsOfFile: a PNG's size, or none (false) for a missing or non-PNG file.
struct UIImage
{
    std::string path;
    int width = 0, height = 0;
};
std::shared_ptr<UIImage> UIImageWithContentsOfFile(const std::string& path);

// The main bundle's resource path "<bundle>/<name>.<type>"; empty when the file is missing.
std::string UIPathForResource(const std::string& name, const std::string& type);

// Registers the "screen" event of the input script and observes device orientation changes.
// Called once by the application start; Reset for tests.
void RegisterUIKitHostEvents();
void ResetUIKitState();
