#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GLErrorReportingGLES.h"
#include "Runtime/GfxDevice/GLES/DrawPreparationGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace
{
// Constant buffers found in programs are registered with the device's buffer manager (used only
// while the device runs with uniform buffers).
void RegisterConstantBufferInfo(void* user, int nameIndex, int size)
{
    static_cast<GfxDeviceGLES*>(user)->GetState().constantBuffers.Create(nameIndex, size);
}

PresentCallbackGLES g_GLESPresentCallback = nullptr;
LostContextHooksGLES g_LostContextHooks = {nullptr, nullptr, nullptr};
} // namespace

void SetLostContextHooksGLES(const LostContextHooksGLES* hooks)
{
    g_LostContextHooks = hooks ? *hooks : LostContextHooksGLES{nullptr, nullptr, nullptr};
}

void SetPresentCallback(PresentCallbackGLES callback)
{
    g_GLESPresentCallback = callback;
}

void CallPresentCallback(const GfxDeviceStats& frameStats)
{
    if (g_GLESPresentCallback)
        g_GLESPresentCallback(frameStats);
}

GfxDeviceGLES::GfxDeviceGLES(int glslVersion) : m_GlslVersion(glslVersion)
{
    NoteGLESDeviceMadeForProgramFactory();
    InitDeviceStateGLES(m_State);
    m_GlslValues.state = &m_State;
    m_GlslValues.builtins = &m_BuiltinParamValues;
    m_GlslValues.fog = &m_FogParams;
    m_GlslValues.setConstantBufferInfo = &RegisterConstantBufferInfo;
    m_GlslValues.user = this;
    SetGlslDeviceValuesGLES(&m_GlslValues);
}

void GfxDeviceGLES::FinishConstruction(GfxDeviceRenderer renderer)
{
    InstallGLErrorReportingGLES();
    OnCreate();
    InvalidateState();
    m_Renderer = renderer;
    m_IsThreadable = true;
    m_UsesGLClipSpace = true;
    m_NeedsHalfTexelOffset = false;
    m_State.currentBlendState = nullptr;
    m_State.currentDepthState = nullptr;
    m_State.currentStencilState = nullptr;
    m_State.currentRasterState = nullptr;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    NoteGLESDeviceGoneForProgramFactory();
    // The checking table goes with the device, as the debug callback goes with its context.
    RemoveGLErrorCheckingTableGLES();
    m_State.fixedFunctionCache.Clear();
    ResetImmediateBuffer(m_State.immediate);
    m_State.constantBuffers.Clear();
    ResetBufferMirrorGLES();
    if (GetGlslDeviceValuesGLES() == &m_GlslValues)
        SetGlslDeviceValuesGLES(nullptr);
}

void GfxDeviceGLES::InvalidateState()
{
    m_FogParams.mode = kFogModeUnknown;
    for (float& c : m_FogParams.color)
        c = -1.0f;
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    Matrix4x4f identity;
    identity.SetIdentity();
    m_State.worldViewMatrix = identity;
    m_State.worldMatrix = identity;
    m_State.projectionMatrix = identity;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, identity);
    m_State.matrixDirty = 7;
    ResetDeviceStateCacheGLES(m_State);
    ResetBufferMirrorGLES();
    ForgetAppliedViewport();
    InvalidateTargets();
    const Vector4f one(1, 1, 1, 1), zero(0, 0, 0, 0);
    for (int v = kBuiltinMaterialEmissionGLES; v <= kBuiltinMaterialShininessGLES; ++v)
        m_BuiltinParamValues.SetVectorParam(v, one);
    m_BuiltinParamValues.SetVectorParam(kBuiltinAlphaTestReferenceGLES, zero);
    m_BuiltinParamValues.SetVectorParam(kShaderVecFogColor, zero);
    m_BuiltinParamValues.SetVectorParam(kShaderVecFogParams, zero);
    m_BuiltinParamValues.SetVectorParam(kBuiltinFFColorGLES, one);
    for (int i = 0; i < 8; ++i)
        m_BuiltinParamValues.SetVectorParam(kBuiltinTextureEnvColor0GLES + i, zero);
}

