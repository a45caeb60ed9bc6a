#pragma once

// Fills the player-loop row of the web streams (their per-frame update). Called once by the
// player's hook registration during start-up.
void RegisterAssetBundlePlayerHooks();
