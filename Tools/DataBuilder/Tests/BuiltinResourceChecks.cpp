#include "Tools/DataBuilder/Tests/BuiltinResourceChecks.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/BuiltinResourceManager.h"

#include <cstdio>

namespace
{
int s_Failures = 0;

#define CHECK_BUILTIN(condition)                                           \
    do                                                                     \
    {                                                                      \
        if (!(condition))                                                  \
        {                                                                  \
            fprintf(stderr, "line %d: %s failed\n", __LINE__, #condition); \
            ++s_Failures;                                                  \
        }                                                                  \
    } while (0)
}

int CheckBuiltinShadersAndMaterials()
{
    s_Failures = 0;
    Shader* error = GetBuiltinResource<Shader>("Internal-ErrorShader.shader");
    CHECK_BUILTIN(error != nullptr);
    CHECK_BUILTIN(Shader::GetDefault() == error);

    ScriptMapper* mapper = GetScriptMapperPtr();
    CHECK_BUILTIN(mapper != nullptr);
    if (!mapper)
        return s_Failures;
    Shader* blit = mapper->FindShader("Hidden/BlitCopy");
    CHECK_BUILTIN(blit != nullptr && blit == GetBuiltinResource<Shader>("Internal-BlitCopy.shader"));
    Shader* sprite = mapper->FindShader("Sprites/Default");
    CHECK_BUILTIN(sprite != nullptr && sprite == GetBuiltinResource<Shader>("Sprites-Default.shader"));
    // The standard shader lives in the extra resources; its old name finds it too.
    Shader* diffuse = mapper->FindShader("Diffuse");
    CHECK_BUILTIN(diffuse != nullptr && diffuse->GetShaderName() == "Diffuse");
    CHECK_BUILTIN(mapper->FindShader(" Diffuse") == diffuse);
    CHECK_BUILTIN(mapper->FindShader("Hidden/InternalErrorShader") == error);

    Material* defaultDiffuse = GetDefaultDiffuseMaterial();
    CHECK_BUILTIN(defaultDiffuse != nullptr && diffuse && defaultDiffuse->GetShaderPPtr().GetInstanceID() == diffuse->GetInstanceID());
    Material* spriteMaterial = GetBuiltinResource<Material>("Sprites-Default.mat");
    CHECK_BUILTIN(spriteMaterial != nullptr && sprite && spriteMaterial->GetShader() == sprite);
    return s_Failures;
}
