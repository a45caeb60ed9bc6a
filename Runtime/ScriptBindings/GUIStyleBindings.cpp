// Script calls of GUI styles, style states and rect offsets. The script objects hold their native
// record in their first field; a state or offset taken from a style points into the style's record
// and is not owned. Every call on a script object, and every call given a native style pointer,
// raises NullReferenceException "GetRef" for a null object or pointer. Main thread only, except
// the finalizers' Cleanup, which queues the release for the main thread.

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ScriptBindings/ScriptGUIContent.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Textures/Texture2D.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace GUIStyleBindingsDetail
{
// The three classes are sealed and every handle below is typed by its managed declaration: the
// record is read at the class's known offset.
SealedPointerWrapperClass s_StyleClass("GUIStyle"), s_StateClass("GUIStyleState"), s_OffsetClass("RectOffset");

GUIStyle& StyleSelf(MonoObject* self) { return *s_StyleClass.RecordOrRaise<GUIStyle>(self); }
GUIStyleState& StateSelf(MonoObject* self) { return *s_StateClass.RecordOrRaise<GUIStyleState>(self); }
RectOffset& OffsetSelf(MonoObject* self) { return *s_OffsetClass.RecordOrRaise<RectOffset>(self); }

template<class T>
T& NativeOrRaise(void* pointer)
{
    if (!pointer)
        RaiseNullException("GetRef");
    return *static_cast<T*>(pointer);
}

void CheckStateIndex(int32_t index)
{
    if (index < 0 || index >= GUIStyle::kStateCount)
        RaiseIndexOutOfRange("Index out of bounds.");
}

void CheckOffsetIndex(int32_t index)
{
    if (index < 0 || index >= GUIStyle::kOffsetCount)
        RaiseIndexOutOfRange("Index out of bounds.");
}


uint8_t StoredBool(MonoBoolean value) { return value ? 1 : 0; }
}

using namespace GUIStyleBindingsDetail;

// ---- GUIStyleState

void ICall_VorelEngine_GUIStyleState_Init(MonoObject* self) { InstallWrappedNative(self, new GUIStyleState()); }
void ICall_VorelEngine_GUIStyleState_Cleanup(MonoObject* self) { CleanupWrappedNative<GUIStyleState>(self); }

void ICall_VorelEngine_GUIStyleState_SetBackgroundInternal(MonoObject* self, MonoObject* value)
{
    GUIStyleState& state = StateSelf(self);
    Texture2D* texture = ScriptingObjectTo<Texture2D>(value);
    state.m_Background = texture ? texture->GetInstanceID() : 0;
}

MonoObject* ICall_VorelEngine_GUIStyleState_GetBackgroundInternal(MonoObject* self)
{
    GUIStyleState& state = StateSelf(self);
    return ObjectToManagedWrapper(PPtr<Texture>(state.m_Background).Get());
}

void ICall_VorelEngine_GUIStyleState_INTERNAL_get_textColor(MonoObject* self, ColorRGBA* value)
{
    *value = StateSelf(self).m_TextColor;
}

void ICall_VorelEngine_GUIStyleState_INTERNAL_set_textColor(MonoObject* self, ColorRGBA* value)
{
    StateSelf(self).m_TextColor = *value;
}

// ---- RectOffset

int32_t ICall_VorelEngine_RectOffset_get_left(MonoObject* self) { return OffsetSelf(self).m_Left; }
void ICall_VorelEngine_RectOffset_set_left(MonoObject* self, int32_t value) { OffsetSelf(self).m_Left = value; }
int32_t ICall_VorelEngine_RectOffset_get_right(MonoObject* self) { return OffsetSelf(self).m_Right; }
void ICall_VorelEngine_RectOffset_set_right(MonoObject* self, int32_t value) { OffsetSelf(self).m_Right = value; }
int32_t ICall_VorelEngine_RectOffset_get_top(MonoObject* self) { return OffsetSelf(self).m_Top; }
void ICall_VorelEngine_RectOffset_set_top(MonoObject* self, int32_t value) { OffsetSelf(self).m_Top = value; }
int32_t ICall_VorelEngine_RectOffset_get_bottom(MonoObject* self) { return OffsetSelf(self).m_Bottom; }
void ICall_VorelEngine_RectOffset_set_bottom(MonoObject* self, int32_t value) { OffsetSelf(self).m_Bottom = value; }

