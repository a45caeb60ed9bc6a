#include "Runtime/AssetBundles/DownloadCache.h"

#include <sys/stat.h>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <set>

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Platform/Host/Digests.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
std::atomic<CacheClockFunction> g_CacheClock(nullptr);
std::string g_AbsoluteURL;

// An info file larger than this is not a cache's: refused before it is read into memory.
const int64_t kMaxInfoFileSize = 16 * 1024 * 1024;

bool ParseDecimal(const std::string& text, int64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    value = parsed;
    return true;
}

bool ReadInfoLines(const std::string& path, std::vector<std::string>& lines)
{
    int64_t length = GetFileLength(path);
    if (length <= 0 || length > kMaxInfoFileSize)
        return false;
    std::string text;
    if (!ReadFileToString(text, path))
        return false;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool WriteTextSilently(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kFileModeWrite, kFileOpenSilent | kFileOpenRetry))
        return false;
    bool written = file.Write(text.data(), text.size());
    return file.Close() && written;
}

// A cache's own __info: its expiration time, the format version 1 and the oldest entry's time.
void WriteIndexInfoFile(const std::string& folder, int64_t expiration, uint64_t oldest)
{
    std::string text = FormatString("%llu\n%d\n%llu\n", (unsigned long long)expiration, 1, (unsigned long long)oldest);
    WriteTextSilently(AppendPathName(folder, "__info"), text);
}

// The version after the last "@" of the folder's last path component, else 0.
int VersionOfFolder(const std::string& folder)
{
    std::string last = GetLastPathNameComponent(folder);
    size_t at = last.rfind('@');
    if (at == std::string::npos)
        return 0;
    return std::atoi(last.c_str() + at + 1);
}

// A random version-4 UUID as 32 lower-case hex digits (a temporary folder's name).
std::string RandomHex32()
{
    std::string hex;
    for (char c : MakeRandomUUIDString())
        if (c != '-')
            hex.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return hex;
}

CachingManager* g_CachingManager = nullptr;
} // namespace

void SetCacheClock(CacheClockFunction clock)
{
    g_CacheClock.store(clock);
}

int64_t GetCacheTime()
{
    CacheClockFunction clock = g_CacheClock.load();
    return clock ? clock() : int64_t(std::time(nullptr));
}

void SetCacheAbsoluteURL(const std::string& url)
{
    g_AbsoluteURL = url;
}

std::string GetCacheAbsoluteURL()
{
    if (!g_AbsoluteURL.empty())
        return g_AbsoluteURL;
    // The player settings are loaded at start-up and not changed afterwards.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetAbsoluteURL() : std::string();
}

std::string GetCacheRootPath()
{
    std::string library = GetLibraryFolderPath();
    if (library.empty())
        return library;
    return AppendPathName(library, "VorelCache");
}

std::string GetCacheSubfolderPath(const std::string& name, bool create)
{
    std::string root = GetCacheRootPath();
    if (root.empty())
        return root;
    if (name.empty() && !create)
        return root;
    std::string path = name.empty() ? root : AppendPathName(root, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

bool IsAcceptableCachedFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name == "__info" || name == "__lock")
        return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool IsAcceptableCacheName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

size_t WriteCacheInfoFile(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    std::string text = FormatString("-1\n%" PRId64 "\n%d\n", time, int(names.size()));
    for (const std::string& name : names)
    {
        text += name;
        text += '\n';
    }
    if (!WriteTextSilently(AppendPathName(folder, "__info"), text))
        return 0;
    return text.size();
}

bool ReadCacheInfoFile(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(AppendPathName(folder, "__info"), lines))
        return false;
    int64_t marker = 0, stamp = 0, count = 0;
    if (lines.size() < 3 || !ParseDecimal(lines[0], marker) || marker >= 0)
        return false;
    if (!ParseDecimal(lines[1], stamp) || !ParseDecimal(lines[2], count) || count < 0)
        return false;
    if (names)
    {
        // Every name needs a line of its own, so a count beyond the lines present is refused
        // before anything is allocated for it.
        if (count > int64_t(lines.size() - 3))
            return false;
        std::vector<std::string> read;
        read.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i)
        {
            const std::string& name = lines[size_t(3 + i)];
            if (!IsAcceptableCachedFileName(name))
                return false;
            read.push_back(name);
        }
        names->swap(read);
    }
    if (time)
        *time = stamp;
    return true;
}

