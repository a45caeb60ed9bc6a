#include "Runtime/GraphicsDevice/ProgramBinaryCache.h"
#include "Runtime/GraphicsDevice/GLESFunctions.h"
#include "Runtime/GraphicsDevice/GLESCaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Utilities/DataPaths.h"

namespace ProgramBinaryCacheDetail
{
std::string g_CachePath;
}

const std::string& GetProgramBinaryCachePath()
{
    return ProgramBinaryCacheDetail::g_CachePath;
}

bool InitProgramBinaryCache()
{
    std::string& path = ProgramBinaryCacheDetail::g_CachePath;
    path.clear();
    const char* renderer = GetGraphicsCaps().rendererString.c_str();
    if (FindSubstring(renderer, "Immersion", 0, 9) >= 0 || FindSubstring(renderer, "GC1000", 0, 6) >= 0)
        return false;
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.GetProgramBinary == nullptr || ext.ProgramBinary == nullptr)
        return false;
    GLint formats = 0;
    GLES().GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    if (formats <= 0)
        return false;
    // Without a temporary-cache folder the path would be "/VorelShaderCache/" at the root.
    const std::string root = GetTemporaryCachePath();
    if (root.empty())
        return false;
    std::string folder = root + "/VorelShaderCache/";
    if (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
        return false;
    path = folder;
    return true;
}