int32_t ICall_VorelEngine_RectOffset_get_horizontal(MonoObject* self)
{
    const RectOffset& offset = OffsetSelf(self);
    return offset.m_Left + offset.m_Right;
}

int32_t ICall_VorelEngine_RectOffset_get_vertical(MonoObject* self)
{
    const RectOffset& offset = OffsetSelf(self);
    return offset.m_Top + offset.m_Bottom;
}

ScriptingRect ICall_VorelEngine_RectOffset_INTERNAL_CALL_Add(MonoObject* self, ScriptingRect* rect)
{
    const RectOffset& o = OffsetSelf(self);
    return ScriptingRect{rect->m_XMin - o.m_Left, rect->m_YMin - o.m_Top, rect->m_Width + o.m_Left + o.m_Right,
                         rect->m_Height + o.m_Top + o.m_Bottom};
}

ScriptingRect ICall_VorelEngine_RectOffset_INTERNAL_CALL_Remove(MonoObject* self, ScriptingRect* rect)
{
    const RectOffset& o = OffsetSelf(self);
    return ScriptingRect{rect->m_XMin + o.m_Left, rect->m_YMin + o.m_Top, rect->m_Width - o.m_Left - o.m_Right,
                         rect->m_Height - o.m_Top - o.m_Bottom};
}

// ---- GUIStyle: records and fields

void ICall_VorelEngine_GUIStyle_InitCopy(MonoObject* self, MonoObject* other)
{
    const GUIStyle& source = StyleSelf(other);
    InstallWrappedNative(self, new GUIStyle(source));
}

MonoString* ICall_VorelEngine_GUIStyle_get_name(MonoObject* self)
{
    return StdStringToScriptingString(StyleSelf(self).m_Name);
}

void ICall_VorelEngine_GUIStyle_set_name(MonoObject* self, MonoString* value)
{
    GUIStyle& style = StyleSelf(self);
    style.m_Name = ICallStringToStdString(&value);
}

void* ICall_VorelEngine_GUIStyle_GetStyleStatePtr(MonoObject* self, int32_t index)
{
    GUIStyle& style = StyleSelf(self);
    CheckStateIndex(index);
    return &style.m_States[index];
}

void ICall_VorelEngine_GUIStyle_AssignStyleState(MonoObject* self, int32_t index, void* source)
{
    GUIStyle& style = StyleSelf(self);
    CheckStateIndex(index);
    const GUIStyleState& from = NativeOrRaise<GUIStyleState>(source);
    style.m_States[index].m_Background = from.m_Background;
    style.m_States[index].m_TextColor = from.m_TextColor;
}

void* ICall_VorelEngine_GUIStyle_GetRectOffsetPtr(MonoObject* self, int32_t index)
{
    GUIStyle& style = StyleSelf(self);
    CheckOffsetIndex(index);
    return &style.m_Offsets[index];
}

void ICall_VorelEngine_GUIStyle_AssignRectOffset(MonoObject* self, int32_t index, void* source)
{
    GUIStyle& style = StyleSelf(self);
    CheckOffsetIndex(index);
    style.m_Offsets[index] = NativeOrRaise<RectOffset>(source);
}

int32_t ICall_VorelEngine_GUIStyle_get_imagePosition(MonoObject* self) { return StyleSelf(self).m_ImagePosition; }
void ICall_VorelEngine_GUIStyle_set_imagePosition(MonoObject* self, int32_t value) { StyleSelf(self).m_ImagePosition = value; }
int32_t ICall_VorelEngine_GUIStyle_get_alignment(MonoObject* self) { return StyleSelf(self).m_Alignment; }
void ICall_VorelEngine_GUIStyle_set_alignment(MonoObject* self, int32_t value) { StyleSelf(self).m_Alignment = value; }
MonoBoolean ICall_VorelEngine_GUIStyle_get_wordWrap(MonoObject* self) { return StyleSelf(self).m_WordWrap != 0; }
void ICall_VorelEngine_GUIStyle_set_wordWrap(MonoObject* self, MonoBoolean value) { StyleSelf(self).m_WordWrap = StoredBool(value); }
int32_t ICall_VorelEngine_GUIStyle_get_clipping(MonoObject* self) { return StyleSelf(self).m_Clipping; }
void ICall_VorelEngine_GUIStyle_set_clipping(MonoObject* self, int32_t value) { StyleSelf(self).m_Clipping = value; }

