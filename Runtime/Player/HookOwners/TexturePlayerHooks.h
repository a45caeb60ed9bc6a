#pragma once

// The textures' rows of the player hooks: the temporary render-texture pool's creation at engine
// start-up, its release at clean-up, its per-frame collection and its release of every pooled
// texture when the scene is destroyed; the quality settings' anisotropy and master texture limit,
// and the upload of textures the loading thread prepared. Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterTexturePlayerHooks();
