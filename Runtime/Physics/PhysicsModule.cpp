#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/ModuleHooks.h"

void RegisterPhysicsClasses()
{
#define VOREL_REGISTER_PHYSICS_CLASS(name)                                                              \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    // The colliders come before the manager, which collects the collider classes when it is made.
    VOREL_REGISTER_PHYSICS_CLASS(Collider)
    VOREL_REGISTER_PHYSICS_CLASS(BoxCollider)
    VOREL_REGISTER_PHYSICS_CLASS(SphereCollider)
    VOREL_REGISTER_PHYSICS_CLASS(CapsuleCollider)
    VOREL_REGISTER_PHYSICS_CLASS(Rigidbody)
    VOREL_REGISTER_PHYSICS_CLASS(PhysicsManager)
    VOREL_REGISTER_PHYSICS_CLASS(PhysicMaterial)
#undef VOREL_REGISTER_PHYSICS_CLASS
    GetPrimitiveHooks().setCapsuleColliderHeight = &SetCapsuleColliderHeight;
}

void RegisterPhysicsModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterPhysicsClasses, nullptr});
}

void* PhysicsModule::CookAndCreateNxMesh(Object*, int, const float[16], int) { return nullptr; }
void* PhysicsModule::CookNxMeshToNewStream(Object*, int) { return nullptr; }
void* PhysicsModule::CreateNxMeshFromStream(int, void*) { return nullptr; }
void PhysicsModule::DeleteStream(void*) {}
void PhysicsModule::ReleaseNxTriangleMesh(void*) {}
void PhysicsModule::ReleaseNxConvexMesh(void*) {}
