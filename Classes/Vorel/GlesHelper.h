#pragma once

// The rendering surface of one display: its EAGL context and the GL framebuffers, renderbuffers
// and textures between the engine's graphics device and the layer the display shows. Up to three
// framebuffers: the system one (colour backed by the layer, presented), the target one (a texture
// of another size, scaled onto the system framebuffer before present) and the multisample one.
// The engine renders into the most specific that exists. Main thread only; every operation makes
// the surface's context current for its own duration and restores the previous one.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class CAEAGLLayer;
class EAGLContext;
class GfxDevice;

struct VorelRenderingSurface
{
    CAEAGLLayer* layer;
    EAGLContext* context;
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvPixelBuffer;
    RenderSurfaceHandle vorelColorBuffer;
    RenderSurfaceHandle vorelDepthBuffer;
    RenderSurfaceHandle systemColorBuffer;
    RenderSurfaceHandle systemDepthBuffer;
    unsigned systemFB;
    unsigned systemColorRB;
    unsigned targetFB;
    unsigned targetColorRT;
    unsigned msaaFB;
    unsigned msaaColorRB;
    unsigned depthRB;
    unsigned systemW, systemH;
    unsigned targetW, targetH;
    unsigned colorFormat;
    unsigned depthFormat;
    int msaaSamples;
    bool use32bitColor;
    bool use24bitDepth;
    bool allowScreenshot;
    bool useCVTextureCache;
};

struct RenderingSurfaceParams
{
    int msaaSampleCount;
    int renderW, renderH; // 0 or less: the system size
    bool use32bitColor;
    bool use24bitDepth;
    bool useCVTextureCache;
};

// The seam to the ES devices: each device fills the record of its level (2 or 3) at start-up
// with its surface operations and its factory. An empty row is skipped (no engine surface is
// made, nothing is installed); an empty factory makes no device.
struct GLESPlatformDeviceHooks
{
    // Colour: (surface to reuse or null, texture name or 0, renderbuffer name or 0, width, height,
    // 32-bit colour, samples, 1). Depth: the same with the 24-bit depth flag.
    RenderSurfaceHandle (*CreateColorSurface)(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer,
                                              int width, int height, bool use32bitColor, int samples, int flags);
    RenderSurfaceHandle (*CreateDepthSurface)(RenderSurfaceHandle reuse, unsigned texture, unsigned renderbuffer,
                                              int width, int height, bool use24bitDepth, int samples, int flags);
    void (*DestroyColorSurface)(RenderSurfaceHandle surface);
    void (*DestroyDepthSurface)(RenderSurfaceHandle surface);
    // Tells the device which framebuffer renders the pair.
    void (*GetFramebufferForSurfaces)(int api, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer);
    void (*SetBackBufferSurfaces)(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    GfxDevice* (*CreateDevice)();
};
// Level 2 (the ES 2.0 device, also for API 1) or 3 (the ES 3.0 device).
GLESPlatformDeviceHooks& GetGLESPlatformDeviceHooks(int level);
// Fills the records of the ES devices that are part of the build, and their present hook (the
// devices call it after presenting; it presents the main display). Called by the start-up; a
// record that already has a factory (a test's) is kept.
void RegisterGLESDeviceHooks();

// Makes the given context current on entry when another is, and restores the previous on exit.
class ScopedCurrentContext
{
public:
    explicit ScopedCurrentContext(EAGLContext* context);
    ~ScopedCurrentContext();
    ScopedCurrentContext(const ScopedCurrentContext&) = delete;
    ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;

private:
    EAGLContext* m_Previous;
    bool m_Switched;
};

// API 2 always; API 3 when the player settings' target GLES graphics is above 1 or -1 (or there
// are no player settings yet); no other.
bool IsGLESAPIAllowed(int api);
// A shared context of the same API, or the first allowed API from 3 (system 7.0 and later) or 2
// down to 2; null when none could be made.
EAGLContext* CreateEAGLContext(EAGLContext* shareWith);

// Discard, multisampling and packed depth-stencil: all true on API 3, all false otherwise.
void SetSurfaceCapabilities(int api);
bool SurfaceSupportsDiscard();
bool SurfaceSupportsMSAA();
bool SurfaceSupportsPackedDepthStencil();

// What RecreateRenderingSurface rebuilt (bits).
enum
{
    kRebuiltSystem = 1,
    kRebuiltTarget = 2,
    kRebuiltDepth = 4,
    kRebuiltEngineBuffers = 8
};
// The decision table of a surface re-creation at the given display size in pixels.
int RecreateRenderingSurface(VorelRenderingSurface& surface, const RenderingSurfaceParams& params, unsigned displayW,
                             unsigned displayH);

void BuildSystemSurface(VorelRenderingSurface& surface);
void ReleaseSystemSurface(VorelRenderingSurface& surface);
void BuildTargetSurface(VorelRenderingSurface& surface);
void ReleaseTargetSurface(VorelRenderingSurface& surface);
void BuildDepthBuffer(VorelRenderingSurface& surface);
void ReleaseDepthBuffer(VorelRenderingSurface& surface);
void BuildEngineBuffers(VorelRenderingSurface& surface);
void ReleaseEngineBuffers(VorelRenderingSurface& surface);
// All four groups, the context released, the record zeroed.
void DestroyRenderingSurface(VorelRenderingSurface& surface);

void BindSurfaceAsBackBuffer(const VorelRenderingSurface& surface);
// After a lost context: a new context of the surface's level takes the lost one's place (which is
// deleted) and every GL object of the surface is made again on it; the old names mean nothing
// there and are never deleted. The engine's surface records are kept. False when no context can be
// made (the surface keeps the lost one).
bool RemakeRenderingSurfaceOnNewContext(VorelRenderingSurface& surface);
// The engine's surface records registered again with their framebuffers and the back buffer
// installed: what a device that forgot its framebuffers needs after recreating its resources.
void ReinstallRenderingSurface(VorelRenderingSurface& surface);
// The steps before present: screenshot, the render delegate's onFrameResolved, the scaling blit
// of the target texture, the discards of attachments nobody reads again.
void PreparePresentRenderingSurface(VorelRenderingSurface& surface, EAGLContext* mainContext);

// Prints "OpenGLES error 0x%04X in %s:%i\n" when GL reports an error.
void CheckGLError(const char* file, int line);
#define VOREL_CHECK_GL_ERROR() CheckGLError(__FILE__, __LINE__)

// The platform's device factory (installed with SetGfxDeviceFactory at start-up): creates the main
// display's context and the device of its API.
GfxDevice* CreateGfxDeviceForPlatform_iOS();
// Creates the main context; reports the size GetTargetResolution gives for the main screen and
// the context's API. False when no context could be made.
bool CreateMainContextForDevice(void** window, int* width, int* height, int* api);

// The engine's calls of the screenshot step (the player's screenshot request and capture); both
// skipped while empty.
struct ScreenshotHooks
{
    bool (*IsScreenshotRequested)();
    void (*TakePendingScreenshot)();
};
ScreenshotHooks& GetScreenshotHooks();
