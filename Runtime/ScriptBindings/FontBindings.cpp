// Script calls of fonts: creation at run time, the default material, font names, the character
// table and the dynamic texture's characters. The font a call belongs to goes through the
// throwing conversion (NullReferenceException with an empty message). Main thread only.

#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/UTF16String.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <string>
#include <vector>

namespace FontBindingsDetail
{
Font& FontSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<Font>(self); }

ScriptingRect ToRecordRect(const Rectf& rect) { return ScriptingRect{rect.x, rect.y, rect.width, rect.height}; }
Rectf FromRecordRect(const ScriptingRect& rect) { return Rectf(rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height); }
}

using namespace FontBindingsDetail;

void ICall_VorelEngine_Font_Internal_CreateFont(MonoObject* self, MonoString* name)
{
    const ICallString fontName(name);
    Font* font = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!font)
        return;
    font->Reset();
    font->SetName(fontName.c_str());
    BindManagedWrapper(self, font);
    font->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

MonoObject* ICall_VorelEngine_Font_get_material(MonoObject* self) { return ObjectToManagedWrapper(FontSelf(self).GetMaterial().Get()); }

void ICall_VorelEngine_Font_set_material(MonoObject* self, MonoObject* value)
{
    Font& font = FontSelf(self);
    Material* material = ScriptingObjectTo<Material>(value);
    font.SetMaterial(PPtr<Material>(material ? material->GetInstanceID() : 0));
}

MonoBoolean ICall_VorelEngine_Font_HasCharacter(MonoObject* self, mono_unichar2 c) { return FontSelf(self).HasCharacter(c); }

MonoArray* ICall_VorelEngine_Font_get_fontNames(MonoObject* self) { return StringVectorToScriptingArray(FontSelf(self).GetFontNames()); }

void ICall_VorelEngine_Font_set_fontNames(MonoObject* self, MonoArray* value)
{
    Font& font = FontSelf(self);
    std::vector<std::string> names;
    const size_t count = GetScriptingArrayLength(value);
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoString* name = GetScriptingArrayStringElement(value, i);
        names.push_back(name ? ICallStringToStdString(&name) : std::string());
    }
    font.SetFontNames(names);
}

MonoArray* ICall_VorelEngine_Font_get_characterInfo(MonoObject* self)
{
    const std::vector<CharacterInfo>& rects = FontSelf(self).GetCharacterRects();
    MonoArray* array = NewScriptingArray(GetEngineScriptingClass("CharacterInfo", false), rects.size());
    for (size_t i = 0; i < rects.size(); ++i)
    {
        const CharacterInfo& from = rects[i];
        ScriptingCharacterInfo* to = reinterpret_cast<ScriptingCharacterInfo*>(
            GetScriptingArrayElementAddress(array, i, sizeof(ScriptingCharacterInfo)));
        *to = ScriptingCharacterInfo{from.index, ToRecordRect(from.uv), ToRecordRect(from.vert), from.width,
                                     from.size, from.style, uint8_t(from.flipped ? 1 : 0)};
    }
    return array;
}

void ICall_VorelEngine_Font_set_characterInfo(MonoObject* self, MonoArray* value)
{
    Font& font = FontSelf(self);
    ScriptingArrayRange<ScriptingCharacterInfo> range = GetScriptingArrayRange<ScriptingCharacterInfo>(value);
    std::vector<CharacterInfo>& rects = font.GetCharacterRectsForEditing();
    rects.clear();
    rects.reserve(range.length);
    for (size_t i = 0; i < range.length; ++i)
    {
        const ScriptingCharacterInfo& from = range.elements[i];
        CharacterInfo to;
        to.index = from.index;
        to.uv = FromRecordRect(from.uv);
        to.vert = FromRecordRect(from.vert);
        to.width = from.width;
        to.size = from.size;
        to.style = from.style;
        to.flipped = from.flipped != 0;
        rects.push_back(to);
    }
    font.RebuildCharacterLookup();
}

void ICall_VorelEngine_Font_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int32_t size, int32_t style)
{
    Font& font = FontSelf(self);
    const std::string utf8 = ICallStringToStdString(&characters);
    const UTF16String units(utf8.c_str());
    font.RequestCharactersInTexture(units.m_Data, units.m_Length, size, style);
}

MonoBoolean ICall_VorelEngine_Font_GetCharacterInfo(MonoObject* self, mono_unichar2 ch, ScriptingCharacterInfo* info,
                                                   int32_t size, int32_t style)
{
    Font& font = FontSelf(self);
    if (!font.HasCharacterInTexture(ch, size, style))
        return false;
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRenderInfo(ch, size, style, vert, uv, flipped);
    const float width = font.GetCharacterWidth(ch, size, style);
    *info = ScriptingCharacterInfo{int32_t(ch), ToRecordRect(uv), ToRecordRect(vert), width, size, style,
                                   uint8_t(flipped ? 1 : 0)};
    return true;
}

MonoBoolean ICall_VorelEngine_Font_get_dynamic(MonoObject* self) { return FontSelf(self).IsDynamic(); }
