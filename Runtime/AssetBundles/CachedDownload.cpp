#include "Runtime/AssetBundles/CachedDownload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Host/Digests.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"

// ---------------------------------------------------------------------------------------------
// Opening a cached bundle

namespace
{
// Bytes read per piece into the reused buffer.
const size_t kCrcReadPiece = size_t(1024) << 10;

enum CrcFileResult
{
    kCrcFileAdded,
    kCrcFileSkipped, // could not be opened, or a folder: nothing added
    kCrcFileDamaged  // ended before the length it had when it was opened, or a read failed
};

// Adds a file's bytes to the CRC. A regular file is read with bounded preads up to the length it
// had when it was opened, so a file another process truncates meanwhile reads short (and is
// reported damaged) instead of faulting as a mapping would; other files are read to their end.
CrcFileResult AddFileToCrc(const std::string& path, uint32_t& crc, std::unique_ptr<unsigned char[]>& buffer)
{
    const int fd = open(MakeAbsolutePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kCrcFileSkipped;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        close(fd);
        return S_ISDIR(info.st_mode) ? kCrcFileSkipped : kCrcFileDamaged;
    }
    if (!buffer)
        buffer.reset(new unsigned char[kCrcReadPiece]);
    const bool regular = S_ISREG(info.st_mode);
    const uint64_t length = regular ? uint64_t(info.st_size) : UINT64_MAX;
    uint32_t value = crc;
    uint64_t offset = 0;
    CrcFileResult result = kCrcFileAdded;
    while (offset < length)
    {
        const size_t want = size_t(std::min<uint64_t>(kCrcReadPiece, length - offset));
        const ssize_t got = pread(fd, buffer.get(), want, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            result = kCrcFileDamaged;
            break;
        }
        if (got == 0)
        {
            if (regular)
                result = kCrcFileDamaged;
            break;
        }
        value = Crc32Update(value, buffer.get(), size_t(got));
        offset += uint64_t(got);
    }
    close(fd);
    crc = value;
    return result;
}
}

uint32_t ComputeCachedFilesCRC(const std::string& folder, const std::vector<std::string>& names, bool* damaged)
{
    std::unique_ptr<unsigned char[]> buffer;
    uint32_t crc = Crc32Init();
    if (damaged)
        *damaged = false;
    for (const std::string& name : names)
        if (AddFileToCrc(AppendPathName(folder, name), crc, buffer) == kCrcFileDamaged && damaged)
            *damaged = true;
    return Crc32Finish(crc);
}

AsyncCachedVorelWebStream::AsyncCachedVorelWebStream(const std::string& url, int version, uint32_t crc)
    : m_BundleInstanceID(0), m_URL(url), m_Version(version), m_ExpectedCRC(crc), m_NameConflict(false),
      m_FilesRegistered(false)
{
}

AsyncCachedVorelWebStream::~AsyncCachedVorelWebStream() {}

void AsyncCachedVorelWebStream::Perform()
{
    LoadFromCache();
    SetProgress(1.0f);
}

void AsyncCachedVorelWebStream::LoadFromCache()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    m_Folder = cache ? cache->GetPath(cache->GetFolderNameForURL(m_URL, m_Version), false) : std::string();
    if (m_Folder.empty())
    {
        m_Error = "Cannot find cache folder for " + m_URL;
        return;
    }
    std::vector<std::string> names;
    // The names pass the contained-file name rule, so every path below stays inside the folder.
    if (!ReadCacheInfoFile(m_Folder, nullptr, &names) || names.empty())
    {
        m_Error = "Could not read __info file.";
        return;
    }
    int64_t now = GetCacheTime();
    WriteCacheInfoFile(m_Folder, names, now);
    cache->TouchEntry(m_Folder, now);

    if (m_ExpectedCRC != 0)
    {
        bool damaged = false;
        uint32_t crc = ComputeCachedFilesCRC(m_Folder, names, &damaged);
        if (damaged)
        {
            // The entry goes; the cached download fetches the bundle again.
            DeleteFileOrDirectory(m_Folder);
            m_Error = "The cached AssetBundle is damaged (a file changed while it was checked). It will be downloaded "
                      "again.";
            VOREL_ERROR(m_Error);
            return;
        }
        if (crc != m_ExpectedCRC)
        {
            DeleteFileOrDirectory(m_Folder);
            m_Error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached "
                                   "AssetBundle",
                                   m_ExpectedCRC, crc);
            return;
        }
    }

    FilePersistentManager& manager = GetPersistentManager();
    manager.Lock();
    for (const std::string& name : names)
    {
        if (manager.IsStreamLoaded(name))
        {
            m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                      "AssetBundle.";
            m_NameConflict = true;
            break;
        }
        if (!manager.LoadFileStream(name, MakeAbsolutePath(AppendPathName(m_Folder, name))))
        {
            m_Error = "Cannot load cached AssetBundle.";
            break;
        }
        m_Names.push_back(name);
    }
    if (!m_Error.empty())
    {
        // Files registered before the failure are closed again: nothing refers to them.
        for (const std::string& name : m_Names)
            manager.UnloadStream(name);
        m_Names.clear();
    }
    manager.Unlock();
    m_FilesRegistered = m_Error.empty();
}

