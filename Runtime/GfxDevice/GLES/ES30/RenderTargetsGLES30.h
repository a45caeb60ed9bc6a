#pragma once

// The render-target operations of the ES 3.0 device: surface creation and destruction, the
// current framebuffer object (null = the back buffer, the display's framebuffer), binding through
// the framebuffer cache, resolves and depth copies with glBlitFramebuffer, discards with
// glInvalidateFramebuffer (at once on the bound framebuffer, else at the surface's next bind),
// screenshots and readback (multisampled targets resolved into scratch renderbuffers first) and
// grabs into render textures. The device owns one RenderTargetsGLES30 and forwards its interface
// operations of the same names to it. Main (render) thread only, with the context current.

#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"

class GfxDevice;
class ImageReference;

class RenderTargetsGLES30
{
public:
    // Texture binding on unit 0, texture deletion, texture IDs, the render-target statistics and
    // the back-buffer surfaces go through the device. The component becomes the current one
    // (GetCurrentRenderTargetsGLES30, the platform functions, GetFramebufferCacheGLES30).
    explicit RenderTargetsGLES30(GfxDevice& device);
    // Deletes the cache's GL framebuffers and renderbuffers and the back-buffer placeholders.
    ~RenderTargetsGLES30();
    RenderTargetsGLES30(const RenderTargetsGLES30&) = delete;
    RenderTargetsGLES30& operator=(const RenderTargetsGLES30&) = delete;

    // Makes the component's two placeholders (colour and depth, 0 x 0, backBuffer set) the
    // device's back-buffer surfaces, until the platform installs the display's
    // (GLES30SetBackBufferSurfaces). The device's constructor calls it.
    void InstallBackBufferPlaceholders();
    // The platform's GLES30SetBackBufferSurfaces: finds or creates the framebuffer of (one colour,
    // depth), remembers it as the back buffer's, binds it with draw buffer GL_COLOR_ATTACHMENT0,
    // makes the back buffer current and the pair the device's back-buffer surfaces (a null one is
    // the placeholder).
    void SetBackBufferSurfaces(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth);
    RenderSurfaceGLES30* GetPlaceholderColor() const { return m_PlaceholderColor; }
    RenderSurfaceGLES30* GetPlaceholderDepth() const { return m_PlaceholderDepth; }

    // The device's interface operations.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format, uint32_t createFlags);
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t createFlags);
    void DestroyRenderSurface(RenderSurfaceHandle& rs);
    // Answers whether it bound a framebuffer (and counted one render-target change).
    bool SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face);
    void ResolveColorSurface(RenderSurfaceHandle src, RenderSurfaceHandle dst);
    void DiscardContents(RenderSurfaceHandle& rs);
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32);
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY);
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height);

    // Device helpers.
    // Null while the back buffer is current.
    FramebufferGLES30* GetCurrentFramebuffer() const { return m_Current; }
    // Whether the current target has a colour attachment that is not a placeholder (the back
    // buffer always has). Clear drops its colour bit and the blend state masks colour without.
    bool CurrentTargetHasColor() const;
    // When a framebuffer object is current, binds the back buffer and makes it current.
    void RestoreBackBufferBinding();
    // The back buffer becomes current without a GL call (the device's InvalidateState).
    void ForgetCurrentBinding() { m_Current = nullptr; }
    // Binds the back buffer (RestoreBackBufferBinding) and invalidates its depth: the attachment
    // GL_DEPTH_ATTACHMENT on a framebuffer object, GL_DEPTH when the back buffer is framebuffer 0
    // (attachment names are GL_INVALID_ENUM there). The device's EndFrame.
    void InvalidateBackBufferDepth();
    // Whether the back buffer is multisampled (GL_SAMPLE_BUFFERS > 0 or GL_SAMPLES > 1 while bound).
    bool IsBackBufferMultisampled() const;
    // The context is gone: every framebuffer and renderbuffer name is forgotten without GL calls,
    // and the back buffer becomes current. The platform installs its surfaces again.
    void ForgetAfterContextLoss();

    // The framebuffer cache, created on first use.
    FramebufferCacheGLES30& GetFramebufferCache();
    bool HasFramebufferCache() const { return m_Cache != nullptr; }
    GfxDevice& GetDevice() const { return m_Device; }

private:
    RenderSurfaceGLES30* CreateTextureSurface(TextureID textureID, unsigned internalFormat, int width, int height,
                                              TextureDimension dim) const;
    RenderSurfaceGLES30* CreateRenderBufferSurface(unsigned internalFormat, int width, int height, int samples,
                                                   TextureDimension dim) const;
    // Binds the current framebuffer object again, or the back buffer.
    void RebindCurrent();
    void CountRenderTargetChange();
    int CurrentColorIndex() const; // lowest colour slot of the current framebuffer with a surface, -1 none

    GfxDevice& m_Device;
    FramebufferCacheGLES30* m_Cache = nullptr;
    FramebufferGLES30* m_Current = nullptr;
    DummyRenderSurfaceGLES30* m_PlaceholderColor = nullptr;
    DummyRenderSurfaceGLES30* m_PlaceholderDepth = nullptr;
};

// The component of the current ES 3.0 device; null when none exists.
RenderTargetsGLES30* GetCurrentRenderTargetsGLES30();
