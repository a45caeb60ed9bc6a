#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace GlslUniformsGLESDetail
{
enum { kNameCapacity = 1024, kMaxArraySize = 99 };

struct Rename
{
    const char* glsl;
    const char* engine;
};
const Rename kRenames[] = {
    {"_glesLightSource[0].diffuse", "vorel_LightColor0"},      {"_glesLightSource[1].diffuse", "vorel_LightColor1"},
    {"_glesLightSource[2].diffuse", "vorel_LightColor2"},      {"_glesLightSource[3].diffuse", "vorel_LightColor3"},
    {"_glesLightSource[0].position", "vorel_LightPosition0"},  {"_glesLightSource[1].position", "vorel_LightPosition1"},
    {"_glesLightSource[2].position", "vorel_LightPosition2"},  {"_glesLightSource[3].position", "vorel_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "vorel_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "vorel_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "vorel_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "vorel_SpotDirection3"},
    {"_glesLightSource[0].atten", "vorel_LightAtten0"},        {"_glesLightSource[1].atten", "vorel_LightAtten1"},
    {"_glesLightSource[2].atten", "vorel_LightAtten2"},        {"_glesLightSource[3].atten", "vorel_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};

// Parameter kind of a GL type: value type (0 float, 1 int, 2 bool), components, or matrix rows,
// or texture dimension.
enum Kind { kKindIgnored, kKindVector, kKindMatrix, kKindSampler };
struct TypeInfo
{
    Kind kind;
    int valueType;
    int size; // components, matrix rows or texture dimension
};

TypeInfo ClassifyType(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT: return {kKindVector, 0, 1};
    case GL_FLOAT_VEC2: return {kKindVector, 0, 2};
    case GL_FLOAT_VEC3: return {kKindVector, 0, 3};
    case GL_FLOAT_VEC4: return {kKindVector, 0, 4};
    case GL_INT: return {kKindVector, 1, 1};
    case GL_INT_VEC2: return {kKindVector, 1, 2};
    case GL_INT_VEC3: return {kKindVector, 1, 3};
    case GL_INT_VEC4: return {kKindVector, 1, 4};
    case GL_BOOL: return {kKindVector, 2, 1};
    case GL_BOOL_VEC2: return {kKindVector, 2, 2};
    case GL_BOOL_VEC3: return {kKindVector, 2, 3};
    case GL_BOOL_VEC4: return {kKindVector, 2, 4};
    case GL_FLOAT_MAT3: return {kKindMatrix, 0, 3};
    case GL_FLOAT_MAT4: return {kKindMatrix, 0, 4};
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW_EXT: return {kKindSampler, 0, 2};
    case GL_SAMPLER_3D_OES: return {kKindSampler, 0, 3};
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW: return {kKindSampler, 0, 4};
    default: return {kKindIgnored, 0, 0};
    }
}

FastPropertyName g_FFTransform, g_FFUVTransform;

inline bool SameBytes(const uint8_t* slot, const void* value, size_t size)
{
    return memcmp(slot, value, size) == 0;
}

template <int N> void CachedUpload(UniformCacheGLES& cache, bool isInteger, int location, const float* value)
{
    if (location < 0)
        return;
    if (location < cache.vectorCount)
    {
        uint8_t* slot = cache.vectors + (size_t)location * 16;
        if (N == 1)
        {
            uint32_t a, b;
            memcpy(&a, slot, 4);
            memcpy(&b, value, 4);
            if (a == b)
                return;
        }
        else if (SameBytes(slot, value, N * sizeof(float)))
            return;
        memcpy(slot, value, N * sizeof(float));
    }
    if (isInteger)
    {
        GLint ints[4];
        for (int i = 0; i < N; ++i)
            ints[i] = (GLint)value[i];
        switch (N)
        {
        case 1: GLES().Uniform1iv(location, 1, ints); break;
        case 2: GLES().Uniform2iv(location, 1, ints); break;
        case 3: GLES().Uniform3iv(location, 1, ints); break;
        default: GLES().Uniform4iv(location, 1, ints); break;
        }
        return;
    }
    switch (N)
    {
    case 1: GLES().Uniform1fv(location, 1, value); break;
    case 2: GLES().Uniform2fv(location, 1, value); break;
    case 3: GLES().Uniform3fv(location, 1, value); break;
    default: GLES().Uniform4fv(location, 1, value); break;
    }
}

void UploadVector(UniformCacheGLES& cache, bool isInteger, int location, const float* value, int components)
{
    switch (components)
    {
    case 1: CachedUpload<1>(cache, isInteger, location, value); break;
    case 2: CachedUpload<2>(cache, isInteger, location, value); break;
    case 3: CachedUpload<3>(cache, isInteger, location, value); break;
    default: CachedUpload<4>(cache, isInteger, location, value); break;
    }
}

uint8_t* AllocateSlots(int count, size_t slotSize)
{
    if (count <= 0)
        return nullptr;
    uint8_t* slots = static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemGfxDevice, (size_t)count * slotSize, 16));
    memset(slots, 0xFF, (size_t)count * slotSize);
    return slots;
}
} // namespace GlslUniformsGLESDetail

