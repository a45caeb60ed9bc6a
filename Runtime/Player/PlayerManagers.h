#pragma once

// The player's share of the time and input managers: the registration of their classes and the
// plain functions the player loop calls each frame. Each function does nothing (or answers the
// neutral value) while its manager is not in the context.

#include "Runtime/Core/Math/Vector2.h"

// The classes this folder implements, registered through a module hook. Call before the object
// model's start-up (InitializeObjectModel); later calls do nothing.
void RegisterPlayerManagerClasses();

// Time manager (slot 7).
void UpdateTimeManager();
// True while another fixed step is due this frame.
bool StepFixedTime();
float GetTimeScale();
void ResetTime();
// Marks a pause change: the next frame is a first frame of 0.02 * time scale.
void MarkTimePauseChange();
void TimeManagerDidLoadLevel();

// Input manager (slot 1).
void UpdateInputManager();
void EndInputFrame();
void ResetInput();
bool GetTextFieldInput();
Vector2f GetMousePosition();
bool GetQuitRequested();
void SetQuitRequested(bool requested);
