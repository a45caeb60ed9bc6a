#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Texture.h"

namespace
{
Material* CloneProceduralMaterial(Material& source)
{
    return ProceduralMaterial::Clone(static_cast<ProceduralMaterial&>(source));
}

void RegisterProceduralMaterialImplementations()
{
    ClassImplementation archive = SubstanceArchive::GetClassImplementation();
    // The package class's post-initialise hook makes the system; its clean-up destroys it.
    archive.graphicsInitialize = &CreateSubstanceSystem;
    archive.cleanup = &DestroySubstanceSystem;
    RegisterClassImplementation(archive);
    RegisterClassImplementation(ProceduralMaterial::GetClassImplementation());
    RegisterClassImplementation(ProceduralTexture::GetClassImplementation());
    SetProceduralMaterialCloneHook(&CloneProceduralMaterial);
    Texture::SetProceduralReloadHook(&ProceduralMaterial::ReloadAll);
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