bool GfxDeviceGLES::IsValidState()
{
    if (m_ContextLost)
        return false;
    GraphicsResetStatusFunctionGLES resetStatus = GetGraphicsResetStatusFunctionGLES();
    if (resetStatus == nullptr)
        return true;
    const GLenum status = resetStatus();
    if (status == GL_NO_ERROR)
        return true;
    m_ContextLost = true;
    VOREL_LOG(FormatString("OpenGL ES context lost (reset status 0x%04X): recreating graphics resources", (unsigned)status));
    return false;
}

bool GfxDeviceGLES::HandleInvalidState()
{
    if (!m_ContextLost)
        return true;
    const LostContextHooksGLES hooks = g_LostContextHooks;
    if (hooks.recreateContext && !hooks.recreateContext(hooks.user))
        return false;
    if (hooks.installBackBuffer)
        hooks.installBackBuffer(hooks.user);
    RecreateResources();
    if (hooks.installBackBuffer)
        hooks.installBackBuffer(hooks.user);
    m_ContextLost = false;
    // A frame begun on the lost context starts again on the new back buffer, so the frame-start
    // rule (the clear at its first draw) holds there too.
    if (IsInsideFrame())
        BeginFrame();
    return true;
}

void GfxDeviceGLES::ForgetAppliedViewport()
{
    for (int i = 0; i < 4; ++i)
        m_AppliedViewport[i] = m_AppliedScissor[i] = -1;
}

// ---------------------------------------------------------------------------------------------
// State objects, transforms, fixed-function state and programs.

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& s) { return CreateBlendStateGLES(m_State, s); }
const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& s) { return CreateDepthStateGLES(m_State, s); }
const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& s) { return CreateStencilStateGLES(m_State, s); }
const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& s) { return CreateRasterStateGLES(m_State, s); }

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    SetBlendStateGLES(m_State, static_cast<const DeviceBlendStateGLES*>(state), alphaRef);
}
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    SetRasterStateGLES(m_State, static_cast<const DeviceRasterStateGLES*>(state));
}
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    SetDepthStateGLES(m_State, static_cast<const DeviceDepthStateGLES*>(state));
}
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    SetStencilStateGLES(m_State, static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}
void GfxDeviceGLES::SetUserBackfaceMode(bool enable) { SetUserBackfaceGLES(m_State, enable); }

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16]) { SetWorldMatrixGLES(m_State, matrix); }
void GfxDeviceGLES::SetViewMatrix(const float matrix[16]) { SetViewMatrixGLES(m_State, m_BuiltinParamValues, matrix); }
void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    SetProjectionMatrixGLES(m_State, m_BuiltinParamValues, matrix);
}
void GfxDeviceGLES::GetWorldViewMatrix(float outMatrix[16]) const
{
    Matrix4x4f m;
    GetWorldViewMatrixGLES(const_cast<DeviceStateGLES20&>(m_State), m_BuiltinParamValues, m);
    memcpy(outMatrix, m.m_Data, sizeof(float) * 16);
}
const float* GfxDeviceGLES::GetWorldMatrix() const { return m_State.worldMatrix.m_Data; }
const float* GfxDeviceGLES::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).m_Data; }
const float* GfxDeviceGLES::GetProjectionMatrix() const { return m_State.projectionMatrix.m_Data; }
const float* GfxDeviceGLES::GetDeviceProjectionMatrix() const { return m_State.projectionMatrix.m_Data; }
void GfxDeviceGLES::SetTransformFlags(int scaleKind, bool oddNegativeScale)
{
    SetTransformFlagsGLES(m_State, scaleKind, oddNegativeScale);
}

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    SetFFLightingGLES(m_State, on, separateSpecular, colorMaterial);
}
void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    SetMaterialGLES(m_State, ambient, diffuse, specular, emissive, shininess);
}
void GfxDeviceGLES::SetColor(const float color[4])
{
    SetColorGLES(m_State, color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    SetViewportGLES(m_State, x, y, width, height);
    if (AppliesViewportAtOnce())
        ApplyViewportAndScissor();
}
void GfxDeviceGLES::GetViewport(int out[4]) const { memcpy(out, m_State.viewport, sizeof(int) * 4); }
void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    SetScissorRectGLES(m_State, x, y, width, height);
    if (AppliesViewportAtOnce())
        ApplyViewportAndScissor();
}
void GfxDeviceGLES::DisableScissor() { DisableScissorGLES(m_State); }
bool GfxDeviceGLES::IsScissorEnabled() const { return IsScissorEnabledGLES(m_State); }
void GfxDeviceGLES::GetScissorRect(int out[4]) const { memcpy(out, m_State.scissorRect, sizeof(int) * 4); }

