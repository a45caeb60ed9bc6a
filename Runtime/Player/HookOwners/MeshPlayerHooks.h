#pragma once

// The meshes' rows of the player hooks: the built-in meshes that CreatePrimitive asks for by name,
// found among the built-in resources. Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterMeshPlayerHooks();
