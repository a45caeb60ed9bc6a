#pragma once

// Fixed-function emulation of the GLES devices: the fixed-function state of a draw is condensed
// into a byte-comparable key, GLSL ES source text is generated for exactly that key, and the
// linked programs and their shaders are kept in keyed caches (one set per device). Main thread
// only; the GL context must be current for compiling, linking and clearing.

#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

class GpuProgramParameters;
class BuiltinShaderParamValues;
class ConstantBufferManagerGLES;

// The key. Compared and ordered as raw bytes: the record is filled with 0xFF before its fields
// are written, so unused stage slots and padding are always identical.
struct FixedFunctionStateGLES
{
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    int32_t texGenModes[8];
    uint32_t lightKinds;
    uint32_t texMatrixModes;
    uint8_t cubeStages;
    uint8_t stageCount;
    uint8_t lightCount;
    int8_t fogMode;
    uint8_t alphaTestFunc;
    uint8_t flags;
};

enum
{
    kFFLighting = 1 << 0,
    kFFSpecular = 1 << 1,
    kFFAllDirectional = 1 << 2,
    kFFPoints = 1 << 3,
    kFFUniformColor = 1 << 4,
    kFFColorMaterialAmbientDiffuse = 1 << 5,
    kFFColorMaterialEmission = 1 << 6,
};

struct FixedFunctionStateLessGLES
{
    bool operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const;
};

// What the key is built from: the device's fixed-function state of the coming draw.
struct FixedFunctionInputGLES
{
    bool lighting = false;
    bool specular = false;
    int lightCount = 0;
    int lightKinds[8] = {};    // 0 spot, 1 directional, 2 point
    int colorMaterialMode = 0; // 0 none, 1 emission, 2 ambient and diffuse
    bool colorFromMesh = true; // the colour input is fed by the mesh's colour channel
    int stageCount = 0;
    uint32_t colorCombiners[8] = {};
    uint32_t alphaCombiners[8] = {};
    int textureDimensions[8] = {}; // 4 is the cube kind
    int texGenModes[8] = {};
    bool texMatrixIdentity[8] = {true, true, true, true, true, true, true, true};
    bool texMatrixProjective[8] = {};
    int alphaFunc = 255;       // 255 unset, 8 always
    int primitiveKind = 0;     // 5 points
};

FixedFunctionStateGLES BuildFixedFunctionStateGLES(const FixedFunctionInputGLES& input, int fogMode);

// The vertex and fragment source of a key; version 200 for ES 2.0, 300 for ES 3.0. With
// uniformBuffers the matrices sit inside uniform blocks.
std::string GenerateFixedFunctionGlsl(const FixedFunctionStateGLES& key, int version, bool uniformBuffers);
std::string GenerateFixedFunctionGlsl(const FixedFunctionStateGLES& key, int version);
std::string GenerateFixedFunctionFragmentGlsl(const FixedFunctionStateGLES& key, int version);
// part: 0 RGBA, 1 RGB, 2 alpha.
void WriteCombinerStatement(std::ostream& out, int stage, uint32_t descriptor, int part);
void WriteCombinerArgument(std::ostream& out, int stage, int part, int operand, int source);

// One linked fixed-function program. The shaders belong to the device's shader caches.
class FixedFunctionProgramGLES
{
public:
    FixedFunctionProgramGLES(unsigned vertexShader, unsigned fragmentShader);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    // Makes the program current, forgets the uniform-block binding indices of the device's
    // constant buffers when uniform buffers are in use (the new program binds its own blocks), and
    // uploads the built-in values through the uniform cache.
    void Apply(const BuiltinShaderParamValues& builtins, ConstantBufferManagerGLES* constantBuffers);

    unsigned GetProgram() const { return m_Program; }
    const GpuProgramParameters& GetParams() const { return *m_Params; }
    UniformCacheGLES& GetUniformCache() { return m_Cache; }

private:
    void LinkFixedFunctionProgram();
    UniformCacheGLES m_Cache;
    unsigned m_Program = 0;
    unsigned m_VertexShader = 0;
    unsigned m_FragmentShader = 0;
    GpuProgramParameters* m_Params = nullptr;
};

// The three keyed caches of one device. A failed compile is cached as shader 0 and a failed link
// as a program with name 0, so a broken key is never rebuilt on every draw.
class FixedFunctionCacheGLES
{
public:
    FixedFunctionCacheGLES() = default;
    ~FixedFunctionCacheGLES();
    FixedFunctionCacheGLES(const FixedFunctionCacheGLES&) = delete;
    FixedFunctionCacheGLES& operator=(const FixedFunctionCacheGLES&) = delete;

    // The program of a key, built on a miss; null when it cannot be built.
    FixedFunctionProgramGLES* GetProgram(const FixedFunctionStateGLES& key, int version, bool uniformBuffers);
    size_t ProgramCount() const { return m_Programs.size(); }
    size_t VertexShaderCount() const { return m_VertexShaders.size(); }
    size_t FragmentShaderCount() const { return m_FragmentShaders.size(); }
    // Deletes every cached program and shader (the context must be current); while lost-context
    // names are being forgotten, only empties the caches.
    void Clear();

private:
    unsigned GetShader(bool vertex, const FixedFunctionStateGLES& key, int version, bool uniformBuffers);
    typedef std::map<FixedFunctionStateGLES, FixedFunctionProgramGLES*, FixedFunctionStateLessGLES> ProgramMap;
    typedef std::map<FixedFunctionStateGLES, unsigned, FixedFunctionStateLessGLES> ShaderMap;
    ProgramMap m_Programs;
    ShaderMap m_VertexShaders;
    ShaderMap m_FragmentShaders;
};

void ClearFixedFunctionProgramCache(FixedFunctionCacheGLES& cache);

// Combiner descriptor of the two-argument form (for callers and tests).
inline uint32_t MakeCombinerDescriptorGLES(int op, int srcA, int operandA, int srcB, int operandB, int scale)
{
    return (uint32_t)srcB | ((uint32_t)operandB << 2) | ((uint32_t)op << 8) | ((uint32_t)srcA << 16) |
           ((uint32_t)operandA << 18) | ((uint32_t)scale << 24);
}
