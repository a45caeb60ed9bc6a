#pragma once

// The platform layer's rows of the player hooks: the screen manager's creation, release and the
// operations the loop, the pause rule and the quit path call, and the preferences' write to disk.
// Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterPlatformPlayerHooks();
