#pragma once

// The download cache: downloaded bundles kept on disk, one folder per URL and version, so that a
// later request for the same URL and version loads from disk.
//
//   <Library>/VorelCache                  the caching root (GetCacheRootPath)
//   <root>/Temp/<32 hex digits>/           a download in progress, "__lock" held open
//   <root>/<cache name>/__info             the cache's index: expiration, 1, oldest last use
//   <root>/<cache name>/<40 hex digits>/   one cached download: "__info" and its contained files
//
// A folder is named by the SHA-1 of the URL's last path component (cut at its first "?"), then the
// application's absolute URL for a per-application cache, then "@<version>" for a version other
// than 0. Two URLs with the same file name therefore share a folder; the later download replaces
// the earlier one.
//
// Threads: each Cache has one scanner thread that sums folder sizes at start-up; web-stream
// workers reserve space and commit; the loading thread opens cached bundles; the main thread runs
// the script calls. The cache's recursive mutex guards the space occupied and the entries; the
// scan reads the file system without it. Time comes from an injectable clock (seconds since 1970).

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

enum
{
    kMaxCacheExpirationDelay = 12960000 // 150 days
};

// The clock of every cache rule; null restores the system clock.
typedef int64_t (*CacheClockFunction)();
void SetCacheClock(CacheClockFunction clock);
int64_t GetCacheTime();

// The application's absolute URL used in per-application folder names: the player settings' value,
// unless an override is set (tests). Main thread, before downloads start.
void SetCacheAbsoluteURL(const std::string& url);
std::string GetCacheAbsoluteURL();

std::string GetCacheRootPath();
// name empty and create false: the root. With create, the folder and its parents are made (empty
// path when that fails).
std::string GetCacheSubfolderPath(const std::string& name, bool create);

// A contained-file name that may be joined to a cache folder: not empty, not "..", ".", "__info" or
// "__lock", and without "/", "\" or NUL.
bool IsAcceptableCachedFileName(const std::string& name);
// A cache folder name that may be joined to the root: the rule above without its two reserved file
// names ("__info" and "__lock" are ordinary cache names).
bool IsAcceptableCacheName(const std::string& name);

// "__info" of one cached download: "-1", the last-use time, the count, one name per line. Returns
// the bytes written, 0 on failure.
size_t WriteCacheInfoFile(const std::string& folder, const std::vector<std::string>& names, int64_t time);
// True when line 1 is negative, lines 2 and 3 exist and, with names asked for, that many names
// follow (all acceptable as file names; a count above the lines present fails).
bool ReadCacheInfoFile(const std::string& folder, int64_t* time, std::vector<std::string>* names);
// The cache's own "__info": expiration on line 1, line 2 at least 1, line 3 present.
bool ReadCacheIndexInfo(const std::string& cacheFolder, int64_t* expiration, uint64_t* third);

// Recursive byte count of the regular files below path (symbolic links are not followed).
uint64_t GetFolderSize(const std::string& path);

struct CacheEntry
{
    std::string path;
    uint64_t size;
    int version;
    int64_t time;
};

class Cache
{
public:
    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void Init(const std::string& name, bool startScan);
    void AddEntry(const std::string& folder, uint64_t size);
    void TouchEntry(const std::string& folder, int64_t time);
    // TouchEntry with the cache clock's current time: the folder was just used.
    void UpdateEntryTime(const std::string& folder);
    // Drops the entry of a folder that was deleted (its size leaves the space occupied).
    void RemoveEntry(const std::string& folder);
    bool FreeSpace(uint64_t bytes);
    void WriteIndexInfo(bool resetExpiration);
    // Stops a running scan and joins it.
    void StopScan();

    std::string GetFolderNameForURL(const std::string& url, int version) const;
    // Root, cache name and name joined; with create the folders are made (empty path on failure).
    std::string GetPath(const std::string& name, bool create) const;

    const std::string& GetName() const { return m_Name; }
    bool GetPerApplication() const { return m_PerApplication; }
    void SetPerApplication(bool value) { m_PerApplication = value; }
    int64_t GetExpiration() const { return m_Expiration; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    void SetExpirationDelayValue(int seconds) { m_ExpirationDelay = seconds; }
    uint64_t GetSpaceOccupied();
    void SetSpaceOccupied(uint64_t bytes);
    uint64_t GetMaximumAvailableDiskSpace();
    void SetMaximumAvailableDiskSpace(uint64_t bytes);
    // Maximum minus occupied as a signed 64-bit value (negative when over).
    int64_t GetSpaceFree();
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    Mutex& GetMutex() { return m_Mutex; }
    // Copies of the entries, oldest last use first.
    std::vector<CacheEntry> GetEntries();
    // Clears the accounting after the cache's folder was deleted.
    void ClearEntries();

    // Tests: the scanner waits before each folder while held.
    void SetScanHeld(bool held) { m_ScanHeld.store(held); }

private:
    static void* ScanThread(void* self);
    void Scan();
    void InsertEntryLocked(const CacheEntry& entry);

    bool m_PerApplication;
    std::string m_Name;
    int64_t m_Expiration;
    uint64_t m_SpaceOccupied;
    uint64_t m_MaximumAvailableDiskSpace;
    int m_ExpirationDelay;
    Thread m_ScanThread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_ScanHeld;
    std::list<CacheEntry> m_Entries; // ordered by time; equal times keep insertion order
};

// The bodies behind the script API's Caching calls. Main thread.
namespace Caching
{
bool CleanCache(Cache& cache);
bool CleanNamedCache(const std::string& name);
void SetExpirationDelay(Cache& cache, int seconds);
bool IsVersionCached(const std::string& url, int version);
bool MarkAsUsed(const std::string& url, int version);
void SetNoBackupFlag(const std::string& url, int version);
void ResetNoBackupFlag(const std::string& url, int version);
uint64_t GetMaximumAvailableDiskSpace();
void SetMaximumAvailableDiskSpace(uint64_t bytes);
int GetExpirationDelay();
void SetEnabled(bool enabled);
bool GetReady();
// The index of caches under the root, built on the first call (expired caches deleted).
const std::vector<Cache*>& GetIndex();
} // namespace Caching

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    // "Shared", maximum 2^63 - 1, not per application; then the "Temp" clean-up; enabled.
    void Initialize();
    void SetCurrentCache(const std::string& name, uint64_t maximum, bool perApplication);
    Cache* GetCurrentCache() { return m_CurrentCache; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    uint64_t GetSpaceOccupied();
    int64_t GetSpaceFree();

    std::vector<Cache*>& IndexList() { return m_Index; }
    bool IndexBuilt() const { return m_IndexBuilt; }
    void SetIndexBuilt(bool built) { m_IndexBuilt = built; }
    void DestroyIndex();

private:
    Cache* m_CurrentCache;
    bool m_Enabled;
    std::vector<Cache*> m_Index;
    bool m_IndexBuilt;
};

// Created and initialised on first use.
CachingManager& GetCachingManager();
// Destroys the manager (tests and shut-down); the next GetCachingManager makes a new one.
void DestroyCachingManager();

// Deletes every folder in "<root>/Temp" that has no "__lock" or whose "__lock" is not in use.
void CleanTempFolder();
// "<root>/Temp/<32 hex digits of a random UUID>", created; empty when that fails.
std::string CreateTempCachePath();
// Rewrites a bundle folder's "__info" with the current time; bytes written, 0 on failure.
size_t UpdateCacheInfoTimestamp(const std::string& folder, const std::vector<std::string>& names);
// The current cache's folder of a URL and version, not created.
std::string GetCachedBundleFolder(const std::string& url, int version);
