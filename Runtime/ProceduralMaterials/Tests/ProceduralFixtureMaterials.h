#pragma once

// Procedural materials for tests, shared by the native tests and the script test host: the
// package text compiled into an archive, and materials of its prototypes with their inputs as the
// package gives them and one output texture per output (resolved, not linked). No test framework.

#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include <string>
#include <vector>

// Stone: a checker tinted by "tint" in "tiles" cells and a noise; Wood: a gradient; Picture: an
// image input passed through.
extern const char* const kProceduralTestPackage;

// Null with the compiler's error when the description does not compile.
SubstanceArchive* MakeProceduralTestArchive(const std::string& description, std::string& error);

// A material of the prototype of kProceduralTestPackage over the archive; the instance IDs of
// what it makes (material first, then its textures) are appended to created. Null with the
// compiler's error when the package does not compile.
ProceduralMaterial* MakeProceduralTestMaterial(SubstanceArchive& archive, const char* prototype, uint32_t flags, int behaviour,
                                               int format, std::vector<int>& created, std::string& error);
