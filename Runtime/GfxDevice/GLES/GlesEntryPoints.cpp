#include "Runtime/GfxDevice/GLES/GlesEntryPoints.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLESFogPatch.h"

#include <EGL/egl.h>

namespace GlesEntryPointsDetail
{
std::string g_ExtensionString;
bool g_HasExtensionString = false;

void* EglLoader(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
GlesProcAddressLoader g_Loader = &EglLoader;

// Which extension defines each name the filling may ask for.

struct EntryGate
{
    const char* name;
    const char* const* extensions;
};
const char* const kQueryExts[] = {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query", nullptr};
const char* const kTimerExts[] = {"GL_EXT_disjoint_timer_query", nullptr};
const char* const kNVTimerExts[] = {"GL_NV_timer_query", nullptr};
const char* const kBinaryExts[] = {"GL_OES_get_program_binary", nullptr};
const char* const kRangeExts[] = {"GL_EXT_map_buffer_range", nullptr};
const char* const kUnmapExts[] = {"GL_OES_mapbuffer", "GL_EXT_map_buffer_range", nullptr};
const char* const kMapExts[] = {"GL_OES_mapbuffer", nullptr};
const char* const kDiscardExts[] = {"GL_EXT_discard_framebuffer", nullptr};
const char* const kNVDrawBuffersExts[] = {"GL_NV_draw_buffers", nullptr};
const char* const kEXTDrawBuffersExts[] = {"GL_EXT_draw_buffers", nullptr};
const char* const kAppleMSExts[] = {"GL_APPLE_framebuffer_multisample", nullptr};
const char* const kImgMSExts[] = {"GL_IMG_multisampled_render_to_texture", nullptr};
const char* const kExtMSExts[] = {"GL_EXT_multisampled_render_to_texture", nullptr};
const char* const kMarkerExts[] = {"GL_EXT_debug_marker", nullptr};
const char* const kQcomAlphaExts[] = {"GL_QCOM_alpha_test", nullptr};
const char* const kDebugExts[] = {"GL_KHR_debug", nullptr};
const char* const kKHRRobustExts[] = {"GL_KHR_robustness", nullptr};
const char* const kEXTRobustExts[] = {"GL_EXT_robustness", nullptr};

const EntryGate kGates[] = {
    {"glGenQueriesEXT", kQueryExts},
    {"glDeleteQueriesEXT", kQueryExts},
    {"glBeginQueryEXT", kQueryExts},
    {"glEndQueryEXT", kQueryExts},
    {"glGetQueryObjectuivEXT", kQueryExts},
    {"glQueryCounterEXT", kTimerExts},
    {"glGetQueryObjectui64vEXT", kTimerExts},
    {"glQueryCounterNV", kNVTimerExts},
    {"glGetQueryObjectui64vNV", kNVTimerExts},
    {"glGetProgramBinaryOES", kBinaryExts},
    {"glProgramBinaryOES", kBinaryExts},
    {"glMapBufferRangeEXT", kRangeExts},
    {"glFlushMappedBufferRangeEXT", kRangeExts},
    {"glUnmapBufferOES", kUnmapExts},
    {"glMapBufferOES", kMapExts},
    {"glDiscardFramebufferEXT", kDiscardExts},
    {"glDrawBuffersNV", kNVDrawBuffersExts},
    {"glDrawBuffersEXT", kEXTDrawBuffersExts},
    {"glRenderbufferStorageMultisampleAPPLE", kAppleMSExts},
    {"glResolveMultisampleFramebufferAPPLE", kAppleMSExts},
    {"glRenderbufferStorageMultisampleIMG", kImgMSExts},
    {"glFramebufferTexture2DMultisampleIMG", kImgMSExts},
    {"glRenderbufferStorageMultisampleEXT", kExtMSExts},
    {"glFramebufferTexture2DMultisampleEXT", kExtMSExts},
    {"glPushGroupMarkerEXT", kMarkerExts},
    {"glPopGroupMarkerEXT", kMarkerExts},
    {"glAlphaFuncQCOM", kQcomAlphaExts},
    {"glDebugMessageControlKHR", kDebugExts},
    {"glDebugMessageCallbackKHR", kDebugExts},
    {"glGetGraphicsResetStatusKHR", kKHRRobustExts},
    {"glGetGraphicsResetStatusEXT", kEXTRobustExts},
};


const char* const kSuffixes[] = {"KHR", "OES", "EXT", "NV"};
} // namespace GlesEntryPointsDetail

using namespace GlesEntryPointsDetail;

void RefreshGlesExtensionString()
{
    const GLubyte* text = GLES().GetString(GL_EXTENSIONS);
    g_HasExtensionString = text != nullptr;
    g_ExtensionString = text ? reinterpret_cast<const char*>(text) : "";
}

bool GlesHasExtension(const char* name)
{
    return g_HasExtensionString && FindGLExtension(g_ExtensionString.c_str(), name);
}

bool HasGlesExtensionString() { return g_HasExtensionString; }
const char* GetGlesExtensionString() { return g_ExtensionString.c_str(); }

void SetGlesProcAddressLoader(GlesProcAddressLoader loader)
{
    g_Loader = loader ? loader : &EglLoader;
}

const char* const* GetGlesEntryPointExtensions(const char* name)
{
    for (const EntryGate& gate : kGates)
        if (strcmp(gate.name, name) == 0)
            return gate.extensions;
    return nullptr;
}

void* LoadGlesEntryPoint(const char* name)
{
    const char* const* extensions = GetGlesEntryPointExtensions(name);
    if (extensions == nullptr)
        return nullptr;
    bool listed = false;
    for (; *extensions && !listed; ++extensions)
        listed = GlesHasExtension(*extensions);
    return listed ? g_Loader(name) : nullptr;
}

void* LoadGlesEntryPointWithSuffixes(const char* name)
{
    if (void* address = LoadGlesEntryPoint(name))
        return address;
    char buffer[128];
    for (const char* suffix : kSuffixes)
    {
        snprintf(buffer, sizeof(buffer), "%s%s", name, suffix);
        if (void* address = LoadGlesEntryPoint(buffer))
            return address;
    }
    return nullptr;
}

void LoadGlesMarkerAndQueryEntryPoints(GlesExtensionFunctions& f)
{
    f.SetEntry(0, LoadGlesEntryPoint("glPushGroupMarkerEXT"));
    f.SetEntry(1, LoadGlesEntryPoint("glPopGroupMarkerEXT"));
    f.SetEntry(18, LoadGlesEntryPoint("glAlphaFuncQCOM"));
    void* counter = LoadGlesEntryPoint("glQueryCounterEXT");
    f.SetEntry(21, counter ? counter : LoadGlesEntryPoint("glQueryCounterNV"));
    void* result64 = LoadGlesEntryPoint("glGetQueryObjectui64vEXT");
    f.SetEntry(22, result64 ? result64 : LoadGlesEntryPoint("glGetQueryObjectui64vNV"));
    void* control = LoadGlesEntryPoint("glDebugMessageControlKHR");
    void* callback = LoadGlesEntryPoint("glDebugMessageCallbackKHR");
    if (control == nullptr && callback == nullptr)
    {
        control = LoadGlesEntryPoint("glDebugMessageControl");
        callback = LoadGlesEntryPoint("glDebugMessageCallback");
    }
    f.SetEntry(19, control);
    f.SetEntry(20, callback);
}

void LoadGles2EntryPoints()
{
    GlesExtensionFunctions& f = GetGles2ExtensionFunctions();
    f.Clear();
    LoadGlesMarkerAndQueryEntryPoints(f);
    f.SetEntry(2, LoadGlesEntryPointWithSuffixes("glGenQueries"));
    f.SetEntry(3, LoadGlesEntryPointWithSuffixes("glDeleteQueries"));
    f.SetEntry(4, LoadGlesEntryPointWithSuffixes("glBeginQuery"));
    f.SetEntry(5, LoadGlesEntryPointWithSuffixes("glEndQuery"));
    f.SetEntry(6, LoadGlesEntryPointWithSuffixes("glGetQueryObjectuiv"));
    f.SetEntry(7, LoadGlesEntryPoint("glGetProgramBinaryOES"));
    f.SetEntry(8, LoadGlesEntryPoint("glProgramBinaryOES"));
    f.SetEntry(14, LoadGlesEntryPointWithSuffixes("glMapBufferRange"));
    f.SetEntry(15, LoadGlesEntryPointWithSuffixes("glUnmapBuffer"));
    f.SetEntry(16, LoadGlesEntryPointWithSuffixes("glFlushMappedBufferRange"));
    f.SetEntry(23, LoadGlesEntryPointWithSuffixes("glDiscardFramebufferEXT"));
    f.SetEntry(24, LoadGlesEntryPointWithSuffixes("glMapBufferOES"));
    f.SetEntry(27, LoadGlesEntryPointWithSuffixes("glDrawBuffersNV"));
    SetCurrentGlesExtensions(&f);
}

void DetectGles2Multisampling(bool& resolve, bool& renderToTexture, int& maxSamplesEnum)
{
    GlesExtensionFunctions& f = GetGles2ExtensionFunctions();
    resolve = false;
    renderToTexture = false;
    maxSamplesEnum = 0;
    f.SetEntry(17, nullptr);
    f.SetEntry(25, nullptr);
    f.SetEntry(26, nullptr);
    const bool apple = GlesHasExtension("GL_APPLE_framebuffer_multisample");
    const bool img = GlesHasExtension("GL_IMG_multisampled_render_to_texture");
    const bool ext = GlesHasExtension("GL_EXT_multisampled_render_to_texture");
    if (apple)
    {
        void* storage = LoadGlesEntryPoint("glRenderbufferStorageMultisampleAPPLE");
        void* resolveFn = LoadGlesEntryPoint("glResolveMultisampleFramebufferAPPLE");
        if (storage && resolveFn)
        {
            f.SetEntry(17, storage);
            f.SetEntry(25, resolveFn);
            resolve = true;
            maxSamplesEnum = 0x8D57; // GL_MAX_SAMPLES_APPLE
        }
    }
    if (img || ext)
    {
        void* storage = LoadGlesEntryPoint(img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT");
        void* texture = LoadGlesEntryPoint(img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT");
        if (storage && texture)
        {
            f.SetEntry(17, storage);
            f.SetEntry(26, texture);
            renderToTexture = true;
            maxSamplesEnum = img ? 0x9135 : 0x8D57; // GL_MAX_SAMPLES_IMG / _EXT
        }
        else
        {
            // A partial pair leaves no multisample storage, unless the resolve path supplied it.
            if (!resolve)
                f.SetEntry(17, nullptr);
            f.SetEntry(26, nullptr);
        }
    }
}

void FillGLES30EntryPoints()
{
    GlesExtensionFunctions& f = GetGles3ExtensionFunctions();
    f.Clear();
    LoadGlesMarkerAndQueryEntryPoints(f);
    f.GenQueries = &glGenQueries;
    f.DeleteQueries = &glDeleteQueries;
    f.BeginQuery = &glBeginQuery;
    f.EndQuery = &glEndQuery;
    f.GetQueryObjectuiv = &glGetQueryObjectuiv;
    f.GetProgramBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYOESPROC>(&glGetProgramBinary);
    f.ProgramBinary = reinterpret_cast<PFNGLPROGRAMBINARYOESPROC>(&glProgramBinary);
    f.GetActiveUniformBlockiv = &glGetActiveUniformBlockiv;
    f.GetActiveUniformBlockName = &glGetActiveUniformBlockName;
    f.UniformBlockBinding = &glUniformBlockBinding;
    f.GetActiveUniformsiv = &glGetActiveUniformsiv;
    f.BindBufferBase = &glBindBufferBase;
    f.MapBufferRange = &glMapBufferRange;
    f.FlushMappedBufferRange = &glFlushMappedBufferRange;
    f.UnmapBuffer = &glUnmapBuffer;
    f.RenderbufferStorageMultisample = &glRenderbufferStorageMultisample;
    SetCurrentGlesExtensions(&f);
}
