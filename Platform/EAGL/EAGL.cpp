#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EGLConfigChoice.h"

#include "Platform/Host/HostDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES3/gl3.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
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

EGLDisplay GetDisplay()
{
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    if (gDisplayTried)
        return gDisplay;
    gDisplayTried = true;
    if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
        return EGL_NO_DISPLAY;
    typedef EGLDisplay (*GetPlatformDisplayFn)(EGLenum, void*, const EGLint*);
    GetPlatformDisplayFn getPlatformDisplay = (GetPlatformDisplayFn)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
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
    const EGLint renderable = esLevel >= 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT;
    const EGLint attribs[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                              EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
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
    EGLConfig config;
    if (!ChooseExactEGLConfig(display, api, config))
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
    result->m_ResetNotification = resetNotification;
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
    if (tCurrent == this)
        SetCurrentContext(nullptr);
    if (m_Context)
    {
        EGLDisplay display;
        {
            std::lock_guard<std::mutex> lock(gDisplayMutex);
            display = gDisplay;
        }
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
    return true;
}

bool EAGLContext::PresentRenderbuffer(unsigned target)
{
    if (tCurrent != this || target != GL_RENDERBUFFER)
        return false;
    gGLCalls.flush();
    ++m_PresentCount;
    gTotalPresents.fetch_add(1, std::memory_order_relaxed);
    if (gPresentObserver)
        gPresentObserver(this, gPresentObserverData);
    return true;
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
