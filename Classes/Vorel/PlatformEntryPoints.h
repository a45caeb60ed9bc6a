#pragma once

// The flat functions between the platform classes (application controller, views, display
// manager) and the engine (player loop, graphics device, input, script bindings). All run on the
// main thread. Functions whose work belongs to other subsystems reach it through
// PlatformEngineHooks: the owning subsystem fills its rows at start-up; an empty row is skipped
// (a query answers the value named at the row).

#include <string>

struct VorelRenderingSurface;
struct RenderingSurfaceParams;
class UIView;
class UIWindow;
class UIViewController;
class VorelView;

// The rows other subsystems fill (the pattern of the scripting object hooks).
struct PlatformEngineHooks
{
    // Input: the frame input step, the view's touches, the motion sensors, the touch slots.
    void (*UpdateMotionSensors)();
    void (*UpdateTouchSlots)();
    void (*ProcessTouchEvent)(const void* touches, const void* allTouches);
    void (*StartMotionSensors)();
    void (*StopMotionSensors)();
    void (*ResetTouchSlots)();
    // The keyboard delegate.
    void (*KeyboardInitialize)();
    void (*KeyboardStartReorientation)();
    void (*KeyboardFinishReorientation)();
    // Notifications (received local and remote notifications, remote registration).
    void (*AddReceivedLocalNotification)(const void* notification);
    void (*AddReceivedRemoteNotification)(const void* payload);
    void (*SetRemoteNotificationDeviceToken)(const void* token);
    void (*SetRemoteNotificationRegistrationError)(const void* error);
    // The full-screen movie.
    void (*StopFullScreenMovie)();
    // The current quality level's anti-aliasing value; empty: no quality settings (0).
    int (*GetQualityAntiAliasing)();
    // Camera render targets on a display's buffers are reset before its surface goes.
    void (*ReleaseCamerasOnDisplay)(void* colorBuffer, void* depthBuffer);
    // The scripting side: a static script method of the common table (by its entry) with no
    // arguments, and the display list handed to "RecreateDisplayList".
    void (*InvokeCommonScriptMethod)(int entry);
    void (*RecreateDisplayListInScripts)(void* const* screens, int count);
    // The managed runtime start; empty: InitializeScriptingRuntime when the runtime is built in.
    bool (*InitializeScriptingRuntime)(const std::string& assemblyFolder, const std::string& configFolder);
    // The engine's start steps; empty rows use the player's own functions.
    bool (*InitializeGfxDevice)();
    void (*LoadFirstLevel)();
};
PlatformEngineHooks& GetPlatformEngineHooks();
// Fills the scripting rows (runtime start, common script methods, the display list) in builds with
// the managed runtime; does nothing otherwise.
void RegisterPlatformScriptingHooks();

// Player control.
bool InitRuntimeAndCommandLine(int argc, const char* const* argv);
void StartPlayerWithoutGraphics(const char* applicationFolder);
void StartPlayerGraphics();
void PlayerLoadFirstScene();
// Answers the pause state when not running (nothing done), else runs PlayerLoop and answers 0;
// a quit requested by scripts shuts the engine down and ends the process with status 0.
int RunPlayerFrame();
void ProcessFrameInput();
void SetPlayerPaused(bool paused);
void ShutdownPlayer();
void FinishGraphicsWork();
// How the process ends from the frame and the start stages (tests replace it; default exit()).
typedef void (*PlatformExitFunction)(int status);
void SetPlatformExitFunction(PlatformExitFunction function);
void PlatformExit(int status);

// Notifications to the application controller.
void NotifyGfxInited();
void NotifyPresentCallback();
void NotifyTargetFrameRateChange(int frameRate);
int GetDisplayLinkTargetFrameRate();

// The controller's objects.
UIWindow* GetMainWindow();
UIViewController* GetRootViewController();
VorelView* GetVorelView();
int GetContentOrientation();

// Render delegate calls (performed only when a delegate exists and responds).
enum RenderDelegateSelector
{
    kRenderDelegateMainDisplayInited = 1,
    kRenderDelegateOnBeforeMainDisplaySurfaceRecreate = 2,
    kRenderDelegateOnAfterMainDisplaySurfaceRecreate = 4,
    kRenderDelegateOnOrientationChange = 8,
    kRenderDelegateOnFrameResolved = 16
};
void CallRenderDelegate(RenderDelegateSelector selector);
void CallRenderDelegateWithArg(RenderDelegateSelector selector, void* argument);

// Settings accessors (read on every call).
int GetRequestedOrientation();
bool IsAutorotationEnabled(int bit);
void GetRequestedRenderingSize(int* width, int* height);
void GetSystemSurfaceSize(int* width, int* height);
void ReportSystemSurfaceSize(int width, int height, int orientation);
void ReportRenderingSize(int width, int height);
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

// Input forwarders: joystick axes and keys into the input manager, key names to key codes.
void ForwardJoystickAxis(int joystick, int axis, float value);
void ForwardJoystickKey(int keyCode, bool held);
int KeyCodeFromName(const char* name);

// Type 0: true; type 1: from system 6.0 on; others false.
bool IsAdBannerTypeAvailable(int type);

// The scaling of a target texture onto the current (system) back buffer.
void BlitTargetToSystem(unsigned texture, unsigned renderW, unsigned renderH, unsigned systemW, unsigned systemH);

// The empty hook of the engine initialisation.
void PlatformEngineInitHook();
