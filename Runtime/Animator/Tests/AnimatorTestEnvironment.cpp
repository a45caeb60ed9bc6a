// The object model for the animator tests, with the animation and animator classes registered.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterAnimatorTestClasses()
{
    RegisterPlayerManagerClasses();
    RegisterAnimationClipClasses();
    RegisterAnimatorClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAnimatorTestClasses));
} // namespace
