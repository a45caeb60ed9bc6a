#pragma once

// The renderer scene's rows of the player hooks: the start-of-frame step (the became-invisible
// notices) and the end-of-frame step. Called from RegisterPlayerHookOwners.
void RegisterRendererScenePlayerHooks();
