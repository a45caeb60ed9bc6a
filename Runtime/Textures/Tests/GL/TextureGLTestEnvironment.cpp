// Brings the object model up once for the texture tests on the GL ES devices.

#include "Runtime/Textures/Texture.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_TextureGLEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTextureClasses));
}
