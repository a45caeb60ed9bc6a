// Brings the object model up once for the physics tests with the engine's own classes, so that
// the physics manager's start-up (InitializePhysics) runs as in the player; meshes and renderers
// are there for the colliders that fit themselves to them, cameras and lens flares for the
// flares' occlusion ray; particle systems for their world collisions.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterPhysicsTestClasses()
{
    RegisterMeshClass();
    RegisterRendererClasses();
    RegisterCameraClasses();
    RegisterSceneRenderingClasses();
    RegisterParticleSystemClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterPhysicsTestClasses));
}