void AsyncCachedVorelWebStream::IntegrateMainThread()
{
    GetPersistentManager().IntegrateAllThreadedObjects();
    if (m_FilesRegistered)
    {
        std::vector<AssetBundleFileEntry>* list = new std::vector<AssetBundleFileEntry>();
        for (const std::string& name : m_Names)
            list->push_back(AssetBundleFileEntry{name, 0, uint32_t(GetFileLength(AppendPathName(m_Folder, name)))});
        // Compatibility is checked by the cached download, which turns a failure into its error.
        AssetBundle* bundle = AssetBundle::AttachLoadedBundle(m_URL, m_Names[0], list, nullptr, false);
        m_BundleInstanceID.store(bundle ? bundle->GetInstanceID() : 0, std::memory_order_release);
    }
    MarkDone();
}

AsyncCachedVorelWebStream* CreateCachedStreamOperation(const std::string& url, int version, uint32_t crc)
{
    AsyncCachedVorelWebStream* operation = new AsyncCachedVorelWebStream(url, version, crc);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// ---------------------------------------------------------------------------------------------
// WWWCached

WWWCached::WWWCached(const char* url, int version, uint32_t crc)
    : WWW(false, version, crc), m_URL(url ? url : ""), m_LoadedFromCache(false), m_Finished(false),
      m_Download(nullptr), m_CachedStream(nullptr), m_BundleTaken(false)
{
    if (GetCachingManager().IsEnabled())
        m_CachedStream = CreateCachedStreamOperation(m_URL, GetCacheVersion(), GetCRC());
    if (!m_CachedStream)
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCachedStream();
    ReleaseDownload();
}

void WWWCached::ReleaseCachedStream()
{
    if (m_CachedStream)
        ThreadSharedObjectRelease(m_CachedStream);
    m_CachedStream = nullptr;
}

void WWWCached::ReleaseDownload()
{
    if (m_Download)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::StartDownload(bool cacheIt)
{
    ReleaseDownload();
    PrintConsole("starting www download: %s\n", m_URL.c_str());
    m_Download = WWW::Create(m_URL.c_str(), nullptr, 0, WWWHeaders(), cacheIt, GetCacheVersion(), GetCRC());
    if (m_Download)
        m_Download->SetThreadPriority(GetThreadPriority());
}

const char* const kCachedDataError = "WWWCached data can only be accessed using the assetBundle property!";

const unsigned char* WWWCached::GetData()
{
    VOREL_ERROR(kCachedDataError);
    return nullptr;
}

const unsigned char* WWWCached::GetPartialData()
{
    VOREL_ERROR(kCachedDataError);
    return nullptr;
}

int WWWCached::GetSize()
{
    VOREL_ERROR(kCachedDataError);
    return 0;
}

int WWWCached::GetPartialSize()
{
    return m_Download ? m_Download->GetPartialSize() : 0;
}

void WWWCached::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Download)
        m_Download->SetThreadPriority(priority);
}

float WWWCached::GetProgress()
{
    if (m_LoadedFromCache || (m_CachedStream && m_CachedStream->IsDone() && m_CachedStream->GetBundleInstanceID() != 0))
        return 1.0f;
    return m_Download ? m_Download->GetProgress() : 0.0f;
}

const char* WWWCached::GetError()
{
    if (!m_RequestError.empty())
        return m_RequestError.c_str();
    return m_Download ? m_Download->GetError() : nullptr;
}

bool WWWCached::IsReadyForAccess()
{
    const char* error = GetError();
    if (error)
    {
        VOREL_ERROR_FORMAT("You are trying to load data from a www stream which had the following error when "
                           "downloading.\n%s",
                           error);
        return false;
    }
    return m_Download ? m_Download->IsReadyForAccess() : true;
}

