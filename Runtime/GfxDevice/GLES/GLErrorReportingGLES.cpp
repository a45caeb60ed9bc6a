#include "Runtime/GfxDevice/GLES/GLErrorReportingGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <string>

namespace GLErrorReportingGLESDetail
{
#if !defined(NDEBUG) || defined(VOREL_SANITIZER_BUILD)
const bool kChecksBuild = true;
#else
const bool kChecksBuild = false;
#endif
bool g_Requested = false;
int64_t g_ErrorCount = 0;
std::string g_LastError;

void GL_APIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message,
                                const void*)
{
    if (type != GL_DEBUG_TYPE_ERROR_KHR)
        return;
    ++g_ErrorCount;
    g_LastError.assign(message, length > 0 ? (size_t)length : std::char_traits<char>::length(message));
    VOREL_ERROR_FORMAT("GL error: %s", g_LastError.c_str());
}
} // namespace GLErrorReportingGLESDetail

using namespace GLErrorReportingGLESDetail;

void RequestGLErrorReportingGLES(bool on) { g_Requested = on; }

void InstallGLErrorReportingGLES()
{
    if (!(kChecksBuild || g_Requested) || !GetGraphicsCaps().gles.hasDebugOutput)
        return;
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.DebugMessageCallback == nullptr || ext.DebugMessageControl == nullptr)
        return;
    GLES().Enable(GL_DEBUG_OUTPUT_KHR);
    GLES().Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
    ext.DebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    ext.DebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR_KHR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    ext.DebugMessageCallback(&OnDebugMessage, nullptr);
}

int64_t GetReportedGLErrorCountGLES() { return g_ErrorCount; }
const char* GetLastReportedGLErrorGLES() { return g_LastError.c_str(); }
