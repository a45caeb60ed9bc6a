#pragma once

// The engine's view on the main screen and the view controllers that show it: the view reports
// its size and orientation to the screen manager, decides when the GL surface must be rebuilt and
// forwards touches; the rotation and status-bar methods are added to controller classes at run
// time from the screen manager's requested orientation and auto-rotation switches. Main thread.

#include "Platform/UIKit/UIKit.h"

// Screen orientation <-> interface orientation and auto-rotation bit: 1 -> (1, 1), 2 -> (2, 2),
// 3 -> (3, 4), 4 -> (4, 8), anything else -> (1, 1).
int InterfaceToScreenOrientation(int interfaceOrientation);
int InterfaceToScreenOrientationWithMask(int interfaceOrientation, int* bit);
int ScreenToInterfaceOrientation(int screenOrientation);

class GLView : public UIView
{
public:
    explicit GLView(const CGRect& frame) : UIView(frame, true) {}
};

class VorelView : public GLView
{
public:
    // initFromMainScreen.
    VorelView();
    VorelView(const CGRect& frame, float scale);

    void OnUpdateSurfaceSize(const CGSize& size);
    void LayoutSubviews() override;
    void WillRotateTo(int screenOrientation);
    void DidRotate();
    int GetContentOrientation() const { return m_CurOrientation; }
    bool GetRecreateView() const { return m_RecreateView; }
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    void TouchesBegan(const void* touches, const void* allTouches);
    void TouchesMoved(const void* touches, const void* allTouches);
    void TouchesEnded(const void* touches, const void* allTouches);
    void TouchesCancelled(const void* touches, const void* allTouches);

    // Counters for tests: surface rebuilds and extra frames run by rebuilds.
    int GetRecreateCount() const { return m_RecreateCount; }

private:
    void InitImpl(const CGRect& frame, float scale);

    CGSize m_SurfaceSize;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
    int m_RecreateCount = 0;
};

UIViewControllerClass& GetVorelViewControllerBaseClass();
UIViewControllerClass& GetVorelDefaultViewControllerClass();

class VorelViewControllerBase : public UIViewController
{
public:
    explicit VorelViewControllerBase(UIViewControllerClass* cls = nullptr)
        : UIViewController(cls ? cls : &GetVorelViewControllerBaseClass()) {}
    void AssignVorelView(VorelView* view) { m_VorelView = view; }
    void WillRotateToInterfaceOrientation(int orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int fromOrientation) override;

private:
    VorelView* m_VorelView = nullptr;
};

// The implementations added at run time (r: the screen manager's requested orientation).
bool ShouldAutorotateToInterfaceOrientationImpl(int interfaceOrientation);
unsigned SupportedInterfaceOrientationsImpl();
bool ShouldAutorotateImpl();
bool PrefersStatusBarHiddenImpl();
// 1 from the first call that sees a black "UIStatusBarStyle" in the Info file on, for the rest of
// the process; else 0.
int PreferredStatusBarStyleImpl();
// Forgets that a black style was seen, so a test starts from the process's first answer.
void ResetStatusBarStyleForTests();

void AddLegacyAutorotateMethod(UIViewControllerClass& cls, UIMethod implementation);
void AddAutorotationMethods(UIViewControllerClass& cls, UIMethod shouldAutorotateTo, UIMethod supported,
                            UIMethod shouldAutorotate);
void AddDefaultAutorotationMethods(UIViewControllerClass& cls);
void AddStatusBarMethods(UIViewControllerClass& cls);
void AddViewControllerMethods(UIViewControllerClass& cls);
void AttemptRotationToDeviceOrientation();
