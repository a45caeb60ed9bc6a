// Script calls of GUI events and gizmos. A script event holds its native InputEvent in its first
// field. Events made by Init and InitCopy are owned by their script objects and kept in a set; an
// event stored by InitPtr belongs to the native GUI, and Cleanup frees only the owned ones. The
// finaliser's Cleanup queues the release for the main thread, which also points the GUI state back
// at its own event when the freed one was current. Gizmos draw nothing in the player.

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Player/InputEvent.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <unordered_set>

namespace EventBindingsDetail
{
// Main thread only.
std::unordered_set<InputEvent*>& OwnedEvents()
{
    static std::unordered_set<InputEvent*> events;
    return events;
}

void ReleaseOwnedEvent(void* record)
{
    InputEvent* event = static_cast<InputEvent*>(record);
    if (!OwnedEvents().erase(event))
        return;
    if (GUIState* state = GetGUIStatePtr())
        if (state->m_CurrentEvent == event)
            state->m_CurrentEvent = GetGUIStateOwnEvent();
    delete event;
}

// Stores a new record in the handle; an owned record it held is released, a borrowed one is left.
void InstallEvent(MonoObject* self, InputEvent* event, bool owned)
{
    if (!self)
    {
        if (owned)
            delete event;
        return;
    }
    void** slot = GetPointerWrapperSlot(self);
    void* previous = *slot;
    if (owned)
        OwnedEvents().insert(event);
    *slot = event;
    if (previous)
        PushDeferredRelease(&ReleaseOwnedEvent, previous);
}

InputEvent& EventSelf(MonoObject* self) { return *GetPointerWrapperRecordOrRaise<InputEvent>(self); }
}

using namespace EventBindingsDetail;

void ICall_VorelEngine_Event_Init(MonoObject* self) { InstallEvent(self, new InputEvent(), true); }

void ICall_VorelEngine_Event_Cleanup(MonoObject* self)
{
    if (!self)
        return;
    void** slot = GetPointerWrapperSlot(self);
    void* record = *slot;
    *slot = nullptr;
    if (record)
        PushDeferredRelease(&ReleaseOwnedEvent, record);
}

void ICall_VorelEngine_Event_InitCopy(MonoObject* self, MonoObject* other)
{
    const InputEvent& source = EventSelf(other);
    InstallEvent(self, new InputEvent(source), true);
}

void ICall_VorelEngine_Event_InitPtr(MonoObject* self, void* pointer)
{
    InstallEvent(self, static_cast<InputEvent*>(pointer), false);
}

int32_t ICall_VorelEngine_Event_get_rawType(MonoObject* self) { return EventSelf(self).m_Type; }

int32_t ICall_VorelEngine_Event_get_type(MonoObject* self)
{
    const InputEvent& event = EventSelf(self);
    GUIState* state = GetGUIStatePtr();
    return state ? state->GetEventType(event) : event.m_Type;
}

void ICall_VorelEngine_Event_set_type(MonoObject* self, int32_t value) { EventSelf(self).m_Type = value; }

int32_t ICall_VorelEngine_Event_GetTypeForControl(MonoObject* self, int32_t controlID)
{
    const InputEvent& event = EventSelf(self);
    GUIState* state = GetGUIStatePtr();
    return state ? state->GetEventTypeForControl(event, controlID) : event.m_Type;
}

void ICall_VorelEngine_Event_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, Vector2f* value)
{
    EventSelf(self).m_MousePosition = *value;
}

void ICall_VorelEngine_Event_Internal_GetMousePosition(MonoObject* self, Vector2f* value)
{
    *value = EventSelf(self).m_MousePosition;
}

void ICall_VorelEngine_Event_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, Vector2f* value)
{
    EventSelf(self).m_Delta = *value;
}

void ICall_VorelEngine_Event_Internal_GetMouseDelta(MonoObject* self, Vector2f* value) { *value = EventSelf(self).m_Delta; }

int32_t ICall_VorelEngine_Event_get_button(MonoObject* self) { return EventSelf(self).m_Button; }
void ICall_VorelEngine_Event_set_button(MonoObject* self, int32_t value) { EventSelf(self).m_Button = value; }
int32_t ICall_VorelEngine_Event_get_modifiers(MonoObject* self) { return EventSelf(self).m_Modifiers; }
void ICall_VorelEngine_Event_set_modifiers(MonoObject* self, int32_t value) { EventSelf(self).m_Modifiers = value; }
float ICall_VorelEngine_Event_get_pressure(MonoObject* self) { return EventSelf(self).m_Pressure; }
void ICall_VorelEngine_Event_set_pressure(MonoObject* self, float value) { EventSelf(self).m_Pressure = value; }
int32_t ICall_VorelEngine_Event_get_clickCount(MonoObject* self) { return EventSelf(self).m_ClickCount; }
void ICall_VorelEngine_Event_set_clickCount(MonoObject* self, int32_t value) { EventSelf(self).m_ClickCount = value; }
mono_unichar2 ICall_VorelEngine_Event_get_character(MonoObject* self) { return EventSelf(self).m_Character; }
void ICall_VorelEngine_Event_set_character(MonoObject* self, mono_unichar2 value) { EventSelf(self).m_Character = value; }

MonoString* ICall_VorelEngine_Event_get_commandName(MonoObject* self)
{
    const InputEvent& event = EventSelf(self);
    return CStringToScriptingString(event.m_CommandName ? event.m_CommandName : "");
}

void ICall_VorelEngine_Event_set_commandName(MonoObject* self, MonoString* value)
{
    InputEvent& event = EventSelf(self);
    const ICallString name(value);
    event.SetCommandName(name.c_str());
}

// The record keeps 16 bits; higher bits of a larger value are dropped.
int32_t ICall_VorelEngine_Event_get_keyCode(MonoObject* self) { return EventSelf(self).m_KeyCode; }
void ICall_VorelEngine_Event_set_keyCode(MonoObject* self, int32_t value) { EventSelf(self).m_KeyCode = uint16_t(value); }

void ICall_VorelEngine_Event_Internal_SetNativeEvent(void* pointer)
{
    if (GUIState* state = GetGUIStatePtr())
        state->SetCurrentEvent(static_cast<InputEvent*>(pointer));
}

void ICall_VorelEngine_Event_Use(MonoObject* self) { EventSelf(self).m_Type = InputEvent::kUsed; }

MonoBoolean ICall_VorelEngine_Event_PopEvent(MonoObject* outEvent)
{
    InputEvent& event = EventSelf(outEvent);
    return GetInputEventQueue().PopEvent(event);
}

// ---- Gizmos

void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawWireSphere(Vector3f*, float) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawSphere(Vector3f*, float) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawWireCube(Vector3f*, Vector3f*) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawCube(Vector3f*, Vector3f*) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawIcon(Vector3f*, MonoString*, MonoBoolean) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawGUITexture(ScriptingRect*, MonoObject*, int32_t, int32_t, int32_t, int32_t,
                                                           MonoObject*)
{
}
void ICall_VorelEngine_Gizmos_INTERNAL_get_color(ColorRGBA* value) { *value = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f); }
void ICall_VorelEngine_Gizmos_INTERNAL_set_color(ColorRGBA*) {}

void ICall_VorelEngine_Gizmos_INTERNAL_get_matrix(ScriptingMatrix4x4* value)
{
    *value = ScriptingMatrix4x4{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

void ICall_VorelEngine_Gizmos_INTERNAL_set_matrix(ScriptingMatrix4x4*) {}
void ICall_VorelEngine_Gizmos_INTERNAL_CALL_DrawFrustum(Vector3f*, float, float, float, float) {}
