#pragma once

// The program-binary cache's set-up: whether linked programs can be kept as files, and the
// folder they go to ("<temporary cache>/VorelShaderCache/"). Loading, storing and clearing belong
// to the GLSL program code.

#include <string>

// Answers whether the cache is usable and prepares its folder. False for the renderers
// "Immersion" and "GC1000", without the two binary entry points, without a binary format, and
// when the temporary-cache folder is missing or the cache folder cannot be created.
bool InitProgramBinaryCache();
// The folder, ending in '/'; empty while the cache is disabled.
const std::string& GetProgramBinaryCachePath();
