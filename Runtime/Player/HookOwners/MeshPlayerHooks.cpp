#include "Runtime/Player/HookOwners/MeshPlayerHooks.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"

namespace
{
// The instance ID of the built-in mesh of that name, 0 when the built-in resources lack it.
int FindBuiltinMeshInstanceID(const char* name)
{
    const Object* mesh = FindBuiltinResource(ClassID::Mesh, name);
    return mesh ? mesh->GetInstanceID() : 0;
}
} // namespace

void RegisterMeshPlayerHooks()
{
    GetPrimitiveHooks().findBuiltinMesh = &FindBuiltinMeshInstanceID;
}
