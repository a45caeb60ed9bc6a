#pragma once

// Shared set-up of the scene benchmarks: the object model brought up once per process (skipped
// when another benchmark already did), game objects with a transform, and hierarchy teardown.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"

inline void EnsureObjectModelForBenchmarks()
{
    // Another benchmark of this executable may have brought the object model up already.
    if (IsClassRegistered(ClassID::GameObject))
        return;
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
}

inline GameObject* MakeBenchmarkGameObject(Transform* parent)
{
    GameObject* gameObject = CreateNewGameObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    gameObject->AddComponentInternal(*transform);
    if (parent)
        transform->SetParent(parent, 0);
    gameObject->ActivateSelf();
    return gameObject;
}

// Deletes the game object, its components and its descendants (children first).
inline void DeleteBenchmarkHierarchy(GameObject* gameObject)
{
    if (Transform* transform = gameObject->GetTransformPtr())
    {
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            DeleteBenchmarkHierarchy(transform->GetChild(i)->GetGameObjectPtr());
        transform->RemoveFromParent();
    }
    for (int i = gameObject->GetComponentCount() - 1; i >= 0; --i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        component->Deactivate(kWillDestroyGameObjectDeactivate);
        DeleteObjectLocked(component);
    }
    gameObject->GetComponentList().clear();
    DeleteObjectLocked(gameObject);
}
