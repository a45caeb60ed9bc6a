// Brings the object model up once for the audio tests with the engine's own classes: the built
// module list registers the audio module and its classes as in the player, and the player's
// managers (the time manager drives the frame time of 3D velocities).

#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterPlayerManagerClasses));
}
