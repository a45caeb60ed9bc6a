#pragma once

// The GLES code's row of the player hooks: the sRGB capability that the active colour space reads.
// Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterGlesPlayerHooks();
