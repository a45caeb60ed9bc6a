#include "Runtime/GraphicsDevice/GfxDeviceGLES20.h"
#include "Runtime/GraphicsDevice/DrawPreparationGLES.h"
#include "Runtime/GraphicsDevice/GLESCaps.h"
#include "Runtime/GraphicsDevice/GLESFunctions.h"
#include "Runtime/GraphicsDevice/GlslUniformsGLES.h"
#include "Runtime/GraphicsDevice/ProgramBinaryCache.h"
#include "Runtime/GraphicsDevice/TextureStagesGLES.h"
#include "Runtime/GraphicsDevice/TransformsGLES.h"
#include "Runtime/GraphicsDevice/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace GfxDeviceGLES20Detail
{
PresentCallbackGLES g_PresentCallback = nullptr;

const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The device's constant-buffer report of the program code: this device has no uniform buffers.
void NoConstantBufferInfo(void*, int, int) {}
} // namespace GfxDeviceGLES20Detail

using namespace GfxDeviceGLES20Detail;

void SetPresentCallback(PresentCallbackGLES callback)
{
    g_PresentCallback = callback;
}

void CallPresentCallback(const GfxDeviceStats& frameStats)
{
    if (g_PresentCallback)
        g_PresentCallback(frameStats);
}

GfxDeviceGLES20::GfxDeviceGLES20()
{
    InitDeviceStateGLES(m_State);
    m_GlslValues.state = &m_State;
    m_GlslValues.builtins = &m_BuiltinParamValues;
    m_GlslValues.fog = &m_FogParams;
    m_GlslValues.setConstantBufferInfo = &NoConstantBufferInfo;
    m_GlslValues.user = this;
    SetGlslDeviceValuesGLES(&m_GlslValues);
    PrintConsole("Creating OpenGLES2.0 graphics device\n");
    OnCreate();
    InvalidateState();
    m_Renderer = kGfxRendererGLES20;
    m_IsThreadable = true;
    m_UsesGLClipSpace = true;
    m_NeedsHalfTexelOffset = false;
    m_State.currentBlendState = nullptr;
    m_State.currentDepthState = nullptr;
    m_State.currentStencilState = nullptr;
    m_State.currentRasterState = nullptr;
    m_State.scratchFramebuffers[0] = m_State.scratchFramebuffers[1] = 0;
    // The back-buffer records: framebuffer 0 until the platform wraps its own.
    m_BackColor = RenderSurfaceGLES();
    m_BackColor.colorSurface = true;
    m_BackColor.backBuffer = true;
    m_BackDepth = RenderSurfaceGLES();
    m_BackDepth.backBuffer = true;
    m_PlaceholderColor = RenderSurfaceGLES();
    m_PlaceholderColor.colorSurface = true;
    m_PlaceholderDepth = RenderSurfaceGLES();
    m_BackBufferSetup = RenderTargetSetupGLES();
    m_BackBufferSetup.color[0] = &m_BackColor;
    m_BackBufferSetup.depth = &m_BackDepth;
    m_BackBufferSetup.colorCount = 1;
    m_CurrentSetup = m_ActiveSetup = m_BackBufferSetup;
    m_FramebufferCache[m_BackBufferSetup] = 0;
    m_SetupBound = true;
    SetBackBufferColorSurface(&m_BackColor);
    SetBackBufferDepthSurface(&m_BackDepth);
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    m_State.fixedFunctionCache.Clear();
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    for (auto& entry : m_FramebufferCache)
        if (entry.second != 0 && entry.second != m_BackBufferFramebuffer)
            GLES().DeleteFramebuffers(1, &entry.second);
    m_FramebufferCache.clear();
    for (unsigned& name : m_State.scratchFramebuffers)
        if (name != 0)
            GLES().DeleteFramebuffers(1, &name);
    ResetImmediateBuffer(m_State.immediate);
    m_State.constantBuffers.Clear();
    ResetBufferMirrorGLES();
    if (GetGlslDeviceValuesGLES() == &m_GlslValues)
        SetGlslDeviceValuesGLES(nullptr);
}

void GfxDeviceGLES20::InvalidateState()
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
    m_BoundFramebuffer = -1;
    for (int i = 0; i < 4; ++i)
        m_AppliedViewport[i] = m_AppliedScissor[i] = -1;
    if (IsGfxDeviceCreated() && &GetGfxDevice() == this)
    {
        m_SetupBound = false;
        CommitRenderTargets();
    }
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

