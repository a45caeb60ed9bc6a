// Script calls of the immediate-mode GUI: the GUI state's colours and flags, tooltips, labels,
// buttons, toggles and windows, layout window rectangles, control IDs, skins and the copy buffer,
// the clip stack and the text-editing settings. Each body reads or writes the global GUI state or
// calls one GUI operation. Content arguments are converted into records of their own; a null
// native style pointer raises NullReferenceException "GetRef". Main thread only.

#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/ScriptBindings/ScriptGUIContent.h"
#include "Runtime/Text/UTF16String.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>

namespace IMGUIBindingsDetail
{
GUIStyle& StyleOrRaise(void* style)
{
    if (!style)
        RaiseNullException("GetRef");
    return *static_cast<GUIStyle*>(style);
}


ScriptingMatrix4x4 ToScriptingMatrix(const Matrix4x4f& matrix)
{
    ScriptingMatrix4x4 result;
    std::memcpy(&result, matrix.m_Data, sizeof(result));
    return result;
}

Matrix4x4f FromScriptingMatrix(const ScriptingMatrix4x4& matrix)
{
    Matrix4x4f result;
    std::memcpy(result.m_Data, &matrix, sizeof(matrix));
    return result;
}

InputEvent& CurrentEvent() { return *GetGUIState().m_CurrentEvent; }
GUIClipState& ClipState() { return GetGUIState().m_ClipState; }
}

using namespace IMGUIBindingsDetail;

// ---- GUI

void ICall_VorelEngine_GUI_INTERNAL_get_color(ColorRGBA* value) { *value = GetGUIState().m_Color; }
void ICall_VorelEngine_GUI_INTERNAL_set_color(ColorRGBA* value) { GetGUIState().m_Color = *value; }
void ICall_VorelEngine_GUI_INTERNAL_get_backgroundColor(ColorRGBA* value) { *value = GetGUIState().m_BackgroundColor; }
void ICall_VorelEngine_GUI_INTERNAL_set_backgroundColor(ColorRGBA* value) { GetGUIState().m_BackgroundColor = *value; }
void ICall_VorelEngine_GUI_INTERNAL_get_contentColor(ColorRGBA* value) { *value = GetGUIState().m_ContentColor; }
void ICall_VorelEngine_GUI_INTERNAL_set_contentColor(ColorRGBA* value) { GetGUIState().m_ContentColor = *value; }
MonoBoolean ICall_VorelEngine_GUI_get_changed() { return GetGUIState().m_Changed != 0; }
void ICall_VorelEngine_GUI_set_changed(MonoBoolean value) { GetGUIState().m_Changed = value ? 1 : 0; }
MonoBoolean ICall_VorelEngine_GUI_get_enabled() { return GetGUIState().m_Enabled != 0; }
void ICall_VorelEngine_GUI_set_enabled(MonoBoolean value) { GetGUIState().m_Enabled = value ? 1 : 0; }

MonoString* ICall_VorelEngine_GUI_Internal_GetTooltip()
{
    GUIState& state = GetGUIState();
    if (state.m_MouseTooltip)
        return state.m_MouseTooltip->ToScriptString();
    if (state.m_KeyboardTooltip)
        return state.m_KeyboardTooltip->ToScriptString();
    return nullptr;
}

void ICall_VorelEngine_GUI_Internal_SetTooltip(MonoString* value)
{
    const ICallString text(value);
    const UTF16String tooltip(text.c_str());
    GUIState& state = GetGUIState();
    state.SetMouseTooltip(tooltip);
    state.SetKeyboardTooltip(tooltip);
}

MonoString* ICall_VorelEngine_GUI_Internal_GetMouseTooltip()
{
    GUIState& state = GetGUIState();
    return state.m_MouseTooltip ? state.m_MouseTooltip->ToScriptString() : nullptr;
}

int32_t ICall_VorelEngine_GUI_get_depth() { return GetGUIState().m_Depth; }
void ICall_VorelEngine_GUI_set_depth(int32_t value) { GetGUIState().m_Depth = value; }

void ICall_VorelEngine_GUI_INTERNAL_CALL_DoLabel(ScriptingRect* position, MonoObject* content, void* style)
{
    GUIStyle& target = StyleOrRaise(style);
    const Rectf rect = AsRect(*position);
    ScriptGUIContent converted(content);
    DoLabel(GetGUIState(), rect, converted, target);
}

void ICall_VorelEngine_GUI_InitializeGUIClipTexture() { InitializeGUIClipTexture(); }
MonoObject* ICall_VorelEngine_GUI_get_blendMaterial() { return ObjectToManagedWrapper(GetGUIClipMaterial()); }
MonoObject* ICall_VorelEngine_GUI_get_blitMaterial() { return ObjectToManagedWrapper(GetGUIBlitMaterial()); }

