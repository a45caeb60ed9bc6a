#pragma once

// Render surfaces and framebuffer objects of the ES 3.0 device. A surface is one colour or depth
// target: a 2D or cube texture, a plain or multisampled renderbuffer (also per cube face), or a
// placeholder without a GL object. Callers see only its RenderSurfaceBase part through a
// RenderSurfaceHandle. Framebuffer objects are never built by callers: the framebuffer cache makes
// one per combination of attachments (FramebufferKey) and binds it with the pending discards of
// its surfaces. The platform wraps the display's own GL objects as surfaces with the GLES30*
// functions at the end. Main (render) thread only, with the device's context current.

#include "Runtime/GfxDevice/RenderSurface.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

// ---------------------------------------------------------------------------------------------
// Format tables.

// The GL internal format of a colour RenderTextureFormat: 0 for the depth-only formats 1 and 3,
// GL_RGBA8 for formats above 19.
unsigned GetColorRenderTextureInternalFormat(int format);
// A depth renderbuffer or plain depth texture: GL_STENCIL_INDEX8 for depth format 0, else
// GL_DEPTH24_STENCIL8.
unsigned GetDepthRenderBufferInternalFormat(int depthFormat);
// A shadow-map depth texture: GL_DEPTH_COMPONENT16 for depth format 1, GL_DEPTH_COMPONENT24 for 2,
// else 0.
unsigned GetShadowMapDepthInternalFormat(int depthFormat);
// The transfer format and type that ES 3.0 pairs with a sized internal format; 0, 0 outside the
// table. Answers whether the format is in the table.
bool GetFormatAndTypeForInternalFormat(unsigned internalFormat, unsigned& format, unsigned& type);
// The sized format matching the bound framebuffer's colour (RGBA4, RGB5_A1, RGB565, RGB8, RGBA8)
// or depth bits (DEPTH_COMPONENT16/24/32F, DEPTH24_STENCIL8, DEPTH32F_STENCIL8); 0 otherwise.
unsigned GetFramebufferColorInternalFormat();
unsigned GetFramebufferDepthInternalFormat();
// "COMPLETE", "INCOMPLETE_ATTACHMENT", ... for a glCheckFramebufferStatus answer; "unknown error"
// for values without a name.
const char* GetFramebufferStatusName(unsigned status);
// Whether the internal format has a stencil part (GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8).
bool InternalFormatHasStencil(unsigned internalFormat);

// ---------------------------------------------------------------------------------------------
// Surfaces. Every class is allocated under the "GfxDevice" memory label, 16-byte aligned.

class RenderSurfaceGLES30 : public RenderSurfaceBase
{
public:
    enum Kind
    {
        kKindTexture2D = 0,
        kKindTextureCube = 1,
        kKindRenderBuffer = 2,
        kKindRenderBufferCube = 3,
        kKindPlaceholder = 4
    };
    enum { kStateDiscardPending = 1 };

    virtual ~RenderSurfaceGLES30() = default;
    RenderSurfaceGLES30(const RenderSurfaceGLES30&) = delete;
    RenderSurfaceGLES30& operator=(const RenderSurfaceGLES30&) = delete;

    // Attach to GL_COLOR_ATTACHMENT0 + index, or to the depth (and stencil) attachment, of the
    // bound GL_FRAMEBUFFER. Cube faces are clamped to 0-5 (-1 means +X).
    virtual void AttachColor(int index, int face) = 0;
    virtual void AttachDepth(int face) = 0;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The surface of a handle (null stays null).
    static RenderSurfaceGLES30* FromHandle(RenderSurfaceHandle handle)
    {
        return static_cast<RenderSurfaceGLES30*>(handle);
    }
    RenderSurfaceHandle Handle() { return this; }

    bool IsPlaceholder() const { return kind == kKindPlaceholder; }
    bool IsMultisampled() const { return samples >= 2; }
    bool IsDiscardPending() const { return (stateFlags & kStateDiscardPending) != 0; }
    void SetDiscardPending(bool pending)
    {
        stateFlags = pending ? (stateFlags | kStateDiscardPending) : (stateFlags & ~(uint32_t)kStateDiscardPending);
    }

    int kind;
    unsigned internalFormat;
    uint32_t stateFlags = 0;

protected:
    RenderSurfaceGLES30(int surfaceKind, unsigned format, int surfaceWidth, int surfaceHeight, int sampleCount);

    static int ClampFace(int face) { return face < 0 ? 0 : (face > 5 ? 5 : face); }
};

