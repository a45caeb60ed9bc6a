#pragma once

// The canvas UI tests: the renderers' environment (object model, asset classes, recording device)
// with the canvas classes registered through the module list, a settable screen size, a listener
// component (class 192) that counts the rect transform messages, and builders for UI hierarchies.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIRenderer.h"

#include <string>
#include <vector>

namespace UITestClasses
{
// Class 76: counts "OnRectTransformDimensionsChange" and "OnRectTransformRemoved".
class WorldParticleCollider : public Component
{
    VOREL_OBJECT_CLASS(WorldParticleCollider, Component)

public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int dimensionChanges = 0;
    int removals = 0;
};

// Class 212: a sprite renderer stand-in that only holds its sprite (the rect transform reads it
// through the sprite query).
class SpriteRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(SpriteRenderer, Renderer)

public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateLocalAABB() override {}
    PPtr<Sprite> sprite;
};
} // namespace UITestClasses

// The screen size the canvas reads.
void SetTestScreenSize(int width, int height);

class UITest : public RenderersTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object (under parent when given) with a rect transform when asked.
    GameObject* MakeUIObject(const char* name, GameObject* parent = nullptr, bool rectTransform = true);
    UI::RectTransform* RectOf(GameObject* gameObject);
    UITestClasses::WorldParticleCollider* AddListener(GameObject* gameObject);
    // A canvas component on the object, added to the managers (the object is active).
    UI::Canvas* AddCanvas(GameObject* gameObject, int renderMode = UI::Canvas::kScreenOverlay);
    // A UI renderer with one quad from (x, y) to (x + w, y + h), the material and texture IDs given.
    UI::UIRenderer* AddQuadRenderer(GameObject* gameObject, float x, float y, float w, float h,
                                    Material* material = nullptr, Texture* texture = nullptr);
    // A material of a one-pass shader with "_Stencil", "_StencilOp" and "_ColorMask".
    Material* MakeUIMaterial(float stencil = 0.0f);
};

// Four vertices of a quad, white.
std::vector<UIVertex> MakeQuad(float x, float y, float w, float h, ColorRGBA32 color = ColorRGBA32{255, 255, 255, 255});
