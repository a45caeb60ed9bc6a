#pragma once

// The application's shared state, at the bottom of the platform layer: the controller's objects
// (window, root view controller, view, content orientation), the pause switch, the player
// settings the platform reads, the system-version and start-up flags. It includes no other file
// of the platform layer; the feature folders read the state from here. Main thread only.

class UIView;
class UIWindow;
class UIViewController;
class VorelView;

// The application's run flags, kept by the controller.
struct VorelPlatformFlags
{
    bool started;     // the game view is shown
    bool inactive;    // between resign active and become active
    bool skipPresent; // around the extra frames that must not be presented
    bool glReady;     // the graphics device exists
};
VorelPlatformFlags& GetVorelPlatformFlags();

// What the feature folders ask of the application controller. The controller implements it and
// installs itself while it exists (SetApplicationObjects).
class ApplicationObjects
{
public:
    virtual ~ApplicationObjects() {}
    virtual UIWindow* GetWindow() const = 0;
    virtual UIView* GetRootView() const = 0;
    virtual UIViewController* GetRootViewController() const = 0;
    virtual VorelView* GetVorelView() const = 0;
    // The view's content orientation, 0 without a view.
    virtual int GetContentOrientation() const = 0;
    // Makes the main display's game view (the displays ask for it when the main screen connects).
    virtual VorelView* InitVorelView() = 0;
    // Follows the orientation the controller now allows.
    virtual void UpdateOrientationFromController(UIViewController* controller) = 0;
};

// Null uninstalls; the accessors below then answer null (orientation 0).
void SetApplicationObjects(ApplicationObjects* objects);
// The installed controller, or null.
ApplicationObjects* GetApplicationObjects();

// The controller's objects.
UIWindow* GetMainWindow();
UIViewController* GetRootViewController();
VorelView* GetVorelView();
int GetContentOrientation();

// Pauses (by the system) or resumes the player; the preferences are written to disk either way.
void SetPlayerPaused(bool paused);

// Player settings accessors (read on every call; the defaults when no player settings exist).
bool GetUse32BitDisplayBuffer();
bool GetUse24BitDepthBuffer();
bool GetUseOSAutorotation();
int GetTargetResolutionSetting();
int GetActivityIndicatorStyleSetting();
int GetAccelerometerFrequency();
int GetDefaultScreenOrientationSetting();
// The anti-aliasing value clamped to 0 ... 4.
int GetWantedMSAASamples();
int ClampMSAASamples(int antiAliasing);

// The six flags, at least "4.2", "4.3", "5.0", "6.0", "7.0", "8.0" (numeric comparison).
enum
{
    kSystemVersion42 = 0,
    kSystemVersion43,
    kSystemVersion50,
    kSystemVersion60,
    kSystemVersion70,
    kSystemVersion80,
    kSystemVersionFlagCount
};
void SetSystemVersionFlags(const char* systemVersion);
bool GetSystemVersionFlag(int flag);
// Read by the motion sensors' start; cleared by the module registration.
bool GetGyroscopeEnableFlag();
// Whether scripted methods may be called through their direct code pointers; cleared by the
// module registration (always through the runtime's invoke).
bool GetDirectCodePointerFlag();
// The module registration's switch: both flags above off.
void ClearModuleRegistrationFlags();
