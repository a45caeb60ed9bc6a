// Brings the object model up once for the whole test executable, with the test managers' classes.

#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTestManagerImplementations));
}
