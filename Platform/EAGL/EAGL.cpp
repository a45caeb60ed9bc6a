#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EGLConfigChoice.h"

#include "Platform/Host/HostDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_PLATFORM_X11_KHR
#define EGL_PLATFORM_X11_KHR 0x31D5
#endif

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormatRGB565";

namespace EAGLDetail
{
std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
bool gDisplayTried = false;
// Read on every bind and present: the initial-exec model reads it without a call into the loader
// (the library is loaded with the program, so its thread-locals are in the static block).
thread_local EAGLContext* tCurrent __attribute__((tls_model("initial-exec"))) = nullptr;
std::atomic<int64_t> gTotalPresents(0);
EAGLPresentObserver gPresentObserver = nullptr;
void* gPresentObserverData = nullptr;
std::atomic<int> gContextCount(0);

// The desktop window: the X connection the display is made on, the window, its surface.
void* gNativeDisplay = nullptr;
struct WindowState
{
    unsigned long window = 0;
    int width = 0, height = 0;
    const CAEAGLLayer* layer = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig surfaceConfig = nullptr;
    bool surfaceFailed = false; // or not wanted: presents read back
    bool surfaceChosen = false;
    bool lost = false;
    EAGLWindowReadBackSink sink = nullptr;
    void* sinkData = nullptr;
    EAGLWindowAliveCheck alive = nullptr;
    void* aliveData = nullptr;
    std::vector<unsigned char> pixels;
    EAGLWindowPresentMode mode = kEAGLWindowPresentNone;
    int64_t presents = 0;
};
WindowState gWindow;

void LinkedRenderbufferStorage(unsigned target, unsigned internalFormat, int width, int height)
{
    glRenderbufferStorage(target, internalFormat, width, height);
}
void LinkedFlush() { glFlush(); }
EAGLGLCalls gGLCalls = {&LinkedRenderbufferStorage, &LinkedFlush};

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t n = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += n)
    {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    }
    return false;
}

// The display's fence calls (EGL_KHR_fence_sync), looked up once; all null without the extension.
struct FenceCalls
{
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
};

const FenceCalls& GetFenceCalls(EGLDisplay display)
{
    static const FenceCalls calls = [display] {
        FenceCalls c;
        const char* extensions = display != EGL_NO_DISPLAY ? eglQueryString(display, EGL_EXTENSIONS) : nullptr;
        if (!HasExtension(extensions, "EGL_KHR_fence_sync"))
            return c;
        c.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        c.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        c.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        if (!c.create || !c.wait || !c.destroy)
            c = FenceCalls();
        return c;
    }();
    return calls;
}

EGLDisplay GetDisplay()
{
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    if (gDisplayTried)
        return gDisplay;
    gDisplayTried = true;
    const char* platform = gNativeDisplay ? "EGL_KHR_platform_x11" : "EGL_MESA_platform_surfaceless";
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, platform) && !(gNativeDisplay && HasExtension(clientExtensions, "EGL_EXT_platform_x11")))
        return EGL_NO_DISPLAY;
    typedef EGLDisplay (*GetPlatformDisplayFn)(EGLenum, void*, const EGLint*);
    GetPlatformDisplayFn getPlatformDisplay = (GetPlatformDisplayFn)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = gNativeDisplay ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, gNativeDisplay, nullptr)
                                        : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    gDisplay = display;
    return gDisplay;
}
} // namespace EAGLDetail

using namespace EAGLDetail;

bool ChooseExactEGLConfig(EGLDisplay display, int esLevel, EGLConfig& out)
{
    return ChooseExactEGLConfigForSurfaces(display, esLevel, EGL_PBUFFER_BIT, out);
}

bool ChooseExactEGLConfigForSurfaces(EGLDisplay display, int esLevel, int surfaceBits, EGLConfig& out)
{
    const EGLint renderable = esLevel >= 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT;
    const EGLint attribs[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                              EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_SURFACE_TYPE, surfaceBits,
                              EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attribs, nullptr, 0, &count) || count <= 0)
        return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attribs, configs.data(), count, &count))
        return false;
    for (EGLint i = 0; i < count; ++i)
    {
        EGLint r, g, b, a, d, s;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &d);
        eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &s);
        if (r == 8 && g == 8 && b == 8 && a == 8 && d == 24 && s == 8)
        {
            out = configs[i];
            return true;
        }
    }
    return false;
}

int CAEAGLLayer::GetPixelWidth() const
{
    return static_cast<int>(std::lround(boundsWidth * contentsScale));
}

int CAEAGLLayer::GetPixelHeight() const
{
    return static_cast<int>(std::lround(boundsHeight * contentsScale));
}

