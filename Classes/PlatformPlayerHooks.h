#pragma once

// The platform layer's rows of the player hooks: the screen manager's creation, release and the
// operations the loop, the pause rule and the quit path call, and the preferences' write to disk.
// Called by the platform's start-up right after RuntimeInitialize (InitRuntimeAndCommandLine), and by
// the tools and test hosts that start the engine with the platform layer.
void RegisterPlatformPlayerHooks();
