// Script calls of GUI layers, GUI texts and GUI textures. The component a call belongs to goes
// through the throwing conversion of its class (NullReferenceException with an empty message
// before any effect); object arguments convert without throwing, null staying null. GUI text
// colours cross as four floats, clamped to bytes (NaN as 0). Main thread only.

#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cmath>

namespace GUIElementBindingsDetail
{
uint8_t ChannelToByte(float value)
{
    if (!(value > 0.0f)) // NaN and values up to 0
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    return uint8_t(value * 255.0f + 0.5f);
}

ColorRGBA32 ToColor32(const ColorRGBA& color)
{
    return ColorRGBA32{ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a)};
}

ColorRGBA FromColor32(ColorRGBA32 color)
{
    return ColorRGBA(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// The material GUI texts fall back on: the built-in font's material.
Material* BuiltinFontMaterial()
{
    if (Material* material = static_cast<Material*>(FindBuiltinResource(Material::kClassID, "Arial.ttf")))
        return material;
    Font* font = GetBuiltinResource<Font>("Arial.ttf");
    return font ? font->GetMaterial().Get() : nullptr;
}

GUIText& TextSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<GUIText>(self); }
GUITexture& TextureSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<GUITexture>(self); }
}

using namespace GUIElementBindingsDetail;

// ---- GUILayer

MonoObject* ICall_VorelEngine_GUILayer_INTERNAL_CALL_HitTest(MonoObject* self, Vector3f* screenPosition)
{
    GUILayer& layer = *ScriptingObjectToOrThrow<GUILayer>(self);
    return ObjectToManagedWrapper(layer.HitTest(screenPosition->x, screenPosition->y));
}

// ---- GUIText

MonoString* ICall_VorelEngine_GUIText_get_text(MonoObject* self) { return StdStringToScriptingString(TextSelf(self).GetText()); }

void ICall_VorelEngine_GUIText_set_text(MonoObject* self, MonoString* value)
{
    GUIText& text = TextSelf(self);
    text.SetText(ICallStringToStdString(&value));
}

MonoObject* ICall_VorelEngine_GUIText_get_material(MonoObject* self)
{
    GUIText& text = TextSelf(self);
    Material* material = text.GetOwnMaterial();
    if (!material)
        if (Font* font = text.GetFont())
            material = font->GetMaterial().Get();
    if (!material)
        material = BuiltinFontMaterial();
    if (!material)
        return nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, &text, false);
    if (instance != material)
        text.SetMaterial(instance);
    return ObjectToManagedWrapper(instance);
}

void ICall_VorelEngine_GUIText_set_material(MonoObject* self, MonoObject* value)
{
    GUIText& text = TextSelf(self);
    text.SetMaterial(ScriptingObjectTo<Material>(value));
}

void ICall_VorelEngine_GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* output) { *output = TextSelf(self).GetPixelOffset(); }

void ICall_VorelEngine_GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, Vector2f* value)
{
    TextSelf(self).SetPixelOffset(*value);
}

MonoObject* ICall_VorelEngine_GUIText_get_font(MonoObject* self) { return ObjectToManagedWrapper(TextSelf(self).GetFont()); }

void ICall_VorelEngine_GUIText_set_font(MonoObject* self, MonoObject* value)
{
    GUIText& text = TextSelf(self);
    text.SetFont(ScriptingObjectTo<Font>(value));
}

