// Script calls of the screen, all over the screen manager: the requested resolution and
// orientation (the manager keeps the requested rendering size in the aspect of the requested
// orientation), size, density, full screen, the auto-rotation bits and the sleep timeout.

#if VOREL_HAS_SCRIPTING
#include "Classes/ScreenManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>

namespace
{
ScreenManager* Screen() { return GetScreenManager(); }

MonoBoolean AutorotationBit(int bit)
{
    ScreenManager* screen = Screen();
    return screen && screen->IsOrientationEnabled(bit);
}

void SetAutorotationBit(int bit, MonoBoolean value)
{
    if (ScreenManager* screen = Screen())
        screen->SetIsOrientationEnabled(bit, value ? 1 : 0);
}
} // namespace

MonoArray* ICall_VorelEngine_Screen_get_resolutions()
{
    std::vector<Resolution> list;
    if (ScreenManager* screen = Screen())
        list = screen->GetResolutions();
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(11), list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ScriptingResolution record{list[i].width, list[i].height, list[i].refreshRate};
        std::memcpy(GetScriptingArrayElementAddress(array, i, sizeof(record)), &record, sizeof(record));
    }
    return reinterpret_cast<MonoArray*>(array);
}

ScriptingResolution ICall_VorelEngine_Screen_get_currentResolution()
{
    ScreenManager* screen = Screen();
    const Resolution current = screen ? screen->GetCurrentResolution() : Resolution{0, 0, 60};
    return ScriptingResolution{current.width, current.height, current.refreshRate};
}

void ICall_VorelEngine_Screen_SetResolution(int32_t width, int32_t height, MonoBoolean fullscreen, int32_t preferredRefreshRate)
{
    if (ScreenManager* screen = Screen())
        screen->RequestResolution(width, height, fullscreen != 0, preferredRefreshRate);
}

MonoBoolean ICall_VorelEngine_Screen_get_showCursor() { return true; }
void ICall_VorelEngine_Screen_set_showCursor(MonoBoolean) {}
MonoBoolean ICall_VorelEngine_Screen_get_lockCursor() { return false; }
void ICall_VorelEngine_Screen_set_lockCursor(MonoBoolean) {}

int32_t ICall_VorelEngine_Screen_get_width()
{
    ScreenManager* screen = Screen();
    return screen ? screen->GetWidth() : 0;
}

int32_t ICall_VorelEngine_Screen_get_height()
{
    ScreenManager* screen = Screen();
    return screen ? screen->GetHeight() : 0;
}

float ICall_VorelEngine_Screen_get_dpi()
{
    ScreenManager* screen = Screen();
    return screen ? screen->GetDPI() : 0.0f;
}

MonoBoolean ICall_VorelEngine_Screen_get_fullScreen()
{
    ScreenManager* screen = Screen();
    return screen && screen->IsFullScreen();
}

void ICall_VorelEngine_Screen_set_fullScreen(MonoBoolean value)
{
    ScreenManager* screen = Screen();
    if (screen && screen->IsFullScreen() != (value != 0))
        screen->RequestFullScreen(value ? 1 : 0);
}

MonoBoolean ICall_VorelEngine_Screen_get_autorotateToPortrait() { return AutorotationBit(1); }
void ICall_VorelEngine_Screen_set_autorotateToPortrait(MonoBoolean value) { SetAutorotationBit(1, value); }
MonoBoolean ICall_VorelEngine_Screen_get_autorotateToPortraitUpsideDown() { return AutorotationBit(2); }
void ICall_VorelEngine_Screen_set_autorotateToPortraitUpsideDown(MonoBoolean value) { SetAutorotationBit(2, value); }
MonoBoolean ICall_VorelEngine_Screen_get_autorotateToLandscapeLeft() { return AutorotationBit(4); }
void ICall_VorelEngine_Screen_set_autorotateToLandscapeLeft(MonoBoolean value) { SetAutorotationBit(4, value); }
MonoBoolean ICall_VorelEngine_Screen_get_autorotateToLandscapeRight() { return AutorotationBit(8); }
void ICall_VorelEngine_Screen_set_autorotateToLandscapeRight(MonoBoolean value) { SetAutorotationBit(8, value); }

int32_t ICall_VorelEngine_Screen_get_orientation()
{
    ScreenManager* screen = Screen();
    return screen ? screen->GetScreenOrientation() : 0;
}

void ICall_VorelEngine_Screen_set_orientation(int32_t value)
{
    if (ScreenManager* screen = Screen())
        screen->RequestOrientation(value);
}

int32_t ICall_VorelEngine_Screen_get_sleepTimeout()
{
    ScreenManager* screen = Screen();
    return screen ? screen->GetSleepTimeout() : -1;
}

void ICall_VorelEngine_Screen_set_sleepTimeout(int32_t value)
{
    if (ScreenManager* screen = Screen())
        screen->SetSleepTimeout(value);
}

#endif  // VOREL_HAS_SCRIPTING