EAGLContext* EAGLContext::Create(int api, EAGLContext* shareWith)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    if (HostDevice::Current().GetProfile().refusedGLESAPIs & (1u << api))
        return nullptr;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    // On a window's display the contexts' config draws the window too: its surface and the
    // contexts must share one config to be made current together.
    EGLConfig config;
    const int surfaceBits = gNativeDisplay ? (EGL_PBUFFER_BIT | EGL_WINDOW_BIT) : EGL_PBUFFER_BIT;
    if (!ChooseExactEGLConfigForSurfaces(display, api, surfaceBits, config))
        return nullptr;
    EGLContext share = shareWith ? static_cast<EGLContext>(shareWith->m_Context) : EGL_NO_CONTEXT;
    // A context that loses itself on a reset reports it to the device, which recreates its
    // resources; without the extension (or when EGL refuses the strategy) a plain context.
    EGLContext context = EGL_NO_CONTEXT;
    bool resetNotification = false;
    if (HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_EXT_create_context_robustness") &&
        (shareWith == nullptr || shareWith->m_ResetNotification))
    {
        const EGLint robustAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                                        EGL_LOSE_CONTEXT_ON_RESET_EXT, EGL_NONE};
        context = eglCreateContext(display, config, share, robustAttribs);
        resetNotification = context != EGL_NO_CONTEXT;
    }
    if (context == EGL_NO_CONTEXT)
    {
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_NONE};
        context = eglCreateContext(display, config, share, contextAttribs);
    }
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    EAGLContext* result = new EAGLContext();
    gContextCount.fetch_add(1);
    result->m_ResetNotification = resetNotification;
    result->m_Config = config;
    result->m_Context = context;
    result->m_API = api;
    result->m_Sharegroup = shareWith ? shareWith->m_Sharegroup : result;
    return result;
}

EAGLContext* EAGLContext::InitWithAPI(int api)
{
    return Create(api, nullptr);
}

EAGLContext* EAGLContext::InitWithAPISharegroup(int api, EAGLContext* shareWith)
{
    return Create(api, shareWith);
}

EAGLContext::~EAGLContext()
{
    // The window present's framebuffer belongs to this context: deleted with it current, the
    // caller's current context kept.
    EAGLContext* previous = tCurrent;
    if (m_PresentFramebuffer && !gWindow.lost && SetCurrentContext(this))
    {
        glDeleteFramebuffers(1, &m_PresentFramebuffer);
        if (previous != this)
            SetCurrentContext(previous);
    }
    if (tCurrent == this)
        SetCurrentContext(nullptr);
    gContextCount.fetch_sub(1);
    if (m_Context)
    {
        EGLDisplay display;
        {
            std::lock_guard<std::mutex> lock(gDisplayMutex);
            display = gDisplay;
        }
        if (m_FrameFence)
            GetFenceCalls(display).destroy(display, static_cast<EGLSyncKHR>(m_FrameFence));
        eglDestroyContext(display, static_cast<EGLContext>(m_Context));
    }
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    if (context == nullptr)
    {
        if (gDisplay != EGL_NO_DISPLAY)
            eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        tCurrent = nullptr;
        return true;
    }
    if (!eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context->m_Context)))
        return false;
    tCurrent = context;
    return true;
}

EAGLContext* EAGLContext::GetCurrentContext()
{
    return tCurrent;
}

void* EAGLContext::GetEGLDisplay()
{
    return GetDisplay();
}

