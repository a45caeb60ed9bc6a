#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cmath>
#include <cstring>

void SetWorldMatrixGLES(DeviceStateGLES20& state, const float* matrix)
{
    memcpy(state.worldMatrix.m_Data, matrix, sizeof(float) * 16);
    state.matrixDirty |= 1;
}

void SetViewMatrixGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const float* matrix)
{
    state.matrixDirty |= 3;
    Matrix4x4f& view = builtins.GetWritableMatrixParam(kShaderMatView);
    memcpy(view.m_Data, matrix, sizeof(float) * 16);
    MultiplyMatrix4x4(&builtins.GetMatrixParam(kShaderMatProj), &view,
                      &builtins.GetWritableMatrixParam(kShaderMatViewProj));
    state.worldMatrix.SetIdentity();
}

void SetProjectionMatrixGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const float* matrix)
{
    memcpy(state.projectionMatrix.m_Data, matrix, sizeof(float) * 16);
    memcpy(builtins.GetWritableMatrixParam(kShaderMatProj).m_Data, matrix, sizeof(float) * 16);
    state.matrixDirty |= 4;
}

void GetWorldViewMatrixGLES(DeviceStateGLES20& state, const BuiltinShaderParamValues& builtins, Matrix4x4f& out)
{
    if (state.matrixDirty & 3)
    {
        MultiplyMatrix4x4(&builtins.GetMatrixParam(kShaderMatView), &state.worldMatrix, &state.worldViewMatrix);
        state.matrixDirty &= ~3u;
    }
    out = state.worldViewMatrix;
}

void SetTransformFlagsGLES(DeviceStateGLES20& state, int normalization, bool backface)
{
    state.normalization = normalization;
    SetWorldMirroredGLES(state, backface);
}

void SetInverseScaleGLES(BuiltinShaderParamValues& builtins, float inverseScale)
{
    builtins.SetInstanceVectorParam(Vector4f(0.0f, 0.0f, 0.0f, inverseScale));
}

void SetViewportGLES(DeviceStateGLES20& state, int x, int y, int width, int height)
{
    state.viewport[0] = x;
    state.viewport[1] = y;
    state.viewport[2] = width;
    state.viewport[3] = height;
}

void SetScissorRectGLES(DeviceStateGLES20& state, int x, int y, int width, int height)
{
    if (state.scissorEnabled != 1)
    {
        GLES().Enable(GL_SCISSOR_TEST);
        state.scissorEnabled = 1;
    }
    state.scissorRect[0] = x;
    state.scissorRect[1] = y;
    state.scissorRect[2] = width;
    state.scissorRect[3] = height;
}

void DisableScissorGLES(DeviceStateGLES20& state)
{
    if (state.scissorEnabled != 0)
    {
        GLES().Disable(GL_SCISSOR_TEST);
        state.scissorEnabled = 0;
    }
}

bool IsScissorEnabledGLES(const DeviceStateGLES20& state)
{
    return state.scissorEnabled == 1;
}

void ScaleCorrectGLES(const DeviceStateGLES20& state, const BuiltinShaderParamValues& builtins, Matrix4x4f& m)
{
    if (state.normalization != 1)
        return;
    const float s = builtins.GetInstanceVectorParam().w;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.m_Data[c * 4 + r] *= s;
}

namespace TransformsGLESDetail
{
float ColumnLength(const Matrix4x4f& m)
{
    return std::sqrt(m.m_Data[0] * m.m_Data[0] + m.m_Data[1] * m.m_Data[1] + m.m_Data[2] * m.m_Data[2]);
}
} // namespace TransformsGLESDetail

void ComputeTextureMatrixGLES(const DeviceStateGLES20& state, int unit, const Matrix4x4f& worldView, Matrix4x4f& out)
{
    using namespace TransformsGLESDetail;
    if (unit >= state.activeTextureUnitCount)
    {
        out.SetIdentity();
        return;
    }
    const TextureUnitStateGLES20& u = state.textureUnits[unit];
    switch (u.texGen)
    {
    case 0:
    case 2:
        if (u.identityMatrix)
            out.SetIdentity();
        else
            out = u.matrix;
        return;
    case 1:
    {
        const float len = ColumnLength(worldView);
        const float k = len > 0.0f ? 0.5f / len : 0.0f;
        Matrix4x4f bias;
        bias.SetIdentity();
        bias.m_Data[0] = k;
        bias.m_Data[5] = k;
        bias.m_Data[10] = 0.0f;
        bias.m_Data[12] = 0.5f;
        bias.m_Data[13] = 0.5f;
        Matrix4x4f rotation = worldView;
        rotation.m_Data[12] = rotation.m_Data[13] = rotation.m_Data[14] = 0.0f;
        Matrix4x4f biased;
        MultiplyMatrix4x4(&bias, &rotation, &biased);
        MultiplyMatrix4x4(&u.matrix, &biased, &out);
        return;
    }
    case 3: MultiplyMatrix4x4(&u.matrix, &worldView, &out); return;
    case 4:
    case 5:
    {
        const float len = ColumnLength(state.worldMatrix);
        const float k = len > 0.0f ? 1.0f / len : 0.0f;
        out = worldView;
        for (int i = 0; i < 12; ++i)
            out.m_Data[i] *= k;
        out.m_Data[12] = out.m_Data[13] = out.m_Data[14] = 0.0f;
        return;
    }
    default:
        VOREL_ERROR_FORMAT("Unknown TexGen mode %d", u.texGen);
        out.SetIdentity();
        return;
    }
}

