#include "Runtime/GfxDevice/GLES/GLErrorReportingGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <string>
#include <type_traits>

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
enum CheckedCall
{
#define VOREL_GLES_CHECKED_ID(name, symbol) kChecked_##name,
    VOREL_GLES_CORE_CALLS(VOREL_GLES_CHECKED_ID)
#undef VOREL_GLES_CHECKED_ID
    kCheckedCallCount
};
const char* const kCheckedNames[kCheckedCallCount] = {
#define VOREL_GLES_CHECKED_NAME(name, symbol) #symbol,
    VOREL_GLES_CORE_CALLS(VOREL_GLES_CHECKED_NAME)
#undef VOREL_GLES_CHECKED_NAME
};
void* g_Wrapped[kCheckedCallCount];
GLESCoreFunctions g_Unchecked;
bool g_TableInstalled = false;
int g_ChecksPaused = 0;

// Every error GL holds after the call (GL may keep one flag per kind).
void CheckAfter(int id, int argumentCount)
{
    if (g_ChecksPaused > 0)
        return;
    for (int guard = 0; guard < 8; ++guard)
    {
        const GLenum error = g_Unchecked.GetError();
        if (error == GL_NO_ERROR)
            return;
        ++g_ErrorCount;
        g_LastError = FormatString("0x%04X after %s (%d arguments)", (unsigned)error, kCheckedNames[id], argumentCount);
        VOREL_ERROR_FORMAT("GL error: %s", g_LastError.c_str());
    }
}

template <int Id, typename F> struct Checked;
template <int Id, typename R, typename... A> struct Checked<Id, R (*)(A...)>
{
    static R Call(A... args)
    {
        typedef R (*Function)(A...);
        const Function next = reinterpret_cast<Function>(g_Wrapped[Id]);
        if constexpr (std::is_void<R>::value)
        {
            next(args...);
            CheckAfter(Id, (int)sizeof...(A));
        }
        else
        {
            const R result = next(args...);
            CheckAfter(Id, (int)sizeof...(A));
            return result;
        }
    }
};
} // namespace GLErrorReportingGLESDetail

using namespace GLErrorReportingGLESDetail;

void RequestGLErrorReportingGLES(bool on) { g_Requested = on; }

void InstallGLErrorCheckingTableGLES()
{
    if (g_TableInstalled)
        return;
    GLESCoreFunctions& table = GLES();
    g_Unchecked = table;
    // glGetError itself stays as it is: the check reads it, and so may the caller.
#define VOREL_GLES_CHECK_ENTRY(name, symbol)                                                       \
    if (kChecked_##name != kChecked_GetError)                                                      \
    {                                                                                              \
        g_Wrapped[kChecked_##name] = reinterpret_cast<void*>(table.name);                          \
        table.name = &Checked<kChecked_##name, decltype(table.name)>::Call;                        \
    }
    VOREL_GLES_CORE_CALLS(VOREL_GLES_CHECK_ENTRY)
#undef VOREL_GLES_CHECK_ENTRY
    g_TableInstalled = true;
}

void RemoveGLErrorCheckingTableGLES()
{
    if (!g_TableInstalled)
        return;
    GLES() = g_Unchecked;
    g_TableInstalled = false;
}

bool IsGLErrorCheckingTableInstalledGLES() { return g_TableInstalled; }

ScopedGLErrorChecksPauseGLES::ScopedGLErrorChecksPauseGLES() { ++g_ChecksPaused; }
ScopedGLErrorChecksPauseGLES::~ScopedGLErrorChecksPauseGLES() { --g_ChecksPaused; }

void InstallGLErrorReportingGLES()
{
    if (!(kChecksBuild || g_Requested))
        return;
    if (!GetGraphicsCaps().gles.hasDebugOutput)
    {
        InstallGLErrorCheckingTableGLES();
        return;
    }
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
