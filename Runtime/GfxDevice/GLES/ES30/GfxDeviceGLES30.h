#pragma once

// The OpenGL ES 3.0 graphics device, made when the display's context is an ES 3.0 context. It
// runs the shared GLES device body (GfxDeviceGLES) and adds what ES 3.0 does differently: buffer
// objects from the pool, vertex arrays (GLES3VBO, DynamicGLES3VBO), framebuffer objects with a
// cache, blits and invalidation (its RenderTargetsGLES30 component, to which it forwards the
// render-target operations), texture upload with format fallback and 3D textures, "300 es"
// generated programs with uniform blocks, viewport and scissor applied at once, and depth
// invalidated at the end of each frame. Main (render) thread only, with its context current.

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderTargetsGLES30.h"

class DataBufferGLES30;
class DynamicGLES3VBO;

class GfxDeviceGLES30 : public GfxDeviceGLES
{
public:
    GfxDeviceGLES30();
    ~GfxDeviceGLES30() override;

    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, TextureDimension dim,
                    float bias) override;
    VBO* CreateVBO() override;
    DynamicVBO& GetDynamicVBO() override;
    // Transform-feedback skinning: a new TransformFeedbackSkinningInfo (four bones per vertex)
    // while the capability is on, else null; the other four forward to the job.
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* skin, bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses) override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, uint32_t uploadFlags) override;

    void BeginFrame() override;
    void EndFrame() override;
    void ImmediateEnd() override;
    void RecreateResources() override;

    RenderTargetsGLES30& GetRenderTargets() { return m_Targets; }
    // The immediate-mode quad index buffer (a pool buffer of 512 quads), null until a quad draw.
    DataBufferGLES30* GetImmediateQuadIndexBuffer() const { return m_QuadIndexBuffer; }

protected:
    bool CurrentTargetTakesColor() const override { return m_Targets.CurrentTargetHasColor(); }
    bool AppliesViewportAtOnce() const override { return true; }
    void InvalidateTargets() override;

private:
    // The blend state's colour mask follows whether the new target takes colour.
    void NoteTargetChange();
    void ReleaseImmediateQuadIndexBuffer();

    RenderTargetsGLES30 m_Targets;
    DynamicGLES3VBO* m_DynamicVBO = nullptr;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
};

// Runs the ES 3.0 capability detection on the global record (transform-feedback skinning on),
// registers the GLSL program factory and makes the device.
GfxDevice* CreateGfxDeviceGLES30();
