#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace TextureStagesGLESDetail
{
void SetUnitTexGenBits(DeviceStateGLES20& state, int unit)
{
    const uint32_t bit = 1u << unit;
    const TextureUnitStateGLES20& u = state.textureUnits[unit];
    state.texGenPositionUnits = u.needsPosition ? (state.texGenPositionUnits | bit) : (state.texGenPositionUnits & ~bit);
    state.texGenNormalUnits = u.needsNormal ? (state.texGenNormalUnits | bit) : (state.texGenNormalUnits & ~bit);
}

// Stages resolved on the stack up to this count, beyond it in temporary memory.
enum { kStackStages = 8 };
} // namespace TextureStagesGLESDetail

using namespace TextureStagesGLESDetail;

TextureCombinersGLES* CreateTextureCombinersGLES(int count, const TextureStageDescGLES* stages)
{
    if (count < 0 || count + 3 >= GetGraphicsCaps().maxVertexAttributes)
        return nullptr;
    TextureCombinersGLES* c = new TextureCombinersGLES;
    c->stageCount = count;
    c->stages = count > 0 ? new TextureStageDescGLES[(size_t)count] : nullptr;
    for (int i = 0; i < count; ++i)
        c->stages[i] = stages[i];
    return c;
}

void DeleteTextureCombinersGLES(TextureCombinersGLES*& combiners)
{
    if (combiners)
    {
        delete[] combiners->stages;
        delete combiners;
    }
    combiners = nullptr;
}

void ResolveTexEnvColor(const TexEnvColorRefGLES& ref, const Tintscript::PropertySheet* sheet, float out[4])
{
    if (ref.vectorProperty.index != -1)
    {
        const Vector4f& v = Tintscript::PropertySheet::GetVectorValue(sheet, ref.vectorProperty);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        out[3] = v.w;
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = ref.componentProperties[i].index != -1
                     ? Tintscript::PropertySheet::GetFloatValue(sheet, ref.componentProperties[i])
                     : ref.literals[i];
}

void SetTextureCombinersGLES(DeviceStateGLES20& state, const TextureCombinersGLES& combiners,
                             const Tintscript::PropertySheet* sheet)
{
    const int count = combiners.stageCount;
    TexEnvData stackTextures[kStackStages];
    Vector4f stackColors[kStackStages];
    TexEnvData* textures = stackTextures;
    Vector4f* colors = stackColors;
    if (count > kStackStages)
    {
        textures = static_cast<TexEnvData*>(VOREL_MALLOC(kMemTempAlloc, sizeof(TexEnvData) * (size_t)count));
        colors = static_cast<Vector4f*>(VOREL_MALLOC(kMemTempAlloc, sizeof(Vector4f) * (size_t)count));
    }
    const int bound = std::min(count, GetGraphicsCaps().maxTexUnits);
    for (int i = 0; i < count; ++i)
    {
        memset(&textures[i], 0, sizeof(TexEnvData));
        if (i < bound)
        {
            const TextureStageDescGLES& stage = combiners.stages[i];
            Tintscript::TexEnv* env = Tintscript::PropertySheet::GetTexEnvForName(sheet, stage.texEnvName, stage.dimension);
            if (env)
                env->PrepareData(i, env->m_MatrixName, sheet, textures[i]);
        }
        float c[4];
        ResolveTexEnvColor(combiners.stages[i].constantColor, sheet, c);
        colors[i] = Vector4f(c[0], c[1], c[2], c[3]);
    }
    SetTexturesThreadableGLES(state, combiners, textures, colors);
    if (count > kStackStages)
    {
        VOREL_FREE(kMemTempAlloc, textures);
        VOREL_FREE(kMemTempAlloc, colors);
    }
}

void SetTexturesThreadableGLES(DeviceStateGLES20& state, const TextureCombinersGLES& combiners,
                               const TexEnvData* textures, const Vector4f* colors)
{
    const int units = std::min(GetGraphicsCaps().maxTexUnits, (int)kMaxSupportedTextureUnitsGLES);
    const int n = std::min(combiners.stageCount, units);
    state.activeTextureUnitCount = n;
    for (int i = 0; i < n; ++i)
    {
        const TexEnvData& t = textures[i];
        const int dimension = t.flags & 0xF;
        SetTextureGLES(state, i, t.textureID, dimension);
        if (i < 8)
            SetTextureTransformGLES(state, i, dimension, (t.flags >> 4) & 0xF, (t.flags & 0x100) != 0, t.matrix);
        TextureUnitStateGLES20& unit = state.textureUnits[i];
        unit.envColor[0] = colors[i].x;
        unit.envColor[1] = colors[i].y;
        unit.envColor[2] = colors[i].z;
        unit.envColor[3] = colors[i].w;
        unit.colorCombiner = combiners.stages[i].colorCombiner;
        unit.alphaCombiner = combiners.stages[i].alphaCombiner;
    }
    for (int i = n; i < units; ++i)
    {
        state.texGenPositionUnits &= ~(1u << i);
        state.texGenNormalUnits &= ~(1u << i);
    }
    state.currentProgram = nullptr;
    if (state.activeTextureUnit != 0)
    {
        GLES().ActiveTexture(GL_TEXTURE0);
        state.activeTextureUnit = 0;
    }
}

unsigned GetOrCreateGLTextureName(TextureID texture)
{
    const NativeHandle recorded = GLTextureNameMap::Find(texture);
    if (recorded != 0)
        return (unsigned)recorded;
    GLuint name = 0;
    GLES().GenTextures(1, &name);
    GLTextureNameMap::Register(texture, (NativeHandle)name);
    return name;
}

void SetTextureGLES(DeviceStateGLES20& state, int unit, TextureID texture, int dimension)
{
    if ((unsigned)unit >= (unsigned)kMaxSupportedTextureUnitsGLES)
        return;
    const int name = (int)GLTextureNameMap::Find(texture);
    TextureUnitStateGLES20& u = state.textureUnits[unit];
    if (unit < state.activeTextureUnitCount && u.glTexture == name)
        return;
    if (unit != state.activeTextureUnit)
    {
        GLES().ActiveTexture(GL_TEXTURE0 + (GLenum)unit);
        state.activeTextureUnit = unit;
    }
    const GLenum target = GLESTextureTarget(dimension);
    if (target != 0)
        GLES().BindTexture(target, (GLuint)name);
    if (unit >= state.activeTextureUnitCount)
        state.activeTextureUnitCount = unit + 1;
    u.glTexture = name;
    u.dimension = dimension;
    if (u.texGen == -1)
        u.texGen = 0;
    SetUnitTexGenBits(state, unit);
}

void BindTextureForEditingGLES(DeviceStateGLES20& state, TextureID texture, int dimension)
{
    SetTextureGLES(state, 0, texture, dimension);
    if (state.activeTextureUnit != 0)
    {
        GLES().ActiveTexture(GL_TEXTURE0);
        state.activeTextureUnit = 0;
    }
}

void SetTextureParamsGLES(DeviceStateGLES20& state, TextureID texture, int dimension, int filter, int wrap,
                          int anisoLevel, bool hasMipMap)
{
    GetOrCreateGLTextureName(texture);
    BindTextureForEditingGLES(state, texture, dimension);
    const GLenum target = GLESTextureTarget(dimension);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (target != 0)
    {
        if (caps.maxAnisoLevel > 1)
            GLES().TexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisoLevel, caps.maxAnisoLevel));
        const GLint wrapGL = (GLint)kGLESWrapModes[wrap == kTexWrapClamp ? 1 : 0];
        GLES().TexParameteri(target, GL_TEXTURE_WRAP_S, wrapGL);
        GLES().TexParameteri(target, GL_TEXTURE_WRAP_T, wrapGL);
        if (filter == kTexFilterTrilinear && !hasMipMap)
            filter = kTexFilterBilinear;
        const GLint mag = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
        GLES().TexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
        const int mipIndex = filter < 0 ? 0 : (filter > 2 ? 2 : filter);
        GLES().TexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? (GLint)kGLESMipFilters[mipIndex] : mag);
    }
    SetTextureGLES(state, 0, 0, kTexDim2D);
}