void GfxDeviceGLES::ApplyViewportAndScissor()
{
    const int* v = m_State.viewport;
    if (memcmp(v, m_AppliedViewport, sizeof(m_AppliedViewport)) != 0)
    {
        GLES().Viewport(v[0], v[1], v[2], v[3]);
        memcpy(m_AppliedViewport, v, sizeof(m_AppliedViewport));
    }
    const int* s = m_State.scissorRect;
    if (m_State.scissorEnabled == 1 && memcmp(s, m_AppliedScissor, sizeof(m_AppliedScissor)) != 0)
    {
        GLES().Scissor(s[0], s[1], s[2], s[3]);
        memcpy(m_AppliedScissor, s, sizeof(m_AppliedScissor));
    }
}

TextureCombinersHandle* GfxDeviceGLES::CreateTextureCombiners(int count, const void* texEnvs)
{
    return reinterpret_cast<TextureCombinersHandle*>(
        CreateTextureCombinersGLES(count, static_cast<const TextureStageDescGLES*>(texEnvs)));
}
void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle*& combiners)
{
    TextureCombinersGLES* c = reinterpret_cast<TextureCombinersGLES*>(combiners);
    DeleteTextureCombinersGLES(c);
    combiners = nullptr;
}
void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle* combiners, const Tintscript::PropertySheet* props)
{
    if (combiners != nullptr)
        SetTextureCombinersGLES(m_State, *reinterpret_cast<TextureCombinersGLES*>(combiners), props);
}
void GfxDeviceGLES::SetTexturesThreadable(const TextureStageSet& textures)
{
    if (textures.combiners != nullptr)
        SetTexturesThreadableGLES(m_State, *reinterpret_cast<const TextureCombinersGLES*>(textures.combiners),
                                  textures.textures, textures.texColors);
}
void GfxDeviceGLES::SetTexture(ShaderType, int unit, int, TextureID texture, TextureDimension dim, float)
{
    SetTextureGLES(m_State, unit, texture, dim);
}
void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension texDim, int filter, int wrap,
                                       int anisoLevel, bool hasMipMap)
{
    SetTextureParamsGLES(m_State, texture, texDim, filter, wrap, anisoLevel, hasMipMap);
}
void GfxDeviceGLES::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                          const float matrix[16])
{
    SetTextureTransformGLES(m_State, unit, dim, texGen, identity, matrix);
}
bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const { return IsPositionRequiredForTexGenGLES(m_State, unit); }
bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const { return IsNormalRequiredForTexGenGLES(m_State, unit); }
bool GfxDeviceGLES::IsPositionRequiredForTexGenAny() const { return IsPositionRequiredForTexGenAnyGLES(m_State); }
bool GfxDeviceGLES::IsNormalRequiredForTexGenAny() const { return IsNormalRequiredForTexGenAnyGLES(m_State); }
bool GfxDeviceGLES::UsesTexGenUnits() const { return UsesTexGenUnitsGLES(m_State); }
bool GfxDeviceGLES::UsesProjectiveTextureUnits() const { return UsesProjectiveTextureUnitsGLES(m_State); }

bool GfxDeviceGLES::HasActiveGpuProgram() const { return HasActiveGpuProgramGLES(m_State); }
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount],
                                           const GpuProgramParameters* params[kShaderTypeCount],
                                           const uint8_t* paramsBuffer[kShaderTypeCount])
{
    SetShadersThreadableGLES(m_State, programs, params, paramsBuffer);
}
void GfxDeviceGLES::CreateShadersThreadable(ShaderProgramVariants& programs, int fogMode)
{
    Tintscript::SubProgram& sub = reinterpret_cast<Tintscript::SubProgram&>(programs);
    GpuProgram* program = sub.GetGpuProgram();
    if (program == nullptr || program->GetType() != kShaderProgramGLSLES)
        return;
    GpuProgramParameters* params = sub.GetParameters(fogMode < 0 ? 0 : (fogMode & 3));
    if (params != nullptr)
        PrepareFogVariant(static_cast<GlslGpuProgramGLES&>(*program), fogMode, *params, sub.GetChannels());
}
void GfxDeviceGLES::DestroySubProgram(ShaderSubProgram* subprogram)
{
    if (subprogram == nullptr)
        return;
    Tintscript::DeleteSubProgram(subprogram);
    delete subprogram;
}

