#pragma once

// The launch image shown from the view hierarchy's creation until the game view takes over, its
// controller, the launch-image naming rules, the orientation rotations other views reuse, and the
// loading activity indicator. Main thread only.

#include "Platform/UIKit/UIKit.h"

struct SplashOrientationSupportFlags
{
    bool portrait = false, upsideDown = false, landscapeRight = false, landscapeLeft = false, mayRotate = false;
};
// Read from the "Info" entry "UISupportedInterfaceOrientations".
SplashOrientationSupportFlags ReadSplashOrientationSupportFlags();

// What the launch image name depends on.
struct LaunchImageQuery
{
    bool systemAtLeast7 = false;
    bool isPad = false;
    float screenHeight = 480.0f; // main screen bounds height in points
    float scale = 1.0f;
    int orientation = 1;         // screen orientation
    SplashOrientationSupportFlags flags;
};
// "LaunchImage" + "-700" + shape ("-Portrait"/"-Landscape" on a pad, "-568h" on a 568-point phone)
// + "@2x" + "~ipad".
std::string LaunchImageName(const LaunchImageQuery& query);

CGAffineTransform RotationForOrientation(int orientation);
CGAffineTransform RelativeRotation(int from, int to);
void OrientViewToScreenOrientation(UIViewController* controller, UIView* view, int orientation);

class SplashScreen : public UIView
{
public:
    explicit SplashScreen(const CGRect& frame) : UIView(frame) {}
    static SplashScreen* Instance();
    void UpdateOrientation(int orientation);
    void UnloadImage() { m_Image.reset(); }
    const UIImage* GetImage() const { return m_Image.get(); }
    int splashImageOrient = 0;

private:
    std::shared_ptr<UIImage> m_Image;
};

UIViewControllerClass& GetSplashScreenControllerClass();

class SplashScreenController : public UIViewController
{
public:
    SplashScreenController() : UIViewController(&GetSplashScreenControllerClass()) {}
    static SplashScreenController* Instance();
    void Create(UIWindow* window);
    void WillRotateToInterfaceOrientation(int orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int fromOrientation) override;
};

void ShowSplashScreen(UIWindow* window);
void HideSplashScreen();

class ActivityIndicator : public UIView
{
public:
    explicit ActivityIndicator(int style);
    static ActivityIndicator* Instance();
    void Show(UIView* parent);
    void LayoutSubviews() override;
    int GetStyle() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    void StopAnimating() { m_Animating = false; }

private:
    UIView* m_Parent = nullptr;
    int m_Style;
    bool m_Animating = false;
};

void ShowActivityIndicator(UIView* parent, int style);
void HideActivityIndicator();
void ShowLoadingActivityIndicator();
void HideLoadingActivityIndicator();
