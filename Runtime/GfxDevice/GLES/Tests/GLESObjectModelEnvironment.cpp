// Brings the object model up once for the GLES tests, with the texture classes registered, so the
// device tests can drive render textures of the texture system.
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include "Runtime/Textures/Texture.h"

namespace
{
::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTextureClasses));
} // namespace
