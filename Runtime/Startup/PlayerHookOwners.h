#pragma once

// Fills the player hook rows of every engine subsystem that is built, each from its owner's
// registration function. Called once by RuntimeInitialize, before any row is read; later calls do
// nothing. Subsystems that arrive later add their registration call here; the application layer
// above the engine fills its own rows after RuntimeInitialize (RegisterPlatformPlayerHooks).
void RegisterPlayerHookOwners();

// The player's own rows: the time manager, the input manager, and the sRGB capability that the
// active colour space reads.
void RegisterPlayerManagerHooks();
