#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLErrorReportingGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

namespace DeviceStateGLES20Detail
{
DeviceStateGLES20* g_CurrentState = nullptr;
uint32_t g_EnabledAttributeMask = 0;
} // namespace DeviceStateGLES20Detail

using namespace DeviceStateGLES20Detail;

ImmediateModeGLES20::ImmediateModeGLES20() : mode(0), quadIndexBuffer(0)
{
    memset(&current, 0, sizeof(current));
    quadIndices = static_cast<uint16_t*>(
        VOREL_MALLOC_ALIGNED(kMemGfxDevice, kImmediateQuadIndexCount * sizeof(uint16_t), 16));
    for (int q = 0; q < kImmediateQuadIndexCount / 6; ++q)
    {
        const uint16_t v = (uint16_t)(q * 4);
        uint16_t* i = quadIndices + q * 6;
        i[0] = (uint16_t)(v + 1);
        i[1] = (uint16_t)(v + 2);
        i[2] = v;
        i[3] = (uint16_t)(v + 2);
        i[4] = (uint16_t)(v + 3);
        i[5] = v;
    }
}

int ImmediateTexCoordUnitsGLES()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return std::max(0, std::min(std::min(caps.maxTexUnits, 8), caps.maxVertexAttributes - 3));
}

ImmediateModeGLES20::~ImmediateModeGLES20()
{
    ResetImmediateBuffer(*this);
    VOREL_FREE(kMemGfxDevice, quadIndices);
}

namespace DeviceStateGLESDetail
{
bool g_ForgettingLostContextNames = false;
}

void SetForgettingLostContextNamesGLES(bool forgetting) { DeviceStateGLESDetail::g_ForgettingLostContextNames = forgetting; }
bool IsForgettingLostContextNamesGLES() { return DeviceStateGLESDetail::g_ForgettingLostContextNames; }

void ResetImmediateBuffer(ImmediateModeGLES20& immediate)
{
    if (immediate.quadIndexBuffer != 0)
    {
        GetMemoryManager().UnregisterExternalAllocation(
            GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer, immediate.quadIndexBuffer));
        if (!IsForgettingLostContextNamesGLES())
            GLES().DeleteBuffers(1, &immediate.quadIndexBuffer);
        immediate.quadIndexBuffer = 0;
    }
    immediate.vertices.clear();
    memset(&immediate.current, 0, sizeof(immediate.current));
    immediate.mode = 0;
}

DeviceStateGLES20::DeviceStateGLES20()
    : matrixDirty(7), activeTextureUnitCount(0), currentProgram(nullptr), currentProgramParams(nullptr),
      currentGLProgram(-1), lightCount(0), primitiveKind(0), alphaTestRef(-1.0f), colorMaterialMode(255),
      lightingEnabled(0), separateSpecular(0), vertexColorAvailable(1), alphaFunc(255), scratchFramebuffers{0, 0},
      dynamicVBO(nullptr), currentBlendState(nullptr), currentDepthState(nullptr), currentStencilState(nullptr),
      stencilRef(-1), currentRasterState(nullptr), colorTargetTakesColor(1), colorTargetMultisampled(0)
{
    worldMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    worldViewMatrix.SetIdentity();
    for (TextureUnitStateGLES20& unit : textureUnits)
        InitTextureUnitState(unit);
    for (int& t : lightTypes)
        t = kLightDirectional;
    depthFunc = depthWrite = blendEnabled = -1;
    srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = blendOp = blendOpAlpha = -1;
    cullMode = -1;
    worldMirrored = userBackface = 0;
    normalization = scissorEnabled = -1;
    for (float& m : material)
        m = -1.0f;
    depthBiasFactor = depthBiasUnits = -1000.0f;
    colorMask = -1;
    for (float& c : color)
        c = -1.0f;
    activeTextureUnit = -1;
    texGenPositionUnits = texGenNormalUnits = 0;
    memset(viewport, 0, sizeof(viewport));
    memset(scissorRect, 0, sizeof(scissorRect));
    memset(&stencil, 0xFF, sizeof(stencil));
    depthTestEnabled = depthFuncApplied = cullEnabled = cullFace = polygonOffsetEnabled = -1;
}

