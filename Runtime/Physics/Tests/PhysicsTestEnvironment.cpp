// Brings the object model up once for the physics tests with the engine's own classes, so that
// the physics manager's start-up (InitializePhysics) runs as in the player.

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(nullptr));
}
