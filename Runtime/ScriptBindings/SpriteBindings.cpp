// Script calls of sprites, sprite renderers and the sprite data helper: creating a sprite from a
// texture region, its rectangles, border, texture and packing state (the packing queries that do
// not apply to a sprite's packing raise, logging nothing), the renderer's sprite and tint, and the
// UV rectangles, padding and minimum size of sliced drawing. Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace SpriteBindingsDetail
{
Sprite& SelfSprite(MonoObject* self) { return *ScriptingObjectToOrThrow<Sprite>(self); }
SpriteRenderer& SelfRenderer(MonoObject* self) { return *ScriptingObjectToOrThrow<SpriteRenderer>(self); }

uint32_t PackingBits(const Sprite& sprite) { return sprite.GetRenderDataConst().settingsRaw; }

// Packed with tight packing: the texture rectangle does not describe the sprite's pixels.
void RefuseTightPacked(const Sprite& sprite, const char* member)
{
    const uint32_t bits = PackingBits(sprite);
    if ((bits & SpriteRenderData::kPacked) && !(bits & SpriteRenderData::kPackingModeRectangle))
        RaiseEngineException("Sprite is not rectangle-packed. %s is invalid.", member);
}

void RefuseUnpacked(const Sprite& sprite)
{
    if (!(PackingBits(sprite) & SpriteRenderData::kPacked))
        RaiseEngineException("Sprite is not packed.");
}

ScriptingRect ToScripting(const Rectf& rect) { return ScriptingRect{rect.x, rect.y, rect.width, rect.height}; }
} // namespace SpriteBindingsDetail

using namespace SpriteBindingsDetail;

MonoObject* ICall_VorelEngine_Sprite_INTERNAL_CALL_Create(MonoObject* texture, ScriptingRect* rect, Vector2f* pivot,
                                                          float pixelsToUnits, uint32_t extrude, int32_t meshType,
                                                          Vector4f* border)
{
    if (!texture || GetScriptingObjectInstanceID(texture) == 0)
        return nullptr;
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemTexture, kCreateObjectDefault));
    if (!sprite)
        return nullptr;
    sprite->Reset();
    sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    const Rectf region(rect->m_XMin, rect->m_YMin, rect->m_Width, rect->m_Height);
    sprite->Create(ScriptingObjectToTexture2D(texture), region, *pivot, pixelsToUnits, extrude, meshType == 1, *border);
    sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return ObjectToManagedWrapper(sprite);
}

ScriptingBounds ICall_VorelEngine_Sprite_get_bounds(MonoObject* self)
{
    const AABB bounds = SelfSprite(self).GetBounds();
    return ScriptingBounds{bounds.GetCenter(), bounds.GetExtent()};
}

ScriptingRect ICall_VorelEngine_Sprite_get_rect(MonoObject* self) { return ToScripting(SelfSprite(self).GetRect()); }

MonoObject* ICall_VorelEngine_Sprite_get_texture(MonoObject* self) { return ObjectToManagedWrapper(SelfSprite(self).GetTexture()); }

ScriptingRect ICall_VorelEngine_Sprite_get_textureRect(MonoObject* self)
{
    const Sprite& sprite = SelfSprite(self);
    RefuseTightPacked(sprite, "TextureRect");
    return ToScripting(sprite.GetRenderDataConst().textureRect);
}

MonoBoolean ICall_VorelEngine_Sprite_get_packed(MonoObject* self) { return SelfSprite(self).GetPacked(); }

int32_t ICall_VorelEngine_Sprite_get_packingMode(MonoObject* self)
{
    const Sprite& sprite = SelfSprite(self);
    RefuseUnpacked(sprite);
    return (PackingBits(sprite) & SpriteRenderData::kPackingModeRectangle) ? 1 : 0;
}

int32_t ICall_VorelEngine_Sprite_get_packingRotation(MonoObject* self)
{
    const Sprite& sprite = SelfSprite(self);
    RefuseUnpacked(sprite);
    return int32_t((PackingBits(sprite) & SpriteRenderData::kPackingRotationMask) >> SpriteRenderData::kPackingRotationShift);
}

void ICall_VorelEngine_Sprite_Internal_GetTextureRectOffset(MonoObject* sprite, Vector2f* output)
{
    const Sprite& self = SelfSprite(sprite);
    RefuseTightPacked(self, "TextureRectOffset");
    *output = self.GetRenderDataConst().textureRectOffset;
}

Vector4f ICall_VorelEngine_Sprite_get_border(MonoObject* self) { return SelfSprite(self).GetBorder(); }

MonoObject* ICall_VorelEngine_SpriteRenderer_GetSprite_INTERNAL(MonoObject* self)
{
    return ObjectToManagedWrapper(SelfRenderer(self).GetSprite());
}

void ICall_VorelEngine_SpriteRenderer_SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    SpriteRenderer& renderer = SelfRenderer(self);
    // The sprite is passed by instance ID alone; a dead handle clears the renderer's sprite.
    renderer.SetSprite(PPtr<Sprite>(IsScriptingObjectAlive(sprite) ? GetScriptingObjectInstanceID(sprite) : 0));
}

void ICall_VorelEngine_SpriteRenderer_INTERNAL_get_color(MonoObject* self, ColorRGBA* value) { *value = SelfRenderer(self).GetColor(); }
void ICall_VorelEngine_SpriteRenderer_INTERNAL_set_color(MonoObject* self, ColorRGBA* value) { SelfRenderer(self).SetColor(*value); }

Vector4f ICall_VorelEngine_Sprites_DataUtility_GetInnerUV(MonoObject* sprite) { return DataUtility::GetInnerUV(SelfSprite(sprite)); }
Vector4f ICall_VorelEngine_Sprites_DataUtility_GetOuterUV(MonoObject* sprite) { return DataUtility::GetOuterUV(SelfSprite(sprite)); }
Vector4f ICall_VorelEngine_Sprites_DataUtility_GetPadding(MonoObject* sprite) { return DataUtility::GetPadding(SelfSprite(sprite)); }

void ICall_VorelEngine_Sprites_DataUtility_Internal_GetMinSize(MonoObject* sprite, Vector2f* output)
{
    *output = DataUtility::GetMinSize(SelfSprite(sprite));
}
