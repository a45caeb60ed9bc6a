#pragma once

// Game objects with colliders over the real kit: made active with a transform and one collider,
// destroyed after the test; rays through the physics manager.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <limits>
#include <vector>

class ColliderTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        for (int id : m_Objects)
            if (GameObject* gameObject = CastToGameObject(InstanceIDToObjectNoLock(id)))
                DestroyGameObjectHierarchy(*gameObject);
        m_Objects.clear();
        PhysicsTest::TearDown();
    }

    // An active game object at the position with a transform and, when named, one collider.
    GameObject* Make(const char* colliderClass, const Vector3f& position = Vector3f(0, 0, 0), const char* name = "Body")
    {
        GameObject* gameObject = colliderClass ? CreateGameObjectWithComponents(name, {"Transform", colliderClass})
                                               : CreateGameObjectWithComponents(name, {"Transform"});
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    template<class T = Collider>
    static T* ColliderOf(GameObject* gameObject)
    {
        return static_cast<T*>(gameObject->QueryComponentByDerivedClass(T::kClassID));
    }
    static Transform& TransformOf(GameObject* gameObject) { return *gameObject->QueryComponent<Transform>(); }

    // The collider the ray from origin along the unit direction hits first, or null.
    Collider* RayHit(const Vector3f& origin, const Vector3f& direction, uint32_t mask = 0xFFFFFFFFu, RaycastHit* out = nullptr)
    {
        RaycastHit hit{};
        if (!m_Manager->Raycast(Ray(origin, direction), std::numeric_limits<float>::infinity(), hit, mask))
            return nullptr;
        if (out)
            *out = hit;
        return hit.collider;
    }

    static NxU32 StaticShapes() { return GetPhysicsScene()->getNbStaticShapes(); }

    std::vector<int> m_Objects;
};
