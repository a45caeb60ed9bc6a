#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoopHooks.h"

namespace UITestDetail
{
int s_ScreenWidth = 1024;
int s_ScreenHeight = 768;
int ScreenWidth() { return s_ScreenWidth; }
int ScreenHeight() { return s_ScreenHeight; }

void OnDimensions(Object* receiver, int, MessageData&)
{
    ++static_cast<UITestClasses::WorldParticleCollider*>(receiver)->dimensionChanges;
}

void OnRemoved(Object* receiver, int, MessageData&)
{
    ++static_cast<UITestClasses::WorldParticleCollider*>(receiver)->removals;
}

void RegisterListenerHandlers()
{
    RegisterMessageHandler(ClassID::WorldParticleCollider, Messages::OnRectTransformDimensionsChange, &OnDimensions, 0);
    RegisterMessageHandler(ClassID::WorldParticleCollider, Messages::OnRectTransformRemoved, &OnRemoved, 0);
}

void RegisterUITestClasses()
{
    RegisterClassImplementation(UITestClasses::WorldParticleCollider::GetClassImplementation());
    RegisterClassImplementation(UITestClasses::SpriteRenderer::GetClassImplementation());
    SetSpriteRendererSpriteQuery([](Component& renderer) -> Sprite* {
        return static_cast<UITestClasses::SpriteRenderer&>(renderer).sprite.Get();
    });
}

const bool s_Registered = (RegisterCameraClasses(), AddModuleClassRegistrationHook(&RegisterUITestClasses), true);
} // namespace UITestDetail

using namespace UITestDetail;

namespace UITestClasses
{
VOREL_IMPLEMENT_CLASS(WorldParticleCollider, &RegisterListenerHandlers, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(SpriteRenderer, nullptr, nullptr, nullptr)
}

void SetTestScreenSize(int width, int height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

std::vector<UIVertex> MakeQuad(float x, float y, float w, float h, ColorRGBA32 color)
{
    std::vector<UIVertex> v(4);
    v[0] = UIVertex{Vector3f(x, y, 0), color, Vector2f(0, 0)};
    v[1] = UIVertex{Vector3f(x, y + h, 0), color, Vector2f(0, 1)};
    v[2] = UIVertex{Vector3f(x + w, y + h, 0), color, Vector2f(1, 1)};
    v[3] = UIVertex{Vector3f(x + w, y, 0), color, Vector2f(1, 0)};
    return v;
}

void UITest::SetUp()
{
    RenderersTest::SetUp();
    SetTestScreenSize(1024, 768);
    GetPlayerLoopHooks().ScreenManagerGetWidth = &ScreenWidth;
    GetPlayerLoopHooks().ScreenManagerGetHeight = &ScreenHeight;
}

void UITest::TearDown()
{
    RenderersTest::TearDown();
    GetPlayerLoopHooks().ScreenManagerGetWidth = nullptr;
    GetPlayerLoopHooks().ScreenManagerGetHeight = nullptr;
}

GameObject* UITest::MakeUIObject(const char* name, GameObject* parent, bool rectTransform)
{
    GameObject* go = MakeGameObject(name);
    if (parent)
        go->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
    if (rectTransform)
        AddComponentOfClass(*go, ClassID::RectTransform);
    return go;
}

UI::RectTransform* UITest::RectOf(GameObject* gameObject)
{
    return static_cast<UI::RectTransform*>(gameObject->QueryComponentByDerivedClass(ClassID::RectTransform));
}

UITestClasses::WorldParticleCollider* UITest::AddListener(GameObject* gameObject)
{
    return static_cast<UITestClasses::WorldParticleCollider*>(AddComponentOfClass(*gameObject, ClassID::WorldParticleCollider));
}

UI::Canvas* UITest::AddCanvas(GameObject* gameObject, int renderMode)
{
    UI::Canvas* canvas = static_cast<UI::Canvas*>(Object::Produce(ClassID::Canvas, 0, kMemBaseObject, kCreateObjectDefault));
    canvas->Reset();
    canvas->SetRenderMode(renderMode);
    gameObject->AddComponentInternal(*canvas);
    canvas->AfterLoad(0);
    return canvas;
}

UI::UIRenderer* UITest::AddQuadRenderer(GameObject* gameObject, float x, float y, float w, float h,
                                        Material* material, Texture* texture)
{
    UI::UIRenderer* r = static_cast<UI::UIRenderer*>(AddComponentOfClass(*gameObject, ClassID::UIRenderer));
    const std::vector<UIVertex> quad = MakeQuad(x, y, w, h);
    r->SetVertices(quad.data(), 4);
    r->SetMaterial(material, texture);
    r->AfterLoad(0);
    return r;
}

Material* UITest::MakeUIMaterial(float stencil)
{
    Shader* shader = MakeShader(ShaderText(
        "Test/UI", "Properties { _Stencil (\"S\", Float) = " + std::to_string(stencil) +
                       " _StencilOp (\"O\", Float) = 0 _ColorMask (\"M\", Float) = 15 }\nSubShader { Pass { } }"));
    return MakeMaterial(shader);
}
