// Script calls of text meshes. Each setter hands its value to the text mesh's setter, which stores
// and rebuilds only on a change. Alignment and anchor are stored in 16 bits: a value is narrowed
// before the comparison, so a value that narrows to the stored one changes nothing. Colours cross
// as four floats and are stored as bytes. A null or destroyed text mesh raises
// NullReferenceException with an empty message before any effect. Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/ImagePixel.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace TextMeshBindingsDetail
{
TextMesh& MeshSelf(MonoObject* self) { return *ScriptingObjectToTextMeshOrThrow(self); }
} // namespace TextMeshBindingsDetail

using namespace TextMeshBindingsDetail;

MonoString* ICall_VorelEngine_TextMesh_get_text(MonoObject* self)
{
    const std::string& text = MeshSelf(self).GetText();
    return RangeToScriptingString(text.data(), text.size());
}

void ICall_VorelEngine_TextMesh_set_text(MonoObject* self, MonoString* value)
{
    TextMesh& mesh = MeshSelf(self);
    mesh.SetText(ICallStringToStdString(&value));
}

MonoObject* ICall_VorelEngine_TextMesh_get_font(MonoObject* self) { return ObjectToManagedWrapper(MeshSelf(self).GetFont()); }

void ICall_VorelEngine_TextMesh_set_font(MonoObject* self, MonoObject* value)
{
    TextMesh& mesh = MeshSelf(self);
    mesh.SetFont(ScriptingObjectTo<Font>(value));
}

int32_t ICall_VorelEngine_TextMesh_get_fontSize(MonoObject* self) { return MeshSelf(self).GetFontSize(); }
void ICall_VorelEngine_TextMesh_set_fontSize(MonoObject* self, int32_t value) { MeshSelf(self).SetFontSize(value); }
int32_t ICall_VorelEngine_TextMesh_get_fontStyle(MonoObject* self) { return MeshSelf(self).GetFontStyle(); }
void ICall_VorelEngine_TextMesh_set_fontStyle(MonoObject* self, int32_t value) { MeshSelf(self).SetFontStyle(value); }
float ICall_VorelEngine_TextMesh_get_offsetZ(MonoObject* self) { return MeshSelf(self).GetOffsetZ(); }
void ICall_VorelEngine_TextMesh_set_offsetZ(MonoObject* self, float value) { MeshSelf(self).SetOffsetZ(value); }
int32_t ICall_VorelEngine_TextMesh_get_alignment(MonoObject* self) { return MeshSelf(self).GetAlignment(); }
void ICall_VorelEngine_TextMesh_set_alignment(MonoObject* self, int32_t value) { MeshSelf(self).SetAlignment(int16_t(value)); }
int32_t ICall_VorelEngine_TextMesh_get_anchor(MonoObject* self) { return MeshSelf(self).GetAnchor(); }
void ICall_VorelEngine_TextMesh_set_anchor(MonoObject* self, int32_t value) { MeshSelf(self).SetAnchor(int16_t(value)); }
float ICall_VorelEngine_TextMesh_get_characterSize(MonoObject* self) { return MeshSelf(self).GetCharacterSize(); }
void ICall_VorelEngine_TextMesh_set_characterSize(MonoObject* self, float value) { MeshSelf(self).SetCharacterSize(value); }
float ICall_VorelEngine_TextMesh_get_lineSpacing(MonoObject* self) { return MeshSelf(self).GetLineSpacing(); }
void ICall_VorelEngine_TextMesh_set_lineSpacing(MonoObject* self, float value) { MeshSelf(self).SetLineSpacing(value); }
float ICall_VorelEngine_TextMesh_get_tabSize(MonoObject* self) { return MeshSelf(self).GetTabSize(); }
void ICall_VorelEngine_TextMesh_set_tabSize(MonoObject* self, float value) { MeshSelf(self).SetTabSize(value); }
MonoBoolean ICall_VorelEngine_TextMesh_get_richText(MonoObject* self) { return MeshSelf(self).GetRichText() ? 1 : 0; }
void ICall_VorelEngine_TextMesh_set_richText(MonoObject* self, MonoBoolean value) { MeshSelf(self).SetRichText(value != 0); }

void ICall_VorelEngine_TextMesh_INTERNAL_get_color(MonoObject* self, ColorRGBA* value)
{
    const ColorRGBA32 c = MeshSelf(self).GetColor();
    *value = ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ICall_VorelEngine_TextMesh_INTERNAL_set_color(MonoObject* self, ColorRGBA* value)
{
    MeshSelf(self).SetColor(ToColorRGBA32(*value));
}
