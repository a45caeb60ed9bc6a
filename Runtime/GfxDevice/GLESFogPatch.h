#pragma once

// Fog for GLSL ES programs: ES has no fixed-function fog, so the ES program makes a variant of
// each program whose texts compute the fog factor after gl_Position and blend the fragment
// output with the fog colour at the end of main. Also the driver's extension-list query.

#include <string>

// Whether the driver lists the extension (the list is read once and kept).
bool QueryGLExtension(const char* name);
// Forgets the kept extension list (a new context was made).
void ResetGLExtensionCache();
// Whether name occurs in list as a whole blank-separated word.
bool FindGLExtension(const char* list, const char* name);

// The number of a leading "#version N" directive, else 0.
int GetGLSLVersion(const std::string& source);
// The first position after leading white space and whole preprocessor lines.
size_t FindGLSLDeclarationPoint(const std::string& source);
// From pos, past the next ';' and any following line breaks; false when that leaves the text.
bool FindStatementEnd(const std::string& source, size_t& pos);
// Replaces every occurrence of needle at or after start; an empty needle changes nothing.
void ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement, size_t start);
// Whether the device has room for the program's varyings and the two fog varyings.
bool CanAddFogVaryings(const std::string& vertexSource);
bool IsArrayUniformName(const char* name, int length, int arraySize, bool& endsInZeroIndex);

// Rewrites both texts for the fog mode (1 linear, 2 exp, 3 exp2; others compute no factor).
// False when the vertex text writes no gl_Position statement, the fragment text names none of
// the four outputs or has no main body; the texts may be half-edited then and are discarded.
bool PatchShaderFog(std::string& vertexSource, std::string& fragmentSource, int fogMode, bool fogColorPerVertex);