// ---------------------------------------------------------------------------------------------
// State objects, transforms, fixed-function state and programs.

const DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& s) { return CreateBlendStateGLES(m_State, s); }
const DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& s) { return CreateDepthStateGLES(m_State, s); }
const DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& s) { return CreateStencilStateGLES(m_State, s); }
const DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const GfxRasterState& s) { return CreateRasterStateGLES(m_State, s); }

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    SetBlendStateGLES(m_State, static_cast<const DeviceBlendStateGLES*>(state), alphaRef);
}
void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    SetRasterStateGLES(m_State, static_cast<const DeviceRasterStateGLES*>(state));
}
void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    SetDepthStateGLES(m_State, static_cast<const DeviceDepthStateGLES*>(state));
}
void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    SetStencilStateGLES(m_State, static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}
void GfxDeviceGLES20::SetUserBackfaceMode(bool enable) { SetUserBackfaceGLES(m_State, enable); }

void GfxDeviceGLES20::SetWorldMatrix(const float matrix[16]) { SetWorldMatrixGLES(m_State, matrix); }
void GfxDeviceGLES20::SetViewMatrix(const float matrix[16]) { SetViewMatrixGLES(m_State, m_BuiltinParamValues, matrix); }
void GfxDeviceGLES20::SetProjectionMatrix(const float matrix[16])
{
    SetProjectionMatrixGLES(m_State, m_BuiltinParamValues, matrix);
}
void GfxDeviceGLES20::GetWorldViewMatrix(float outMatrix[16]) const
{
    Matrix4x4f m;
    GetWorldViewMatrixGLES(const_cast<DeviceStateGLES20&>(m_State), m_BuiltinParamValues, m);
    memcpy(outMatrix, m.m_Data, sizeof(float) * 16);
}
const float* GfxDeviceGLES20::GetWorldMatrix() const { return m_State.worldMatrix.m_Data; }
const float* GfxDeviceGLES20::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).m_Data; }
const float* GfxDeviceGLES20::GetProjectionMatrix() const { return m_State.projectionMatrix.m_Data; }
const float* GfxDeviceGLES20::GetDeviceProjectionMatrix() const { return m_State.projectionMatrix.m_Data; }
void GfxDeviceGLES20::SetTransformFlags(int scaleKind, bool oddNegativeScale)
{
    SetTransformFlagsGLES(m_State, scaleKind, oddNegativeScale);
}

void GfxDeviceGLES20::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    SetFFLightingGLES(m_State, on, separateSpecular, colorMaterial);
}
void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    SetMaterialGLES(m_State, ambient, diffuse, specular, emissive, shininess);
}
void GfxDeviceGLES20::SetColor(const float color[4])
{
    SetColorGLES(m_State, color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    SetViewportGLES(m_State, x, y, width, height);
    if (m_SetupBound)
        ApplyViewportAndScissor();
}
void GfxDeviceGLES20::GetViewport(int out[4]) const { memcpy(out, m_State.viewport, sizeof(int) * 4); }
void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    SetScissorRectGLES(m_State, x, y, width, height);
    if (m_SetupBound)
        ApplyViewportAndScissor();
}
void GfxDeviceGLES20::DisableScissor() { DisableScissorGLES(m_State); }
bool GfxDeviceGLES20::IsScissorEnabled() const { return IsScissorEnabledGLES(m_State); }
void GfxDeviceGLES20::GetScissorRect(int out[4]) const { memcpy(out, m_State.scissorRect, sizeof(int) * 4); }

void GfxDeviceGLES20::ApplyViewportAndScissor()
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

