#pragma once

// The rows through which the platform layer's entry points reach work that belongs to other
// subsystems (input, keyboard, notifications, movies, quality settings, cameras, scripting, the
// engine's start steps). The owning subsystem fills its rows at start-up; an empty row is skipped
// (a query answers the value named at the row). Main thread only.

#include <string>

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