MonoBoolean ICall_VorelEngine_GUI_INTERNAL_CALL_DoButton(ScriptingRect* position, MonoObject* content, void* style)
{
    GUIStyle& target = StyleOrRaise(style);
    const Rectf rect = AsRect(*position);
    ScriptGUIContent converted(content);
    return DoButton(GetGUIState(), rect, converted, target);
}

void ICall_VorelEngine_GUI_SetNextControlName(MonoString* name) { GetGUIState().SetNextControlName(ICallStringToStdString(&name)); }
MonoString* ICall_VorelEngine_GUI_GetNameOfFocusedControl() { return StdStringToScriptingString(GetGUIState().GetNameOfFocusedControl()); }
void ICall_VorelEngine_GUI_FocusControl(MonoString* name) { GetGUIState().FocusControl(ICallStringToStdString(&name)); }

MonoBoolean ICall_VorelEngine_GUI_INTERNAL_CALL_DoToggle(ScriptingRect* position, int32_t id, MonoBoolean value,
                                                        MonoObject* content, void* style)
{
    GUIStyle& target = StyleOrRaise(style);
    const Rectf rect = AsRect(*position);
    ScriptGUIContent converted(content);
    return DoToggle(GetGUIState(), rect, value != 0, converted, target, id);
}

MonoBoolean ICall_VorelEngine_GUI_get_usePageScrollbars() { return true; }
void ICall_VorelEngine_GUI_InternalRepaintEditorWindow() {}

ScriptingRect ICall_VorelEngine_GUI_INTERNAL_CALL_DoModalWindow(int32_t id, ScriptingRect* clientRect, MonoObject* func,
                                                               MonoObject* content, MonoObject* style, MonoObject* skin)
{
    const Rectf rect = AsRect(*clientRect);
    ScriptGUIContent converted(content);
    GUIStyle* nativeStyle = style ? static_cast<GUIStyle*>(GetPointerWrapperRecord(style)) : nullptr;
    return ToScriptingRect(DoWindow(GetGUIState(), id, rect, func, converted, nativeStyle, style, skin, true, true));
}

ScriptingRect ICall_VorelEngine_GUI_INTERNAL_CALL_DoWindow(int32_t id, ScriptingRect* clientRect, MonoObject* func,
                                                          MonoObject* title, MonoObject* style, MonoObject* skin,
                                                          MonoBoolean forceRectOnLayout)
{
    const Rectf rect = AsRect(*clientRect);
    ScriptGUIContent converted(title);
    GUIStyle* nativeStyle = style ? static_cast<GUIStyle*>(GetPointerWrapperRecord(style)) : nullptr;
    return ToScriptingRect(
        DoWindow(GetGUIState(), id, rect, func, converted, nativeStyle, style, skin, forceRectOnLayout != 0, false));
}

void ICall_VorelEngine_GUI_INTERNAL_CALL_DragWindow(ScriptingRect* position) { DragWindow(GetGUIState(), AsRect(*position)); }
void ICall_VorelEngine_GUI_BringWindowToFront(int32_t id) { BringWindowToFront(GetGUIState(), id); }
void ICall_VorelEngine_GUI_BringWindowToBack(int32_t id) { BringWindowToBack(GetGUIState(), id); }
void ICall_VorelEngine_GUI_FocusWindow(int32_t id) { FocusWindow(GetGUIState(), id); }
void ICall_VorelEngine_GUI_UnfocusWindow() { FocusWindow(GetGUIState(), -1); }
void ICall_VorelEngine_GUI_Internal_BeginWindows() { BeginWindows(GetGUIState(), false, true); }
void ICall_VorelEngine_GUI_Internal_EndWindows() { EndWindows(GetGUIState(), true); }

// ---- GUILayoutUtility

ScriptingRect ICall_VorelEngine_GUILayoutUtility_Internal_GetWindowRect(int32_t id)
{
    return ToScriptingRect(GetWindowRect(GetGUIState(), id));
}

void ICall_VorelEngine_GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, ScriptingRect* rect)
{
    MoveWindow(GetGUIState(), id, AsRect(*rect));
}

ScriptingRect ICall_VorelEngine_GUILayoutUtility_GetWindowsBounds() { return ToScriptingRect(GetWindowsBounds(GetGUIState())); }

// ---- GUIUtility

int32_t ICall_VorelEngine_GUIUtility_GetControlID(int32_t hint, int32_t focus) { return GetGUIState().GetControlID(hint, focus); }

int32_t ICall_VorelEngine_GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focus, ScriptingRect* rect)
{
    return GetGUIState().GetControlIDWithRect(hint, focus, AsRect(*rect));
}

