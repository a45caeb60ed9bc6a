#pragma once

// The physics tests' set-up: the engine's object model with the physics module's real classes
// (InitializePhysics has run once for the executable), a fresh physics manager in slot 9 per test,
// and small builders of kit actors and materials.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <gtest/gtest.h>

#include <string>

// A unit sphere actor at the height: dynamic with a body, else static.
inline NxActor* MakeSphereActor(NxScene& scene, bool dynamic, float height = 0)
{
    NxSphereShapeDesc sphere;
    NxBodyDesc body;
    NxActorDesc actor;
    actor.shapes.push_back(&sphere);
    actor.globalPose.t = NxVec3(0, height, 0);
    actor.density = 1;
    if (dynamic)
        actor.body = &body;
    return scene.createActor(actor);
}

// A manager made as the player makes a missing one (produced, reset, awakened) in slot 9.
class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeManager(); }
    void TearDown() override { DestroyManager(); }

    void MakeManager()
    {
        m_Manager = static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, m_Manager);
        m_Manager->Reset();
        m_Manager->AfterLoad(kAwakeDefault);
    }
    void DestroyManager()
    {
        if (!m_Manager)
            return;
        DeleteObjectLocked(m_Manager);
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, nullptr);
        m_Manager = nullptr;
    }

    // A material made as a script makes one; destroyed by DestroyMaterial.
    static PhysicMaterial* MakeMaterial(const char* name)
    {
        PhysicMaterial* material =
            static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetName(name);
        material->AfterLoad(kAwakeDefault);
        return material;
    }
    static void DestroyMaterial(PhysicMaterial* material)
    {
        material->CleanupBeforeDestroy();
        DeleteObjectLocked(material);
    }

    static NxMaterialDesc SceneMaterial(NxMaterialIndex index)
    {
        NxMaterialDesc desc;
        if (NxMaterial* material = GetPhysicsScene()->getMaterialFromIndex(index))
            material->saveToDesc(desc);
        return desc;
    }

    PhysicsManager* m_Manager = nullptr;
};