bool EAGLContext::RenderbufferStorageFromDrawable(unsigned target, const CAEAGLLayer* layer)
{
    if (tCurrent != this || target != GL_RENDERBUFFER)
        return false;
    if (layer == nullptr)
    {
        gGLCalls.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    const GLenum format = layer->colorFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8;
    const int w = layer->GetPixelWidth(), h = layer->GetPixelHeight();
    if (w <= 0 || h <= 0)
        return false;
    gGLCalls.renderbufferStorage(GL_RENDERBUFFER, format, w, h);
    if (gWindow.layer && layer == gWindow.layer)
    {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        m_WindowRenderbuffer = static_cast<unsigned>(bound);
    }
    return true;
}

bool EAGLContext::PresentRenderbuffer(unsigned target)
{
    if (tCurrent != this || target != GL_RENDERBUFFER)
        return false;
    gGLCalls.flush();
    WaitForPreviousFrame();
    ++m_PresentCount;
    gTotalPresents.fetch_add(1, std::memory_order_relaxed);
    if (m_WindowRenderbuffer != 0 && gWindow.window != 0 && !gWindow.lost)
    {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        if (static_cast<unsigned>(bound) == m_WindowRenderbuffer)
            PresentToWindow(m_WindowRenderbuffer);
    }
    if (gPresentObserver)
        gPresentObserver(this, gPresentObserverData);
    return true;
}

// A display shows one frame while the next is drawn: a present waits until the frame presented
// before it is drawn, so that at most one frame is queued behind the one being made. Without the
// wait a software rasteriser, which draws on its own threads after the flush, falls frames behind
// in a run that is not paced to real time, and the whole backlog is paid by the next call that
// waits for the rasteriser (a texture upload, a read-back): the cost of many frames in one.
void EAGLContext::WaitForPreviousFrame()
{
    EGLDisplay display = gDisplay;
    const FenceCalls& fences = GetFenceCalls(display);
    if (!fences.create)
        return;
    if (m_FrameFence)
    {
        fences.wait(display, static_cast<EGLSyncKHR>(m_FrameFence), EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
        fences.destroy(display, static_cast<EGLSyncKHR>(m_FrameFence));
        m_FrameFence = nullptr;
    }
    const EGLSyncKHR fence = fences.create(display, EGL_SYNC_FENCE_KHR, nullptr);
    m_FrameFence = fence != EGL_NO_SYNC_KHR ? fence : nullptr;
}

namespace
{
// Whether the current context can blit framebuffers: ES 3.0 and later, or an ES 2.0 context with
// one of the blit extensions.
bool CurrentContextCanBlit()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    if (version && sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3)
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return HasExtension(extensions, "GL_NV_framebuffer_blit") || HasExtension(extensions, "GL_ANGLE_framebuffer_blit");
}

// The GL state a window present touches, kept around it so the device's mirrors stay true.
struct SavedPresentState
{
    GLint readFramebuffer = 0, drawFramebuffer = 0, framebuffer = 0, packAlignment = 4, packBuffer = 0;
    GLboolean scissor = GL_FALSE;
    bool es3 = false;

    void Save(bool blit)
    {
        es3 = blit;
        if (blit)
        {
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        }
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        if (es3)
        {
            // A bound pack buffer would take the read-back's pixels.
            glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
            if (packBuffer)
                glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }
    void Restore() const
    {
        if (es3)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        }
        else
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        if (es3 && packBuffer)
            glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    }
};
}

// Whether window presents go through the window's EGL surface. Mesa's software rasteriser presents
// a window surface by writing the frame to the X server from inside eglSwapBuffers, and when the
// server goes away during that write it loops there for ever (a broken connection answers a
// maximum request length of 0); so under it the frame is read back once and put into the window
// by the window's own connection, which survives a lost server. A hardware driver blits into the
// surface. VOREL_WINDOW_PRESENT=surface or readback overrides the choice.
bool PreferWindowSurface()
{
    const char* choice = getenv("VOREL_WINDOW_PRESENT");
    if (choice && strcmp(choice, "surface") == 0)
        return true;
    if (choice && strcmp(choice, "readback") == 0)
        return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return !(renderer && (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe") || strstr(renderer, "swrast")));
}

void EAGLContext::PresentToWindow(unsigned renderbuffer)
{
    if (gWindow.alive && !gWindow.alive(gWindow.aliveData))
    {
        gWindow.lost = true;
        return;
    }
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return;
    const bool blit = CurrentContextCanBlit();
    if (!gWindow.surfaceChosen)
    {
        gWindow.surfaceChosen = true;
        gWindow.surfaceFailed = !PreferWindowSurface();
    }
    SavedPresentState saved;
    saved.Save(blit);
    if (m_PresentFramebuffer == 0)
        glGenFramebuffers(1, &m_PresentFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_PresentFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    if (saved.scissor)
        glDisable(GL_SCISSOR_TEST);

    // The window's own surface, made once for the contexts' config.
    if (blit && gWindow.surface == EGL_NO_SURFACE && !gWindow.surfaceFailed)
    {
        EGLConfig config = static_cast<EGLConfig>(m_Config);
        gWindow.surface = eglCreateWindowSurface(gDisplay, config, static_cast<EGLNativeWindowType>(gWindow.window), nullptr);
        gWindow.surfaceFailed = gWindow.surface == EGL_NO_SURFACE;
        gWindow.surfaceConfig = config;
    }
    const bool surfaceBlit = blit && gWindow.surface != EGL_NO_SURFACE && gWindow.surfaceConfig == m_Config;
    if (surfaceBlit &&
        eglMakeCurrent(gDisplay, gWindow.surface, gWindow.surface, static_cast<EGLContext>(m_Context)))
    {
        // Framebuffer 0 is the window now; the presenting loop paces itself, so no swap interval.
        eglSwapInterval(gDisplay, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_PresentFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const int w = gWindow.width > 0 ? gWindow.width : width, h = gWindow.height > 0 ? gWindow.height : height;
        int x = 0, y = 0, fitWidth = w, fitHeight = h;
        FitEAGLFrameInWindow(width, height, w, h, x, y, fitWidth, fitHeight);
        if (fitWidth != w || fitHeight != h)
        {
            // Black around a frame of another aspect (the device's mirrored clear state is kept).
            GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(clear[0], clear[1], clear[2], clear[3]);
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_PresentFramebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        }
        const GLenum filter = (fitWidth == width && fitHeight == height) ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, width, height, x, y, x + fitWidth, y + fitHeight, GL_COLOR_BUFFER_BIT, filter);
        eglSwapBuffers(gDisplay, gWindow.surface);
        eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_Context));
        gWindow.mode = kEAGLWindowPresentSurfaceBlit;
        ++gWindow.presents;
    }
    else if (gWindow.sink)
    {
        // One read-back per present, handed to the window as it stands.
        gWindow.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gWindow.pixels.data());
        gWindow.sink(gWindow.pixels.data(), width, height, gWindow.sinkData);
        gWindow.mode = kEAGLWindowPresentReadBack;
        ++gWindow.presents;
    }
    saved.Restore();
}

void SetEAGLGLCalls(const EAGLGLCalls& calls)
{
    gGLCalls.renderbufferStorage = calls.renderbufferStorage ? calls.renderbufferStorage : &LinkedRenderbufferStorage;
    gGLCalls.flush = calls.flush ? calls.flush : &LinkedFlush;
}

int64_t GetEAGLTotalPresentCount()
{
    return gTotalPresents.load(std::memory_order_relaxed);
}

void SetEAGLPresentObserver(EAGLPresentObserver observer, void* userData)
{
    gPresentObserver = observer;
    gPresentObserverData = userData;
}

bool SetEAGLNativeDisplay(void* nativeDisplay, std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(gDisplayMutex);
        if (gContextCount.load() != 0)
        {
            error = "GL contexts exist already";
            return false;
        }
        if (gDisplay != EGL_NO_DISPLAY && gNativeDisplay != nativeDisplay)
            eglTerminate(gDisplay);
        gDisplay = EGL_NO_DISPLAY;
        gDisplayTried = false;
        gNativeDisplay = nativeDisplay;
    }
    if (nativeDisplay && GetDisplay() == EGL_NO_DISPLAY)
    {
        error = "EGL cannot use the X display (" + std::to_string(eglGetError()) + ")";
        std::lock_guard<std::mutex> lock(gDisplayMutex);
        gNativeDisplay = nullptr;
        gDisplayTried = false;
        return false;
    }
    return true;
}

