#pragma once

// Tearing down a scene tree built by a test: children first, then each object's components (last
// first, each told its game object goes), then the object.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

inline void DestroyTree(GameObject* gameObject)
{
    Transform* transform = gameObject->GetTransformPtr();
    while (transform && transform->GetChildrenCount() > 0)
        DestroyTree(transform->GetChild(transform->GetChildrenCount() - 1)->GetGameObjectPtr());
    if (transform)
        transform->RemoveFromParent();
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(gameObject->GetComponentCount() - 1);
        gameObject->GetComponentList().pop_back();
        component->Deactivate(kWillDestroyGameObjectDeactivate);
        DeleteObjectLocked(component);
    }
    DeleteObjectLocked(gameObject);
}
