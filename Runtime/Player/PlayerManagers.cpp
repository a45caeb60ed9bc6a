#include "Runtime/Player/PlayerManagers.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"

// The classes this folder implements. A class added to the player is named here once.
#define VOREL_PLAYER_IMPLEMENTED_CLASSES(X) \
    X(TimeManager)                          \
    X(InputManager)                         \
    X(PlayerSettings)                       \
    X(BuildSettings)                        \
    X(QualitySettings)                      \
    X(PreloadData)                          \
    X(ResourceManager)

namespace
{
void RegisterPlayerClassImplementations()
{
#define VOREL_REGISTER_PLAYER_IMPLEMENTATION(name) RegisterClassImplementation(name::GetClassImplementation());
    VOREL_PLAYER_IMPLEMENTED_CLASSES(VOREL_REGISTER_PLAYER_IMPLEMENTATION)
#undef VOREL_REGISTER_PLAYER_IMPLEMENTATION
}
}

void RegisterPlayerManagerClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterPlayerClassImplementations);
}

void UpdateTimeManager()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->Update();
}

bool StepFixedTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager && manager->NextFixedStep();
}

float GetTimeScale()
{
    const TimeManager* manager = GetTimeManagerPtr();
    return manager ? manager->GetTimeScale() : 1.0f;
}

void ResetTime()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->ResetClocks();
}

void MarkTimePauseChange()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->MarkPauseChange();
}

void TimeManagerDidLoadLevel()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->NoteSceneLoaded();
}

void UpdateInputManager()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->Update();
}

void EndInputFrame()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->EndFrame();
}

void ResetInput()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->ResetInput();
}

bool GetTextFieldInput()
{
    const InputManager* manager = GetInputManagerPtr();
    return manager && manager->GetTextFieldInput();
}

Vector2f GetMousePosition()
{
    const InputManager* manager = GetInputManagerPtr();
    return manager ? manager->GetMousePosition() : Vector2f(0.0f, 0.0f);
}

bool GetQuitRequested()
{
    const InputManager* manager = GetInputManagerPtr();
    return manager && manager->GetQuitRequested();
}

void SetQuitRequested(bool requested)
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->SetQuitRequested(requested);
}
