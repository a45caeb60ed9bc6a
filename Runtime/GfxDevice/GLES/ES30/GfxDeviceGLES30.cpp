#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/TextureUploadGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>

namespace
{
// Vertex data of at least this size goes through a pool buffer; smaller data is drawn from
// client memory.
enum { kImmediatePoolThreshold = 2048 };
// Pool buffer kinds: dynamic vertex data and static indices.
enum { kImmediateKindDynamicVertex = 1, kImmediateKindStaticIndex = 3 };
} // namespace

GfxDeviceGLES30::GfxDeviceGLES30() : GfxDeviceGLES(300), m_Targets(*this)
{
    PrintConsole("Creating OpenGL ES 3.0 graphics device\n");
    FinishConstruction(kGfxRendererGLES30);
    m_Targets.InstallBackBufferPlaceholders();
}

GfxDeviceGLES30::~GfxDeviceGLES30()
{
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    m_State.dynamicVBO = nullptr;
    ReleaseImmediateQuadIndexBuffer();
    DestroyTransformFeedbackPrograms();
    // A later device may run on another context: no pooled buffer outlives this one's.
    GetDataBufferPoolGLES30().DeleteAll();
}

void GfxDeviceGLES30::InvalidateTargets()
{
    // The next quad draw takes a new index buffer; the back buffer is assumed bound.
    ReleaseImmediateQuadIndexBuffer();
    m_Targets.ForgetCurrentBinding();
    m_State.colorTargetTakesColor = 1;
    m_State.colorTargetMultisampled = 0;
}

void GfxDeviceGLES30::ReleaseImmediateQuadIndexBuffer()
{
    if (m_QuadIndexBuffer != nullptr)
        m_QuadIndexBuffer->Release();
    m_QuadIndexBuffer = nullptr;
}

void GfxDeviceGLES30::SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                                 TextureDimension dim, float bias)
{
    // A texture without a GL name binds 0 (as on ES 2.0): the unit never samples what it held.
    if (dim == 1)
        return;
    GfxDeviceGLES::SetTexture(shaderType, unit, samplerUnit, texture, dim, bias);
}

// ---------------------------------------------------------------------------------------------
// Vertex buffers.

VBO* GfxDeviceGLES30::CreateVBO()
{
    GLES3VBO* vbo = new GLES3VBO(*this, GetDataBufferPoolGLES30());
    LinkVBO(vbo->GetListNode(), vbo);
    return vbo;
}

DynamicVBO& GfxDeviceGLES30::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        m_DynamicVBO = new DynamicGLES3VBO(*this, GetDataBufferPoolGLES30());
        m_State.dynamicVBO = m_DynamicVBO;
    }
    return *m_DynamicVBO;
}

// ---------------------------------------------------------------------------------------------
// Render targets: the component's operations.

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                              int depth, TextureDimension dim, RenderTextureFormat format,
                                                              uint32_t createFlags)
{
    return m_Targets.CreateRenderColorSurface(textureID, width, height, samples, depth, dim, format, createFlags);
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                              TextureDimension dim, DepthBufferFormat depthFormat,
                                                              uint32_t createFlags)
{
    return m_Targets.CreateRenderDepthSurface(textureID, width, height, samples, dim, depthFormat, createFlags);
}

void GfxDeviceGLES30::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    m_Targets.DestroyRenderSurface(rs);
    NoteTargetChange();
}

void GfxDeviceGLES30::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int face)
{
    if (m_Targets.SetRenderTargets(count, colorHandles, depthHandle, mipLevel, face))
        NoteTargetChange();
}

void GfxDeviceGLES30::NoteTargetChange()
{
    const uint8_t takesColor = m_Targets.CurrentTargetHasColor() ? 1 : 0;
    if (takesColor == m_State.colorTargetTakesColor)
        return;
    m_State.colorTargetTakesColor = takesColor;
    // The colour mask of the current blend state depends on it: the next SetBlendState applies.
    m_State.currentBlendState = nullptr;
}

void GfxDeviceGLES30::ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst)
{
    m_Targets.ResolveColorSurface(src, dst);
}

void GfxDeviceGLES30::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    m_Targets.ResolveDepthIntoTexture(colorHandle, depthHandle);
}

