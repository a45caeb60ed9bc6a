#include "Runtime/AssetBundles/Tests/CacheTestSupport.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Threads/Thread.h"

const int64_t kCacheTestNow = 1800000000;

namespace
{
int64_t FixedClock()
{
    return kCacheTestNow;
}

// The library folder of this test process, set before any thread starts (the folder queries read
// the environment).
struct LibraryFolder
{
    std::string path;
    LibraryFolder()
    {
        char pattern[] = "/tmp/vorel-cache-tests-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
        setenv("XDG_STATE_HOME", path.c_str(), 1);
    }
    ~LibraryFolder()
    {
        if (!path.empty())
            DeleteFileOrDirectory(path);
    }
};
LibraryFolder g_LibraryFolder;
} // namespace

bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 60000; ++i)
    {
        if (condition())
            return true;
        Thread::Sleep(0.001);
    }
    return condition();
}

HeldLock::HeldLock(const std::string& path)
{
    m_Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_Fd >= 0)
        flock(m_Fd, LOCK_EX);
}

HeldLock::~HeldLock()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

void CacheFixture::SetUp()
{
    SetCacheClock(&FixedClock);
    ResetRoot();
}

void CacheFixture::TearDown()
{
    ResetRoot();
    SetCacheClock(nullptr);
}

void CacheFixture::ResetRoot()
{
    DestroyCachingManager();
    std::string root = GetCacheRootPath();
    ASSERT_FALSE(root.empty());
    DeleteFileOrDirectory(root);
    CreateDirectoryRecursive(root);
}

std::string CacheFixture::MakeFolder(const std::string& name)
{
    std::string path = AppendPathName(GetCacheRootPath(), name);
    CreateDirectoryRecursive(path);
    return path;
}

std::string CacheFixture::MakeCachedFolder(const std::string& cache, const std::string& name, int64_t time,
                                           size_t bytes)
{
    std::string folder = AppendPathName(GetCacheSubfolderPath(cache, true), name);
    CreateDirectoryRecursive(folder);
    std::vector<std::string> names;
    if (bytes > 0)
    {
        for (int i = 0; i < 2; ++i)
        {
            std::string file = "f" + std::to_string(i);
            std::string data(bytes, char('a' + i));
            WriteBytesToFile(data.data(), data.size(), AppendPathName(folder, file));
            names.push_back(file);
        }
    }
    WriteCacheInfoFile(folder, names, time);
    return folder;
}
