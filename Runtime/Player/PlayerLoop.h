#pragma once

// One engine frame per PlayerLoop call, in a fixed phase order: time, downloads and loading,
// input, delayed calls, fixed steps, script updates, animation, particles, audio, rendering and
// presentation, end-of-frame bookkeeping. Also the player's pause state, the target frame rate,
// run-in-background, the module callback table and the per-frame phase timings. Main thread only.
// Subsystems outside the player are reached through PlayerLoopHooks.h and PlayerLoopCallbacks.

#include <cstdint>

// The module callbacks the loop calls at fixed points. Each slot stays null until its module
// installs it from its start-up code; the loop calls only filled slots. Filled once, never cleared.
#define VOREL_PLAYER_LOOP_CALLBACK_LIST(X) \
    X(0, AnimatorFixedUpdateLate)          \
    X(1, AnimatorUpdateLate)               \
    X(2, AnimatorUpdate)                   \
    X(3, AnimatorFixedUpdate)              \
    X(4, PhysicsFixedStep)                 \
    X(5, PhysicsAfterFixedSteps)           \
    X(6, PhysicsZeroTimeScaleStep)         \
    X(7, ClothUpdate)                      \
    X(8, PhysicsBeforeFirstFixedStep)      \
    X(9, Physics2DAfterFixedSteps)         \
    X(10, Physics2DFixedStep)              \
    X(11, NavigationUpdate)                \
    X(12, AnimationUpdateFixed)            \
    X(13, AnimationUpdate)                 \
    X(14, CanvasRenderScreenSpaceCamera)   \
    X(15, CanvasRenderOverlay)             \
    X(16, CanvasUpdate)

typedef void (*PlayerLoopCallback)();

struct PlayerLoopCallbacks
{
#define VOREL_PLAYER_LOOP_CALLBACK_FIELD(slot, name) PlayerLoopCallback name;
    VOREL_PLAYER_LOOP_CALLBACK_LIST(VOREL_PLAYER_LOOP_CALLBACK_FIELD)
#undef VOREL_PLAYER_LOOP_CALLBACK_FIELD
};
enum { kPlayerLoopCallbackCount = 17 };
static_assert(sizeof(PlayerLoopCallbacks) == kPlayerLoopCallbackCount * sizeof(PlayerLoopCallback),
              "one pointer per slot");

PlayerLoopCallbacks& GetPlayerLoopCallbacks();
// Slot by number (0-16), for code that fills slots from a table.
PlayerLoopCallback& GetPlayerLoopCallbackSlot(int slot);
const char* GetPlayerLoopCallbackName(int slot);

// Phase timings of the frames since the last present, in monotonic-clock nanoseconds, then the
// number of fixed steps of the current frame. PresentFrameNow clears the whole record; the
// platform's present callback reads it.
struct FrameTimings
{
    uint64_t fixedBehaviourUpdate;
    uint64_t physicsSteps;
    uint64_t behaviourUpdate;  // update and late update together
    uint64_t delayedCalls;     // every run of the frame
    uint64_t skinnedMeshes;
    uint64_t animation;
    uint64_t rendering;
    uint64_t present;          // the presents of PlayerRender; PresentFrameNow clears the record
    int32_t fixedStepCount;
};
// The record's one fixed address.
FrameTimings* GetFrameTimings();

// An optional object the platform passes to PlayerLoop: OnPlayerLoopFrame is called twice per
// frame, after the renderers were prepared and after the update manager.
class IPlayerLoopFrameObserver
{
public:
    virtual void OnPlayerLoopFrame() = 0;

protected:
    ~IPlayerLoopFrameObserver() {}
};

// One frame. batchMode: no presentation (delayed calls of the end of frame still run);
// performRendering: render cameras and GUI. False only when the frame was skipped because the
// device is lost; a refused re-entry answers true.
bool PlayerLoop(bool batchMode = false, bool performRendering = true, IPlayerLoopFrameObserver* frameObserver = nullptr);
// Renders the cameras and the GUI; with present also ends and presents the frame.
void PlayerRender(bool present);
// The frame counter the loop increments at the end of every frame it runs.
int GetGlobalFrameCount();
// Presents, clears the pending-present flag and the frame timings.
void PresentFrameNow();
// force 0: presents only when nothing was presented this frame; 1: always; other values present
// nothing. Afterwards the frame counts as presented.
void PresentFrameIfNeeded(int force);

// The loop's own state.
struct PlayerLoopState
{
    uint8_t inPlayerLoop;
    uint8_t presentPending;
    uint8_t presentedThisFrame;
    int pauseState;
};
const PlayerLoopState& GetPlayerLoopState();
// Back to the start state (zeroed, pause state 0, target frame rate -1, timings cleared); tests.
void ResetPlayerLoopState();

// Pause states.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedBySystem = 2  // application inactive, a movie or an advertisement on screen, quitting
};
// Answers the state now in force; 0 without change before the build settings exist. Entering or
// leaving 0 pauses or resumes audio, and states 0 and 2 send "OnApplicationPause".
int SetPlayerPause(int state);
int GetPlayerPause();
// Stores the state without SetPlayerPause's effects (no message, audio or cursor change): the quit
// path holds the player in state 2 while it asks the scripts, and goes back to 0 when they refuse.
void StorePlayerPauseState(int state);

namespace Application
{
int GetTargetFrameRate();
// Stores the value and tells the platform's display link.
void SetTargetFrameRate(int frameRate);
// The player settings' flag; false while no player settings exist.
bool GetRunInBackground();
// Stores a change; turning it on sets the player running.
void SetRunInBackground(bool runInBackground);
}
// The rate the display link runs at: 30 for a target of 0 or less, at most 60.
int GetTargetFrameRateForDisplay();

// Tells the screen manager whether the mouse lies inside the screen (0 <= x <= width,
// 0 <= y <= height).
void UpdateCursorInsideScreen();

// The graphics device's plug-in event: when a device exists, each registered render-event
// callback is called with the argument between two invalidations of the device's cached state.
void InvokeRenderPluginCallbacks(int eventID);

// The script call of the mouse-events step: answers false when the common-class entry
// SendMouseEvents.DoSendMouseEvents is not resolved (nothing is called). Replaceable for tests;
// null restores the default.
typedef bool (*SendMouseEventsFunction)(int mouseUsed, int sendEnterExit);
void SetSendMouseEventsFunction(SendMouseEventsFunction function);