using namespace GlslUniformsGLESDetail;

void InitGlslUniformNames()
{
    g_FFTransform.Init("_ffTransform");
    g_FFUVTransform.Init("_ffUVTransform");
}
int GetFFTransformPropertyID() { return g_FFTransform.index; }
int GetFFUVTransformPropertyID() { return g_FFUVTransform.index; }

void DiscoverProgramUniforms(unsigned program, GpuProgramParameters& params, GpuProgramPropertySet* usage,
                             bool registerSamplers)
{
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    const bool blocks = GetGraphicsCaps().hasUniformBuffers && ext.GetActiveUniformBlockiv &&
                        ext.GetActiveUniformBlockName && ext.UniformBlockBinding && ext.GetActiveUniformsiv;
    char name[kNameCapacity];
    if (blocks)
    {
        params.ClearConstantBuffers();
        GLint blockCount = 0;
        GLES().GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
        for (GLint b = 0; b < blockCount; ++b)
        {
            GLsizei length = 0;
            name[0] = 0;
            ext.GetActiveUniformBlockName(program, (GLuint)b, kNameCapacity, &length, name);
            GLint size = 0;
            ext.GetActiveUniformBlockiv(program, (GLuint)b, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            params.AddConstantBuffer(name, size, b);
            ext.UniformBlockBinding(program, (GLuint)b, (GLuint)b);
        }
    }

    GLint count = 0;
    GLES().GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = 0;
        GLES().GetActiveUniform(program, (GLuint)index, kNameCapacity, &length, &size, &type, name);
        if (length <= 0)
            continue;
        if (strcmp(name, "_vorel_FogParams") == 0 || strcmp(name, "_vorel_FogColor") == 0)
            continue;
        const char* replacement = nullptr;
        for (const Rename& r : kRenames)
            if (strcmp(r.glsl, name) == 0)
                replacement = r.engine;
        if (strncmp(name, "gl_", 3) == 0)
            continue;

        GLint location = GLES().GetUniformLocation(program, name);
        int block = -1;
        GLint arrayStride = 0;
        if (location == -1 && blocks)
        {
            const GLuint u = (GLuint)index;
            GLint offset = -1, blockIndex = -1;
            ext.GetActiveUniformsiv(program, 1, &u, GL_UNIFORM_OFFSET, &offset);
            ext.GetActiveUniformsiv(program, 1, &u, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            ext.GetActiveUniformsiv(program, 1, &u, GL_UNIFORM_ARRAY_STRIDE, &arrayStride);
            location = offset;
            block = blockIndex;
        }

        bool isArray = size > 1;
        bool zeroIndexed = false;
        if (length >= 4 && strcmp(name + length - 3, "[0]") == 0)
        {
            isArray = true;
            zeroIndexed = true;
            name[length - 3] = '0';
            name[length - 2] = 0;
            length -= 2;
        }
        if (isArray && size > kMaxArraySize)
        {
            VOREL_ERROR("GLSL: array sizes larger than 99 not supported");
            size = kMaxArraySize;
        }
        // base: the name without the trailing element digit ("arr0" -> "arr").
        char base[kNameCapacity];
        memcpy(base, name, (size_t)length + 1);
        if (zeroIndexed)
            base[length - 1] = 0;

        const TypeInfo info = ClassifyType(type);
        const char* single = replacement ? replacement : name;
        if (info.kind == kKindVector || info.kind == kKindMatrix)
        {
            if (isArray && size > 1)
            {
                for (int e = 0; e < size; ++e)
                {
                    char element[kNameCapacity + 8];
                    if (snprintf(element, sizeof(element), "%s[%d]", base, e) >= (int)sizeof(element))
                        break;
                    const GLint elementLocation =
                        block >= 0 ? location + e * arrayStride
                                   : GLES().GetUniformLocation(program, element);
                    if (snprintf(element, sizeof(element), "%s%d", base, e) >= (int)sizeof(element))
                        break;
                    if (info.kind == kKindVector)
                        params.AddVectorParam(elementLocation, info.valueType, info.size, element, block, usage);
                    else
                        params.AddMatrixParam(elementLocation, element, info.size, info.size, block, usage);
                }
            }
            else if (info.kind == kKindVector)
                params.AddVectorParam(location, info.valueType, info.size, single, block, usage);
            else
                params.AddMatrixParam(location, single, info.size, info.size, block, usage);
        }
        else if (info.kind == kKindSampler && registerSamplers)
        {
            const int unit = (int)params.GetTextureParams().size();
            GLES().Uniform1i(location, unit);
            params.AddTextureParam(unit, -1, single, info.size, usage);
        }
    }
}

void CreateUniformCache(UniformCacheGLES& cache, const GpuProgramParameters& params, int fogParamsLocation,
                        int fogColorLocation)
{
    DestroyUniformCache(cache);
    int highestVector = std::max(fogParamsLocation, fogColorLocation);
    int highestMatrix = -1;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
    {
        if (p.rows <= 1 && p.arraySize <= 1)
            highestVector = std::max(highestVector, (int)p.gpuIndex);
        else
            highestMatrix = std::max(highestMatrix, (int)p.gpuIndex);
    }
    const BuiltinShaderParamIndices& builtins = params.GetBuiltinParams();
    highestVector = std::max(highestVector, (int)builtins.mat[kShaderInstanceVecScale].gpuIndex);
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        highestMatrix = std::max(highestMatrix, (int)builtins.mat[i].gpuIndex);
    cache.vectorCount = highestVector + 1;
    cache.vectors = AllocateSlots(cache.vectorCount, 16);
    cache.matrixCount = highestMatrix + 1;
    cache.matrices = AllocateSlots(cache.matrixCount, 64);
}

void DestroyUniformCache(UniformCacheGLES& cache)
{
    if (cache.vectors)
        VOREL_FREE(kMemGfxDevice, cache.vectors);
    if (cache.matrices)
        VOREL_FREE(kMemGfxDevice, cache.matrices);
    cache = UniformCacheGLES();
}

void SetUniform1(UniformCacheGLES& cache, bool isInteger, int location, const float* value)
{
    CachedUpload<1>(cache, isInteger, location, value);
}
void SetUniform2(UniformCacheGLES& cache, bool isInteger, int location, const float* value)
{
    CachedUpload<2>(cache, isInteger, location, value);
}
void SetUniform3(UniformCacheGLES& cache, bool isInteger, int location, const float* value)
{
    CachedUpload<3>(cache, isInteger, location, value);
}
void SetUniform4(UniformCacheGLES& cache, bool isInteger, int location, const float* value)
{
    CachedUpload<4>(cache, isInteger, location, value);
}

void SetUniformMatrix(UniformCacheGLES& cache, int location, int rows, const float* value)
{
    if (location < 0)
        return;
    if (location < cache.matrixCount)
    {
        uint8_t* slot = cache.matrices + (size_t)location * 64;
        if (SameBytes(slot, value, 64))
            return;
        memcpy(slot, value, 64);
    }
    if (rows == 3)
    {
        const float m3[9] = {value[0], value[1], value[2], value[4], value[5], value[6], value[8], value[9], value[10]};
        GLES().UniformMatrix3fv(location, 1, GL_FALSE, m3);
    }
    else
        GLES().UniformMatrix4fv(location, 1, GL_FALSE, value);
}

void ApplyBuiltinValues(UniformCacheGLES& cache, const GpuProgramParameters& params,
                        const BuiltinShaderParamValues& builtins, const uint8_t** stream)
{
    const uint8_t* cursor = stream ? *stream : nullptr;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
    {
        const int builtinIndex = (int)((uint32_t)p.nameIndex & kBuiltinIndexMask);
        const bool isInteger = p.valueType != 0;
        if (p.rows <= 1 && p.arraySize <= 1)
        {
            const float* value = nullptr;
            if (cursor)
            {
                value = reinterpret_cast<const float*>(cursor);
                cursor += 16;
            }
            else if (builtinIndex < kShaderVecCount)
                value = &builtins.GetVectorParam(builtinIndex).x;
            if (value)
                UploadVector(cache, isInteger, p.gpuIndex, value, p.cols);
            continue;
        }
        const float* value = nullptr;
        float words[16];
        if (cursor)
        {
            int32_t wordCount = 0;
            memcpy(&wordCount, cursor, 4);
            memset(words, 0, sizeof(words));
            memcpy(words, cursor + 4, sizeof(float) * (size_t)std::min(std::max(wordCount, 0), 16));
            value = words;
            cursor += GpuProgramParameters::ValueParamSize(p.rows, p.cols, p.arraySize);
        }
        else if (builtinIndex < kShaderMatCount)
            value = builtins.GetMatrixParam(builtinIndex).m_Data;
        if (value)
            SetUniformMatrix(cache, p.gpuIndex, p.rows == 3 && p.cols == 3 ? 3 : 4, value);
    }
    if (stream)
        *stream = cursor;
}

void UniformSetterGLES::SetVector(bool isInteger, int location, const float* value, int components)
{
    UploadVector(m_Cache, isInteger, location, value, components);
}

void UniformSetterGLES::SetMatrix(int location, const float* value)
{
    SetUniformMatrix(m_Cache, location, 4, value);
}

void UniformSetterGLES::SetTexture(int, int unit, int, uint32_t texture, int dimension)
{
    SetTextureGLES(m_State, unit, texture, dimension);
}
