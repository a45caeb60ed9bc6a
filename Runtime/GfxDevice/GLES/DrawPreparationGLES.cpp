#include "Runtime/GfxDevice/GLES/DrawPreparationGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SetFFLightingGLES(DeviceStateGLES20& state, bool on, bool separateSpecular, int colorMaterialMode)
{
    state.lightingEnabled = on ? 1 : 0;
    state.separateSpecular = separateSpecular ? 1 : 0;
    state.colorMaterialMode = (uint8_t)colorMaterialMode;
}

void SetMaterialGLES(DeviceStateGLES20& state, const float ambient[3], const float diffuse[4], const float specular[3],
                     const float emission[3], float shininess)
{
    float* m = state.material;
    memcpy(m + kMaterialDiffuseGLES, diffuse, sizeof(float) * 4);
    memcpy(m + kMaterialAmbientGLES, ambient, sizeof(float) * 3);
    m[kMaterialAmbientGLES + 3] = 1.0f;
    memcpy(m + kMaterialSpecularGLES, specular, sizeof(float) * 3);
    m[kMaterialSpecularGLES + 3] = 1.0f;
    memcpy(m + kMaterialEmissionGLES, emission, sizeof(float) * 3);
    m[kMaterialEmissionGLES + 3] = 1.0f;
    m[kMaterialShininessGLES] = shininess < 0.0f ? 0.0f : std::min(shininess, 1.0f) * 128.0f;
}

void SetColorGLES(DeviceStateGLES20& state, const float color[4])
{
    memcpy(state.color, color, sizeof(float) * 4);
}

void SetLightTypeGLES(DeviceStateGLES20& state, int light, int type)
{
    if (light >= 0 && light < 4)
        state.lightTypes[light] = type;
}

void DisableLightsGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, int firstLight)
{
    state.lightCount = std::min(firstLight, std::min(GetGraphicsCaps().maxLights, 4));
    if (state.lightCount < 0)
        state.lightCount = 0;
    for (int i = state.lightCount; i < 4; ++i)
    {
        builtins.SetVectorParam(kShaderVecLight0Position + i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        builtins.SetVectorParam(kShaderVecLight0Diffuse + i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

void SetAmbientGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const float ambient[4])
{
    memcpy(state.material + kMaterialAmbientLightGLES, ambient, sizeof(float) * 4);
    builtins.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
}

void EnableFogGLES(GfxFogParams& fog, const GfxFogParams& from)
{
    fog = from;
}

void DisableFogGLES(GfxFogParams& fog)
{
    if (fog.mode != kFogModeDisabled)
    {
        fog.mode = kFogModeDisabled;
        fog.density = 0.0f;
    }
}

void SetShadersThreadableGLES(DeviceStateGLES20& state, GpuProgram* const* programs,
                              const GpuProgramParameters* const* params, const uint8_t* const* buffers)
{
    GpuProgram* program = programs[1];
    if (program != nullptr && program->GetType() == kShaderProgramGLSLES && params[1] != nullptr)
    {
        state.currentProgram = program;
        state.currentProgramParams = params[1];
        const uint32_t size = params[1]->GetValuesSize();
        // The value store keeps its capacity, so a program change of equal or smaller size allocates nothing.
        state.paramValues.resize(size);
        if (size > 0 && buffers[1] != nullptr)
            memcpy(state.paramValues.data(), buffers[1], size);
        return;
    }
    state.currentProgram = nullptr;
    state.currentProgramParams = nullptr;
    state.paramValues.clear();
}

bool HasActiveGpuProgramGLES(const DeviceStateGLES20& state)
{
    return state.currentProgram != nullptr;
}

void WriteDrawBuiltinVectorsGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const GfxFogParams& fog)
{
    const float* m = state.material;
    if (state.lightingEnabled == 1)
    {
        builtins.SetVectorParam(kBuiltinMaterialEmissionGLES, Vector4f(m[12], m[13], m[14], m[15]));
        builtins.SetVectorParam(kBuiltinMaterialAmbientGLES, Vector4f(m[4], m[5], m[6], m[7]));
        builtins.SetVectorParam(kBuiltinMaterialDiffuseGLES, Vector4f(m[0], m[1], m[2], m[3]));
        builtins.SetVectorParam(kBuiltinMaterialSpecularGLES, Vector4f(m[8], m[9], m[10], m[11]));
        const float s = m[kMaterialShininessGLES];
        builtins.SetVectorParam(kBuiltinMaterialShininessGLES, Vector4f(s, s, s, s));
    }
    if (fog.mode >= kFogModeLinear)
    {
        builtins.SetVectorParam(kShaderVecFogColor, Vector4f(fog.color[0], fog.color[1], fog.color[2], fog.color[3]));
        float r = 0.0f;
        const float d = fog.end - fog.start;
        if (fog.mode == kFogModeLinear && std::fabs(d) > 0.0001f)
            r = 1.0f / d;
        builtins.SetVectorParam(kShaderVecFogParams,
                                Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, -r, fog.end * r));
    }
    const float a = state.alphaTestRef;
    builtins.SetVectorParam(kBuiltinAlphaTestReferenceGLES, Vector4f(a, a, a, a));
}

void UploadPendingBuiltinMatrices(MaterialPropertyBlock& queue, bool isShader, const GpuProgramParameters* params,
                                  UniformSetterGLES& setter)
{
    if (isShader && params != nullptr)
    {
        for (const MaterialPropertyBlock::Property& p : queue.properties)
        {
            if ((size_t)p.offset >= queue.values.size())
                continue;
            const float* value = queue.values.data() + p.offset;
            // Texture records carry their dimension (MaterialPropertyBlock::AddTexture writes one
            // value of shape 1 x 1 beside it).
            if (p.texDim != 0 || (p.rows == 0 && p.cols == 0))
            {
                for (const GpuProgramParameters::TextureParameter& t : params->GetTextureParams())
                {
                    if (t.nameIndex != p.nameIndex)
                        continue;
                    uint32_t id;
                    memcpy(&id, value, 4);
                    setter.SetTexture(kShaderFragment, t.gpuIndex, t.samplerIndex, id, t.dimension);
                    break;
                }
                continue;
            }
            const GpuProgramParameters::ValueParameter* v = params->FindParam(p.nameIndex);
            if (v == nullptr)
                continue;
            const bool queuedMatrix = p.rows == 4 && p.cols == 4;
            const bool paramMatrix = v->rows > 1;
            if (queuedMatrix != paramMatrix)
                continue;
            const size_t need = queuedMatrix ? 16u : 4u;
            if ((size_t)p.offset + need > queue.values.size())
                continue;
            if (queuedMatrix)
                setter.SetMatrix(v->gpuIndex, value);
            else
                setter.SetVector(v->valueType != 0, v->gpuIndex, value, v->cols);
        }
    }
    queue.Clear();
}

int PrepareGlslDrawGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const GfxFogParams& fog,
                        MaterialPropertyBlock& queue, bool* drewShader)
{
    if (state.matrixDirty & 3)
    {
        MultiplyMatrix4x4(&builtins.GetMatrixParam(kShaderMatView), &state.worldMatrix, &state.worldViewMatrix);
        state.matrixDirty &= ~3u;
    }
    WriteDrawBuiltinVectorsGLES(state, builtins, fog);
    if (state.currentProgram == nullptr || state.currentProgramParams == nullptr)
    {
        if (drewShader)
            *drewShader = false;
        return 0;
    }
    GlslGpuProgramGLES& program = static_cast<GlslGpuProgramGLES&>(*state.currentProgram);
    const GpuProgramParameters& params = *state.currentProgramParams;
    const int variant = ApplyGlslProgram(program, params, state.paramValues.empty() ? nullptr : state.paramValues.data());
    UniformCacheGLES& cache = program.uniformCaches[variant];
    ApplyBuiltinMatricesGLES(state, builtins, params, cache);
    UniformSetterGLES setter(state, cache);
    UploadPendingBuiltinMatrices(queue, true, &params, setter);
    if (drewShader)
        *drewShader = true;
    return variant;
}

