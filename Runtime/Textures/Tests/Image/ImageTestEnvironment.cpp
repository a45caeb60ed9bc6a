// Brings the object model up once for the image tests with the real texture classes.

#include "Runtime/Textures/Texture.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_ImageEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTextureClasses));
}