// Level 0 of the GL texture of the surface's texture ID. Unless noStorage is set, the texture name
// is created when missing, bound on unit 0 through the device and level 0 specified without data.
// The destructor deletes the texture through the device; a surface that only wraps a texture it
// did not specify (noStorage) forgets the texture ID's mapping instead.
class RenderTexture2DGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTexture2DGLES30(TextureID texture, unsigned internalFormat, int width, int height, bool noStorage);
    ~RenderTexture2DGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

private:
    bool m_OwnsTexture;
};

// All six faces (+X, -X, +Y, -Y, +Z, -Z) of a cube texture. The GL texture goes when its texture
// ID is deleted by its owner, not with the surface.
class RenderTextureCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTextureCubeGLES30(TextureID texture, unsigned internalFormat, int width, int height);
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
};

// A renderbuffer, multisampled for 2 or more samples. With an existing name it only wraps that
// renderbuffer and leaves it to its owner; otherwise it generates and allocates one and deletes it
// in its destructor.
class RenderBufferGLES30 : public RenderSurfaceGLES30
{
public:
    RenderBufferGLES30(unsigned internalFormat, int width, int height, int samples, unsigned existingName = 0);
    ~RenderBufferGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

    unsigned GetRenderBufferName() const { return m_Name; }
    // Sets the name to 0 without deleting it (its context is gone).
    void ForgetName() { m_Name = 0; }

private:
    unsigned m_Name = 0;
    bool m_OwnsName = true;
};

// Six renderbuffers of the cube's format, size and samples, one per face.
class RenderBufferCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderBufferCubeGLES30(unsigned internalFormat, int width, int height, int samples);
    ~RenderBufferCubeGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;

    RenderBufferGLES30* GetFace(int face) const { return m_Faces[ClampFace(face)]; }

private:
    RenderBufferGLES30* m_Faces[6] = {};
};

// No GL object, 1 sample; attaching does nothing. Stands for a missing colour or depth buffer,
// for surfaces made with the placeholder flag and for the back buffer until the platform installs
// the display's surfaces.
class DummyRenderSurfaceGLES30 : public RenderSurfaceGLES30
{
public:
    DummyRenderSurfaceGLES30(int width, int height, bool color);
    void AttachColor(int, int) override {}
    void AttachDepth(int) override {}
};

// The two placeholders the device installs as its back-buffer surfaces when it is made: 0 x 0,
// 1 sample, backBuffer set (colorSurface set on the colour one).
DummyRenderSurfaceGLES30* CreateBackBufferPlaceholderColor();
DummyRenderSurfaceGLES30* CreateBackBufferPlaceholderDepth();

// ---------------------------------------------------------------------------------------------
// Framebuffers and their cache.

// One combination of attachments. A fresh key has count 0, no surfaces and face -1. Keys compare
// every field, so the caller leaves the colours at and above the count null.
struct FramebufferKey
{
    int colorCount = 0; // 0-4
    RenderSurfaceGLES30* color[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceGLES30* depth = nullptr;
    int face = -1; // -1 when not a cube face

    FramebufferKey() = default;
    // count clamped to 0-4; colours beyond it are left null.
    FramebufferKey(int count, RenderSurfaceGLES30* const* colors, RenderSurfaceGLES30* depthSurface, int cubeFace);

    // Whether the surface is one of the first count colours or the depth surface.
    bool Uses(const RenderSurfaceGLES30* surface) const;
    bool operator==(const FramebufferKey& o) const;
    bool operator!=(const FramebufferKey& o) const { return !(*this == o); }
    bool operator<(const FramebufferKey& o) const;
};

struct FramebufferGLES30
{
    unsigned name = 0; // 0 = the default framebuffer
    FramebufferKey key;
    // A name handed in by its owner (the platform's framebuffer): never deleted by the cache.
    bool adopted = false;

    static void* operator new(size_t size);
    static void operator delete(void* block);
};

class FramebufferCacheGLES30
{
public:
    FramebufferCacheGLES30() = default;
    // Deletes every framebuffer and scratch renderbuffer (ClearFramebufferCache).
    ~FramebufferCacheGLES30();
    FramebufferCacheGLES30(const FramebufferCacheGLES30&) = delete;
    FramebufferCacheGLES30& operator=(const FramebufferCacheGLES30&) = delete;

    // The cached framebuffer of an equal key, else a new one: generated, attached, checked for
    // completeness ("Framebuffer is not complete: %s" logged, the object cached and used all the
    // same), with the previous GL_FRAMEBUFFER binding restored. With existingName >= 0 the name is
    // adopted (also by a framebuffer already cached for the key) and nothing is created or checked.
    FramebufferGLES30* GetFramebuffer(const FramebufferKey& key, int existingName = -1);
    // The single-sample renderbuffer of the triple, created on first use.
    RenderBufferGLES30* GetScratchRenderBuffer(unsigned internalFormat, int width, int height);
    // A framebuffer of scratch renderbuffers; a format of 0 means no such attachment.
    FramebufferGLES30* GetScratchFramebuffer(unsigned colorFormat, unsigned depthFormat, int width, int height);

