#pragma once

// Process-wide values of the shader runtime (main thread only).

#include <string>

// The name of the shader being parsed or built: the parser sets it from the shader header, and
// messages about programs and shaders quote it.
extern std::string g_CurrentShaderName;

// Subshaders above this LOD are not chosen; 2147483647 until a script lowers it.
extern int g_GlobalMaximumLOD;
