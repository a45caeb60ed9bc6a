// The object model for the animator tests, with the animation and animator classes registered, and
// the material, mesh and renderer classes for the bindings to renderers and skinned meshes. The
// binding caches' start-up and shut-down are entered as the player's start-up enters them: the
// field caches that bindings build are freed at shut-down, while the memory manager still runs.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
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
    RegisterAnimationBindingCallbacks();
    RegisterAnimatorClasses();
    RegisterMaterialClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAnimatorTestClasses));
} // namespace
