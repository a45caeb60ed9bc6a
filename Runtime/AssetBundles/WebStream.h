#pragma once

// Streamed asset files ("VorelWeb": LZMA-compressed data section, "VorelRaw": stored) and the web
// stream that receives one: a feeder (download callbacks, or bundle creation from memory) appends
// bytes with FeedData; a worker thread parses the header from the first chunk, creates the
// FileStream and feeds it full 128 KB chunks; the main thread's per-frame update (UpdateAll)
// counts complete levels and sets the ready flag. At most 9 chunks per stream are in flight, so a
// fast feeder waits for the worker. Both waits poll every 50 ms and are woken early when the other
// side queues or returns a chunk.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/FileStream.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

enum
{
    kWebStreamChunkSize = 131072,
    kWebStreamMaxChunksInFlight = 9,
    kWebStreamSpareChunks = 4
};

struct WebFileLevel
{
    uint32_t compressedEnd;
    uint32_t uncompressedEnd;
};

struct WebFileHeader
{
    uint32_t streamVersion = 0;
    std::string firstText;
    std::string secondText;
    uint32_t skipped = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0;
    uint32_t levelsBeforeUsable = 0;
    std::vector<WebFileLevel> levels;
    uint32_t directorySize = 0; // stream version 3 and later, else 0
    bool parsed = false;
    bool compressed = false;
};

enum WebFileHeaderResult
{
    kWebFileHeaderParsed = 0,
    kWebFileHeaderNeedMoreBytes = 1,
    kWebFileHeaderInvalid = 2
};

// Parses a header from [begin, end). Refuses (2) a wrong signature, N above the level count, a
// level count of 0, a header size below the fields it holds and a stored file without a size.
int ParseWebFileHeader(WebFileHeader& header, const unsigned char* begin, const unsigned char* end);

extern const char* const kWebStreamHeaderError;

class WebStream
{
public:
    // url non-empty selects the disk-cache file streams (a memory stream when the cache gives no
    // temporary folder, or after the disk-cache stream failed on the first data). The creator
    // calls Retain.
    WebStream(const std::string& url, int cacheVersion, uint32_t expectedCRC);
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    void Retain();
    void Release();

    // Copies bytes into the chunk queue; status 1 means no more data follows. May block while 9
    // chunks are in flight; drops the bytes once the stream failed.
    int FeedData(const void* bytes, size_t length, int status);

    // Per-frame update of every linked stream; the player loop calls it after the time update.
    static void UpdateAll();
    void Update();
    // Joins the worker, then updates: the state afterwards is final.
    void WaitForWorkerAndUpdate();

    bool IsDone() const;
    bool IsReady() const { return m_Ready.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    bool HasError() const { return m_Error.load(); }
    std::string GetError();
    float GetProgressForLevel(int levelIndex) const;
    float GetProgress() const;
    int GetLevelsComplete() const { return m_LevelsComplete.load(); }
    uint32_t GetBytesReceived() const { return m_BytesReceived.load(); }
    int GetChunksInFlight() const { return m_ChunksInFlight.load(); }
    // Tests: while held, the worker takes no chunk, so a feeder fills the in-flight bound.
    void SetWorkerHeld(bool held);
    // Priority of the decoding worker thread (Thread priorities: 0 low ... 4 high).
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }

    // Valid once the header is parsed (IsHeaderParsed).
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    const WebFileHeader& GetHeader() const { return m_Header; }
    FileStream* GetFileStream() const { return m_FileStream.load(); }
    // The data goes into the download cache (a disk-cache file stream is in use).
    bool StoresInCache() const;

    int GetBundleInstanceID() const { return m_BundleInstanceID; }
    void SetBundleInstanceID(int id) { m_BundleInstanceID = id; }

    // Number of live streams linked for per-frame updates (tests).
    static size_t GetUpdatedStreamCount();

private:
    ~WebStream();
    struct Chunk
    {
        size_t filled;
        unsigned char* buffer;
    };

    static void* WorkerThread(void* self);
    void RunWorker();
    bool ProcessChunk(const Chunk& chunk);
    bool ReadHeader(const unsigned char* bytes, size_t length);
    void CreateFileStream();
    bool CheckFileLength();
    static bool IsDiskCacheKind(int kind);
    void ReplaceByMemoryStream();
    void Finish();
    void Fail(const std::string& text);
    void Unlink();
    unsigned char* AllocateChunk();
    void ReleaseChunk(unsigned char* buffer);
    // Sleeps up to the poll interval or until Wake is called after WakeCount answered seen.
    unsigned WakeCount();
    void WaitForWake(std::condition_variable& condition, unsigned seen);
    void Wake(std::condition_variable& condition);

    std::atomic<int> m_ChunksInFlight;
    std::string m_URL;
    int m_CacheVersion;
    std::atomic<int> m_LevelsComplete;
    int m_RefCount;
    std::atomic<uint32_t> m_BytesReceived;
    int m_BundleInstanceID;
    uint32_t m_ExpectedCRC;
    std::atomic<bool> m_Ready, m_HeaderParsed, m_Stop, m_AllDataReceived, m_Finished, m_Error, m_WorkerHeld;
    std::string m_ErrorText;
    Mutex m_ErrorMutex;
    WebFileHeader m_Header;
    Thread m_Thread;
    std::atomic<FileStream*> m_FileStream;
    std::list<Chunk> m_Queue;
    Mutex m_QueueMutex;
    bool m_Linked;
    bool m_MemoryOnly = false;
    std::mutex m_WakeMutex;
    std::condition_variable m_WorkerWake; // a chunk was queued, or all data is in
    std::condition_variable m_FeederWake; // a chunk was returned
    unsigned m_WakeCount;
};

// Shut-down: frees the spare chunk pool and the shared LZMA dictionary.
void CleanupWebStreams();
// The chunk buffers the spare pool holds (tests).
size_t GetWebStreamSpareChunkCount();
