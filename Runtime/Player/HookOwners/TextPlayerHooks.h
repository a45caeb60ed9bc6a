#pragma once

// The text layout cache's rows of the player hooks: the per-frame ageing of cached layouts and
// their flush at clean-up and level loads. Builds with the managed runtime only. Called from
// RegisterPlayerHookOwners.
void RegisterTextPlayerHooks();