int GetEAGLWindowVisualID(int esLevel)
{
    EGLDisplay display = GetDisplay();
    EGLConfig config;
    if (display == EGL_NO_DISPLAY || !ChooseExactEGLConfigForSurfaces(display, esLevel, EGL_PBUFFER_BIT | EGL_WINDOW_BIT, config))
        return 0;
    EGLint visual = 0;
    eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual);
    return visual;
}

void FitEAGLFrameInWindow(int frameWidth, int frameHeight, int windowWidth, int windowHeight, int& x, int& y, int& width,
                          int& height)
{
    x = y = 0;
    width = windowWidth;
    height = windowHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0 ||
        (frameWidth == windowWidth && frameHeight == windowHeight))
        return;
    const double scale = std::min(double(windowWidth) / frameWidth, double(windowHeight) / frameHeight);
    width = std::max(1, std::min(windowWidth, int(std::lround(frameWidth * scale))));
    height = std::max(1, std::min(windowHeight, int(std::lround(frameHeight * scale))));
    x = (windowWidth - width) / 2;
    y = (windowHeight - height) / 2;
}

void SetEAGLWindow(unsigned long nativeWindow, int pixelWidth, int pixelHeight)
{
    if (nativeWindow != gWindow.window)
    {
        if (gWindow.surface != EGL_NO_SURFACE && !gWindow.lost)
            eglDestroySurface(gDisplay, gWindow.surface);
        gWindow.surface = EGL_NO_SURFACE;
        gWindow.surfaceFailed = false;
        gWindow.surfaceChosen = false;
        gWindow.lost = false;
        gWindow.mode = kEAGLWindowPresentNone;
    }
    gWindow.window = nativeWindow;
    gWindow.width = pixelWidth;
    gWindow.height = pixelHeight;
}

void SetEAGLWindowLayer(const CAEAGLLayer* layer)
{
    gWindow.layer = layer;
}

void SetEAGLWindowReadBackSink(EAGLWindowReadBackSink sink, void* userData)
{
    gWindow.sink = sink;
    gWindow.sinkData = userData;
}

void SetEAGLWindowAliveCheck(EAGLWindowAliveCheck check, void* userData)
{
    gWindow.alive = check;
    gWindow.aliveData = userData;
}

void SetEAGLWindowLost()
{
    gWindow.lost = true;
}

EAGLWindowPresentMode GetEAGLWindowPresentMode()
{
    return gWindow.mode;
}

int64_t GetEAGLWindowPresentCount()
{
    return gWindow.presents;
}
