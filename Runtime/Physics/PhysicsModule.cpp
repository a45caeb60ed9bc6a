#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/D6Joints.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Rendering/ModuleHooks.h"
#if VOREL_WITH_TERRAIN_MODULE
#include "Runtime/Terrain/TerrainCollider.h"
#endif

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
    VOREL_REGISTER_PHYSICS_CLASS(RaycastCollider)
    VOREL_REGISTER_PHYSICS_CLASS(CharacterController)
    VOREL_REGISTER_PHYSICS_CLASS(WheelCollider)
#if VOREL_WITH_TERRAIN_MODULE
    VOREL_REGISTER_PHYSICS_CLASS(TerrainCollider)
#endif
    VOREL_REGISTER_PHYSICS_CLASS(Rigidbody)
    VOREL_REGISTER_PHYSICS_CLASS(PhysicsManager)
    VOREL_REGISTER_PHYSICS_CLASS(PhysicMaterial)
    VOREL_REGISTER_PHYSICS_CLASS(Joint)
    VOREL_REGISTER_PHYSICS_CLASS(FixedJoint)
    VOREL_REGISTER_PHYSICS_CLASS(HingeJoint)
    VOREL_REGISTER_PHYSICS_CLASS(SpringJoint)
    VOREL_REGISTER_PHYSICS_CLASS(CharacterJoint)
    VOREL_REGISTER_PHYSICS_CLASS(ConfigurableJoint)
    VOREL_REGISTER_PHYSICS_CLASS(ConstantForce)
    VOREL_REGISTER_PHYSICS_CLASS(Cloth)
    VOREL_REGISTER_PHYSICS_CLASS(InteractiveCloth)
    VOREL_REGISTER_PHYSICS_CLASS(SkinnedCloth)
    VOREL_REGISTER_PHYSICS_CLASS(ClothRenderer)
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

void PhysicsModule::SetRigidbodyState(Object& rigidbody, const RigidbodyState& state)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&rigidbody);
    if (!body)
        return;
    body->SetPosition(state.position);
    body->SetRotation(Quaternionf(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]));
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Object& rigidbody, RigidbodyState& state)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&rigidbody);
    if (!body)
        return;
    state.position = body->GetPosition();
    const Quaternionf q = body->GetRotation();
    state.rotation[0] = q.x, state.rotation[1] = q.y, state.rotation[2] = q.z, state.rotation[3] = q.w;
    state.velocity = body->GetVelocity();
    state.angularVelocity = body->GetAngularVelocity();
}

void PhysicsModule::GetRigidbodyVelocity(Vector3f& velocity, Object& rigidbody)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(&rigidbody);
    velocity = body ? body->GetVelocity() : Vector3f(0, 0, 0);
}

void PhysicsModule::GetGravity(Vector3f& gravity)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    gravity = manager ? manager->GetGravity() : Vector3f(0, 0, 0);
}

void PhysicsModule::SetCapsuleColliderHeight(Object& capsuleCollider, float height)
{
    if (Component* component = dynamic_cast<Component*>(&capsuleCollider))
        ::SetCapsuleColliderHeight(*component, height);
}

int PhysicsModule::GetColliderMaterial(Object& collider)
{
    Collider* c = dynamic_cast<Collider*>(&collider);
    return c ? c->GetMaterial().GetInstanceID() : 0;
}

int PhysicsModule::GetMeshColliderSharedMesh(Object& meshCollider)
{
    MeshCollider* c = dynamic_cast<MeshCollider*>(&meshCollider);
    return c ? c->GetSharedMesh().GetInstanceID() : 0;
}

bool PhysicsModule::CookNxMesh(Object* mesh, int kind, const float matrix[16], int flags, void* stream)
{
    Mesh* m = AsMesh(mesh);
    if (!m || !matrix || !stream)
        return false;
    Matrix4x4f transform;
    std::memcpy(transform.m_Data, matrix, sizeof transform.m_Data);
    return ::CookNxMesh(*m, kind == 1, transform, flags, *static_cast<MemoryStream*>(stream));
}

void* PhysicsModule::CreateNxHeightField(const void* description)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk || !description)
        return nullptr;
    return sdk->createHeightField(*static_cast<const NxHeightFieldDesc*>(description));
}

void PhysicsModule::ReleaseNxHeightField(void* heightField)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (heightField)
            sdk->releaseHeightField(*static_cast<NxHeightField*>(heightField));
}

void PhysicsModule::SetSkinnedClothVertices(void* cloth, const void* vertices, const void* normals, const void* tangents, int stride)
{
    if (cloth)
        static_cast<SkinnedCloth*>(cloth)->SetSkinnedVertices(vertices, normals, tangents, stride);
}
