#include "Runtime/Materials/MaterialsRegistration.h"

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/GraphicsSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ProgramSource.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

// The classes this folder implements.
#define VOREL_MATERIALS_IMPLEMENTED_CLASSES(X) X(Shader) X(Material) X(ScriptMapper) X(ComputeShader) X(ProgramSource) X(GraphicsSettings)

namespace MaterialsRegistrationDetail
{
void RegisterMaterialClassImplementations()
{
    // A stand-in registered by an earlier hook (a test's) keeps its class.
#define VOREL_REGISTER_MATERIAL_IMPLEMENTATION(name)                                                    \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_MATERIALS_IMPLEMENTED_CLASSES(VOREL_REGISTER_MATERIAL_IMPLEMENTATION)
#undef VOREL_REGISTER_MATERIAL_IMPLEMENTATION
}
} // namespace MaterialsRegistrationDetail

void RegisterMaterialClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&MaterialsRegistrationDetail::RegisterMaterialClassImplementations);
}