int32_t ICall_VorelEngine_GUIUtility_GetPermanentControlID() { return GetGUIControlIDState().m_NextPermanentID++; }
int32_t ICall_VorelEngine_GUIUtility_Internal_GetHotControl() { return GetGUIControlIDState().m_HotControl; }
void ICall_VorelEngine_GUIUtility_Internal_SetHotControl(int32_t value) { GetGUIControlIDState().m_HotControl = value; }
void ICall_VorelEngine_GUIUtility_UpdateUndoName() {}
int32_t ICall_VorelEngine_GUIUtility_get_keyboardControl() { return GetGUIState().m_KeyboardControl; }
void ICall_VorelEngine_GUIUtility_set_keyboardControl(int32_t value) { GetGUIState().m_KeyboardControl = value; }
void ICall_VorelEngine_GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean value) { GetGUIManager().SetDidGUIWindowsEatLastEvent(value != 0); }
MonoString* ICall_VorelEngine_GUIUtility_get_systemCopyBuffer() { return StdStringToScriptingString(GetSystemCopyBuffer()); }

void ICall_VorelEngine_GUIUtility_set_systemCopyBuffer(MonoString* value)
{
    const ICallString text(value);
    SetSystemCopyBuffer(text.c_str());
}

MonoObject* ICall_VorelEngine_GUIUtility_Internal_GetDefaultSkin() { return ObjectToManagedWrapper(GetDefaultSkin()); }
MonoObject* ICall_VorelEngine_GUIUtility_Internal_GetBuiltinSkin(int32_t index) { return ObjectToManagedWrapper(GetBuiltinSkin(index)); }
void ICall_VorelEngine_GUIUtility_Internal_ExitGUI() {}
int32_t ICall_VorelEngine_GUIUtility_Internal_GetGUIDepth() { return GetGUIState().m_OnGUIDepth; }
MonoBoolean ICall_VorelEngine_GUIUtility_Internal_InstanceExists(int32_t instanceID)
{
    return instanceID != 0 && InstanceIDToObjectNoLock(instanceID) != nullptr;
}
MonoBoolean ICall_VorelEngine_GUIUtility_get_mouseUsed() { return GetGUIState().m_MouseUsed != 0; }
void ICall_VorelEngine_GUIUtility_set_mouseUsed(MonoBoolean value) { GetGUIState().m_MouseUsed = value ? 1 : 0; }
MonoBoolean ICall_VorelEngine_GUIUtility_get_hasModalWindow() { return HasModalGUIWindow(); }
MonoBoolean ICall_VorelEngine_GUIUtility_get_textFieldInput() { return GetInputManager().GetTextFieldInput(); }
void ICall_VorelEngine_GUIUtility_set_textFieldInput(MonoBoolean value) { GetInputManager().SetTextFieldInput(value != 0); }

// ---- GUIClip

void ICall_VorelEngine_GUIClip_INTERNAL_CALL_Push(ScriptingRect* screenRect, Vector2f* scrollOffset, Vector2f* renderOffset,
                                                  MonoBoolean resetOffset)
{
    ClipState().Push(CurrentEvent(), AsRect(*screenRect), *scrollOffset, *renderOffset, resetOffset != 0);
}

void ICall_VorelEngine_GUIClip_Pop() { ClipState().Pop(CurrentEvent()); }
ScriptingRect ICall_VorelEngine_GUIClip_GetTopRect() { return ToScriptingRect(ClipState().GetTopRect()); }
MonoBoolean ICall_VorelEngine_GUIClip_get_enabled() { return ClipState().m_Enabled != 0; }
void ICall_VorelEngine_GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point) { *point = ClipState().Unclip(*point); }
ScriptingRect ICall_VorelEngine_GUIClip_get_topmostRect() { return ToScriptingRect(ClipState().GetTopmostRect()); }

void ICall_VorelEngine_GUIClip_INTERNAL_CALL_Unclip_Rect(ScriptingRect* rect)
{
    *rect = ToScriptingRect(ClipState().Unclip(AsRect(*rect)));
}

void ICall_VorelEngine_GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point) { *point = ClipState().Clip(*point); }

void ICall_VorelEngine_GUIClip_INTERNAL_CALL_Internal_Clip_Rect(ScriptingRect* rect)
{
    *rect = ToScriptingRect(ClipState().Clip(AsRect(*rect)));
}

void ICall_VorelEngine_GUIClip_Reapply() { ClipState().Reapply(CurrentEvent()); }
ScriptingMatrix4x4 ICall_VorelEngine_GUIClip_GetMatrix() { return ToScriptingMatrix(ClipState().m_Matrix); }
void ICall_VorelEngine_GUIClip_INTERNAL_CALL_SetMatrix(ScriptingMatrix4x4* matrix) { ClipState().SetMatrix(CurrentEvent(), FromScriptingMatrix(*matrix)); }
ScriptingRect ICall_VorelEngine_GUIClip_get_visibleRect() { return ToScriptingRect(ClipState().m_VisibleRect); }
void ICall_VorelEngine_GUIClip_Internal_GetAbsoluteMousePosition(Vector2f* output) { *output = ClipState().m_AbsoluteMousePosition; }

// ---- GUISettings

float ICall_VorelEngine_GUISettings_Internal_GetCursorFlashSpeed() { return 2.0f; }