bool WWWCached::IsDownloadDone()
{
    if (m_Finished)
        return true;
    if (!m_Download && m_CachedStream)
    {
        if (!m_CachedStream->IsDone())
            return false;
        int id = m_CachedStream->GetBundleInstanceID();
        if (id != 0)
        {
            AssetBundle* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObjectNoLock(id));
            if (!bundle)
                return true;
            std::string error;
            if (bundle->CheckCompatibility(m_URL, error))
                return true;
            m_RequestError = error;
            m_Finished = true;
            return false;
        }
        if (m_CachedStream->HasNameConflict())
        {
            m_RequestError = m_CachedStream->GetErrorText();
            m_Finished = true;
            return false;
        }
        Cache* cache = GetCachingManager().GetCurrentCache();
        // A miss while the scan runs downloads without storing: the accounting is not complete.
        StartDownload(m_LoadedFromCache ? false : (cache && cache->IsReady()));
        ReleaseCachedStream();
        return false;
    }
    if (!m_Download)
        return m_Finished;
    if (!m_Download->IsDone())
        return false;
    const char* error = m_Download->GetError();
    if (m_Download->StoresInCache())
    {
        if (!error)
        {
            m_LoadedFromCache = true;
            PrintConsole("loading from cache: %s\n", m_URL.c_str());
            m_CachedStream = CreateCachedStreamOperation(m_URL, GetCacheVersion(), GetCRC());
            if (m_CachedStream)
                ReleaseDownload();
            else
                StartDownload(false);
            return false;
        }
        WebStream* stream = m_Download->GetWebStream();
        if (stream && stream->HasError())
        {
            StartDownload(false);
            return false;
        }
        m_RequestError = error;
        m_Finished = true;
        ReleaseDownload();
        return false;
    }
    if (!error)
        return true;
    m_RequestError = error;
    m_Finished = true;
    ReleaseDownload();
    return false;
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Download)
            m_Download->BlockUntilDone();
        if (m_CachedStream)
            GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.05);
    }
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    if (m_Download && !m_Download->StoresInCache())
        return WWW::GetAssetBundle(*m_Download);
    if (!m_CachedStream)
        return nullptr;
    m_BundleTaken = true;
    return dynamic_cast<AssetBundle*>(InstanceIDToObjectNoLock(m_CachedStream->GetBundleInstanceID()));
}

void WWWCached::Cancel()
{
    if (m_Download)
        m_Download->Cancel();
    if (m_CachedStream && !m_BundleTaken)
    {
        while (!m_CachedStream->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            if (!m_CachedStream->IsDone())
                Thread::Sleep(0.05);
        }
        if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObjectNoLock(m_CachedStream->GetBundleInstanceID())))
            bundle->Unload(true);
    }
    m_Finished = true;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 to UTF-16

bool ConvertUTF8ToUTF16(const char* text, size_t length, uint16_t* output, size_t& count)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0, out = 0;
    count = 0;
    while (i < length)
    {
        unsigned char lead = bytes[i];
        uint32_t code;
        size_t extra;
        if (lead < 0x80)
        {
            output[out++] = lead;
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF7)
            extra = 3, code = lead & 0x07;
        else
            return false;
        if (i + extra >= length)
            break; // truncated at the end: the conversion stops before it
        for (size_t k = 1; k <= extra; ++k)
        {
            unsigned char c = bytes[i + k];
            // Overlong forms are illegal; encoded surrogates and values above U+10FFFF decode and
            // are replaced below.
            unsigned char low = 0x80;
            if (k == 1 && lead == 0xE0)
                low = 0xA0;
            else if (k == 1 && lead == 0xF0)
                low = 0x90;
            if (c < low || c > 0xBF)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        i += 1 + extra;
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            output[out++] = 0xFFFD;
        else if (code > 0xFFFF)
        {
            code -= 0x10000;
            output[out++] = uint16_t(0xD800 + (code >> 10));
            output[out++] = uint16_t(0xDC00 + (code & 0x3FF));
        }
        else
            output[out++] = uint16_t(code);
    }
    count = out;
    return true;
}

void ConvertUTF8StringToUTF16Array(const std::string& text, std::vector<uint16_t>& out)
{
    out.resize(text.size());
    size_t count = 0;
    if (!ConvertUTF8ToUTF16(text.data(), text.size(), out.data(), count))
        count = 0;
    out.resize(count);
}
