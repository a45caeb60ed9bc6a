#pragma once

// The physics benchmarks' start-up, once per executable: the object model with the particle
// system classes (for the particle collision rows) and a physics manager in its slot.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Physics/PhysicsManager.h"

inline PhysicsManager& StartPhysics()
{
    static PhysicsManager* manager = nullptr;
    if (manager)
        return *manager;
    RegisterParticleSystemClasses();
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    manager = static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
    manager->Reset();
    manager->AfterLoad(kAwakeDefault);
    return *manager;
}
