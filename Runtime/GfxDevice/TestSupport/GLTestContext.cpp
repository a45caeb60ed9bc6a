#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Platform/EAGL/EGLConfigChoice.h"
#include "Runtime/GfxDevice/GLESFogPatch.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace GLTestContextDetail
{
const GLenum kRGBA8 = 0x8058;            // GL_RGBA8 / GL_RGBA8_OES
const GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8 / _OES
} // namespace GLTestContextDetail

using namespace GLTestContextDetail;

bool GLTestContext::Create(int esLevel, std::string& error)
{
    Destroy();
    typedef EGLDisplay (*GetPlatformDisplayFn)(EGLenum, void*, const EGLint*);
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr || !FindGLExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        error = "EGL has no surfaceless platform";
        return false;
    }
    GetPlatformDisplayFn getPlatformDisplay = (GetPlatformDisplayFn)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
    {
        error = "eglGetPlatformDisplayEXT is missing";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        error = "eglInitialize failed on the surfaceless platform";
        return false;
    }
    m_Display = display;
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLConfig config;
    if (!ChooseExactEGLConfig(display, esLevel, config))
    {
        error = "no EGL config with 8-8-8-8 colour, 24 depth and 8 stencil";
        Destroy();
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, esLevel >= 3 ? 3 : 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
    {
        error = "eglCreateContext failed";
        Destroy();
        return false;
    }
    m_Context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        error = "eglMakeCurrent failed";
        Destroy();
        return false;
    }
    ResetGLExtensionCache();

    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glGenRenderbuffers(1, &m_ColorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, kRGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
    glGenRenderbuffers(1, &m_DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, kDepth24Stencil8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        error = "the test framebuffer is incomplete";
        Destroy();
        return false;
    }
    glViewport(0, 0, kWidth, kHeight);
    return true;
}

void GLTestContext::Destroy()
{
    if (m_Display == nullptr)
        return;
    EGLDisplay display = (EGLDisplay)m_Display;
    if (m_Context != nullptr)
    {
        if (eglGetCurrentContext() == (EGLContext)m_Context)
        {
            if (m_Framebuffer)
                glDeleteFramebuffers(1, &m_Framebuffer);
            if (m_ColorBuffer)
                glDeleteRenderbuffers(1, &m_ColorBuffer);
            if (m_DepthBuffer)
                glDeleteRenderbuffers(1, &m_DepthBuffer);
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, (EGLContext)m_Context);
    }
    ResetGLExtensionCache();
    m_Framebuffer = m_ColorBuffer = m_DepthBuffer = 0;
    m_Context = nullptr;
    m_Display = nullptr;
}

void GLTestContext::MakeCurrent()
{
    if (m_Context)
        eglMakeCurrent((EGLDisplay)m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)m_Context);
}

void GLTestContext::BindFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
}

std::vector<uint8_t> GLTestContext::ReadPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GLTestContext::ReadPixel(int x, int y, uint8_t out[4])
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}