TextureCombinersHandle* GfxDeviceGLES20::CreateTextureCombiners(int count, const void* texEnvs)
{
    return reinterpret_cast<TextureCombinersHandle*>(
        CreateTextureCombinersGLES(count, static_cast<const TextureStageDescGLES*>(texEnvs)));
}
void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle*& combiners)
{
    TextureCombinersGLES* c = reinterpret_cast<TextureCombinersGLES*>(combiners);
    DeleteTextureCombinersGLES(c);
    combiners = nullptr;
}
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle* combiners, const Tintscript::PropertySheet* props)
{
    if (combiners != nullptr)
        SetTextureCombinersGLES(m_State, *reinterpret_cast<TextureCombinersGLES*>(combiners), props);
}
void GfxDeviceGLES20::SetTexturesThreadable(const TextureStageSet& textures)
{
    if (textures.combiners != nullptr)
        SetTexturesThreadableGLES(m_State, *reinterpret_cast<const TextureCombinersGLES*>(textures.combiners),
                                  textures.textures, textures.texColors);
}
void GfxDeviceGLES20::SetTexture(ShaderType, int unit, int, TextureID texture, TextureDimension dim, float)
{
    SetTextureGLES(m_State, unit, texture, dim);
}
void GfxDeviceGLES20::SetTextureParams(TextureID texture, TextureDimension texDim, int filter, int wrap,
                                       int anisoLevel, bool hasMipMap)
{
    SetTextureParamsGLES(m_State, texture, texDim, filter, wrap, anisoLevel, hasMipMap);
}
void GfxDeviceGLES20::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                          const float matrix[16])
{
    SetTextureTransformGLES(m_State, unit, dim, texGen, identity, matrix);
}
bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const { return IsPositionRequiredForTexGenGLES(m_State, unit); }
bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const { return IsNormalRequiredForTexGenGLES(m_State, unit); }
bool GfxDeviceGLES20::IsPositionRequiredForTexGenAny() const { return IsPositionRequiredForTexGenAnyGLES(m_State); }
bool GfxDeviceGLES20::IsNormalRequiredForTexGenAny() const { return IsNormalRequiredForTexGenAnyGLES(m_State); }

bool GfxDeviceGLES20::HasActiveGpuProgram() const { return HasActiveGpuProgramGLES(m_State); }
void GfxDeviceGLES20::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount],
                                           const GpuProgramParameters* params[kShaderTypeCount],
                                           const uint8_t* paramsBuffer[kShaderTypeCount])
{
    SetShadersThreadableGLES(m_State, programs, params, paramsBuffer);
}
void GfxDeviceGLES20::CreateShadersThreadable(ShaderProgramVariants& programs, int fogMode)
{
    Tintscript::SubProgram& sub = reinterpret_cast<Tintscript::SubProgram&>(programs);
    GpuProgram* program = sub.GetGpuProgram();
    if (program == nullptr || program->GetType() != kShaderProgramGLSLES)
        return;
    GpuProgramParameters* params = sub.GetParameters(fogMode < 0 ? 0 : (fogMode & 3));
    if (params != nullptr)
        PrepareFogVariant(static_cast<GlslGpuProgramGLES&>(*program), fogMode, *params, sub.GetChannels());
}
void GfxDeviceGLES20::DestroySubProgram(ShaderSubProgram* subprogram)
{
    if (subprogram == nullptr)
        return;
    Tintscript::DeleteSubProgram(subprogram);
    delete subprogram;
}

void GfxDeviceGLES20::DisableLights(int firstLight) { DisableLightsGLES(m_State, m_BuiltinParamValues, firstLight); }
void GfxDeviceGLES20::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    SetLightTypeGLES(m_State, light, data.type);
    ComputeVertexLightValues(*this, light, data);
}
void GfxDeviceGLES20::SetAmbient(const float ambient[4]) { SetAmbientGLES(m_State, m_BuiltinParamValues, ambient); }
void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog) { EnableFogGLES(m_FogParams, fog); }
void GfxDeviceGLES20::DisableFog() { DisableFogGLES(m_FogParams); }

void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    CommitRenderTargets();
    const GpuProgramParameters* params =
        PrepareDrawGLES(m_State, m_BuiltinParamValues, m_FogParams, m_MaterialProperties, 200);
    SetBuiltinParamIndices(kShaderVertex, params ? &params->GetBuiltinParams() : nullptr);
}

void GfxDeviceGLES20::AddDrawStats(int primitives, int vertices, uint64_t elapsedTicks)
{
    m_Stats.AddDrawCall(primitives, vertices);
    m_Stats.counters.drawTime += elapsedTicks;
}

// ---------------------------------------------------------------------------------------------
// Clear, vertex buffers, textures.

void GfxDeviceGLES20::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    CaptureDefaultFramebuffer();
    CommitRenderTargets();
    if (!CurrentTargetHasColor())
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
        GLES().ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    GLES().Clear(mask);
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    GLES2VBO* vbo = new GLES2VBO(*this);
    LinkVBO(vbo->GetListNode(), vbo);
    return vbo;
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicGLES2VBO& GfxDeviceGLES20::GetDynamicGLES2VBO()
{
    if (m_DynamicVBO == nullptr)
    {
        m_DynamicVBO = new DynamicGLES2VBO(*this);
        m_State.dynamicVBO = m_DynamicVBO;
    }
    return *m_DynamicVBO;
}

DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    return GetDynamicGLES2VBO();
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, uint32_t)
{
    VOREL_ERROR("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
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
}

NativeHandle GfxDeviceGLES20::GetNativeTexturePointer(TextureID texture)
{
    return GLTextureNameMap::Find(texture);
}

int GfxDeviceGLES20::GetDefaultRTFormat() const
{
    const int format = GetCurrentTargetFormat();
    return format >= 0 && format < kRTFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES20::GetDefaultHDRRTFormat() const
{
    return GetGraphicsCaps().supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

bool GfxDeviceGLES20::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    CommitRenderTargets();
    GLES().ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    EnsureFramebufferName(m_State.scratchFramebuffers[0]);
    EnsureFramebufferName(m_State.scratchFramebuffers[1]);
    return ReadPixelsToImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                            int height)
{
    EnsureFramebufferName(m_State.scratchFramebuffers[0]);
    EnsureFramebufferName(m_State.scratchFramebuffers[1]);
    CopyCurrentTargetToSurface(static_cast<RenderSurfaceGLES*>(color), x, y, width, height);
}

// ---------------------------------------------------------------------------------------------
// Frames.

void GfxDeviceGLES20::BeginFrame()
{
    m_InsideFrame = true;
    BindBackBuffer(true);
}

void GfxDeviceGLES20::EndFrame()
{
    if (HasDiscard())
    {
        BindBackBuffer(false);
        CommitRenderTargets();
        DiscardAttachments(false, true, true);
        BindBackBuffer(false);
    }
    m_InsideFrame = false;
}

void GfxDeviceGLES20::PresentFrame()
{
    CallPresentCallback(m_Stats);
}

void GfxDeviceGLES20::FinishRendering()
{
    GLES().Finish();
}

// ---------------------------------------------------------------------------------------------
// Immediate mode.

void GfxDeviceGLES20::ImmediateBegin(GfxPrimitiveType type)
{
    m_State.immediate.mode = (int)type;
    m_State.immediate.vertices.clear();
}

void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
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

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    float* n = m_State.immediate.current.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    const float in[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
    {
        const float v = in[i];
        m_State.immediate.current.color[i] = v < 0.0f ? 0 : (v > 1.0f ? 255 : (uint8_t)(v * 255.0f));
    }
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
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

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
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

void GfxDeviceGLES20::ImmediateEnd()
{
    ImmediateModeGLES20& imm = m_State.immediate;
    const size_t count = imm.vertices.size();
    if (count == 0)
        return;
    const int mode = imm.mode;
    if (mode < kPrimitiveTriangles || mode > kPrimitiveLines)
    {
        imm.vertices.clear();
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const size_t bytes = count * sizeof(ImmediateVertexGLES20);
    DynamicGLES2VBO& dynamic = GetDynamicGLES2VBO();
    uint8_t* storage = (uint8_t*)dynamic.AcquireTemporaryBuffer(GL_ARRAY_BUFFER, bytes, false);
    if (storage == nullptr)
    {
        imm.vertices.clear();
        return;
    }
    memcpy(storage, imm.vertices.data(), bytes);
    const unsigned vertexBuffer = dynamic.ReleaseTemporaryBuffer(bytes, false);
    const uint8_t* base = vertexBuffer ? nullptr : storage;
    if (mode == kPrimitiveQuads && imm.quadIndexBuffer == 0)
    {
        GLES().GenBuffers(1, &imm.quadIndexBuffer);
        BindElementBufferGLES(imm.quadIndexBuffer);
        GLES().BufferData(GL_ELEMENT_ARRAY_BUFFER, 12288, imm.quadIndices, GL_STATIC_DRAW);
        GetMemoryManager().RegisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer,
                                                                          imm.quadIndexBuffer),
                                                      12288, &imm, __FILE__, __LINE__);
    }
    BindArrayBufferGLES(vertexBuffer);
    BindElementBufferGLES(mode == kPrimitiveQuads ? imm.quadIndexBuffer : 0);
    const int stride = (int)sizeof(ImmediateVertexGLES20);
    VertexAttribPointerGLES(0, 3, GL_FLOAT, false, stride, base + 0);
    VertexAttribPointerGLES(2, 3, GL_FLOAT, false, stride, base + 12);
    VertexAttribPointerGLES(1, 4, GL_UNSIGNED_BYTE, true, stride, base + 24);
    uint32_t needed = (1u << 1) | (1u << 2) | (1u << 3);
    const int units = std::min(std::min(caps.maxTexUnits, 8), caps.maxVertexAttributes - 3);
    for (int i = 0; i < units; ++i)
    {
        VertexAttribPointerGLES((unsigned)(i + 3), 3, GL_FLOAT, false, stride, base + 28 + 12 * i);
        needed |= 1u << (i + 5);
    }
    const uint32_t enabled = GetEnabledVertexAttributeMask();
    const uint32_t changed = enabled ^ needed;
    for (int t = 1; t <= 12 && changed; ++t)
    {
        if (!(changed & (1u << t)) || t == 4)
            continue;
        const GLuint array = (GLuint)(t <= 3 ? t - 1 : t - 2);
        if (needed & (1u << t))
            GLES().EnableVertexAttribArray(array);
        else
            GLES().DisableVertexAttribArray(array);
    }
    SetEnabledVertexAttributeMask(needed);
    SetVertexColorsPresent(true);
    SetCurrentPrimitiveKind(m_State, mode);
    BeforeDrawCall(true);
    const int c = (int)count;
    int primitives = 0;
    switch (mode)
    {
    case kPrimitiveTriangles:
        GLES().DrawArrays(GL_TRIANGLES, 0, c);
        primitives = c / 3;
        break;
    case kPrimitiveTriangleStrip:
        GLES().DrawArrays(GL_TRIANGLE_STRIP, 0, c);
        primitives = c - 2;
        break;
    case kPrimitiveQuads:
        GLES().DrawElements(GL_TRIANGLES, c / 2 * 3, GL_UNSIGNED_SHORT, nullptr);
        primitives = c / 2;
        break;
    default:
        GLES().DrawArrays(GL_LINES, 0, c);
        primitives = c / 2;
        break;
    }
    m_Stats.AddDrawCall(primitives, c);
    imm.vertices.clear();
}

// ---------------------------------------------------------------------------------------------
// Lost context.

void GfxDeviceGLES20::RecreateResources()
{
    // Every GL name the device and the owners hold belongs to the lost context. A new context
    // numbers its objects from 1 again, so deleting by those names would delete objects the
    // reload has just made: forget them all before anything reloads, and keep the release paths
    // from deleting while the owners reload.
    SetForgettingLostContextNamesGLES(true);
    ForgetContextNames();
    ResetDeviceStateCacheGLES(m_State);
    ResetBufferMirrorGLES();
    ForEachVBO([](VBO* vbo) { vbo->MarkBuffersLost(); });
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->Recreate();
    ReloadGraphicsResources(kReloadAll);
    m_State.fixedFunctionCache.Clear();
    m_State.scratchFramebuffers[0] = m_State.scratchFramebuffers[1] = 0;
    SetForgettingLostContextNamesGLES(false);
    InvalidateState();
}

void GfxDeviceGLES20::ForgetContextNames()
{
    GLTextureNameMap::ForEach([](TextureID id, NativeHandle, void*) { GetMemoryManager().UnregisterExternalAllocation(id); },
                              nullptr);
    GLTextureNameMap::Clear();
    for (TextureUnitStateGLES20& unit : m_State.textureUnits)
        InitTextureUnitState(unit);
    m_State.fixedFunctionCache.Clear();
    m_FramebufferCache.clear();
    m_FramebufferCache[m_BackBufferSetup] = m_BackBufferFramebuffer;
    ResetImmediateBuffer(m_State.immediate);
    m_State.scratchFramebuffers[0] = m_State.scratchFramebuffers[1] = 0;
    m_CurrentSetup = m_ActiveSetup = m_BackBufferSetup;
    m_SetupBound = false;
    m_BoundFramebuffer = -1;
}

// ---------------------------------------------------------------------------------------------
// Creation.

GfxDevice* CreateGfxDeviceGLES20()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    DetectGles20Caps(caps);
    InitGlslUniformNames();
    RegisterGlslProgramFactoryGLES();
    GfxDeviceGLES20* device = new GfxDeviceGLES20();
    device->UpdateDepthBufferFormat();
    return device;
}