void GfxDeviceGLES30::DiscardContents(RenderSurfaceHandle& rs)
{
    m_Targets.DiscardContents(rs);
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderColorSurface(int index)
{
    return m_Targets.GetActiveRenderColorSurface(index);
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderDepthSurface()
{
    return m_Targets.GetActiveRenderDepthSurface();
}

bool GfxDeviceGLES30::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    return m_Targets.CaptureScreenshot(left, bottom, width, height, rgba32);
}

bool GfxDeviceGLES30::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    return m_Targets.ReadbackImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES30::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    m_Targets.GrabIntoRenderTexture(color, depth, x, y, width, height);
}

// ---------------------------------------------------------------------------------------------
// Texture upload.

void GfxDeviceGLES30::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                      int srcSize, int width, int height, TextureFormat format, int mipCount, uint32_t,
                                      int skipMipLevels, int, int colorSpace)
{
    UploadTexture2DGLES30(m_State, this, texture, dimension, srcData, srcSize, width, height, format, mipCount,
                          skipMipLevels, colorSpace);
}

void GfxDeviceGLES30::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormat format, int colorSpace)
{
    UploadTextureSubData2DGLES30(m_State, texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                 colorSpace);
}

void GfxDeviceGLES30::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, uint32_t, int colorSpace)
{
    UploadTextureCubeGLES30(m_State, this, texture, srcData, srcSize, faceDataSize, size, format, mipCount,
                            colorSpace);
}

void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount, uint32_t)
{
    UploadTexture3DGLES30(m_State, this, texture, srcData, srcSize, width, height, depth, format, mipCount);
}

// ---------------------------------------------------------------------------------------------
// Frames.

void GfxDeviceGLES30::BeginFrame()
{
    m_InsideFrame = true;
    // The frame starts on the back buffer, as on ES 2.0.
    m_Targets.RestoreBackBufferBinding();
    NoteTargetChange();
    m_BackBufferClearPending = GetGraphicsCaps().gles.clearRenderTargetsAfterBind;
}

void GfxDeviceGLES30::FlushPendingTargets(bool)
{
    if (!m_BackBufferClearPending || m_Targets.GetCurrentFramebuffer() != nullptr)
        return;
    m_BackBufferClearPending = false;
    // The back buffer starts the frame cleared (tile-based GPUs then need not load it). A clear
    // is bounded by the scissor, not by the viewport: the scissor is lifted for it.
    const bool scissor = IsScissorEnabled();
    if (scissor)
        DisableScissor();
    const float black[4] = {0, 0, 0, 1};
    Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    if (scissor)
        SetScissorRect(m_State.scissorRect[0], m_State.scissorRect[1], m_State.scissorRect[2], m_State.scissorRect[3]);
}

void GfxDeviceGLES30::EndFrame()
{
    m_BackBufferClearPending = false;
    m_Targets.InvalidateBackBufferDepth();
    NoteTargetChange();
    GetDataBufferPoolGLES30().NextFrame();
    m_InsideFrame = false;
}

// ---------------------------------------------------------------------------------------------
// Immediate mode.

