#pragma once

// A download: one HTTP or file URL transfer started by scripts, the cached-download wrapper or the
// hardware report. The base class holds what every backend shares: the reference count, the error
// text, the web stream that decodes a streamed asset file while its bytes arrive, the cache
// settings for that stream and its worker's priority. A backend derived from it performs the
// transfer; WWW::Create is the one place that chooses it. Downloads are created, fed and queried
// on the main thread; Retain and Release may be called from any thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class AssetBundle;
class WebStream;
class Object;

typedef std::map<std::string, std::string> WWWHeaders;

enum
{
    kWWWTypePlain = 1,
    kWWWTypeCached = 2
};

extern const char* const kWWWEngineVersionHeader; // "X-Vorel-Version"
extern const char* const kWWWEngineVersion;       // "4.5.1f3"

class WWW
{
public:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Creates and starts a download with reference count 1 (owned by the caller). Post data that is
    // null or a post length of 0 or less makes the request a GET. Headers are copied; URLs that
    // begin with "http" get "X-Vorel-Version: 4.5.1f3" in place of any caller value.
    static WWW* Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers,
                       bool storeInCache = false, int cacheVersion = 0, uint32_t crc = 0);

    void Retain();
    // Destroys the download when the count reaches 0.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    virtual const unsigned char* GetData() = 0;
    virtual const unsigned char* GetPartialData() = 0;
    virtual int GetSize() = 0;
    virtual int GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text, or the web stream's error followed by " URL: " and the URL (built once);
    // null when there is none.
    virtual const char* GetError();
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() = 0;
    // The response's header lines; none for a backend that keeps no response.
    virtual std::string GetResponseHeaders() { return std::string(); }
    virtual bool IsReadyForAccess() = 0;
    virtual void BlockUntilDone() = 0;
    virtual bool GetSecurityPolicy() { return true; }
    virtual int GetType() = 0;
    virtual WebStream* GetWebStream() { return m_WebStream; }
    virtual bool StoresInCache();
    // Stores the priority and applies it to an existing stream's worker at once.
    virtual void SetThreadPriority(int priority);
    virtual bool IsDownloadingDone() = 0;

    int GetThreadPriority() const { return m_ThreadPriority; }
    bool IsStreamDecided() const { return m_StreamDecided; }
    int GetBytesFed() const { return m_BytesFed; }
    Object* GetStreamingAudioClip() const { return m_AudioClip; }
    void SetStreamingAudioClip(Object* clip) { m_AudioClip = clip; }

    // Done for its users: the web stream's answer when there is one, else the transfer's.
    bool IsDone();
    // Feeds the received bytes to the web stream; called by the backend as bytes arrive and once
    // when the transfer ends.
    void DecodeWebStreamData(bool transferComplete);
    // 0 without a stream or before its header is parsed, else the streamed file's complete size.
    int GetWebStreamFileSize();

    // The bundle of a finished download: null while not ready for access; otherwise waits for the
    // stream's worker and opens the bundle from the web stream (checks enabled, the URL as its
    // name). The bundle made by the first call is answered again. A cached download (type 2)
    // answers its own bundle (the cache wrapper's), null here.
    static AssetBundle* GetAssetBundle(WWW& download);

    typedef void (*DoneCallback)(Object* object, void* userData);
    typedef void (*DoneCleanup)(void* userData);
    // Calls callback(object, userData) in the delayed-call pass after Update once the download is
    // done (never at once), then cleanup(userData). When the object is destroyed first only the
    // clean-up runs. The download is retained meanwhile.
    static void CallWhenDone(WWW* download, DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup);

protected:
    WWW(bool storeInCache, int cacheVersion, uint32_t crc);
    virtual ~WWW();
    int GetCacheVersion() const { return m_CacheVersion; }
    uint32_t GetCRC() const { return m_CRC; }

private:
    WebStream* m_WebStream = nullptr;
    bool m_StreamDecided = false;
    int m_BytesFed = 0;
    Object* m_AudioClip = nullptr;
    std::string m_Error;
    bool m_StoreInCache;
    int m_CacheVersion;
    uint32_t m_CRC;
    int m_ThreadPriority = 2;
    std::atomic<int> m_RefCount{1};
};

// The headers a download sends for the URL: a copy of the caller's, with "X-Vorel-Version" set
// for URLs of 4 or more bytes that begin with "http" (case-sensitive).
WWWHeaders WWWHeadersForURL(const char* url, const WWWHeaders& headers);

// Seconds until expected bytes have arrived at the rate seen since start time (elapsed below 0.1
// counts as 0.1); 0 once received reaches expected or when expected is 0.
double EstimateDownloadTimeLeft(int received, int expected, double startTime);

// The platform's backend (defined by the platform layer).
WWW* CreatePlatformWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers,
                       bool storeInCache, int cacheVersion, uint32_t crc);
