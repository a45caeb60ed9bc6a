#include "Runtime/Terrain/Tree.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Terrain/WindZone.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Tree)
VOREL_IMPLEMENT_CLASS(Tree, &Tree::InitializeClass, nullptr, nullptr)

namespace TreeDetail
{
void WillRenderObjectHandler(Object* receiver, int, MessageData&)
{
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}
} // namespace TreeDetail

int Tree::GetWindPropertyName()
{
    static const FastPropertyName name("_Wind");
    return name.index;
}

void Tree::InitializeClass()
{
    GetWindPropertyName();
    RegisterMessageHandler(ClassID::Tree, Messages::OnWillRenderObject, &TreeDetail::WillRenderObjectHandler,
                           kMessageParamNone);
}

uint32_t Tree::GetMessageMask() { return kWillRenderObjectMask; }

void Tree::OnWillRenderObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    Component* found = gameObject->QueryComponentExactClass(ClassID::MeshRenderer);
    Transform* transform = gameObject->GetTransformPtr();
    if (!found || !transform)
        return;
    MeshRenderer& renderer = static_cast<MeshRenderer&>(*found);
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    const Vector4f wind = ComputeWindForce(WindZone::GetWindZoneList(), bounds);
    const Vector3f local = transform->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
    const float value[4] = {local.x, local.y, local.z, wind.w};
    MaterialPropertyBlock& block = renderer.EnsurePropertyBlock();
    block.Clear();
    block.AddVector(GetWindPropertyName(), value);
    renderer.ComputePropertiesHash();
}
