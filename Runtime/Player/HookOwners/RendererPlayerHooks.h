#pragma once

// The renderers' rows of the player hooks: the lightmap index that additive level loads read and
// shift, the draw batcher's dynamic-batching switch (the build setting), the skinned renderers'
// frame pass and the two settings they read ("gpuSkinning", the quality level's blendWeights), and
// the renderer scene's occlusion hooks (renderers and occlusion portals named by the occlusion
// data). Builds with the managed runtime only. Called from RegisterPlayerHookOwners.
void RegisterRendererPlayerHooks();
