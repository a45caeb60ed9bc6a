#pragma once

// 3D physics as an engine module: RegisterPhysicsModule appends one hook pair to the module table
// (a row of VOREL_ENGINE_MODULE_LIST when VOREL_WITH_PHYSICS_MODULE is set). Its class hook
// registers the module's classes (the physics manager, whose start-up is InitializePhysics and
// clean-up CleanupPhysics, and the physic material); its internal-call hook is null, since the
// engine's generated table registers the physics calls. PhysicsModule is the IPhysics object the
// module publishes for the mesh, skinning and scripting code.

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

void RegisterPhysicsModule();
// The module's class hook.
void RegisterPhysicsClasses();

// The module's interface object: the script collision of a contact record
// (PhysicsScriptCollision.cpp), the rigidbody and collider reads and writes, cooking and the kit's
// meshes and height fields. Without an SDK every operation answers null, false or zero.
class PhysicsModule : public IPhysics
{
public:
    void SetRigidbodyState(Object& rigidbody, const RigidbodyState& state) override;
    void GetRigidbodyState(Object& rigidbody, RigidbodyState& state) override;
    void GetRigidbodyVelocity(Vector3f& velocity, Object& rigidbody) override;
    void GetGravity(Vector3f& gravity) override;
    void SetCapsuleColliderHeight(Object& capsuleCollider, float height) override;
    int GetColliderMaterial(Object& collider) override;
    int GetMeshColliderSharedMesh(Object& meshCollider) override;
    bool CookNxMesh(Object* mesh, int kind, const float matrix[16], int flags, void* stream) override;
    void* CreateNxHeightField(const void* description) override;
    void ReleaseNxHeightField(void* heightField) override;
    _MonoObject* CreateScriptCollision(const void* contactPair) override;
    void* CookAndCreateNxMesh(Object* mesh, int kind, const float matrix[16], int flags) override;
    void* CookNxMeshToNewStream(Object* mesh, int kind) override;
    void* CreateNxMeshFromStream(int kind, void* stream) override;
    void DeleteStream(void* stream) override;
    void ReleaseNxTriangleMesh(void* mesh) override;
    void ReleaseNxConvexMesh(void* mesh) override;
    // cloth is the renderer's SkinnedCloth.
    void SetSkinnedClothVertices(void* cloth, const void* vertices, const void* normals, const void* tangents,
                                 int stride) override;
};