bool ReadCacheIndexInfo(const std::string& cacheFolder, int64_t* expiration, uint64_t* third)
{
    std::vector<std::string> lines;
    if (!ReadInfoLines(AppendPathName(cacheFolder, "__info"), lines))
        return false;
    int64_t first = 0, second = 0, last = 0;
    if (lines.size() < 3 || !ParseDecimal(lines[0], first) || !ParseDecimal(lines[1], second) || second < 1 ||
        !ParseDecimal(lines[2], last))
        return false;
    if (expiration)
        *expiration = first;
    if (third)
        *third = uint64_t(last);
    return true;
}

uint64_t GetFolderSize(const std::string& path)
{
    std::string absolute = MakeAbsolutePath(path);
    struct stat info;
    if (lstat(absolute.c_str(), &info) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return uint64_t(info.st_size);
    if (!S_ISDIR(info.st_mode))
        return 0;
    uint64_t total = 0;
    DIR* dir = opendir(absolute.c_str());
    if (!dir)
        return 0;
    while (dirent* entry = readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        total += GetFolderSize(AppendPathName(absolute, entry->d_name));
    }
    closedir(dir);
    return total;
}

// ---------------------------------------------------------------------------------------------
// Cache

Cache::Cache()
    : m_PerApplication(true), m_Expiration(INT32_MAX), m_SpaceOccupied(0),
      m_MaximumAvailableDiskSpace(0), m_ExpirationDelay(kMaxCacheExpirationDelay), m_Ready(true), m_ScanHeld(false)
{
    m_ScanThread.SetName("VorelCacheScan");
}

Cache::~Cache()
{
    m_Ready.store(true, std::memory_order_release);
    m_ScanHeld.store(false);
    m_ScanThread.WaitForExit(true);
}

void Cache::StopScan()
{
    m_ScanHeld.store(false);
    m_ScanThread.WaitForExit(true);
}

void Cache::Init(const std::string& name, bool startScan)
{
    m_Name = name;
    m_Expiration = GetCacheTime() + m_ExpirationDelay;
    int64_t expiration = 0;
    if (ReadCacheIndexInfo(GetCacheSubfolderPath(name, false), &expiration, nullptr))
        m_Expiration = expiration;
    if (!startScan)
    {
        m_Ready.store(true, std::memory_order_release);
        return;
    }
    m_ScanThread.WaitForExit(true);
    m_Ready.store(false, std::memory_order_release);
    {
        MutexLock lock(m_Mutex);
        m_SpaceOccupied = 0;
        m_Entries.clear();
    }
    if (!m_ScanThread.Run(&Cache::ScanThread, this))
        m_Ready.store(true, std::memory_order_release);
}

void* Cache::ScanThread(void* self)
{
    static_cast<Cache*>(self)->Scan();
    return nullptr;
}

void Cache::Scan()
{
    std::set<std::string> contents;
    GetFolderContentsAtPath(GetCacheSubfolderPath(m_Name, false), contents);
    for (const std::string& path : contents)
    {
        while (m_ScanHeld.load() && !m_ScanThread.IsQuitSignaled() && !IsReady())
            Thread::Sleep(0.001);
        if (IsReady() || m_ScanThread.IsQuitSignaled())
            break;
        if (IsDirectoryCreated(path))
            AddEntry(path, GetFolderSize(path));
    }
    MutexLock lock(m_Mutex);
    WriteIndexInfo(false);
    m_Ready.store(true, std::memory_order_release);
}

void Cache::InsertEntryLocked(const CacheEntry& entry)
{
    // After the last entry with a time not above the new one: equal times keep insertion order.
    auto at = m_Entries.end();
    while (at != m_Entries.begin())
    {
        auto previous = std::prev(at);
        if (previous->time <= entry.time)
            break;
        at = previous;
    }
    m_Entries.insert(at, entry);
}

void Cache::AddEntry(const std::string& folder, uint64_t size)
{
    int64_t time = 0;
    if (!ReadCacheInfoFile(folder, &time, nullptr))
        time = 0;
    if (time > 0 && time < GetCacheTime() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    MutexLock lock(m_Mutex);
    // A folder committed while the scan runs may be added by both: it is counted once.
    RemoveEntry(folder);
    m_SpaceOccupied += size;
    InsertEntryLocked(CacheEntry{folder, size, VersionOfFolder(folder), time});
}

void Cache::TouchEntry(const std::string& folder, int64_t time)
{
    MutexLock lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path != folder)
            continue;
        CacheEntry entry = *it;
        entry.time = time;
        m_Entries.erase(it);
        InsertEntryLocked(entry);
        return;
    }
}