int32_t ICall_VorelEngine_GUIText_get_alignment(MonoObject* self) { return TextSelf(self).GetAlignment(); }
void ICall_VorelEngine_GUIText_set_alignment(MonoObject* self, int32_t value) { TextSelf(self).SetAlignment(value); }
int32_t ICall_VorelEngine_GUIText_get_anchor(MonoObject* self) { return TextSelf(self).GetAnchor(); }
void ICall_VorelEngine_GUIText_set_anchor(MonoObject* self, int32_t value) { TextSelf(self).SetAnchor(value); }
float ICall_VorelEngine_GUIText_get_lineSpacing(MonoObject* self) { return TextSelf(self).GetLineSpacing(); }
void ICall_VorelEngine_GUIText_set_lineSpacing(MonoObject* self, float value) { TextSelf(self).SetLineSpacing(value); }
float ICall_VorelEngine_GUIText_get_tabSize(MonoObject* self) { return TextSelf(self).GetTabSize(); }
void ICall_VorelEngine_GUIText_set_tabSize(MonoObject* self, float value) { TextSelf(self).SetTabSize(value); }
int32_t ICall_VorelEngine_GUIText_get_fontSize(MonoObject* self) { return TextSelf(self).GetFontSize(); }
void ICall_VorelEngine_GUIText_set_fontSize(MonoObject* self, int32_t value) { TextSelf(self).SetFontSize(value); }
int32_t ICall_VorelEngine_GUIText_get_fontStyle(MonoObject* self) { return TextSelf(self).GetFontStyle(); }
void ICall_VorelEngine_GUIText_set_fontStyle(MonoObject* self, int32_t value) { TextSelf(self).SetFontStyle(value); }
MonoBoolean ICall_VorelEngine_GUIText_get_richText(MonoObject* self) { return TextSelf(self).GetRichText(); }
void ICall_VorelEngine_GUIText_set_richText(MonoObject* self, MonoBoolean value) { TextSelf(self).SetRichText(value != 0); }
void ICall_VorelEngine_GUIText_INTERNAL_get_color(MonoObject* self, ColorRGBA* value) { *value = FromColor32(TextSelf(self).GetColor()); }
void ICall_VorelEngine_GUIText_INTERNAL_set_color(MonoObject* self, ColorRGBA* value) { TextSelf(self).SetColor(ToColor32(*value)); }

// ---- GUITexture

void ICall_VorelEngine_GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBA* value) { *value = TextureSelf(self).GetColor(); }
void ICall_VorelEngine_GUITexture_INTERNAL_set_color(MonoObject* self, ColorRGBA* value) { TextureSelf(self).SetColor(*value); }
MonoObject* ICall_VorelEngine_GUITexture_get_texture(MonoObject* self) { return ObjectToManagedWrapper(TextureSelf(self).GetTexture()); }

void ICall_VorelEngine_GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    GUITexture& texture = TextureSelf(self);
    texture.SetTexture(ScriptingObjectTo<Texture>(value));
}

void ICall_VorelEngine_GUITexture_INTERNAL_get_pixelInset(MonoObject* self, ScriptingRect* value)
{
    const Rectf& inset = TextureSelf(self).GetPixelInset();
    *value = ScriptingRect{inset.x, inset.y, inset.width, inset.height};
}

void ICall_VorelEngine_GUITexture_INTERNAL_set_pixelInset(MonoObject* self, ScriptingRect* value)
{
    TextureSelf(self).SetPixelInset(reinterpret_cast<const Rectf&>(*value));
}

MonoObject* ICall_VorelEngine_GUITexture_get_border(MonoObject* self)
{
    GUITexture& texture = TextureSelf(self);
    RectOffset* record = new RectOffset();
    record->m_Left = texture.GetLeftBorder();
    record->m_Right = texture.GetRightBorder();
    record->m_Top = texture.GetTopBorder();
    record->m_Bottom = texture.GetBottomBorder();
    MonoObject* offset = NewScriptingObject(GetEngineScriptingClass("RectOffset", false));
    if (!offset)
    {
        delete record;
        return nullptr;
    }
    SetPointerWrapperRecord(offset, record);
    return offset;
}

void ICall_VorelEngine_GUITexture_set_border(MonoObject* self, MonoObject* value)
{
    GUITexture& texture = TextureSelf(self);
    const RectOffset& offset = *GetPointerWrapperRecordOrRaise<RectOffset>(value);
    texture.SetBorders(offset.m_Left, offset.m_Right, offset.m_Top, offset.m_Bottom);
}
