// Test internal calls of the GUI tests: the GUI state inside OnGUI, the input event queue and the
// rows start-up fills.

#include "Runtime/Mono/Tests/GUICalls.h"
#include "Classes/ScreenManager.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Textures/RenderTexture.h"

#include <string>
#include <utility>
#include <vector>
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include "ICallPrototypes.gen.h"

GUIPassRecord& GetGUIPassRecord()
{
    static GUIPassRecord record;
    return record;
}

void ICall_VorelTests_GUICalls_RecordPass()
{
    GUIPassRecord& record = GetGUIPassRecord();
    ++record.calls;
    GUIState* state = GetGUIStatePtr();
    if (!state)
        return;
    const ColorRGBA white(1, 1, 1, 1);
    record.depth = state->m_Depth;
    record.coloursWhite = state->m_Color == white && state->m_BackgroundColor == white && state->m_ContentColor == white;
    record.objectState = state->m_ObjectGUIState;
    record.onGUIDepth = state->m_OnGUIDepth;
    for (int i = 0; i < record.pushLevels; ++i)
        state->m_ClipState.Push(*state->m_CurrentEvent, Rectf(1, 1, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
}

void ICall_VorelTests_GUICalls_QueueMouseDown(float x, float y)
{
    InputEvent event;
    event.m_Type = InputEvent::kMouseDown;
    event.m_MousePosition = Vector2f(x, y);
    GetInputEventQueue().QueueEvent(event);
}

int32_t ICall_VorelTests_GUICalls_QueuedEventCount() { return GetInputEventQueue().GetCount(); }

MonoBoolean ICall_VorelTests_GUICalls_QueueRowClears()
{
    return GetPlayerLoopHooks().ProcessInputEventQueue == &ClearInputEventQueue;
}

MonoBoolean ICall_VorelTests_GUICalls_GUIRowsFilled()
{
    const ScriptingNeighbourHooks& hooks = GetScriptingNeighbourHooks();
    return hooks.CreateObjectGUIState == &IMGUIHook::CreateObjectGUIState &&
           hooks.DestroyObjectGUIState == &IMGUIHook::DestroyObjectGUIState &&
           hooks.GUIClipStateBeginOnGUI == &IMGUIHook::GUIClipStateBeginOnGUI &&
           hooks.GUIClipStateEndOnGUI == &IMGUIHook::GUIClipStateEndOnGUI &&
           hooks.GUIClipStateResetStack == &IMGUIHook::GUIClipStateResetStack &&
           hooks.GUIStateBeginOnGUI == &IMGUIHook::GUIStateBeginOnGUI &&
           hooks.GUIStateEndOnGUI == &IMGUIHook::GUIStateEndOnGUI &&
           hooks.GUIStateGetCurrentEventType == &IMGUIHook::GUIStateGetCurrentEventType;
}

MonoBoolean ICall_VorelTests_GUICalls_GUIManagerRowsFilled()
{
    const PlayerLoopHooks& player = GetPlayerLoopHooks();
    return player.InitGUIManager == &InitGUIManager && player.CleanupGUIManager == &CleanupGUIManager &&
           player.GUIManagerSendQueuedEvents == &IMGUIHook::GUIManagerSendQueuedEvents &&
           player.GUIManagerDoRepaint == &GUIManagerDoRepaintUnlessStereo &&
           player.GUIManagerGetMouseUsed == &IMGUIHook::GUIManagerGetMouseUsed &&
           player.GUIStyleSetDefaultFont == &IMGUIHook::GUIStyleSetDefaultFont &&
           GetCameraRenderHooks().GUIManagerDoRepaint == &IMGUIHook::GUIManagerDoRepaint &&
           GetScriptingNeighbourHooks().GUIManagerAddGUIScript == &IMGUIHook::GUIManagerAddGUIScript;
}

namespace
{
std::vector<std::pair<int, int>>& FrameEvents()
{
    static std::vector<std::pair<int, int>> events;
    return events;
}
}

void ICall_VorelTests_GUICalls_RecordFrameEvent()
{
    GUIState* state = GetGUIStatePtr();
    FrameEvents().push_back({GetGlobalFrameCount(), state ? state->m_CurrentEvent->m_Type : -1});
}

void ICall_VorelTests_GUICalls_ClearFrameEvents() { FrameEvents().clear(); }

MonoString* ICall_VorelTests_GUICalls_FrameEvents(int32_t frame)
{
    std::string text;
    for (const std::pair<int, int>& e : FrameEvents())
        if (e.first == frame)
            text += (text.empty() ? "" : " ") + std::to_string(e.second);
    return StdStringToScriptingString(text);
}

void ICall_VorelTests_GUICalls_QueueEventOfType(int32_t type, float x, float y)
{
    InputEvent event;
    event.m_Type = type;
    event.m_MousePosition = Vector2f(x, y);
    if (type == InputEvent::kKeyDown)
        event.m_Character = 'a';
    GetInputEventQueue().QueueEvent(event);
}

void ICall_VorelTests_GUICalls_QueueEventWithDelta(int32_t type, float x, float y, float deltaX, float deltaY)
{
    InputEvent event;
    event.m_Type = type;
    event.m_MousePosition = Vector2f(x, y);
    event.m_Delta = Vector2f(deltaX, deltaY);
    GetInputEventQueue().QueueEvent(event);
}

void ICall_VorelTests_GUICalls_SetScreenSize(int32_t width, int32_t height)
{
    InitializeScreenManager();
    GetScreenManager()->SetSize(float(width), float(height));
    SetCurrentScreenSize(width, height);
}

int32_t ICall_VorelTests_GUICalls_FrameCount() { return GetGlobalFrameCount(); }

namespace
{
std::vector<int>& TestCameraObjects()
{
    static std::vector<int> ids;
    return ids;
}
}

void ICall_VorelTests_GUICalls_MakeTestCameras()
{
    GameObject* screen = CreateGameObject("Screen camera", true, 0, {"Transform", "Camera"});
    GameObject* offscreen = CreateGameObject("Texture camera", true, 0, {"Transform", "Camera"});
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    target->Reset();
    target->SetWidth(64);
    target->SetHeight(64);
    target->SetDepthFormat(1);
    if (Camera* camera = offscreen ? offscreen->QueryComponent<Camera>() : nullptr)
        camera->SetTargetTexture(target);
    for (Object* o : {static_cast<Object*>(screen), static_cast<Object*>(offscreen), static_cast<Object*>(target)})
        if (o)
            TestCameraObjects().push_back(o->GetInstanceID());
}

void ICall_VorelTests_GUICalls_DestroyTestCameras()
{
    for (int id : TestCameraObjects())
        if (Object* o = InstanceIDToObjectNoLock(id))
            DestroyObjectImmediateWithRules(o, false);
    TestCameraObjects().clear();
}


void ICall_VorelTests_GUICalls_SetGUIEnabled(MonoBoolean enabled) { GetGUIState().m_Enabled = enabled ? 1 : 0; }
void* ICall_VorelTests_GUICalls_CurrentEventPointer() { return GetGUIState().m_CurrentEvent; }
void* ICall_VorelTests_GUICalls_OwnEventPointer() { return GetGUIStateOwnEvent(); }
int32_t ICall_VorelTests_GUICalls_CurrentEventRawType() { return GetGUIState().m_CurrentEvent->m_Type; }
void ICall_VorelTests_GUICalls_BeginClipPass() { GetGUIState().m_ClipState.BeginOnGUI(*GetGUIState().m_CurrentEvent); }
void ICall_VorelTests_GUICalls_EndClipPass() { GetGUIState().m_ClipState.EndOnGUI(*GetGUIState().m_CurrentEvent); }
