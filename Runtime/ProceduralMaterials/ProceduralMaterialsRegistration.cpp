#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

namespace
{
void RegisterProceduralMaterialImplementations()
{
    RegisterClassImplementation(SubstanceArchive::GetClassImplementation());
}
} // namespace

void RegisterProceduralMaterialClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterProceduralMaterialImplementations);
}