DeviceStateGLES20::~DeviceStateGLES20()
{
    if (g_CurrentState == this)
        g_CurrentState = nullptr;
}

void InitTextureUnitState(TextureUnitStateGLES20& unit)
{
    unit.matrix.SetIdentity();
    for (float& c : unit.envColor)
        c = -1.0f;
    unit.mipBias = 1000000.0f;
    unit.glTexture = -1;
    unit.colorCombiner = unit.alphaCombiner = -1;
    unit.dimension = 0;
    unit.texGen = -1;
    unit.identityMatrix = 1;
    unit.projectedMatrix = 0;
    unit.needsPosition = 0;
    unit.needsNormal = 0;
}

void SetTextureUnitTexGen(TextureUnitStateGLES20& unit, int mode)
{
    unit.texGen = mode;
    if (mode == 2)
    {
        unit.needsPosition = 1;
        unit.needsNormal = 0;
        return;
    }
    unit.needsPosition = mode == 3 ? 1 : 0;
    unit.needsNormal = (mode == 1 || mode == 4 || mode == 5) ? 1 : 0;
}

void InitDeviceStateGLES(DeviceStateGLES20& state)
{
    state.constantBuffers.Clear();
    state.stateCaches = RenderStateCachesGLES();
    state.currentBlendState = nullptr;
    state.currentDepthState = nullptr;
    state.currentStencilState = nullptr;
    state.currentRasterState = nullptr;
    state.paramValues.clear();
    g_CurrentState = &state;
}

DeviceStateGLES20* GetCurrentDeviceStateGLES() { return g_CurrentState; }

void UseProgram(DeviceStateGLES20& state, unsigned program)
{
    if (state.currentGLProgram == (int)program)
        return;
    GLES().UseProgram(program);
    state.currentGLProgram = (int)program;
}

void SetCurrentPrimitiveKind(DeviceStateGLES20& state, int kind) { state.primitiveKind = kind; }

void ApplyFrontFace(DeviceStateGLES20& state)
{
    GLES().FrontFace(state.worldMirrored == state.userBackface ? GL_CW : GL_CCW);
}

void SetWorldMirroredGLES(DeviceStateGLES20& state, bool mirrored)
{
    if (state.worldMirrored == (mirrored ? 1 : 0))
        return;
    state.worldMirrored = mirrored ? 1 : 0;
    ApplyFrontFace(state);
}

void SetUserBackfaceGLES(DeviceStateGLES20& state, bool backface)
{
    if (state.userBackface == (backface ? 1 : 0))
        return;
    state.userBackface = backface ? 1 : 0;
    ApplyFrontFace(state);
}

