#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/DrawPreparationGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace GfxDeviceGLES20Detail
{
// The device's constant-buffer report of the program code: this device has no uniform buffers.
void NoConstantBufferInfo(void*, int, int) {}
} // namespace GfxDeviceGLES20Detail

using namespace GfxDeviceGLES20Detail;

GfxDeviceGLES20::GfxDeviceGLES20() : GfxDeviceGLES(200)
{
    m_GlslValues.setConstantBufferInfo = &NoConstantBufferInfo;
    PrintConsole("Creating OpenGLES2.0 graphics device\n");
    FinishConstruction(kGfxRendererGLES20);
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
}

void GfxDeviceGLES20::InvalidateTargets()
{
    m_BoundFramebuffer = -1;
    if (IsGfxDeviceCreated() && &GetGfxDevice() == this)
    {
        m_SetupBound = false;
        CommitRenderTargets();
    }
}

void GfxDeviceGLES20::FlushPendingTargets(bool clearing)
{
    if (clearing)
        CaptureDefaultFramebuffer();
    CommitRenderTargets();
}

// ---------------------------------------------------------------------------------------------
// Clear, vertex buffers, textures.

VBO* GfxDeviceGLES20::CreateVBO()
{
    GLES2VBO* vbo = new GLES2VBO(*this);
    LinkVBO(vbo->GetListNode(), vbo);
    return vbo;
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

// ---------------------------------------------------------------------------------------------
// Immediate mode.

void GfxDeviceGLES20::ImmediateEnd()
{
    ImmediateModeGLES20& imm = m_State.immediate;
    const size_t count = DrawableImmediateVertexCount();
    if (count == 0)
        return;
    const int mode = imm.mode;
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
        GLES().BufferData(GL_ELEMENT_ARRAY_BUFFER, kImmediateQuadIndexBytes, imm.quadIndices, GL_STATIC_DRAW);
        GetMemoryManager().RegisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer,
                                                                          imm.quadIndexBuffer),
                                                      kImmediateQuadIndexBytes, &imm, __FILE__, __LINE__);
    }
    BindArrayBufferGLES(vertexBuffer);
    BindElementBufferGLES(mode == kPrimitiveQuads ? imm.quadIndexBuffer : 0);
    const int stride = (int)sizeof(ImmediateVertexGLES20);
    VertexAttribPointerGLES(0, 3, GL_FLOAT, false, stride, AttribPointerGLES(base, 0));
    VertexAttribPointerGLES(2, 3, GL_FLOAT, false, stride, AttribPointerGLES(base, 12));
    VertexAttribPointerGLES(1, 4, GL_UNSIGNED_BYTE, true, stride, AttribPointerGLES(base, 24));
    uint32_t needed = (1u << 1) | (1u << 2) | (1u << 3);
    const int units = ImmediateTexCoordUnitsGLES();
    for (int i = 0; i < units; ++i)
    {
        VertexAttribPointerGLES((unsigned)(i + 3), 3, GL_FLOAT, false, stride, AttribPointerGLES(base, 28 + 12 * i));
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
    DrawImmediateVertices(mode, (int)count);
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
    ForgetSharedContextNames();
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
