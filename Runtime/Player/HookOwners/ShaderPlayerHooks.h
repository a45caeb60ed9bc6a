#pragma once

// The shaders' rows of the player hooks: the global shader state made at graphics start-up and
// released at engine clean-up, and the grab textures forgotten when the scene's objects are
// destroyed. Shader assets replace the clean-up row with the class clean-up that
// unloads the error shader before releasing the same state. Called from the player's start-up
// (RegisterPlayerHookOwners).
void RegisterShaderPlayerHooks();
