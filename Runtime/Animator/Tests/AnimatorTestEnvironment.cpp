// The object model for the animator tests, with the animation, animator and renderer classes
// registered.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorClasses.h"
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
    // Mesh renderers for the animators' culling by renderers.
    RegisterRendererClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAnimatorTestClasses));
} // namespace
