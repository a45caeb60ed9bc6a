#include "Runtime/Player/HookOwners/MaterialPlayerHooks.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

void RegisterMaterialPlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.InitShaderRuntime = &Tintscript::InitShaderRuntime;
    hooks.ShaderInitializeClass = &Shader::InitializeClass;
    hooks.ShaderCleanupClass = &Shader::CleanupClass;
    // Once per frame: shaders whose programs failed while drawing go over to the error shader.
    hooks.ShaderReloadAllShaders = &Shader::ReplaceQueuedShadersWithDefault;
    hooks.MaterialClearAllPropertySheets = &ClearAllMaterialPropertySheets;
}
