#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

#define VOREL_GLES_CORE_FILL(name, symbol) &symbol,
GLESCoreFunctions g_GLESCoreFunctions = {VOREL_GLES_CORE_CALLS(VOREL_GLES_CORE_FILL)};

namespace GLESFunctionsDetail
{
const GLESCoreFunctions kLinkedFunctions = {VOREL_GLES_CORE_CALLS(VOREL_GLES_CORE_FILL)};
#undef VOREL_GLES_CORE_FILL

const char* const kExtensionEntryNames[kGlesExtensionEntryCount] = {
#define VOREL_GLES_EXT_NAME(index, name, type) #name,
    VOREL_GLES_EXTENSION_CALLS(VOREL_GLES_EXT_NAME)
#undef VOREL_GLES_EXT_NAME
};

GlesExtensionFunctions g_Gles2Functions;
GlesExtensionFunctions g_Gles3Functions;
GlesExtensionFunctions* g_CurrentExtensions = &g_Gles2Functions;
GLESMirrorListener g_MirrorListener = nullptr;
} // namespace GLESFunctionsDetail

using namespace GLESFunctionsDetail;

static_assert(sizeof(GlesExtensionFunctions) == kGlesExtensionEntryCount * sizeof(void*),
              "the extension table is a plain array of entry points");

const GLESCoreFunctions& GetLinkedGLESFunctions()
{
    return kLinkedFunctions;
}

void* GlesExtensionFunctions::GetEntry(int i) const
{
    void* entries[kGlesExtensionEntryCount];
    memcpy(entries, this, sizeof(entries));
    return entries[i];
}

void GlesExtensionFunctions::SetEntry(int i, void* address)
{
    memcpy(reinterpret_cast<char*>(this) + (size_t)i * sizeof(void*), &address, sizeof(void*));
}

void GlesExtensionFunctions::Clear()
{
    memset(static_cast<void*>(this), 0, sizeof(*this));
}

GlesExtensionFunctions& GetGles2ExtensionFunctions() { return g_Gles2Functions; }
GlesExtensionFunctions& GetGles3ExtensionFunctions() { return g_Gles3Functions; }
GlesExtensionFunctions& GetGlesExtensions() { return *g_CurrentExtensions; }
void SetCurrentGlesExtensions(GlesExtensionFunctions* functions)
{
    g_CurrentExtensions = functions ? functions : &g_Gles2Functions;
}

const char* GetGlesExtensionEntryName(int i)
{
    return i >= 0 && i < kGlesExtensionEntryCount ? kExtensionEntryNames[i] : "";
}

void SetGLESMirrorListener(GLESMirrorListener listener) { g_MirrorListener = listener; }

void NotifyGLESMirrorInvalidated()
{
    if (g_MirrorListener)
        g_MirrorListener();
}

namespace
{
GraphicsResetStatusFunctionGLES g_GraphicsResetStatus = nullptr;
}

GraphicsResetStatusFunctionGLES GetGraphicsResetStatusFunctionGLES()
{
    return g_GraphicsResetStatus;
}

void SetGraphicsResetStatusFunctionGLES(GraphicsResetStatusFunctionGLES function)
{
    g_GraphicsResetStatus = function;
}
