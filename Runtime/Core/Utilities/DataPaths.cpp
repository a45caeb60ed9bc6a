#include "Runtime/Core/Utilities/DataPaths.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"

namespace
{
std::string EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return folder;
    if (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}
}

std::string GetDataPath()
{
    return AppendPathName(GetBundlePath(), "Data");
}

std::string Application::GetStreamingAssetsPath()
{
    return AppendPathName(GetDataPath(), "Raw");
}

std::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsFolderPath());
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesFolderPath());
}
