#include "Runtime/Physics/ObjectLocalBounds.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"

bool GetGameObjectLocalBounds(GameObject& gameObject, AABB& bounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (renderer && transform && renderer->GetEnabled() && renderer->IsVisibleInScene())
    {
        AABB world;
        renderer->GetWorldAABB(world);
        TransformAABBByMatrix(world, transform->GetWorldToLocalMatrix(), bounds);
        return true;
    }
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    if (Mesh* mesh = filter ? filter->GetSharedMesh().Get() : nullptr)
    {
        bounds = mesh->GetBounds();
        return true;
    }
    bounds = AABB::zero;
    return false;
}
