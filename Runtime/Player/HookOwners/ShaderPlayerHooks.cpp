#include "Runtime/Player/HookOwners/ShaderPlayerHooks.h"

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

void RegisterShaderPlayerHooks()
{
    // The property-name and tag tables live until the runtime's own clean-up.
    RegisterShaderNameTableCleanup();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.InitShaderRuntime = &Tintscript::InitShaderRuntime;
    hooks.ShaderCleanupClass = &Tintscript::CleanupShaderRuntime;
    // Grab textures point into the render-texture pool, which the scene's destruction releases.
    hooks.ResetCurrentShaderPass = &Tintscript::ResetGrabTextures;
}