void FillFixedFunctionInputGLES(const DeviceStateGLES20& state, FixedFunctionInputGLES& in)
{
    in.lighting = state.lightingEnabled == 1;
    in.specular = state.separateSpecular == 1;
    in.lightCount = std::max(0, std::min(state.lightCount, 4));
    for (int i = 0; i < 8; ++i)
        in.lightKinds[i] = i < 4 ? state.lightTypes[i] : 0;
    in.colorMaterialMode = state.colorMaterialMode;
    in.colorFromMesh = state.vertexColorAvailable != 0;
    const int stages = std::max(0, std::min(state.activeTextureUnitCount, 8));
    in.stageCount = stages;
    for (int i = 0; i < 8; ++i)
    {
        const TextureUnitStateGLES20& unit = state.textureUnits[i];
        const bool active = i < stages;
        in.colorCombiners[i] = active ? (uint32_t)unit.colorCombiner : 0u;
        in.alphaCombiners[i] = active ? (uint32_t)unit.alphaCombiner : 0u;
        in.textureDimensions[i] = active ? unit.dimension : 0;
        in.texGenModes[i] = active && unit.texGen > 0 ? unit.texGen : 0; // -1: never set, no tex-gen
        in.texMatrixIdentity[i] = !active || unit.identityMatrix != 0;
        in.texMatrixProjective[i] = active && unit.projectedMatrix != 0;
    }
    in.alphaFunc = state.alphaFunc;
    in.primitiveKind = state.primitiveKind;
}

FixedFunctionProgramGLES* ApplyFixedFunctionProgramGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins,
                                                        const GfxFogParams& fog, int glslVersion)
{
    builtins.SetVectorParam(kBuiltinFFColorGLES, Vector4f(state.color[0], state.color[1], state.color[2], state.color[3]));
    const int stages = std::max(0, std::min(state.activeTextureUnitCount, 8));
    for (int i = 0; i < stages; ++i)
    {
        const float* c = state.textureUnits[i].envColor;
        builtins.SetVectorParam(kBuiltinTextureEnvColor0GLES + i, Vector4f(c[0], c[1], c[2], c[3]));
    }
    FixedFunctionInputGLES input;
    FillFixedFunctionInputGLES(state, input);
    const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(input, fog.mode);
    FixedFunctionProgramGLES* program =
        state.fixedFunctionCache.GetProgram(key, glslVersion, GetGraphicsCaps().hasUniformBuffers);
    if (program != nullptr)
        program->Apply(builtins, &state.constantBuffers);
    return program;
}

const GpuProgramParameters* PrepareDrawGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins,
                                            const GfxFogParams& fog, MaterialPropertyBlock& queue, int glslVersion)
{
    bool drewShader = false;
    PrepareGlslDrawGLES(state, builtins, fog, queue, &drewShader);
    if (drewShader)
        return state.currentProgramParams;
    FixedFunctionProgramGLES* program = ApplyFixedFunctionProgramGLES(state, builtins, fog, glslVersion);
    if (program == nullptr)
    {
        queue.Clear();
        return nullptr;
    }
    ApplyBuiltinMatricesGLES(state, builtins, program->GetParams(), program->GetUniformCache());
    UniformSetterGLES setter(state, program->GetUniformCache());
    UploadPendingBuiltinMatrices(queue, false, &program->GetParams(), setter);
    return &program->GetParams();
}
