// The object model for the animation tests: the materials' test environment (object model, asset
// classes, recording device) with the renderer, clip and player-manager classes and the binding
// caches' start-up entered before it starts.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Player/PlayerManagers.h"

namespace
{
const bool s_Registered = (RegisterPlayerManagerClasses(), RegisterAnimationClipClasses(),
                           RegisterAnimationBindingCallbacks(), RegisterBindingTestClasses(), true);
} // namespace
