// The object model for the animator tests, with the animation and animator classes registered, and
// the material, mesh and renderer classes for the bindings to renderers and skinned meshes.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterAnimatorTestClasses()
{
    RegisterPlayerManagerClasses();
    RegisterAnimationClipClasses();
    RegisterAnimatorClasses();
    RegisterMaterialClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAnimatorTestClasses));
} // namespace
