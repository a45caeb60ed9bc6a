#pragma once

// The flat functions between the platform classes (application controller, views, display
// manager) and the engine (player loop, graphics device, input, script bindings). All run on the
// main thread. Functions whose work belongs to other subsystems reach it through
// PlatformEngineHooks: the owning subsystem fills its rows at start-up; an empty row is skipped
// (a query answers the value named at the row).

#include "Classes/AppState/ApplicationState.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Classes/ScreenManager.h"

#include <string>

struct VorelRenderingSurface;
struct RenderingSurfaceParams;
class UIView;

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

// Type 0: true; type 1: from system 6.0 on; others false.
bool IsAdBannerTypeAvailable(int type);

// The empty hook of the engine initialisation.
void PlatformEngineInitHook();
