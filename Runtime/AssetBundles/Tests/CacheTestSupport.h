#pragma once

// Shared pieces of the download-cache tests: a fresh caching root per test under a process-wide
// temporary library folder, a fixed injected clock, cached folders on disk and held file locks.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

extern const int64_t kCacheTestNow;

// Polls the condition every millisecond for up to 60 s.
bool WaitUntil(const std::function<bool()>& condition);

// An exclusive flock on a file (created when missing), as a download or another process holds it.
class HeldLock
{
public:
    explicit HeldLock(const std::string& path);
    ~HeldLock();

private:
    int m_Fd;
};

class CacheFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Deletes the caching manager and every folder under the root.
    void ResetRoot();
    // A folder under the root (created).
    std::string MakeFolder(const std::string& name);
    // <root>/<cache>/<name> with files f0.. (bytes each when bytes > 0) and an info file.
    std::string MakeCachedFolder(const std::string& cache, const std::string& name, int64_t time, size_t bytes);
};