    static RenderSurfaceGLES30* GetFramebufferColor(const FramebufferGLES30* framebuffer, int index);
    static RenderSurfaceGLES30* GetFramebufferDepth(const FramebufferGLES30* framebuffer);

    // glBindFramebuffer(GL_FRAMEBUFFER), the draw buffers of its colour slots that hold a surface
    // (GL_COLOR_ATTACHMENT0 + i in place i, GL_NONE for an empty slot below a used one), then one
    // glInvalidateFramebuffer of the attachments whose surfaces have a pending discard
    // (their bits are cleared).
    void BindFramebuffer(FramebufferGLES30* framebuffer);
    // The back-buffer framebuffer with one draw buffer (GL_COLOR_ATTACHMENT0; GL_BACK on name 0).
    void BindBackBufferFramebuffer();
    void SetBackBufferFramebuffer(FramebufferGLES30* framebuffer) { m_BackBuffer = framebuffer; }
    // Null until the platform installed its surfaces (then framebuffer 0 stands for it).
    FramebufferGLES30* GetBackBufferFramebuffer() const { return m_BackBuffer; }
    // The GL name of the back buffer's framebuffer (0 when none is installed).
    unsigned GetBackBufferFramebufferName() const { return m_BackBuffer ? m_BackBuffer->name : 0; }

    // Deletes and forgets every framebuffer whose key uses the surface.
    void RemoveSurfaceFramebuffers(const RenderSurfaceGLES30* surface);
    // Deletes every framebuffer (non-zero, not adopted names) and scratch renderbuffer.
    void ClearFramebufferCache();
    // The same without a single GL call: every name belongs to a lost context.
    void ForgetAfterContextLoss();

    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    size_t GetScratchRenderBufferCount() const { return m_ScratchBuffers.size(); }

private:
    FramebufferGLES30* CreateFramebuffer(const FramebufferKey& key);
    static void DeleteFramebufferObject(FramebufferGLES30* framebuffer);

    std::map<FramebufferKey, FramebufferGLES30*> m_Framebuffers;
    std::map<std::tuple<unsigned, int, int>, RenderBufferGLES30*> m_ScratchBuffers;
    FramebufferGLES30* m_BackBuffer = nullptr;
};

// The current ES 3.0 device's cache (its RenderTargetsGLES30 component), created empty on first
// use. Only valid while such a component exists.
FramebufferCacheGLES30& GetFramebufferCacheGLES30();

// ---------------------------------------------------------------------------------------------
// The platform's surfaces: the display's GL objects wrapped as surfaces of the current device.

// existing: the record of a previous call (rebuilt display buffers) or null; its texture ID is
// kept, its framebuffers are dropped and it is destroyed. The texture ID is mapped to the GL
// texture name (forgotten when the name is 0). GL_RGBA8 with bits32, else GL_RGB565; a texture
// surface without new storage with a texture name, else a renderbuffer surface wrapping the
// given renderbuffer. The wrapped GL objects stay the platform's.
RenderSurfaceGLES30* GLES30CreateColorSurface(RenderSurfaceGLES30* existing, unsigned glTexture, unsigned glRenderBuffer,
                                              int width, int height, bool bits32, int samples, bool backBuffer);
// The same with GL_DEPTH24_STENCIL8.
RenderSurfaceGLES30* GLES30CreateDepthSurface(RenderSurfaceGLES30* existing, unsigned glTexture, unsigned glRenderBuffer,
                                              int width, int height, bool bits24, int samples, bool backBuffer);
// Drops the surface's framebuffers and destroys it; a device back-buffer surface that was this one
// goes back to the device's placeholder.
void GLES30DestroyColorSurface(RenderSurfaceGLES30* surface);
void GLES30DestroyDepthSurface(RenderSurfaceGLES30* surface);
// Registers (or finds) the framebuffer of (one colour, depth, face -1); a non-negative name is
// adopted as its GL name.
void GLES30GetFramebufferForSurfaces(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth, int glFramebuffer);
// Finds or creates the framebuffer of the pair, remembers it as the back buffer's, binds it with
// draw buffer GL_COLOR_ATTACHMENT0 and makes the pair the device's back-buffer surfaces.
void GLES30SetBackBufferSurfaces(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth);
