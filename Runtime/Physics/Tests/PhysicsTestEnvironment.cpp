// Brings the object model up once for the physics tests with the engine's own classes, so that
// the physics manager's start-up (InitializePhysics) runs as in the player; meshes and renderers
// are there for the colliders that fit themselves to them.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterPhysicsTestClasses()
{
    RegisterMeshClass();
    RegisterRendererClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterPhysicsTestClasses));
}