void ResetDeviceStateCacheGLES(DeviceStateGLES20& state)
{
    NotifyGLESMirrorInvalidated();
    state.alphaFunc = 255;
    state.colorMaterialMode = 255;
    memset(&state.stencil, 0xFF, sizeof(state.stencil));
    state.alphaTestRef = -1.0f;
    for (float& m : state.material)
        m = -1.0f;
    for (float& c : state.color)
        c = -1.0f;
    state.depthBiasFactor = state.depthBiasUnits = -1000.0f;
    state.depthFunc = state.depthWrite = state.blendEnabled = -1;
    state.srcBlend = state.dstBlend = state.srcBlendAlpha = state.dstBlendAlpha = -1;
    state.blendOp = state.blendOpAlpha = -1;
    state.cullMode = -1;
    state.normalization = -1;
    state.scissorEnabled = -1;
    state.stencilRef = -1;
    state.colorMask = -1;
    state.activeTextureUnit = -1;
    state.depthTestEnabled = state.depthFuncApplied = -1;
    state.cullEnabled = state.cullFace = state.polygonOffsetEnabled = -1;
    state.lightingEnabled = 0;
    state.separateSpecular = 0;
    for (TextureUnitStateGLES20& unit : state.textureUnits)
        InitTextureUnitState(unit);
    state.activeTextureUnitCount = 0;
    state.lightCount = 0;
    state.texGenPositionUnits = state.texGenNormalUnits = 0;
    for (int& t : state.lightTypes)
        t = kLightDirectional;
    state.vertexColorAvailable = 1;
    state.currentProgram = nullptr;
    state.currentProgramParams = nullptr;
    state.paramValues.clear();
    state.currentGLProgram = -1;
    memset(state.viewport, 0, sizeof(state.viewport));
    memset(state.scissorRect, 0, sizeof(state.scissorRect));
    // An outside change may have replaced what the last objects applied: forget them too.
    state.currentBlendState = nullptr;
    state.currentDepthState = nullptr;
    state.currentStencilState = nullptr;
    state.currentRasterState = nullptr;
    state.worldMirrored = 0;
    state.userBackface = 0;
    ApplyFrontFace(state);
    ResetImmediateBuffer(state.immediate);
    DisableAllVertexAttributes();
}

uint32_t GetEnabledVertexAttributeMask() { return g_EnabledAttributeMask; }
void SetEnabledVertexAttributeMask(uint32_t mask) { g_EnabledAttributeMask = mask; }

void DisableAllVertexAttributes()
{
    UseVertexArrayZeroGLES();
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLES().DisableVertexAttribArray(0);
    GLES().DisableVertexAttribArray(2);
    GLES().DisableVertexAttribArray(1);
    for (int i = 0; i < caps.maxTexUnits && i < kMaxSupportedTextureUnitsGLES; ++i)
        if (3 + i < caps.maxVertexAttributes)
            GLES().DisableVertexAttribArray((GLuint)(3 + i));
    g_EnabledAttributeMask = 0;
}

unsigned EnsureFramebufferName(unsigned& name)
{
    if (name == 0 && GetGraphicsCaps().hasRenderToTexture)
        GLES().GenFramebuffers(1, &name);
    return name;
}

void CreateFormatProbe(GLESFormatProbe& probe)
{
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &probe.previousFramebuffer);
    GLES().GetIntegerv(GL_RENDERBUFFER_BINDING, &probe.previousRenderbuffer);
    GLES().GenFramebuffers(1, &probe.framebuffer);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, probe.framebuffer);
    GLES().GenRenderbuffers(1, &probe.depthBuffer);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, probe.depthBuffer);
    GLES().RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    GLES().GenTextures(1, &probe.texture);
}

bool ProbeRenderableFormat(GLESFormatProbe& probe, unsigned internalFormat, unsigned format, unsigned type)
{
    ScopedGLErrorChecksPauseGLES readsTheErrorFlag;
    // Errors left by earlier calls must not become this format's verdict (GL keeps at most one
    // flag per error kind, so a few reads drain them).
    for (int i = 0; i < 8 && GLES().GetError() != GL_NO_ERROR; ++i)
    {
    }
    GLES().BindTexture(GL_TEXTURE_2D, probe.texture);
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLES().TexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, 8, 8, 0, format, type, nullptr);
    // A format the driver cannot even store is not renderable; its error must not linger.
    const bool stored = GLES().GetError() == GL_NO_ERROR;
    GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, probe.texture, 0);
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, probe.depthBuffer);
    const bool complete = GLES().CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLES().BindTexture(GL_TEXTURE_2D, 0);
    return stored && complete;
}

void DestroyFormatProbe(GLESFormatProbe& probe)
{
    GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)probe.previousFramebuffer);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, (GLuint)probe.previousRenderbuffer);
    GLES().DeleteFramebuffers(1, &probe.framebuffer);
    GLES().DeleteRenderbuffers(1, &probe.depthBuffer);
    GLES().DeleteTextures(1, &probe.texture);
    probe = GLESFormatProbe();
}