void ICall_VorelEngine_GUIStyle_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value) { *value = StyleSelf(self).m_ContentOffset; }
void ICall_VorelEngine_GUIStyle_INTERNAL_set_contentOffset(MonoObject* self, Vector2f* value) { StyleSelf(self).m_ContentOffset = *value; }
void ICall_VorelEngine_GUIStyle_INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* value) { *value = StyleSelf(self).m_ClipOffset; }
void ICall_VorelEngine_GUIStyle_INTERNAL_set_Internal_clipOffset(MonoObject* self, Vector2f* value) { StyleSelf(self).m_ClipOffset = *value; }

float ICall_VorelEngine_GUIStyle_get_fixedWidth(MonoObject* self) { return StyleSelf(self).m_FixedWidth; }
void ICall_VorelEngine_GUIStyle_set_fixedWidth(MonoObject* self, float value) { StyleSelf(self).m_FixedWidth = value; }
float ICall_VorelEngine_GUIStyle_get_fixedHeight(MonoObject* self) { return StyleSelf(self).m_FixedHeight; }
void ICall_VorelEngine_GUIStyle_set_fixedHeight(MonoObject* self, float value) { StyleSelf(self).m_FixedHeight = value; }
MonoBoolean ICall_VorelEngine_GUIStyle_get_stretchWidth(MonoObject* self) { return StyleSelf(self).m_StretchWidth != 0; }
void ICall_VorelEngine_GUIStyle_set_stretchWidth(MonoObject* self, MonoBoolean value) { StyleSelf(self).m_StretchWidth = StoredBool(value); }
MonoBoolean ICall_VorelEngine_GUIStyle_get_stretchHeight(MonoObject* self) { return StyleSelf(self).m_StretchHeight != 0; }
void ICall_VorelEngine_GUIStyle_set_stretchHeight(MonoObject* self, MonoBoolean value) { StyleSelf(self).m_StretchHeight = StoredBool(value); }

float ICall_VorelEngine_GUIStyle_Internal_GetLineHeight(void* target) { return NativeOrRaise<GUIStyle>(target).GetLineHeight(); }

void ICall_VorelEngine_GUIStyle_SetFontInternal(MonoObject* self, MonoObject* value)
{
    GUIStyle& style = StyleSelf(self);
    Font* font = ScriptingObjectTo<Font>(value);
    style.m_Font = font ? font->GetInstanceID() : 0;
}

MonoObject* ICall_VorelEngine_GUIStyle_GetFontInternal(MonoObject* self)
{
    return ObjectToManagedWrapper(PPtr<Font>(StyleSelf(self).m_Font).Get());
}

int32_t ICall_VorelEngine_GUIStyle_get_fontSize(MonoObject* self) { return StyleSelf(self).m_FontSize; }
void ICall_VorelEngine_GUIStyle_set_fontSize(MonoObject* self, int32_t value) { StyleSelf(self).m_FontSize = value; }
int32_t ICall_VorelEngine_GUIStyle_get_fontStyle(MonoObject* self) { return StyleSelf(self).m_FontStyle; }
void ICall_VorelEngine_GUIStyle_set_fontStyle(MonoObject* self, int32_t value) { StyleSelf(self).m_FontStyle = value; }
MonoBoolean ICall_VorelEngine_GUIStyle_get_richText(MonoObject* self) { return StyleSelf(self).m_RichText != 0; }
void ICall_VorelEngine_GUIStyle_set_richText(MonoObject* self, MonoBoolean value) { StyleSelf(self).m_RichText = StoredBool(value); }

// ---- GUIStyle: drawing and metrics

void ICall_VorelEngine_GUIStyle_Internal_Draw(MonoObject* content, ScriptingDrawArguments* arguments)
{
    GUIStyle& style = NativeOrRaise<GUIStyle>(arguments->target);
    const Rectf rect = AsRect(arguments->position);
    ScriptGUIContent converted(content);
    style.Draw(GetGUIState(), rect, converted, arguments->isHover != 0, arguments->isActive != 0, arguments->on != 0,
               arguments->hasKeyboardFocus != 0);
}

