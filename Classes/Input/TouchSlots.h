#pragma once

// The 16 touch slots the engine reads once per frame: platform touch events fold into them
// between frames (ProcessTouches), the frame's input step ages them (UpdateTouchSlots) and then
// derives the mouse from them (EmulateMouseFromTouches). Main thread only.

#include "Runtime/Mono/Touch.h"

#include <cstdint>

class UIView;
class UITouch;

// A slot begins with the script record (its first seven fields).
struct TouchSlot
{
    Touch record;
    const UITouch* touch; // owner by identity; null: free
    uint32_t frameStamp;
    float timestamp;
    int32_t pendingEnd;
};

enum
{
    kMaxTouchSlots = 16
};

// The input frame counter (the accelerometer queue tells frames apart by it too).
uint32_t GetInputFrameCounter();

void ResetTouchSlots();
void ClearTouchSlots();
// touches and allTouches are UITouchSet pointers (one event's touches and its allTouches).
void ProcessTouches(const void* touches, const void* allTouches);
void UpdateTouchSlots();
int GetTouchCount();
bool GetTouch(int index, Touch& out);
int CountTouchesDown();
const TouchSlot& GetTouchSlot(int index);

// Mode 0: the view's touches are dropped; 1: located in the engine view; else its own view.
void SetViewTouchProcessing(const UIView* view, int mode);
void RemoveViewTouchProcessing(const UIView* view);
// View points (origin top-left) to screen pixels (origin bottom-left); a zero-sized side maps to 0.
void TouchToScreenPosition(float x, float y, const UIView* view, float& outX, float& outY);

bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
int GetDeviceOrientation();
void StopDeviceOrientationNotifications();
// Input resets (level load, the axes reset) and resume: nothing to do on this platform.
void ResetPlatformInput();
void PlatformResumeHook();

// The mouse derived from the touches (run by UpdateTouchSlots).
void EmulateMouseFromTouches();

// Mouse emulation state back to its start (tests).
void ResetMouseEmulationState();

// Fills the input rows of the player and platform hooks.
void RegisterPlatformInputHooks();

// Input forwarders: joystick axes and keys into the input manager, key names to key codes.
void ForwardJoystickAxis(int joystick, int axis, float value);
void ForwardJoystickKey(int keyCode, bool held);
int KeyCodeFromName(const char* name);