void GfxDeviceGLES30::ImmediateEnd()
{
    ImmediateModeGLES20& imm = m_State.immediate;
    const size_t count = DrawableImmediateVertexCount();
    if (count == 0)
        return;
    const int mode = imm.mode;
    DataBufferPoolGLES30& pool = GetDataBufferPoolGLES30();
    const int bytes = (int)(count * sizeof(ImmediateVertexGLES20));
    DataBufferGLES30* vertexBuffer = nullptr;
    uintptr_t base = (uintptr_t)imm.vertices.data();
    if (bytes >= kImmediatePoolThreshold)
    {
        vertexBuffer = pool.GetBuffer(bytes, kImmediateKindDynamicVertex);
        vertexBuffer->Update(0, bytes, imm.vertices.data());
        base = 0;
    }
    if (mode == kPrimitiveQuads && m_QuadIndexBuffer == nullptr)
    {
        // The first quads of the immediate state's shared quad index table.
        m_QuadIndexBuffer = pool.GetBuffer(kImmediateQuadIndexBytes, kImmediateKindStaticIndex);
        m_QuadIndexBuffer->Upload(kImmediateQuadIndexBytes, imm.quadIndices);
    }

    // Position, colour and normal always; texture coordinates on locations 3 and up while the
    // location exists.
    const unsigned name = vertexBuffer ? vertexBuffer->GetName() : 0;
    const uint16_t stride = (uint16_t)sizeof(ImmediateVertexGLES20);
    VertexAttributeSetupGLES30 setup;
    auto place = [&](int location, uintptr_t offset, int format, int dimension) {
        setup.enabledMask |= 1u << location;
        setup.buffers[location] = name;
        setup.offsets[location] = base + offset;
        setup.formats[location] = (uint8_t)format;
        setup.dimensions[location] = (uint8_t)dimension;
        setup.strides[location] = stride;
    };
    place(0, 0, kChannelFormatFloat, 3);
    place(1, 24, kChannelFormatColor, 4);
    place(2, 12, kChannelFormatFloat, 3);
    const int units = std::min(ImmediateTexCoordUnitsGLES(), kVertexAttributeCountGLES30 - 3);
    for (int unit = 0; unit < units; ++unit)
        place(3 + unit, (uintptr_t)(28 + 12 * unit), kChannelFormatFloat, 3);
    BindVertexAttributesDirectGLES30(setup);
    BindElementBufferGLES(mode == kPrimitiveQuads ? m_QuadIndexBuffer->GetName() : 0);
    DrawImmediateVertices(mode, (int)count);
    if (mode == kPrimitiveQuads)
        m_QuadIndexBuffer->RecordUse();
    if (vertexBuffer != nullptr)
    {
        vertexBuffer->RecordUse();
        vertexBuffer->Release();
    }
}

// ---------------------------------------------------------------------------------------------
// Transform-feedback skinning.

GPUSkinningInfo* GfxDeviceGLES30::CreateGPUSkinningInfo()
{
    if (!GetGraphicsCaps().useTransformFeedbackSkinning)
        return nullptr;
    return new TransformFeedbackSkinningInfo(GetDataBufferPoolGLES30());
}

void GfxDeviceGLES30::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void GfxDeviceGLES30::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (info == nullptr)
        return;
    static_cast<TransformFeedbackSkinningInfo*>(info)->SkinOnGPU(lastThisFrame);
    // The batch ends with uniform-buffer binding 0 cleared behind the constant buffers' mirror.
    if (lastThisFrame)
        m_State.constantBuffers.NoteBindingSlot(0, 0);
}

void GfxDeviceGLES30::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* skin, bool dirty)
{
    if (info != nullptr)
        static_cast<TransformFeedbackSkinningInfo*>(info)->UpdateSourceData(vertices, skin, dirty);
}

void GfxDeviceGLES30::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses)
{
    if (info != nullptr)
        static_cast<TransformFeedbackSkinningInfo*>(info)->UpdateBonePoses(boneCount, poses);
}

// ---------------------------------------------------------------------------------------------
// Lost context.

void GfxDeviceGLES30::RecreateResources()
{
    // Every GL name the device and the owners hold belongs to the lost context, and the new
    // context numbers its objects from 1 again: every name is forgotten before anything reloads,
    // and the release paths delete nothing while the owners reload.
    SetForgettingLostContextNamesGLES(true);
    GetDataBufferPoolGLES30().ForgetAll();
    if (m_QuadIndexBuffer != nullptr)
        m_QuadIndexBuffer->ForgetName();
    delete m_QuadIndexBuffer;
    m_QuadIndexBuffer = nullptr;
    ForgetSharedContextNames();
    m_Targets.ForgetAfterContextLoss();
    ForgetTransformFeedbackSkinningContext();
    ResetDeviceStateCacheGLES(m_State);
    ResetBufferMirrorGLES();
    // The vertex buffers make new GL buffers from their CPU copies, forgetting the old names.
    ForEachVBO([](VBO* vbo) { vbo->Recreate(); });
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->Recreate();
    ReloadGraphicsResources(kReloadAll);
    SetForgettingLostContextNamesGLES(false);
    InvalidateState();
}

// ---------------------------------------------------------------------------------------------
// Creation.

GfxDevice* CreateGfxDeviceGLES30()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    DetectGles30Caps(caps);
    // Transform-feedback skinning is on (the detection reports it).
    caps.useTransformFeedbackSkinning = true;
    InitGlslUniformNames();
    RegisterGlslProgramFactoryGLES();
    return new GfxDeviceGLES30();
}
