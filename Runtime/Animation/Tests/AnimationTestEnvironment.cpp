// The object model for the animation tests, with the clip classes registered.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterAnimationTestClasses()
{
    RegisterPlayerManagerClasses();
    RegisterAnimationClipClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAnimationTestClasses));
} // namespace