void Cache::UpdateEntryTime(const std::string& folder) { TouchEntry(folder, GetCacheTime()); }

void Cache::RemoveEntry(const std::string& folder)
{
    MutexLock lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->path == folder)
        {
            m_SpaceOccupied -= std::min(m_SpaceOccupied, it->size);
            m_Entries.erase(it);
            return;
        }
}

bool Cache::FreeSpace(uint64_t bytes)
{
    MutexLock lock(m_Mutex);
    auto it = m_Entries.begin();
    while (GetSpaceFree() < 0 || uint64_t(GetSpaceFree()) < bytes)
    {
        if (it == m_Entries.end())
            return false;
        bool gone = !IsDirectoryCreated(it->path);
        if (!gone && !IsFileOrDirectoryInUse(it->path))
            gone = DeleteFileOrDirectory(it->path);
        if (!gone)
        {
            ++it;
            continue;
        }
        m_SpaceOccupied -= std::min(m_SpaceOccupied, it->size);
        it = m_Entries.erase(it);
    }
    return true;
}

void Cache::WriteIndexInfo(bool resetExpiration)
{
    std::string folder = GetCacheSubfolderPath(m_Name, false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    MutexLock lock(m_Mutex);
    if (resetExpiration)
        m_Expiration = GetCacheTime() + m_ExpirationDelay;
    WriteIndexInfoFile(folder, m_Expiration, m_Entries.empty() ? 0 : uint64_t(m_Entries.front().time));
}

std::string Cache::GetFolderNameForURL(const std::string& url, int version) const
{
    size_t slash = url.rfind('/');
    std::string text = slash == std::string::npos ? url : url.substr(slash + 1);
    size_t query = text.find('?');
    if (query != std::string::npos)
        text.resize(query);
    if (m_PerApplication)
        text += GetCacheAbsoluteURL();
    if (version != 0)
        text += FormatString("@%d", version);
    return Sha1HexString(text.data(), text.size());
}

std::string Cache::GetPath(const std::string& name, bool create) const
{
    std::string folder = GetCacheSubfolderPath(m_Name, create);
    if (folder.empty())
        return folder;
    std::string path = AppendPathName(folder, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

uint64_t Cache::GetSpaceOccupied()
{
    MutexLock lock(m_Mutex);
    return m_SpaceOccupied;
}

void Cache::SetSpaceOccupied(uint64_t bytes)
{
    MutexLock lock(m_Mutex);
    m_SpaceOccupied = bytes;
}

uint64_t Cache::GetMaximumAvailableDiskSpace()
{
    MutexLock lock(m_Mutex);
    return m_MaximumAvailableDiskSpace;
}

void Cache::SetMaximumAvailableDiskSpace(uint64_t bytes)
{
    MutexLock lock(m_Mutex);
    m_MaximumAvailableDiskSpace = bytes;
}

int64_t Cache::GetSpaceFree()
{
    MutexLock lock(m_Mutex);
    return int64_t(m_MaximumAvailableDiskSpace - m_SpaceOccupied);
}

std::vector<CacheEntry> Cache::GetEntries()
{
    MutexLock lock(m_Mutex);
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}

void Cache::ClearEntries()
{
    MutexLock lock(m_Mutex);
    m_SpaceOccupied = 0;
    m_Entries.clear();
}

// ---------------------------------------------------------------------------------------------
// Caching manager and the script calls' bodies

CachingManager::CachingManager() : m_CurrentCache(nullptr), m_Enabled(false), m_IndexBuilt(false) {}

CachingManager::~CachingManager()
{
    DestroyIndex();
    delete m_CurrentCache;
}

void CachingManager::DestroyIndex()
{
    for (Cache* cache : m_Index)
        delete cache;
    m_Index.clear();
    m_IndexBuilt = false;
}

void CachingManager::Initialize()
{
    DestroyIndex();
    delete m_CurrentCache;
    m_CurrentCache = nullptr;
    SetCurrentCache("Shared", uint64_t(INT64_MAX), false);
    CleanTempFolder();
    m_Enabled = true;
}

void CachingManager::SetCurrentCache(const std::string& name, uint64_t maximum, bool perApplication)
{
    delete m_CurrentCache;
    m_CurrentCache = new Cache();
    Cache& cache = *m_CurrentCache;
    // The refreshed expiration goes into the cache's own folder, where the scan reads it back.
    std::string folder = GetCacheSubfolderPath(name, false);
    if (!folder.empty() && IsDirectoryCreated(folder))
        WriteIndexInfoFile(folder, GetCacheTime() + cache.GetExpirationDelay(), 0);
    cache.SetMaximumAvailableDiskSpace(maximum);
    cache.SetPerApplication(perApplication);
    cache.Init(name, true);
}

uint64_t CachingManager::GetSpaceOccupied()
{
    return m_CurrentCache ? m_CurrentCache->GetSpaceOccupied() : 0;
}

int64_t CachingManager::GetSpaceFree()
{
    return m_CurrentCache ? m_CurrentCache->GetSpaceFree() : 0;
}

CachingManager& GetCachingManager()
{
    if (!g_CachingManager)
    {
        g_CachingManager = new CachingManager();
        g_CachingManager->Initialize();
    }
    return *g_CachingManager;
}

void DestroyCachingManager()
{
    delete g_CachingManager;
    g_CachingManager = nullptr;
}

void CleanTempFolder()
{
    std::string temp = GetCacheSubfolderPath("Temp", false);
    if (temp.empty() || !IsDirectoryCreated(temp))
        return;
    std::set<std::string> contents;
    GetFolderContentsAtPath(temp, contents);
    for (const std::string& entry : contents)
    {
        std::string lock = AppendPathName(entry, "__lock");
        if (!IsFileCreated(lock) || !IsFileOrDirectoryInUse(lock))
            DeleteFileOrDirectory(entry);
    }
}

std::string CreateTempCachePath()
{
    std::string temp = GetCacheSubfolderPath("Temp", true);
    if (temp.empty())
        return temp;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        std::string path = AppendPathName(temp, RandomHex32());
        // mkdir fails on an existing folder, so two downloads never share one.
        if (mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

size_t UpdateCacheInfoTimestamp(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteCacheInfoFile(folder, names, GetCacheTime());
}

std::string GetCachedBundleFolder(const std::string& url, int version)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (!cache)
        return std::string();
    return cache->GetPath(cache->GetFolderNameForURL(url, version), false);
}

namespace Caching
{
bool CleanNamedCache(const std::string& name)
{
    // The name becomes one folder below the root: a name that could reach above or across it is
    // refused before any path is built.
    if (!IsAcceptableCacheName(name))
    {
        std::string shown;
        for (char c : name)
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        VOREL_ERROR_FORMAT("Invalid cache name '%s': a cache name may not be empty, \".\" or \"..\", nor hold '/', '\\' or NUL",
                           shown.c_str());
        return false;
    }
    std::string folder = GetCacheSubfolderPath(name, false);
    if (folder.empty() || IsFileOrDirectoryInUse(folder))
        return false;
    // The index is rebuilt on its next request; its records stay valid until then, so a caller
    // cleaning one of them keeps a live record.
    if (g_CachingManager)
        g_CachingManager->SetIndexBuilt(false);
    return DeleteFileOrDirectory(folder);
}

bool CleanCache(Cache& cache)
{
    if (!cache.IsReady())
        cache.StopScan();
    MutexLock lock(cache.GetMutex());
    bool cleaned = CleanNamedCache(cache.GetName());
    if (cleaned)
        cache.ClearEntries();
    return cleaned;
}

void SetExpirationDelay(Cache& cache, int seconds)
{
    if (seconds > kMaxCacheExpirationDelay)
    {
        VOREL_ERROR_FORMAT("Cache expiration may not be higher then %d", int(kMaxCacheExpirationDelay));
        seconds = kMaxCacheExpirationDelay;
    }
    cache.SetExpirationDelayValue(seconds);
    cache.WriteIndexInfo(true);
}

bool IsVersionCached(const std::string& url, int version)
{
    std::string folder = GetCachedBundleFolder(url, version);
    return !folder.empty() && ReadCacheInfoFile(folder, nullptr, nullptr);
}

bool MarkAsUsed(const std::string& url, int version)
{
    std::string folder = GetCachedBundleFolder(url, version);
    std::vector<std::string> names;
    if (folder.empty() || !ReadCacheInfoFile(folder, nullptr, &names))
        return false;
    int64_t now = GetCacheTime();
    if (WriteCacheInfoFile(folder, names, now) == 0)
        return false;
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->TouchEntry(folder, now);
    return true;
}

namespace
{
void ApplyNoBackup(const std::string& url, int version, bool set)
{
    std::string folder = GetCachedBundleFolder(url, version);
    std::vector<std::string> names;
    if (folder.empty() || !ReadCacheInfoFile(folder, nullptr, &names))
        return;
    for (const std::string& name : names)
    {
        std::string path = MakeAbsolutePath(AppendPathName(folder, name));
        if (set)
            SetNoBackupFileAttribute(path.c_str());
        else
            ClearNoBackupFileAttribute(path.c_str());
    }
}
} // namespace

void SetNoBackupFlag(const std::string& url, int version)
{
    ApplyNoBackup(url, version, true);
}

void ResetNoBackupFlag(const std::string& url, int version)
{
    ApplyNoBackup(url, version, false);
}

uint64_t GetMaximumAvailableDiskSpace()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache ? cache->GetMaximumAvailableDiskSpace() : 0;
}

void SetMaximumAvailableDiskSpace(uint64_t bytes)
{
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->SetMaximumAvailableDiskSpace(bytes);
}

int GetExpirationDelay()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache ? cache->GetExpirationDelay() : 0;
}

void SetEnabled(bool enabled)
{
    GetCachingManager().SetEnabled(enabled);
}

bool GetReady()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache && cache->IsReady();
}

const std::vector<Cache*>& GetIndex()
{
    CachingManager& manager = GetCachingManager();
    if (manager.IndexBuilt())
        return manager.IndexList();
    manager.DestroyIndex();
    manager.SetIndexBuilt(true);
    std::set<std::string> contents;
    GetFolderContentsAtPath(GetCacheRootPath(), contents);
    for (const std::string& path : contents)
    {
        std::string name = GetLastPathNameComponent(path);
        if (name == "Temp" || !IsDirectoryCreated(path))
            continue;
        Cache* cache = new Cache();
        cache->Init(name, true);
        if (cache->GetExpiration() < GetCacheTime())
        {
            delete cache;
            DeleteFileOrDirectory(path);
            continue;
        }
        manager.IndexList().push_back(cache);
    }
    return manager.IndexList();
}
} // namespace Caching
