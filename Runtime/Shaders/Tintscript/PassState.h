#pragma once

// The render state of one runtime pass: fixed-function values, the values behind the device's
// blend, depth, raster and stencil state objects (each a literal or a [property] reference read
// from the material's sheet when the pass is drawn), the pass's programs, and a cache of device
// state objects per material state key. Built once from the parse tree; afterwards only the cache
// grows and CollectPropertyReferences rewrites the state-property list. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <cstdint>

class ChannelAssigns;
class GfxDevice;
class Shader;
struct GpuProgramPropertySet;

namespace Tintscript
{
class Program;
class SubProgram;
class PropertySheet;

enum { kPassProgramSlots = 6 };

// Comparison first, as the state description wants it.
struct PassStencilFace
{
    ParserFloatValue comparison, passOp, failOp, zFailOp;
};

// One cache entry: the device objects (owned and shared by the device) for one state key.
struct PassStateObjects
{
    int32_t stateKey;
    const DeviceBlendState* blendState;
    const DeviceDepthState* depthState;
    const DeviceRasterState* rasterState;
    const DeviceStencilState* stencilState;
};

// A float state value converted to an integer: truncation toward zero, saturated to the 32-bit
// range, NaN giving 0 (scripts set these properties to anything).
int32_t SaturateToInt(float value);

// The literal, or the property's value from the sheet (with the sheet lookup's fallbacks).
float ReadFloatValue(const ParserFloatValue& value, const PropertySheet* sheet);
void ReadColorValue(const ParserColorValue& value, const PropertySheet* sheet, float out[4]);

// Adds an ordinary property name (not built-in, not -1) to the pass property set with its byte
// size when new to the set, and to list (when given) unless present.
void RegisterPassProperty(int32_t name, uint32_t size, DynamicArray<FastPropertyName>* list,
                          GpuProgramPropertySet& set);

class PassState
{
public:
    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Fills the state from a parsed scope state, registers the fixed-function values' properties
    // in the subshader's list and the pass set, and makes the first cache entry (key 0) from the
    // global sheet.
    void CopyFrom(const ParserRenderState& state, DynamicArray<FastPropertyName>& subShaderNames,
                  GpuProgramPropertySet& passSet);
    // Stores the program in its slot with one reference and answers its source channels; an
    // unsupported program marks the state and answers 0; null answers 0.
    uint32_t SetProgram(int kind, Program* program, Shader* owner);
    // The entry for the key, made on first use (the device objects built from the sheet).
    PassStateObjects& GetStateObjects(int32_t key, const PropertySheet* sheet);
    // Rebuilds the list of properties the state values name; external when a name is not a float
    // of the shader's default sheet. Appends the names to the shader's state-key list.
    void CollectPropertyReferences(const PropertySheet* defaults, DynamicArray<FastPropertyName>& shaderKeyProperties);
    // Sets fog, programs, lighting, material, colour and the four state objects on the device, in
    // that order. Answers the channels of the vertex sub-program in use, or null.
    const ChannelAssigns* Apply(int32_t key, const PropertySheet* sheet, Shader* owner);
    // The sub-programs for the enabled keywords; a pass whose only program is a GLSL ES fragment
    // program takes the error shader's programs and queues its shader for replacement.
    void ResolvePrograms(Shader* owner, SubProgram* out[kPassProgramSlots]);
    bool IsSupported() const;
    bool UsesShadowKeywords() const;
    void ReleasePrograms();

    bool HasProgram(int kind) const { return m_Programs[kind] != nullptr; }
    Program* GetProgram(int kind) const { return m_Programs[kind]; }

    DynamicArray<PassStateObjects> m_StateObjects;
    ParserFloatValue m_AlphaTestRef, m_Shininess;
    ParserColorValue m_Color, m_Diffuse, m_Ambient, m_Specular, m_Emission;
    ParserFloatValue m_StencilRef;
    bool m_Lighting, m_SeparateSpecular;
    ParserFloatValue m_FogStart, m_FogEnd, m_FogDensity;
    ParserColorValue m_FogColor;
    int32_t m_FogMode;
    int32_t m_ColorMaterial;
    Program* m_Programs[kPassProgramSlots];
    bool m_HasUnsupportedProgram;
    DynamicArray<FastPropertyName> m_StatePropertyNames;
    bool m_StateUsesExternalProperties;
    ParserFloatValue m_SrcBlend, m_DstBlend, m_SrcBlendAlpha, m_DstBlendAlpha, m_BlendOp, m_BlendOpAlpha;
    ParserFloatValue m_ColorMask, m_AlphaTestFunc, m_AlphaToMask, m_ZWrite, m_ZTest, m_Cull;
    ParserFloatValue m_OffsetUnits, m_OffsetFactor;
    ParserFloatValue m_StencilReadMask, m_StencilWriteMask;
    PassStencilFace m_Stencil, m_StencilFront, m_StencilBack;
};

// Binds the sub-programs with their values: a device that is not threadable takes them on the
// main-thread path; a threadable one gets the GPU programs, the parameter tables of the device's
// fog mode and one 16-byte-aligned value buffer per program, freed after the call.
void SetShadersWithProperties(GfxDevice& device, SubProgram* programs[kPassProgramSlots], const PropertySheet* sheet);

void MakeBlendState(const PassState& state, const PropertySheet* sheet, GfxBlendState& out);
void MakeDepthState(const PassState& state, const PropertySheet* sheet, GfxDepthState& out);
void MakeRasterState(const PassState& state, const PropertySheet* sheet, GfxRasterState& out);
void MakeStencilState(const PassState& state, const PropertySheet* sheet, GfxStencilState& out);
} // namespace Tintscript
