#include "Runtime/Renderers/ObjectBounds.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"

namespace
{
Renderer* FirstDrawingRenderer(GameObject& gameObject)
{
    for (GameObject::ComponentPair& entry : gameObject.GetComponentList())
    {
        if (!IsDerivedFrom(entry.first, ClassID::Renderer))
            continue;
        Renderer* renderer = static_cast<Renderer*>(entry.second.Get());
        if (renderer != nullptr && renderer->IsActiveInHierarchy() && renderer->GetEnabled())
            return renderer;
        return nullptr;
    }
    return nullptr;
}

Mesh* FilterMesh(GameObject& gameObject)
{
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponentExactClass(ClassID::MeshFilter));
    return filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
}
} // namespace

bool GetObjectLocalBounds(GameObject& gameObject, AABB& out)
{
    out = AABB(Vector3f::zero, Vector3f::zero);
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    const Transform* transform = gameObject.QueryComponent<Transform>();
    if (renderer != nullptr && transform != nullptr && renderer->GetEnabled() && renderer->IsVisibleInScene())
    {
        AABB world;
        renderer->GetWorldAABB(world);
        TransformAABBByMatrix(world, transform->GetWorldToLocalMatrix(), out);
        return true;
    }
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        out = mesh->GetBounds();
        return true;
    }
    return false;
}

bool GetObjectWorldBounds(GameObject& gameObject, AABB& out)
{
    out = AABB(Vector3f::zero, Vector3f::zero);
    if (Renderer* renderer = FirstDrawingRenderer(gameObject))
    {
        renderer->GetWorldAABB(out);
        return true;
    }
    AABB local;
    bool found = false;
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        local = mesh->GetBounds();
        found = true;
    }
    else if (SpriteRenderer* sprites = static_cast<SpriteRenderer*>(gameObject.QueryComponentExactClass(ClassID::SpriteRenderer)))
        if (Sprite* sprite = sprites->GetSprite().Get())
        {
            local = sprite->GetBounds();
            found = true;
        }
    const Transform* transform = gameObject.QueryComponent<Transform>();
    if (!found || transform == nullptr)
        return false;
    TransformAABBByMatrix(local, transform->GetLocalToWorldMatrix(), out);
    return true;
}
