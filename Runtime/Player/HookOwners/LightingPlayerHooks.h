#pragma once

// Lighting's rows: the quality values it reads (pixel light count, shadows, shadow resolution and
// distance, soft vegetation) and the lightmap-settings rows of the player-loop hooks that additive
// level loads call. Managed builds only.
void RegisterLightingPlayerHooks();