void ICall_VorelEngine_GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, ScriptingRect* position, MonoObject* content,
                                                            int32_t controlID, MonoBoolean on)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    const Rectf rect = AsRect(*position);
    ScriptGUIContent converted(content);
    target.DrawWithControlID(GetGUIState(), rect, converted, controlID, on != 0);
}

// The content has a record of its own like every call here, so a prefix label drawn inside another
// draw disturbs nothing.
void ICall_VorelEngine_GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, ScriptingRect* position,
                                                                      MonoObject* content, int32_t controlID,
                                                                      MonoBoolean on)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    const Rectf rect = AsRect(*position);
    ScriptGUIContent converted(content);
    target.DrawWithControlID(GetGUIState(), rect, converted, controlID, on != 0);
}

float ICall_VorelEngine_GUIStyle_Internal_GetCursorFlashOffset() { return GetGUIManager().GetLastInputEventTime(); }

void ICall_VorelEngine_GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* style, ScriptingRect* position,
                                                                 MonoObject* content, int32_t index,
                                                                 ColorRGBA* cursorColor)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    const Rectf rect = AsRect(*position);
    const ColorRGBA color = *cursorColor;
    ScriptGUIContent converted(content);
    target.DrawCursor(GetGUIState(), rect, converted, index, color);
}

void ICall_VorelEngine_GUIStyle_Internal_DrawWithTextSelection(MonoObject* content,
                                                              ScriptingDrawWithTextSelectionArguments* arguments)
{
    GUIStyle& style = NativeOrRaise<GUIStyle>(arguments->target);
    const ScriptingDrawWithTextSelectionArguments a = *arguments;
    ScriptGUIContent converted(content);
    style.DrawWithTextSelection(GetGUIState(), AsRect(a.position), converted, a.isHover != 0, a.isActive != 0, a.on != 0,
                                a.hasKeyboardFocus != 0, a.drawSelectionAsComposition != 0, a.firstPos, a.lastPos,
                                a.cursorColor, a.selectionColor);
}

void ICall_VorelEngine_GUIStyle_SetDefaultFont(MonoObject* font) { GUIStyle::SetDefaultFont(ScriptingObjectTo<Font>(font)); }

void ICall_VorelEngine_GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, ScriptingRect* position,
                                                                             MonoObject* content, int32_t index,
                                                                             Vector2f* result)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    const Rectf rect = AsRect(*position);
    ScriptGUIContent converted(content);
    *result = target.GetCursorPixelPosition(rect, converted, index);
}

int32_t ICall_VorelEngine_GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, ScriptingRect* position,
                                                                              MonoObject* content, Vector2f* point)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    const Rectf rect = AsRect(*position);
    const Vector2f at = *point;
    ScriptGUIContent converted(content);
    return target.GetCursorStringIndex(rect, converted, at);
}

int32_t ICall_VorelEngine_GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, MonoString* text, float width)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    const std::string utf8 = ICallStringToStdString(&text);
    UTF16String units(utf8.c_str());
    return target.GetNumCharactersThatFitWithinWidth(units.m_Data, units.m_Length, width);
}

void ICall_VorelEngine_GUIStyle_Internal_CalcSize(void* style, MonoObject* content, Vector2f* result)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    ScriptGUIContent converted(content);
    *result = target.CalcSize(converted);
}

float ICall_VorelEngine_GUIStyle_Internal_CalcHeight(void* style, MonoObject* content, float width)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    ScriptGUIContent converted(content);
    return target.CalcHeight(converted, width);
}

void ICall_VorelEngine_GUIStyle_Internal_CalcMinMaxWidth(void* style, MonoObject* content, float* minWidth,
                                                        float* maxWidth)
{
    GUIStyle& target = NativeOrRaise<GUIStyle>(style);
    ScriptGUIContent converted(content);
    float low = 0.0f, high = 0.0f;
    target.CalcMinMaxWidth(converted, low, high);
    *minWidth = low;
    *maxWidth = high;
}
