#pragma once

// The render manager's rows of the player hooks: the frame's renderer preparation and the two
// camera passes; in managed builds also the LOD group manager's quality rows, the render manager's
// "OnRenderObject" list row of the scripting hooks and its behaviour call. Called from
// RegisterPlayerHookOwners.
void RegisterRenderManagerPlayerHooks();

// Finishes the particle systems' threaded update (its row), then brings every renderer of the
// pending-update list into or out of the renderer scene before any camera culls.
void PrepareRenderersForFrame();
// The two passes as row functions.
void RenderManagerRenderOffscreenCameras();
void RenderManagerRenderCameras();
// The quality rows (nothing happens while no LOD group manager exists).
void LODGroupManagerSetLODBias(float bias);
void LODGroupManagerSetMaximumLOD(int level);
