#include "Runtime/AssetBundles/WWW.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

const char* const kWWWEngineVersionHeader = "X-Vorel-Version";
const char* const kWWWEngineVersion = "4.5.1f3";

WWW* WWW::Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool storeInCache,
                 int cacheVersion, uint32_t crc)
{
    WWWHeaders copy = WWWHeadersForURL(url, headers);
    return CreatePlatformWWW(url ? url : "", postData, postLength, copy, storeInCache, cacheVersion, crc);
}

WWWHeaders WWWHeadersForURL(const char* url, const WWWHeaders& headers)
{
    WWWHeaders copy = headers;
    if (url && std::strlen(url) >= 4 && std::strncmp(url, "http", 4) == 0)
        copy[kWWWEngineVersionHeader] = kWWWEngineVersion;
    return copy;
}

WWW::WWW(bool storeInCache, int cacheVersion, uint32_t crc)
    : m_StoreInCache(storeInCache), m_CacheVersion(cacheVersion), m_CRC(crc)
{
}

WWW::~WWW()
{
    if (m_WebStream)
        m_WebStream->Release();
}

void WWW::Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }

void WWW::Release()
{
    if (m_RefCount.fetch_add(-1, std::memory_order_seq_cst) == 1)
        delete this;
}

const char* WWW::GetError()
{
    if (!m_Error.empty())
        return m_Error.c_str();
    if (m_WebStream && m_WebStream->HasError())
    {
        m_Error = m_WebStream->GetError() + " URL: " + GetUrl();
        return m_Error.c_str();
    }
    return nullptr;
}

void WWW::SetError(const std::string& error) { m_Error = error; }

bool WWW::StoresInCache()
{
    // Only a stream that kept its disk-cache file stream stores into the cache; one that fell back
    // to memory gives its bundle from memory.
    if (m_WebStream && m_WebStream->IsHeaderParsed())
        return m_StoreInCache && m_WebStream->StoresInCache();
    return m_StoreInCache;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream)
        m_WebStream->SetThreadPriority(priority);
}

bool WWW::IsDone()
{
    if (m_WebStream)
        return m_WebStream->IsDone();
    return IsDownloadingDone();
}

void WWW::DecodeWebStreamData(bool transferComplete)
{
    if (!m_StreamDecided)
    {
        LockPartialData();
        const unsigned char* bytes = GetPartialData();
        int size = GetPartialSize();
        WebFileHeader header;
        int answer = bytes && size > 0 ? ParseWebFileHeader(header, bytes, bytes + size) : kWebFileHeaderNeedMoreBytes;
        UnlockPartialData();
        if (answer == kWebFileHeaderInvalid)
        {
            m_StreamDecided = true;
        }
        else if (answer == kWebFileHeaderParsed)
        {
            m_WebStream = m_StoreInCache ? new WebStream(GetUrl(), m_CacheVersion, m_CRC) : new WebStream(std::string(), 0, m_CRC);
            m_WebStream->SetThreadPriority(m_ThreadPriority);
            m_WebStream->Retain();
            m_StreamDecided = true;
        }
        else if (transferComplete)
        {
            // The transfer ended inside what could have been a header: no streamed file.
            m_StreamDecided = true;
        }
    }
    if (m_WebStream)
    {
        LockPartialData();
        int size = GetPartialSize();
        const unsigned char* bytes = GetPartialData();
        if (size > m_BytesFed || transferComplete)
            m_WebStream->FeedData(bytes + m_BytesFed, size_t(size - m_BytesFed), transferComplete ? 1 : 0);
        m_BytesFed = size;
        UnlockPartialData();
    }
}

AssetBundle* WWW::GetAssetBundle(WWW& download)
{
    if (!download.IsReadyForAccess())
        return nullptr;
    download.BlockUntilDone();
    if (download.GetType() == kWWWTypeCached)
        return nullptr;
    return AssetBundle::CreateFromWebStream(download.GetWebStream(), download.GetUrl(), true);
}

int WWW::GetWebStreamFileSize()
{
    if (!m_WebStream || !m_WebStream->IsHeaderParsed())
        return 0;
    return int(m_WebStream->GetHeader().completeFileSize);
}

double EstimateDownloadTimeLeft(int received, int expected, double startTime)
{
    double elapsed = GetTimeSinceStartup() - startTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    double left = double(expected) - double(received);
    if (left <= 0.0 || received <= 0)
        return 0.0;
    double rate = double(received) / elapsed;
    return left / rate;
}

namespace
{
struct DoneRecord
{
    WWW* download;
    WWW::DoneCallback callback;
    Object* object;
    int objectInstanceID;
    void* userData;
    WWW::DoneCleanup cleanup;
};

bool MatchesRecord(void* callUserData, void* matchData) { return callUserData == matchData; }

void CheckDone(Object* object, void* userData)
{
    DoneRecord* record = static_cast<DoneRecord*>(userData);
    if (!record->download->IsDone())
        return;
    record->callback(object, record->userData);
    GetDelayedCallManager().CancelCallDelayed(record->objectInstanceID, &CheckDone, &MatchesRecord, record);
}

void CleanupRecord(void* userData)
{
    DoneRecord* record = static_cast<DoneRecord*>(userData);
    record->download->Release();
    if (record->cleanup)
        record->cleanup(record->userData);
    delete record;
}
}

void WWW::CallWhenDone(WWW* download, DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup)
{
    DoneRecord* record = new DoneRecord{download, callback, object, object ? object->GetInstanceID() : 0, userData, cleanup};
    download->Retain();
    // A repeating check once per frame: the manager takes a small positive rate for "every frame"
    // (with the next-frame bit a repeating call runs at most once per frame).
    GetDelayedCallManager().CallDelayed(&CheckDone, record->objectInstanceID, 0.0f, record, 1e-6f, &CleanupRecord,
                                        DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
}
