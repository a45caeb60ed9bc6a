// Script calls of GUI styles, style states and rect offsets. The script objects hold their native
// record in their first field; a state or offset taken from a style points into the style's record
// and is not owned. Every regular call on a script object, and every call given a native style
// pointer, raises NullReferenceException "GetRef" for a null object or pointer; the raw forms of
// the field properties (`_Fast`) answer false instead and the script makes the regular call. Main
// thread only, except the finalizers' Cleanup, which queues the release for the main thread.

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

// The raw forms of the field properties: false, with nothing read or written, for a handle that
// the regular call must answer (no record: it raises; the class's layout not yet taken: it takes
// it). They neither lock nor raise.
template<class Record, class T, class Read>
MonoBoolean FastRead(const SealedPointerWrapperClass& klass, MonoObject* self, T* value, Read read)
{
    const Record* record = klass.RecordIfCurrent<Record>(self);
    if (!record)
        return false;
    *value = read(*record);
    return true;
}

template<class Record, class Write>
MonoBoolean FastWrite(const SealedPointerWrapperClass& klass, MonoObject* self, Write write)
{
    Record* record = klass.RecordIfCurrent<Record>(self);
    if (!record)
        return false;
    write(*record);
    return true;
}
}

// A field property's calls over one read and one write of the record r: the regular getter and
// setter, which raise for a handle without a record, and their raw forms.
#define VOREL_FIELD_GETTER(Class, Record, Self, Klass, Name, Type, Read)                                   \
    Type ICall_VorelEngine_##Class##_get_##Name(MonoObject* self)                                        \
    {                                                                                                    \
        const Record& r = Self(self);                                                                    \
        return Read;                                                                                     \
    }                                                                                                    \
    MonoBoolean ICall_VorelEngine_##Class##_get_##Name##_Fast(MonoObject* self, Type* value)             \
    {                                                                                                    \
        return FastRead<Record>(Klass, self, value, [](const Record& r) -> Type { return Read; });       \
    }
#define VOREL_FIELD_PROPERTY(Class, Record, Self, Klass, Name, Type, Read, Write)                          \
    VOREL_FIELD_GETTER(Class, Record, Self, Klass, Name, Type, Read)                                     \
    void ICall_VorelEngine_##Class##_set_##Name(MonoObject* self, Type value)                            \
    {                                                                                                    \
        Record& r = Self(self);                                                                          \
        Write;                                                                                           \
    }                                                                                                    \
    MonoBoolean ICall_VorelEngine_##Class##_set_##Name##_Fast(MonoObject* self, Type value)              \
    {                                                                                                    \
        return FastWrite<Record>(Klass, self, [value](Record& r) { Write; });                            \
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

#define VOREL_OFFSET_FIELD(Name, Member) \
    VOREL_FIELD_PROPERTY(RectOffset, RectOffset, OffsetSelf, s_OffsetClass, Name, int32_t, r.Member, r.Member = value)
VOREL_OFFSET_FIELD(left, m_Left)
VOREL_OFFSET_FIELD(right, m_Right)
VOREL_OFFSET_FIELD(top, m_Top)
VOREL_OFFSET_FIELD(bottom, m_Bottom)
#undef VOREL_OFFSET_FIELD
VOREL_FIELD_GETTER(RectOffset, RectOffset, OffsetSelf, s_OffsetClass, horizontal, int32_t, r.m_Left + r.m_Right)
VOREL_FIELD_GETTER(RectOffset, RectOffset, OffsetSelf, s_OffsetClass, vertical, int32_t, r.m_Top + r.m_Bottom)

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

// The style's field properties; a boolean field holds exactly 0 or 1 and reads back as such.
#define VOREL_STYLE_FIELD(Name, Type, Member) \
    VOREL_FIELD_PROPERTY(GUIStyle, GUIStyle, StyleSelf, s_StyleClass, Name, Type, r.Member, r.Member = value)
#define VOREL_STYLE_BOOL_FIELD(Name, Member)                                                             \
    VOREL_FIELD_PROPERTY(GUIStyle, GUIStyle, StyleSelf, s_StyleClass, Name, MonoBoolean,                  \
                         MonoBoolean(r.Member != 0), r.Member = StoredBool(value))
VOREL_STYLE_FIELD(imagePosition, int32_t, m_ImagePosition)
VOREL_STYLE_FIELD(alignment, int32_t, m_Alignment)
VOREL_STYLE_BOOL_FIELD(wordWrap, m_WordWrap)
VOREL_STYLE_FIELD(clipping, int32_t, m_Clipping)
VOREL_STYLE_FIELD(fixedWidth, float, m_FixedWidth)
VOREL_STYLE_FIELD(fixedHeight, float, m_FixedHeight)
VOREL_STYLE_BOOL_FIELD(stretchWidth, m_StretchWidth)
VOREL_STYLE_BOOL_FIELD(stretchHeight, m_StretchHeight)
VOREL_STYLE_FIELD(fontSize, int32_t, m_FontSize)
VOREL_STYLE_FIELD(fontStyle, int32_t, m_FontStyle)
VOREL_STYLE_BOOL_FIELD(richText, m_RichText)
#undef VOREL_STYLE_FIELD
#undef VOREL_STYLE_BOOL_FIELD
#undef VOREL_FIELD_PROPERTY
#undef VOREL_FIELD_GETTER

void ICall_VorelEngine_GUIStyle_INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value) { *value = StyleSelf(self).m_ContentOffset; }
void ICall_VorelEngine_GUIStyle_INTERNAL_set_contentOffset(MonoObject* self, Vector2f* value) { StyleSelf(self).m_ContentOffset = *value; }
void ICall_VorelEngine_GUIStyle_INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* value) { *value = StyleSelf(self).m_ClipOffset; }
void ICall_VorelEngine_GUIStyle_INTERNAL_set_Internal_clipOffset(MonoObject* self, Vector2f* value) { StyleSelf(self).m_ClipOffset = *value; }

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
