// Brings the object model up once for the audio tests with the engine's own classes: the built
// module list registers the audio module and its classes as in the player.

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(nullptr));
}
