// The driver's extension list, read once from the current context.
#include "Runtime/GfxDevice/GLESFogPatch.h"

#include <GLES2/gl2.h>

namespace GLExtensionsDetail
{
const char* g_ExtensionList = nullptr;
}

bool QueryGLExtension(const char* name)
{
    using GLExtensionsDetail::g_ExtensionList;
    if (g_ExtensionList == nullptr)
    {
        g_ExtensionList = (const char*)glGetString(GL_EXTENSIONS);
        if (g_ExtensionList == nullptr)
            return false;
    }
    return FindGLExtension(g_ExtensionList, name);
}

void ResetGLExtensionCache()
{
    GLExtensionsDetail::g_ExtensionList = nullptr;
}
