#pragma once

// The engine's own version (the build's project version) and the engine version that serialized
// files and the start-up banner carry.
const char* GetVorelBuildVersion();
const char* GetVorelEngineVersion();
