// Brings the object model up once for the procedural-material tests.

#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
::testing::Environment* const s_ProceduralEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterProceduralMaterialClasses));
}
