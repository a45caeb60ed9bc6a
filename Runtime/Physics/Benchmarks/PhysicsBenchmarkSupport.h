#pragma once

// The physics benchmarks' start-up, once per process: the object model with the engine's classes,
// the player's managers and the particle system classes (for the particle collision rows), and a
// physics manager in its slot, started as the player starts them.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/PlayerManagers.h"

inline PhysicsManager& StartPhysics()
{
    static PhysicsManager* manager = nullptr;
    if (manager)
        return *manager;
    RegisterObjectModelStartupCallbacks();
    RegisterPlayerManagerClasses();
    RegisterParticleSystemClasses();
    RegisterMeshClass();       // the cloth rows' meshes and renderers
    RegisterRendererClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    // As the player does: the graphics initialisers finalise the message handlers, without which
    // no collider hears its transform change (static colliders stay at the origin, a body added
    // beside a collider gets no shapes).
    InitializeObjectModelGraphics();
    manager = static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
    manager->Reset();
    manager->AfterLoad(kAwakeDefault);
    return *manager;
}
