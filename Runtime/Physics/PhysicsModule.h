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

// The script collision of a contact record (PhysicsScriptCollision.cpp); until cooking arrives, no
// cooked meshes.
class PhysicsModule : public IPhysics
{
public:
    _MonoObject* CreateScriptCollision(const void* contactPair) override;
    void* CookAndCreateNxMesh(Object* mesh, int kind, const float matrix[16], int flags) override;
    void* CookNxMeshToNewStream(Object* mesh, int kind) override;
    void* CreateNxMeshFromStream(int kind, void* stream) override;
    void DeleteStream(void* stream) override;
    void ReleaseNxTriangleMesh(void* mesh) override;
    void ReleaseNxConvexMesh(void* mesh) override;
};
