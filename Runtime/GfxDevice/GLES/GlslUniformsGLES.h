#pragma once

// GLSL uniforms of the GLES devices: discovery of a linked program's uniforms (and uniform
// blocks) into its GpuProgramParameters, the per-program value cache that suppresses redundant
// uniform calls, and the upload of parameter and built-in values. Uploads allocate nothing.
// Main thread only.

#include <cstdint>

class GpuProgramParameters;
struct GpuProgramPropertySet;
class BuiltinShaderParamValues;
struct DeviceStateGLES20;

// Fills params from the program's active uniforms; with registerSamplers the program must be
// current (each sampler gets the next texture unit). Uniform blocks are read when the device
// runs with uniform buffers.
void DiscoverProgramUniforms(unsigned program, GpuProgramParameters& params, GpuProgramPropertySet* usage,
                             bool registerSamplers);

// Last values sent per location: 16 bytes per vector location, 64 per matrix location, filled with
// 0xFF bytes so the first upload of any value reaches GL.
struct UniformCacheGLES
{
    uint8_t* vectors = nullptr;
    int vectorCount = 0;
    uint8_t* matrices = nullptr;
    int matrixCount = 0;
};

void CreateUniformCache(UniformCacheGLES& cache, const GpuProgramParameters& params, int fogParamsLocation,
                        int fogColorLocation);
void DestroyUniformCache(UniformCacheGLES& cache);

// Cached vector uploads of 1-4 components; integer and bool parameters are truncated to ints.
void SetUniform1(UniformCacheGLES& cache, bool isInteger, int location, const float* value);
void SetUniform2(UniformCacheGLES& cache, bool isInteger, int location, const float* value);
void SetUniform3(UniformCacheGLES& cache, bool isInteger, int location, const float* value);
void SetUniform4(UniformCacheGLES& cache, bool isInteger, int location, const float* value);
// Cached matrix upload: a 3 x 3 location gets the upper-left 3 x 3 of the 4 x 4 value.
void SetUniformMatrix(UniformCacheGLES& cache, int location, int rows, const float* value4x4);

// Uploads every top-level value parameter, from the packed value stream when one is given (it
// advances), else from the device's built-in values.
void ApplyBuiltinValues(UniformCacheGLES& cache, const GpuProgramParameters& params,
                        const BuiltinShaderParamValues& builtins, const uint8_t** stream);

// Applies a draw's extra properties through the device's texture binding and the cache.
class UniformSetterGLES
{
public:
    UniformSetterGLES(DeviceStateGLES20& state, UniformCacheGLES& cache) : m_State(state), m_Cache(cache) {}
    void SetVector(bool isInteger, int location, const float* value, int components);
    void SetMatrix(int location, const float* value);
    void SetTexture(int kind, int unit, int sampler, uint32_t texture, int dimension);

private:
    DeviceStateGLES20& m_State;
    UniformCacheGLES& m_Cache;
};

// The property IDs of "_ffTransform" and "_ffUVTransform", interned at start-up.
void InitGlslUniformNames();
int GetFFTransformPropertyID();
int GetFFUVTransformPropertyID();
