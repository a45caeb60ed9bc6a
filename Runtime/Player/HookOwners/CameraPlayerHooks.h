#pragma once

// The camera's player services: the player settings' rendering path, the current quality level's
// anti-aliasing and the time manager's clock, each answering its default while its manager is not
// loaded. Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterCameraPlayerHooks();