void GfxDeviceGLES::DisableLights(int firstLight) { DisableLightsGLES(m_State, m_BuiltinParamValues, firstLight); }
void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    SetLightTypeGLES(m_State, light, data.type);
    ComputeVertexLightValues(*this, light, data);
}
void GfxDeviceGLES::SetAmbient(const float ambient[4]) { SetAmbientGLES(m_State, m_BuiltinParamValues, ambient); }
void GfxDeviceGLES::EnableFog(const GfxFogParams& fog) { EnableFogGLES(m_FogParams, fog); }
void GfxDeviceGLES::DisableFog() { DisableFogGLES(m_FogParams); }

void GfxDeviceGLES::BeforeDrawCall(bool)
{
    FlushPendingTargets(false);
    const GpuProgramParameters* params =
        PrepareDrawGLES(m_State, m_BuiltinParamValues, m_FogParams, m_MaterialProperties, m_GlslVersion);
    SetBuiltinParamIndices(kShaderVertex, params ? &params->GetBuiltinParams() : nullptr);
    // Uniform blocks written by the preparation reach their buffers and binding points.
    if (GetGraphicsCaps().hasUniformBuffers)
        m_State.constantBuffers.Commit();
}

void GfxDeviceGLES::AddDrawStats(int primitives, int vertices, uint64_t elapsedTicks)
{
    m_Stats.AddDrawCall(primitives, vertices);
    m_Stats.counters.drawTime += elapsedTicks;
}

// ---------------------------------------------------------------------------------------------
// Clear, vertex buffers, textures, frames.

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    FlushPendingTargets(true);
    if (!CurrentTargetTakesColor())
        clearFlags &= ~(uint32_t)kGfxClearColor;
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (m_State.colorMask != 15)
        {
            GLES().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorMask = 15;
            m_State.currentBlendState = nullptr;
        }
        GLES().ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        if (m_State.depthWrite != 1)
            GLES().DepthMask(GL_TRUE);
        m_State.depthWrite = 1;
        m_State.currentDepthState = nullptr;
        GLES().ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        DeviceStateGLES20::StencilMirror& m = m_State.stencil;
        if (m.writeMask[0] != 0xFF || m.writeMask[1] != 0xFF)
        {
            GLES().StencilMask(0xFF);
            m.writeMask[0] = m.writeMask[1] = 0xFF;
            m_State.currentStencilState = nullptr;
        }
        GLES().ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    GLES().Clear(mask);
}

void GfxDeviceGLES::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

void GfxDeviceGLES::SetRenderSurfaceFlags(RenderSurfaceHandle rs, uint32_t setFlags, uint32_t keepMask)
{
    if (rs)
        rs->flags = (rs->flags & keepMask) | setFlags;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const NativeHandle handle = GLTextureNameMap::Find(texture);
    if (handle == 0)
        return;
    GetMemoryManager().UnregisterExternalAllocation(texture);
    GLuint name = (GLuint)handle;
    if (!IsForgettingLostContextNamesGLES())
        GLES().DeleteTextures(1, &name);
    const int units = std::min(GetGraphicsCaps().maxTexUnits, (int)kMaxSupportedTextureUnitsGLES);
    for (int i = 0; i < units; ++i)
        if (m_State.textureUnits[i].glTexture == (int)name)
            InitTextureUnitState(m_State.textureUnits[i]);
    GLTextureNameMap::Remove(texture);
    // Drivers that reuse a deleted name at once are kept from it by one more name, left unused.
    if (GetGraphicsCaps().gles.isMaliEmulator && !IsForgettingLostContextNamesGLES())
    {
        GLuint spare = 0;
        GLES().GenTextures(1, &spare);
    }
}

NativeHandle GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    return GLTextureNameMap::Find(texture);
}

