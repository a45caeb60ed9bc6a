#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RenderersRegistration.h"

namespace RenderersTestDetail
{
void RegisterTestRenderers()
{
    RegisterClassImplementation(RendererTestClasses::ClothRenderer::GetClassImplementation());
}

// Before the materials' environment starts the object model.
const bool s_Registered =
    (RegisterMeshClass(), RegisterRendererClasses(), AddModuleClassRegistrationHook(&RegisterTestRenderers), true);
} // namespace RenderersTestDetail

namespace RendererTestClasses
{
VOREL_IMPLEMENT_CLASS(ClothRenderer, nullptr, nullptr, nullptr)
}

void RenderersTest::TearDown()
{
    for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(*it))
            DestroyGameObjectHierarchy(*go);
    gameObjects.clear();
    UpdateAllPendingRenderers();
    MaterialsTest::TearDown();
}

GameObject* RenderersTest::MakeGameObject(const char* name)
{
    GameObject* go = GameObject::Internal_CreateGameObject(name);
    gameObjects.push_back(go->GetInstanceID());
    return go;
}

Component* RenderersTest::AddComponentOfClass(GameObject& gameObject, int classID)
{
    Component* component = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    component->ResetAfterCreate();
    gameObject.AddComponentInternal(*component);
    return component;
}

RendererTestClasses::ClothRenderer* RenderersTest::MakeTestRenderer(const char* name)
{
    GameObject* go = MakeGameObject(name);
    return static_cast<RendererTestClasses::ClothRenderer*>(AddComponentOfClass(*go, ClassID::ClothRenderer));
}
