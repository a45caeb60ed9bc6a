#pragma once

// The shader and material assets' rows of the player hooks: the shader runtime's set-up, the error
// shader's look-up, the class clean-up, the queued default replacement and the materials' sheet
// drop. Builds with the managed runtime only. Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterMaterialPlayerHooks();
