#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <cstring>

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
    VOREL_REGISTER_PHYSICS_CLASS(MeshCollider)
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

static Mesh* AsMesh(Object* object) { return dynamic_cast<Mesh*>(object); }

void* PhysicsModule::CookAndCreateNxMesh(Object* mesh, int kind, const float matrix[16], int flags)
{
    Mesh* m = AsMesh(mesh);
    if (!m || !matrix)
        return nullptr;
    Matrix4x4f transform;
    std::memcpy(transform.m_Data, matrix, sizeof transform.m_Data);
    return ::CookAndCreateNxMesh(*m, kind == 1, transform, flags);
}

void* PhysicsModule::CookNxMeshToNewStream(Object* mesh, int kind)
{
    Mesh* m = AsMesh(mesh);
    return m ? ::CookNxMeshToNewStream(*m, kind == 1) : nullptr;
}

void* PhysicsModule::CreateNxMeshFromStream(int kind, void* stream)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk || !stream)
        return nullptr;
    const MemoryStream& s = *static_cast<MemoryStream*>(stream);
    return kind == 1 ? static_cast<void*>(sdk->createConvexMesh(s)) : static_cast<void*>(sdk->createTriangleMesh(s));
}

void PhysicsModule::DeleteStream(void* stream) { delete static_cast<MemoryStream*>(stream); }

void PhysicsModule::ReleaseNxTriangleMesh(void* mesh)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (mesh)
            sdk->releaseTriangleMesh(*static_cast<NxTriangleMesh*>(mesh));
}

void PhysicsModule::ReleaseNxConvexMesh(void* mesh)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (mesh)
            sdk->releaseConvexMesh(*static_cast<NxConvexMesh*>(mesh));
}