namespace
{
// One built-in matrix into its uniform, or into its uniform block's buffer at the member's offset
// (a program with uniform blocks keeps the generated programs' transforms there).
void WriteBuiltinMatrix(DeviceStateGLES20& state, const GpuProgramParameters& params, UniformCacheGLES& cache,
                        const BuiltinShaderParamIndices::MatrixParamData& entry, int rows, const float* value)
{
    if (entry.constantBuffer < 0)
    {
        SetUniformMatrix(cache, entry.gpuIndex, rows, value);
        return;
    }
    // The entry names its block by the block's property name.
    for (const GpuProgramParameters::ConstantBuffer& block : params.GetConstantBuffers())
    {
        if (block.nameIndex != entry.constantBuffer)
            continue;
        const int buffer = state.constantBuffers.Find(block.nameIndex, block.bindIndex, block.size);
        if (buffer >= 0 && entry.gpuIndex >= 0 && entry.gpuIndex + rows * 16 <= block.size)
            state.constantBuffers.SetValue(buffer, entry.gpuIndex, value, rows == 3 ? 48 : 64);
        return;
    }
}
} // namespace

void ApplyBuiltinMatricesGLES(DeviceStateGLES20& state, const BuiltinShaderParamValues& builtins,
                              const GpuProgramParameters& params, UniformCacheGLES& cache)
{
    const BuiltinShaderParamIndices& table = params.GetBuiltinParams();
    Matrix4x4f worldView;
    GetWorldViewMatrixGLES(state, builtins, worldView);
    Matrix4x4f m, t;
    const int mvp = table.mat[kShaderInstanceMatMVP].gpuIndex;
    if (mvp >= 0)
    {
        MultiplyMatrix4x4(&builtins.GetMatrixParam(kShaderMatProj), &worldView, &m);
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatMVP], 4, m.m_Data);
    }
    if (table.mat[kShaderInstanceMatMV].gpuIndex >= 0)
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatMV], 4, worldView.m_Data);
    if (table.mat[kShaderInstanceMatM].gpuIndex >= 0)
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatM], 4, state.worldMatrix.m_Data);
    if (table.mat[kShaderInstanceMatInvM].gpuIndex >= 0)
    {
        m = state.worldMatrix;
        ScaleCorrectGLES(state, builtins, m);
        InvertMatrix4x4General3D(m, m);
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatInvM], 4, m.m_Data);
    }
    if (table.mat[kShaderInstanceMatTransMV].gpuIndex >= 0)
    {
        m = worldView;
        m.Transpose();
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatTransMV], 4, m.m_Data);
    }
    if (table.mat[kShaderInstanceMatInvTransMV].gpuIndex >= 0)
    {
        m = worldView;
        ScaleCorrectGLES(state, builtins, m);
        InvertMatrix4x4General3D(m, m);
        m.Transpose();
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatInvTransMV], 4, m.m_Data);
    }
    if (table.mat[kShaderInstanceMatNormalMatrix].gpuIndex >= 0)
    {
        m = worldView;
        m.m_Data[12] = m.m_Data[13] = m.m_Data[14] = 0.0f;
        ScaleCorrectGLES(state, builtins, m);
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatNormalMatrix], 3, m.m_Data);
    }
    const BuiltinShaderParamIndices::MatrixParamData& scale = table.mat[kShaderInstanceVecScale];
    if (scale.gpuIndex >= 0)
    {
        const float* v = &builtins.GetInstanceVectorParam().x;
        switch (scale.rows)
        {
        case 1: SetUniform1(cache, false, scale.gpuIndex, v); break;
        case 2: SetUniform2(cache, false, scale.gpuIndex, v); break;
        case 3: SetUniform3(cache, false, scale.gpuIndex, v); break;
        default: SetUniform4(cache, false, scale.gpuIndex, v); break;
        }
    }
    for (int i = 0; i < 8; ++i)
    {
        const int location = table.mat[kShaderInstanceMatTexture0 + i].gpuIndex;
        if (location < 0)
            continue;
        ComputeTextureMatrixGLES(state, i, worldView, t);
        WriteBuiltinMatrix(state, params, cache, table.mat[kShaderInstanceMatTexture0 + i], 4, t.m_Data);
    }
}
