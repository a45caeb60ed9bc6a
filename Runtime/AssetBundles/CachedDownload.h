#pragma once

// The cached download: a request for a bundle by URL, version and CRC that first opens the bundle
// from the download cache on the loading thread (AsyncCachedVorelWebStream); on a miss it
// downloads into the cache and opens the result from there; when caching is not possible it
// downloads without the cache. It offers the WWW interface but gives out only its bundle.
// Main thread, except the cache open's Perform (loading thread).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Player/PreloadManager.h"

class AssetBundle;

// Opens a cached bundle: Perform (loading thread) reads and refreshes "__info", checks the CRC and
// registers the contained files with the persistent manager; IntegrateMainThread finds or makes
// the bundle object from the first file.
class AsyncCachedVorelWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedVorelWebStream(const std::string& url, int version, uint32_t crc);
    ~AsyncCachedVorelWebStream() override;

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    int GetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_acquire); }
    // Valid once done.
    const std::string& GetErrorText() const { return m_Error; }
    bool HasNameConflict() const { return m_NameConflict; }
    const std::vector<std::string>& GetCachedFileNames() const { return m_Names; }
    int GetVersion() const { return m_Version; }

private:
    void LoadFromCache();

    std::atomic<int> m_BundleInstanceID;
    std::string m_URL;
    std::string m_Error;
    int m_Version;
    uint32_t m_ExpectedCRC;
    bool m_NameConflict;
    std::string m_Folder;
    std::vector<std::string> m_Names;
    bool m_FilesRegistered;
};

// CRC-32 of the named files of a cached folder in order, read in pieces into one reused buffer;
// files that cannot be opened are skipped. *damaged (when given) is set when a file ended before the
// length it had when it was opened (another process truncated it) or could not be read.
uint32_t ComputeCachedFilesCRC(const std::string& folder, const std::vector<std::string>& names,
                               bool* damaged = nullptr);

// A new cache open queued on the preload manager; the caller holds one reference.
AsyncCachedVorelWebStream* CreateCachedStreamOperation(const std::string& url, int version, uint32_t crc);

// "WWWCached data can only be accessed using the assetBundle property!"
extern const char* const kCachedDataError;

class WWWCached : public WWW
{
public:
    WWWCached(const char* url, int version, uint32_t crc);

    const unsigned char* GetData() override;
    const unsigned char* GetPartialData() override;
    int GetSize() override;
    int GetPartialSize() override;
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() override { return m_URL.c_str(); }
    bool IsReadyForAccess() override;
    void BlockUntilDone() override;
    int GetType() override { return kWWWTypeCached; }
    void SetThreadPriority(int priority) override;
    bool IsDownloadingDone() override { return IsDownloadDone(); }

    // Advances the request; true once the bundle can be taken.
    bool IsDownloadDone();
    // Waits until done; the bundle (null when there is none).
    AssetBundle* GetAssetBundle();
    bool IsLoadedFromCache() const { return m_LoadedFromCache; }
    WWW* GetDownload() const { return m_Download; }

protected:
    ~WWWCached() override;

private:
    void StartDownload(bool cacheIt);
    void ReleaseCachedStream();
    void ReleaseDownload();

    std::string m_URL;
    std::string m_RequestError;
    bool m_LoadedFromCache;
    bool m_Finished;
    WWW* m_Download;
    AsyncCachedVorelWebStream* m_CachedStream;
    bool m_BundleTaken;
};

// Well-formed UTF-8 to UTF-16; false with count 0 on an illegal sequence; a truncated sequence at
// the end stops the conversion; surrogates and values above U+10FFFF become U+FFFD. The output
// holds at least length units.
bool ConvertUTF8ToUTF16(const char* bytes, size_t length, uint16_t* output, size_t& count);
void ConvertUTF8StringToUTF16Array(const std::string& text, std::vector<uint16_t>& out);
