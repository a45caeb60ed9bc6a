#pragma once

// The OpenGL ES 2.0 graphics device: the shared GLES device body (GfxDeviceGLES: state mirror,
// render-state objects, texture stages, GLSL and generated fixed-function programs) with its own render
// surfaces and framebuffer cache, clears, vertex buffers, texture upload and readback, immediate
// mode and frame bracketing. Created once on the main thread by CreateGfxDeviceGLES20 with an ES
// context current; every operation runs on the main thread with that context current.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include <map>

class DynamicGLES2VBO;

// One colour or depth surface of the ES 2.0 device.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    bool discardOnUnbind = false;
    bool clearOnBind = false;
    unsigned renderBuffer = 0;
    int format = 0;      // colour: RenderTextureFormat; depth: 0 none, 1 16-bit, 2 24-bit
    int dimension = 2;   // colour: 2 or 4 (cube)
    bool hasStencil = false;
};

// The render-target setup: up to four colour surfaces, a depth surface, mip level and cube face.
// Compared field by field (the record has padding on 64-bit builds).
struct RenderTargetSetupGLES
{
    RenderSurfaceGLES* color[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceGLES* depth = nullptr;
    int colorCount = 0;
    int mipLevel = 0;
    int face = -1;

    bool operator==(const RenderTargetSetupGLES& o) const;
    bool operator!=(const RenderTargetSetupGLES& o) const { return !(*this == o); }
    bool Uses(const RenderSurfaceGLES* surface) const;
};
struct RenderTargetSetupLessGLES
{
    bool operator()(const RenderTargetSetupGLES& a, const RenderTargetSetupGLES& b) const;
};

class GfxDeviceGLES20 : public GfxDeviceGLES
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    VBO* CreateVBO() override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const float*) override {}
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
    void DiscardContents(RenderSurfaceHandle& rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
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
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void RecreateResources() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    // The pieces of the ES 2.0 modules tests and the platform reach.
    DynamicGLES2VBO& GetDynamicGLES2VBO();
    // Sets the default framebuffer's depth format from GL_DEPTH_BITS of the bound framebuffer.
    void UpdateDepthBufferFormat();

    // Render surfaces (the render-target module).
    RenderSurfaceGLES* CreateColorSurfaceGLES(TextureID textureID, int width, int height, int dimension,
                                              uint32_t flags, int format, int samples);
    RenderSurfaceGLES* CreateDepthSurfaceGLES(TextureID textureID, int width, int height, uint32_t flags,
                                              int depthFormat, int samples);
    // Answers whether anything changed.
    bool SetRenderTargetsGLES(int count, RenderSurfaceGLES* const* colors, RenderSurfaceGLES* depth, int mipLevel,
                              int face);
    void CommitRenderTargets();
    void BindBackBuffer(bool clear);
    void SetBackBufferSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth);
    void StoreFramebufferForSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, unsigned framebuffer);
    unsigned GetFramebufferForSetup(const RenderTargetSetupGLES& setup);
    const RenderTargetSetupGLES& GetCurrentSetup() const { return m_CurrentSetup; }
    const RenderTargetSetupGLES& GetActiveSetup() const { return m_ActiveSetup; }
    bool IsCurrentSetupBound() const { return m_SetupBound; }
    size_t GetFramebufferCacheSize() const { return m_FramebufferCache.size(); }
    RenderSurfaceGLES& GetBackBufferColor() { return m_BackColor; }
    RenderSurfaceGLES& GetBackBufferDepth() { return m_BackDepth; }
    bool CurrentTargetHasColor() const;
    bool CurrentTargetIsMultisampled() const;
    int GetCurrentTargetFormat() const;
    int DetectBackBufferFormat() const;
    // A single-sampled copy of a multisampled current target, bound for reading; null when the
    // target is not multisampled or cannot be resolved.
    RenderSurfaceGLES* ResolveToTemporary();
    void ReleaseTemporarySurface(int previousFramebuffer, RenderSurfaceGLES* surface);

    // Texture upload and readback (the texture module).
    bool ReadPixelsToImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY);

    // Forces the capability of discarding framebuffer contents (tests).
    bool forceNoDiscard = false;

protected:
    void FlushPendingTargets(bool clearing) override;
    bool CurrentTargetTakesColor() const override { return CurrentTargetHasColor(); }
    bool AppliesViewportAtOnce() const override { return m_SetupBound; }
    void InvalidateTargets() override;

private:
    friend class GLES2VBO;
    friend class DynamicGLES2VBO;

    void ReleaseRenderSurface(RenderSurfaceGLES* surface);
    void ApplyUnbindDiscards();
    void DiscardAttachments(bool color, bool depth, bool backBuffer);
    void CaptureDefaultFramebuffer();
    void ResolveMultisample(RenderSurfaceGLES* destination);
    void CopyCurrentTargetToSurface(RenderSurfaceGLES* destination, int x, int y, int width, int height);
    bool HasDiscard() const;
    void ForgetContextNames();
    void BindFramebufferGLES(unsigned framebuffer);

    DynamicGLES2VBO* m_DynamicVBO = nullptr;

    // Render targets.
    RenderSurfaceGLES m_BackColor, m_BackDepth;
    RenderSurfaceGLES m_PlaceholderColor, m_PlaceholderDepth;
    RenderTargetSetupGLES m_CurrentSetup, m_ActiveSetup, m_BackBufferSetup;
    bool m_SetupBound = false;
    bool m_DefaultFramebufferCaptured = false;
    unsigned m_BackBufferFramebuffer = 0;
    std::map<RenderTargetSetupGLES, unsigned, RenderTargetSetupLessGLES> m_FramebufferCache;
    // While names of a lost context are forgotten, the release paths delete nothing.
    int m_BoundFramebuffer = -1; // mirrored GL_FRAMEBUFFER binding, -1 unknown
};

// Fills the ES 2.0 capability record, registers the GLSL program factory and makes the device.
GfxDevice* CreateGfxDeviceGLES20();

// The platform's wrapping of its own GL objects as the device's back buffer.
RenderSurfaceGLES* GLES20CreateColorSurface(RenderSurfaceGLES* existing, unsigned glColorName, unsigned renderBuffer,
                                            int width, int height, bool bits32, int samples, bool backBuffer);
RenderSurfaceGLES* GLES20CreateDepthSurface(RenderSurfaceGLES* existing, unsigned glDepthName, unsigned renderBuffer,
                                            int width, int height, bool bits24, int samples, bool backBuffer);
void GLES20DestroyColorSurface(RenderSurfaceGLES* surface);
void GLES20DestroyDepthSurface(RenderSurfaceGLES* surface);
void GLES20GetFramebufferForSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, unsigned framebuffer);
void GLES20SetBackBufferSurfaces(RenderSurfaceGLES* color, RenderSurfaceGLES* depth);
