#pragma once

// Shader text to a runtime shader for the running device: parse, then build the default
// property sheet, subshaders, passes (ordinary, grab and UsePass-borrowed) and programs holding
// only the variants this device runs; then the fallback's subshaders, the dependencies and the
// pruning of subshaders that cannot run. Nothing built points into the parse tree, which the
// caller owns and destroys. One build at a time, on the main thread.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <vector>

class ShaderErrors;
struct GpuProgramPropertySet;

namespace Tintscript
{
class Pass;
class Program;
class SubProgram;
class ParserShader;
class ParserSubShader;
class ParserPass;
class ParserGrabPass;

// Null when parsing failed (outTree null), when the parse reported an error (outTree set), or
// when no subshader can run (the warning "No subshaders can run on this graphics card" unless
// the shader turned its fallback off).
RuntimeShader* CreateShaderFromText(const char* text, size_t length, ShaderReferenceList* list, bool searchListOnly,
                                    ParserShader*& outTree, ShaderErrors& errors, int rendererKind, Shader* owner);
RuntimeShader* BuildRuntimeShader(const ParserShader& tree, ShaderReferenceList* list, bool searchListOnly,
                                  ShaderErrors& errors, Shader* owner);
// Null when one of its UsePass references yields no pass.
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderReferenceList* list, bool searchListOnly,
                          ShaderErrors& errors, Shader* owner);
Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors, DynamicArray<FastPropertyName>& subShaderNames,
                Shader* owner);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
// The passes a UsePass reference ("shader/pass") yields, each with one reference for the caller.
void ResolveUsePass(const std::string& reference, ShaderReferenceList* list, bool searchListOnly,
                    ShaderErrors& errors, std::vector<Pass*>& out);
// Answers the program with one reference.
Program* BuildProgram(const ParserProgram& subPrograms, int kind, int programID, ShaderErrors& errors,
                      GpuProgramPropertySet& passSet);
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, GpuProgramPropertySet& passSet);
void AddSubProgramParameters(GpuProgramParameters& params, const std::vector<ParserMatrixParam>& matrices,
                             const std::vector<ParserVectorParam>& vectors, int constantBuffer,
                             GpuProgramPropertySet& passSet);
} // namespace Tintscript