void GfxDeviceGLES::PresentFrame()
{
    CallPresentCallback(m_Stats);
}

void GfxDeviceGLES::FinishRendering()
{
    GLES().Finish();
}

// ---------------------------------------------------------------------------------------------
// Immediate mode.

void GfxDeviceGLES::ImmediateBegin(GfxPrimitiveType type)
{
    m_State.immediate.mode = (int)type;
    m_State.immediate.vertices.clear();
}

void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES20& imm = m_State.immediate;
    const size_t n = imm.vertices.size();
    if (n >= 2044)
    {
        if (imm.mode == kPrimitiveTriangles)
        {
            if (n % 3 == 0)
            {
                ImmediateEnd();
                ImmediateBegin(kPrimitiveTriangles);
            }
        }
        else if (n % 4 == 0)
        {
            const int mode = imm.mode;
            if (mode == kPrimitiveTriangleStrip)
            {
                // The next strip starts with the last two vertices, so no triangle is lost at the
                // cut; n is even, so the winding carries on.
                const ImmediateVertexGLES20 a = imm.vertices[n - 2], b = imm.vertices[n - 1];
                ImmediateEnd();
                ImmediateBegin((GfxPrimitiveType)mode);
                imm.vertices.push_back(a);
                imm.vertices.push_back(b);
            }
            else
            {
                ImmediateEnd();
                ImmediateBegin((GfxPrimitiveType)mode);
            }
        }
    }
    imm.current.position[0] = x;
    imm.current.position[1] = y;
    imm.current.position[2] = z;
    if (imm.vertices.size() == imm.vertices.capacity())
        imm.vertices.reserve(std::max<size_t>(64, imm.vertices.capacity() * 2));
    imm.vertices.push_back(imm.current);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    float* n = m_State.immediate.current.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    const float in[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
    {
        const float v = in[i];
        m_State.immediate.current.color[i] = v < 0.0f ? 0 : (v > 1.0f ? 255 : (uint8_t)(v * 255.0f));
    }
}

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float z)
{
    const int count = std::min(GetGraphicsCaps().gles.maxTexCoords, 16);
    for (int i = 0; i < count; ++i)
    {
        float* t = m_State.immediate.current.texCoords[i];
        t[0] = x;
        t[1] = y;
        t[2] = z;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 7)
    {
        VOREL_ERROR("Invalid unit for texcoord");
        return;
    }
    float* t = m_State.immediate.current.texCoords[unit];
    t[0] = x;
    t[1] = y;
    t[2] = z;
}


size_t GfxDeviceGLES::DrawableImmediateVertexCount()
{
    ImmediateModeGLES20& imm = m_State.immediate;
    if (imm.mode < kPrimitiveTriangles || imm.mode > kPrimitiveLines)
        imm.vertices.clear();
    return imm.vertices.size();
}

void GfxDeviceGLES::DrawImmediateVertices(int mode, int count)
{
    SetVertexColorsPresent(true);
    SetCurrentPrimitiveKind(m_State, mode);
    BeforeDrawCall(true);
    int primitives = 0;
    switch (mode)
    {
    case kPrimitiveTriangles:
        GLES().DrawArrays(GL_TRIANGLES, 0, count);
        primitives = count / 3;
        break;
    case kPrimitiveTriangleStrip:
        GLES().DrawArrays(GL_TRIANGLE_STRIP, 0, count);
        primitives = count - 2;
        break;
    case kPrimitiveQuads:
        GLES().DrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, nullptr);
        primitives = count / 2;
        break;
    default:
        GLES().DrawArrays(GL_LINES, 0, count);
        primitives = count / 2;
        break;
    }
    m_Stats.AddDrawCall(primitives, count);
    m_State.immediate.vertices.clear();
}

void GfxDeviceGLES::ForgetSharedContextNames()
{
    GLTextureNameMap::ForEach([](TextureID id, NativeHandle, void*) { GetMemoryManager().UnregisterExternalAllocation(id); },
                              nullptr);
    GLTextureNameMap::Clear();
    for (TextureUnitStateGLES20& unit : m_State.textureUnits)
        InitTextureUnitState(unit);
    m_State.fixedFunctionCache.Clear();
    // The programs report their uniform blocks again when they are made anew.
    m_State.constantBuffers.Clear();
}
