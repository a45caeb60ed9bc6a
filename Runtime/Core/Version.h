#pragma once

// The engine's own version (the build's project version) and the engine version that serialized
// files and the start-up banner carry.
const char* GetVorelBuildVersion();
const char* GetVorelEngineVersion();
// The build identifier: 12 lower-case hexadecimal digits (the source revision the build was
// configured from, zeros when it is unknown).
const char* GetVorelBuildIdentifier();
