#pragma once

// The GL context stand-in of the platform: an EAGLContext is an EGL context on one process-wide
// display of Mesa's surfaceless platform, made with exactly 8-8-8-8 colour, 24 depth and 8 stencil
// and the ES major version of its API. Contexts made with a sharegroup share their objects (EGL
// share contexts). The current context is per thread and bound without surfaces, so framebuffer 0
// is never drawn to: a CAEAGLLayer's drawable is a renderbuffer the platform layer attaches to its
// own framebuffer (the system framebuffer). Main thread unless noted.

#include <cstdint>
#include <string>

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES1 = 1,
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3
};

// Drawable colour formats of a layer.
extern const char* const kEAGLColorFormatRGBA8;
extern const char* const kEAGLColorFormatRGB565;

// The layer of a GL view: its bounds in points, its scale and its drawable properties.
class CAEAGLLayer
{
public:
    float boundsWidth = 0.0f;
    float boundsHeight = 0.0f;
    float contentsScale = 1.0f;
    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGBA8;

    // The drawable's size in pixels: bounds times scale, rounded.
    int GetPixelWidth() const;
    int GetPixelHeight() const;
};

class EAGLContext
{
public:
    // initWithAPI: null when the device refuses the API or EGL cannot make the context.
    static EAGLContext* InitWithAPI(int api);
    // initWithAPI:sharegroup: with the sharegroup of an existing context.
    static EAGLContext* InitWithAPISharegroup(int api, EAGLContext* shareWith);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int GetAPI() const { return m_API; }
    // Whether the context was made to lose itself on a GPU reset and report it (robustness with
    // the lose-context-on-reset strategy, where the display offers it).
    bool HasResetNotification() const { return m_ResetNotification; }
    // Contexts of one sharegroup answer the same value.
    const void* GetSharegroup() const { return m_Sharegroup; }

    // Per thread; null clears the current context. False when EGL refuses.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* GetCurrentContext();

    // renderbufferStorage:fromDrawable: gives the bound renderbuffer storage of the layer's pixel
    // size in its colour format; a null layer detaches (the renderbuffer gets a 0 x 0 storage).
    bool RenderbufferStorageFromDrawable(unsigned target, const CAEAGLLayer* layer);
    // presentRenderbuffer: flushes, waits until the frame presented before this one is drawn (at
    // most one frame queued behind the one being made, as a display's swap queue holds them) and
    // counts the frame; the present observer, when set, runs after the flush with this context
    // current.
    bool PresentRenderbuffer(unsigned target);
    int64_t GetPresentCount() const { return m_PresentCount; }

    // The EGL context (an EGLContext), for code that needs EGL itself (benchmarks).
    void* GetEGLContext() const { return m_Context; }
    static void* GetEGLDisplay();

private:
    EAGLContext() {}
    static EAGLContext* Create(int api, EAGLContext* shareWith);
    void PresentToWindow(unsigned renderbuffer);
    void WaitForPreviousFrame();

    void* m_Context = nullptr;
    void* m_Config = nullptr;
    // The renderbuffer that holds the window layer's drawable, and the framebuffer the window
    // present reads it through (made at the first window present).
    unsigned m_WindowRenderbuffer = 0;
    unsigned m_PresentFramebuffer = 0;
    const void* m_Sharegroup = nullptr;
    int m_API = 0;
    bool m_ResetNotification = false;
    int64_t m_PresentCount = 0;
    // The fence after the last presented frame (an EGLSyncKHR), null before the first present or
    // without fences.
    void* m_FrameFence = nullptr;
};

// The two GL calls the contexts make themselves (renderbuffer storage of a drawable, the flush of
// a present). They default to the linked GL library; the engine's GL layer installs functions that
// go through its call table, so that its test layers see these calls too. Null restores a default.
struct EAGLGLCalls
{
    void (*renderbufferStorage)(unsigned target, unsigned internalFormat, int width, int height);
    void (*flush)();
};
void SetEAGLGLCalls(const EAGLGLCalls& calls);

// Every presentRenderbuffer: of every context, counted from process start.
int64_t GetEAGLTotalPresentCount();

// Observes every present (a test or the frame dump reads pixels back here).
typedef void (*EAGLPresentObserver)(EAGLContext* context, void* userData);
void SetEAGLPresentObserver(EAGLPresentObserver observer, void* userData);

// ---- a desktop window ----
// The stand-in's screen can be a desktop window: the contexts are then made on the EGL display of
// an X connection, and the layer shown in the window is drawn into it at every present of its
// drawable. Main thread.

// Before the first context: the process display becomes the X11 platform display of nativeDisplay
// (an X Display*), whose configs can draw windows as well as render surfacelessly. False with the
// reason when EGL refuses it or a context already exists.
bool SetEAGLNativeDisplay(void* nativeDisplay, std::string& error);
// The native visual of the config the contexts of a GL ES level (2 or 3) are made with, for the
// window to be made with it; 0 when there is none.
int GetEAGLWindowVisualID(int esLevel);

// How a present reaches the window: a blit into the window's own EGL surface of the contexts'
// display where the context can blit, else one read-back per present handed to the window's sink.
enum EAGLWindowPresentMode
{
    kEAGLWindowPresentNone = 0,
    kEAGLWindowPresentSurfaceBlit,
    kEAGLWindowPresentReadBack
};
// The window (an X window id) and its size in pixels, set again after each resize; 0 detaches.
// A frame of another size is shown scaled by one factor to fit and centred, black around it.
void SetEAGLWindow(unsigned long nativeWindow, int pixelWidth, int pixelHeight);
// Where a window of windowWidth x windowHeight pixels shows a frame of frameWidth x frameHeight:
// x and y from the bottom left, as GL counts them.
void FitEAGLFrameInWindow(int frameWidth, int frameHeight, int windowWidth, int windowHeight, int& x, int& y, int& width,
                          int& height);
// The layer shown in the window (null: none). Storage given to a renderbuffer from it marks that
// renderbuffer as the window's drawable.
void SetEAGLWindowLayer(const CAEAGLLayer* layer);
// The read-back path's receiver: RGBA rows from the bottom, w x h, valid for the call.
typedef void (*EAGLWindowReadBackSink)(const unsigned char* rgba, int width, int height, void* userData);
void SetEAGLWindowReadBackSink(EAGLWindowReadBackSink sink, void* userData);
// The window's server has gone: presents stop drawing into it (nothing more is sent to it).
void SetEAGLWindowLost();
// Asked before each window present whether the window's server is still there (the window
// checks its connection, so that GL never draws over a connection that broke since the last
// events); false marks the window lost. Null: always.
typedef bool (*EAGLWindowAliveCheck)(void* userData);
void SetEAGLWindowAliveCheck(EAGLWindowAliveCheck check, void* userData);
// The path the last window present took (none before the first).
EAGLWindowPresentMode GetEAGLWindowPresentMode();
int64_t GetEAGLWindowPresentCount();