void SetTextureTransformGLES(DeviceStateGLES20& state, int unit, int dimension, int texGen, bool identity,
                             const float matrix[16])
{
    if ((unsigned)unit >= (unsigned)kMaxSupportedTextureUnitsGLES)
        return;
    TextureUnitStateGLES20& u = state.textureUnits[unit];
    SetTextureUnitTexGen(u, texGen);
    if (identity)
        u.matrix.SetIdentity();
    else
        memcpy(u.matrix.m_Data, matrix, sizeof(float) * 16);
    u.identityMatrix = identity ? 1 : 0;
    u.projectedMatrix = 0;
    if (dimension == kTexDim2D && !identity)
        u.projectedMatrix = (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f) ? 1 : 0;
    SetUnitTexGenBits(state, unit);
}

bool IsPositionRequiredForTexGenGLES(const DeviceStateGLES20& state, int unit)
{
    if (unit < 0 || unit >= state.activeTextureUnitCount || state.currentProgram != nullptr)
        return false;
    return state.textureUnits[unit].needsPosition != 0;
}

bool IsNormalRequiredForTexGenGLES(const DeviceStateGLES20& state, int unit)
{
    if (unit < 0 || unit >= state.activeTextureUnitCount || state.currentProgram != nullptr)
        return false;
    return state.textureUnits[unit].needsNormal != 0;
}

bool IsPositionRequiredForTexGenAnyGLES(const DeviceStateGLES20& state)
{
    return state.texGenPositionUnits != 0 && state.currentProgram == nullptr;
}

bool IsNormalRequiredForTexGenAnyGLES(const DeviceStateGLES20& state)
{
    return state.texGenNormalUnits != 0 && state.currentProgram == nullptr;
}

bool UsesTexGenUnitsGLES(const DeviceStateGLES20& state)
{
    if (state.currentProgram != nullptr)
        return false;
    for (int i = 0; i < state.activeTextureUnitCount && i < kMaxSupportedTextureUnitsGLES; ++i)
        if (state.textureUnits[i].texGen != 0)
            return true;
    return false;
}

bool UsesProjectiveTextureUnitsGLES(const DeviceStateGLES20& state)
{
    if (state.currentProgram != nullptr)
        return false;
    for (int i = 0; i < state.activeTextureUnitCount && i < kMaxSupportedTextureUnitsGLES; ++i)
        if (state.textureUnits[i].projectedMatrix != 0)
            return true;
    return false;
}
