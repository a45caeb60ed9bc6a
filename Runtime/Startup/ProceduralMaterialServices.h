#pragma once

// Wires the procedural-material system to the floors above it: the five procedural rows of the
// player loop (filled while the system exists, emptied when it is destroyed), the game time that
// drives "$time", and the download cache that holds the output cache files. Start-up, once.
void RegisterProceduralMaterialServices();
// The procedural rows filled from the system (or emptied for null); the listener's body.
void FillProceduralMaterialPlayerHooks(class SubstanceSystem* system);
