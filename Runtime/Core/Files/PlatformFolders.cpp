#include "Runtime/Core/Files/PlatformFolders.h"

#include <mutex>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
const char kApplicationFolder[] = "vorel";

std::mutex gBundleMutex;
std::string gBundleOverride;

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ExecutableFolder()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// $<xdgVariable>/vorel, else $HOME/<homeFallback>/vorel, else empty.
std::string XdgFolder(const char* xdgVariable, const char* homeFallback)
{
    const char* xdg = getenv(xdgVariable);
    if (xdg && xdg[0] == '/')
        return WithoutTrailingSlashes(xdg) + "/" + kApplicationFolder;
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return WithoutTrailingSlashes(home) + "/" + homeFallback + "/" + kApplicationFolder;
    return std::string();
}
}

int GetProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::string GetBundlePath()
{
    {
        std::lock_guard<std::mutex> lock(gBundleMutex);
        if (!gBundleOverride.empty())
            return gBundleOverride;
    }
    const char* fromEnvironment = getenv("VOREL_BUNDLE_PATH");
    if (fromEnvironment && fromEnvironment[0] != '\0')
        return WithoutTrailingSlashes(fromEnvironment);
    return ExecutableFolder();
}

void SetBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gBundleMutex);
    gBundleOverride = WithoutTrailingSlashes(path);
}

std::string GetDocumentsFolderPath()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetCachesFolderPath()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string GetLibraryFolderPath()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}
