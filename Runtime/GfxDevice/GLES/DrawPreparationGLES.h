#pragma once

// Fixed-function state, shader-program installation and the GLSL part of the draw preparation
// of both GLES devices, over the state mirror and the device base's values (built-in vectors and
// matrices, fog record, the queued per-draw properties). Main thread only; the per-draw path
// allocates nothing.
//
// Material layout in DeviceStateGLES20::material: diffuse 0-3, ambient 4-7, specular 8-11,
// emission 12-15, ambient light 16-19, shininess 20.

#include <cstdint>

struct DeviceStateGLES20;
struct GfxFogParams;
struct MaterialPropertyBlock;
class BuiltinShaderParamValues;
class GpuProgram;
class GpuProgramParameters;
class UniformSetterGLES;
struct UniformCacheGLES;
struct FixedFunctionInputGLES;
class FixedFunctionProgramGLES;

enum
{
    kMaterialDiffuseGLES = 0,
    kMaterialAmbientGLES = 4,
    kMaterialSpecularGLES = 8,
    kMaterialEmissionGLES = 12,
    kMaterialAmbientLightGLES = 16,
    kMaterialShininessGLES = 20
};

// Built-in vector numbers the draw preparation writes.
enum
{
    kBuiltinFFColorGLES = 101,
    kBuiltinTextureEnvColor0GLES = 102,
    kBuiltinMaterialEmissionGLES = 110,
    kBuiltinMaterialAmbientGLES = 111,
    kBuiltinMaterialDiffuseGLES = 112,
    kBuiltinMaterialSpecularGLES = 113,
    kBuiltinMaterialShininessGLES = 114,
    kBuiltinAlphaTestReferenceGLES = 115
};

void SetFFLightingGLES(DeviceStateGLES20& state, bool on, bool separateSpecular, int colorMaterialMode);
// ambient, specular and emission take alpha 1; shininess is stored as min(s, 1) x 128, 0 when negative.
void SetMaterialGLES(DeviceStateGLES20& state, const float ambient[3], const float diffuse[4], const float specular[3],
                     const float emission[3], float shininess);
// Stores the fixed-function colour (the immediate-mode colour is the device's hand-off).
void SetColorGLES(DeviceStateGLES20& state, const float color[4]);
// Records the light type of lights 0-3; the device base writes the light's built-in vectors.
void SetLightTypeGLES(DeviceStateGLES20& state, int light, int type);
void DisableLightsGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, int firstLight);
void SetAmbientGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const float ambient[4]);
void EnableFogGLES(GfxFogParams& fog, const GfxFogParams& from);
void DisableFogGLES(GfxFogParams& fog);

// Installs the vertex entry's program when it is a GLSL one (copying exactly the bytes its
// parameter record declares), else leaves the device in fixed-function mode.
void SetShadersThreadableGLES(DeviceStateGLES20& state, GpuProgram* const* programs,
                              const GpuProgramParameters* const* params, const uint8_t* const* buffers);
bool HasActiveGpuProgramGLES(const DeviceStateGLES20& state);

// Steps of the draw preparation that write built-in vectors: material (lighting on), fog colour
// and parameters (fog on), the alpha reference.
void WriteDrawBuiltinVectorsGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const GfxFogParams& fog);

// Uploads the queued properties the current program declares (only when isShader), through the
// setter; empties the queue in every case. A property with rows and cols 0 is a texture whose
// first value word holds the texture ID's bits.
void UploadPendingBuiltinMatrices(MaterialPropertyBlock& queue, bool isShader, const GpuProgramParameters* params,
                                  UniformSetterGLES& setter);

// The draw preparation with a GLSL program current (after the render target is applied): world-
// view, built-in vectors, program variant and values, built-in matrices, queued properties.
// Answers the fog variant used; false in *drewShader when no GLSL program is current (the
// fixed-function path is the caller's then).
int PrepareGlslDrawGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const GfxFogParams& fog,
                        MaterialPropertyBlock& queue, bool* drewShader);

// What the fixed-function key is built from, read from the state block: lighting, lights, colour
// material, the colour source, the active texture units' combiners, dimensions, tex-gen and
// matrices, the alpha function and the primitive kind.
void FillFixedFunctionInputGLES(const DeviceStateGLES20& state, FixedFunctionInputGLES& input);

// The fixed-function branch of the draw preparation: the colour and the units' environment
// colours into the built-in vectors, the key of the state and fog mode, the program from the
// state's cache (built on a miss, GLSL version 200 or 300), made current with its built-in
// values. Null when the key's program cannot be built.
FixedFunctionProgramGLES* ApplyFixedFunctionProgramGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins,
                                                        const GfxFogParams& fog, int glslVersion);

// The whole draw preparation after the render target is applied, for both program kinds: world-
// view, built-in vectors, the program (GLSL or generated), the built-in matrices and the queued
// properties (dropped for fixed function). Answers the parameter record whose built-in location
// table was used (null when no program could be made current).
const GpuProgramParameters* PrepareDrawGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins,
                                            const GfxFogParams& fog, MaterialPropertyBlock& queue, int glslVersion);
