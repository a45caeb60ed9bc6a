#include "Runtime/AssetBundles/WebStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/AssetBundles/DiskCacheFileStream.h"
#include "Runtime/Core/Log/LogAssert.h"

const char* const kWebStreamHeaderError = "Invalid Vorel Web File (Can't parse header).";

namespace
{
const double kWebStreamPollSeconds = 0.05;

// Guards the list of updated streams, every reference count and the creation and deletion of
// file streams. Recursive: an update unlinks its stream while UpdateAll holds it.
Mutex& WebStreamGlobalMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::vector<WebStream*>& UpdatedWebStreams()
{
    static std::vector<WebStream*>* streams = new std::vector<WebStream*>();
    return *streams;
}

Mutex& ChunkPoolMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::vector<unsigned char*>& ChunkPool()
{
    static std::vector<unsigned char*>* pool = new std::vector<unsigned char*>();
    return *pool;
}

class WebHeaderCursor
{
public:
    WebHeaderCursor(const unsigned char* begin, const unsigned char* end) : m_Position(begin), m_End(end) {}
    bool ReadU32(uint32_t& value)
    {
        if (m_End - m_Position < 4)
            return false;
        value = (uint32_t(m_Position[0]) << 24) | (uint32_t(m_Position[1]) << 16) | (uint32_t(m_Position[2]) << 8) |
                uint32_t(m_Position[3]);
        m_Position += 4;
        return true;
    }
    bool ReadString(std::string& text)
    {
        const void* nul = std::memchr(m_Position, 0, m_End - m_Position);
        if (!nul)
            return false;
        const unsigned char* stop = static_cast<const unsigned char*>(nul);
        text.assign(reinterpret_cast<const char*>(m_Position), stop - m_Position);
        m_Position = stop + 1;
        return true;
    }
    const unsigned char* Position() const { return m_Position; }
    size_t Remaining() const { return m_End - m_Position; }

private:
    const unsigned char* m_Position;
    const unsigned char* m_End;
};
}

int ParseWebFileHeader(WebFileHeader& header, const unsigned char* begin, const unsigned char* end)
{
    header.parsed = false;
    WebHeaderCursor cursor(begin, end);
    std::string signature;
    if (!cursor.ReadString(signature))
        return kWebFileHeaderNeedMoreBytes;
    if (signature != "VorelWeb" && signature != "VorelRaw")
        return kWebFileHeaderInvalid;
    header.compressed = signature == "VorelWeb";
    if (!cursor.ReadU32(header.streamVersion) || !cursor.ReadString(header.firstText) ||
        !cursor.ReadString(header.secondText) || !cursor.ReadU32(header.skipped) || !cursor.ReadU32(header.headerSize))
        return kWebFileHeaderNeedMoreBytes;
    if (header.headerSize > size_t(end - begin))
        return kWebFileHeaderNeedMoreBytes;
    // From here on every field must lie within the header size the file states.
    const unsigned char* headerEnd = begin + header.headerSize;
    if (cursor.Position() > headerEnd)
        return kWebFileHeaderInvalid;
    WebHeaderCursor fields(cursor.Position(), headerEnd);
    uint32_t levelCount = 0;
    if (!fields.ReadU32(header.levelsBeforeUsable) || !fields.ReadU32(levelCount))
        return kWebFileHeaderInvalid;
    if (header.levelsBeforeUsable > levelCount || levelCount == 0)
        return kWebFileHeaderInvalid;
    if (uint64_t(levelCount) * 8u > fields.Remaining())
        return kWebFileHeaderInvalid;
    header.levels.resize(levelCount);
    for (WebFileLevel& level : header.levels)
    {
        fields.ReadU32(level.compressedEnd);
        fields.ReadU32(level.uncompressedEnd);
    }
    header.completeFileSize = 0;
    header.directorySize = 0;
    if (header.streamVersion >= 2 && !fields.ReadU32(header.completeFileSize))
        return kWebFileHeaderInvalid;
    if (header.streamVersion >= 3 && !fields.ReadU32(header.directorySize))
        return kWebFileHeaderInvalid;
    // A stored data section is the complete size minus the header: it needs that size.
    if (!header.compressed && (header.streamVersion < 2 || header.completeFileSize < header.headerSize))
        return kWebFileHeaderInvalid;
    header.parsed = true;
    return kWebFileHeaderParsed;
}

WebStream::WebStream(const std::string& url, int cacheVersion, uint32_t expectedCRC)
    : m_ChunksInFlight(0), m_URL(url), m_CacheVersion(cacheVersion), m_LevelsComplete(0), m_RefCount(0),
      m_BytesReceived(0), m_BundleInstanceID(0), m_ExpectedCRC(expectedCRC), m_Ready(false), m_HeaderParsed(false),
      m_Stop(false), m_AllDataReceived(false), m_Finished(false), m_Error(false), m_WorkerHeld(false), m_FileStream(nullptr),
      m_Linked(false), m_WakeCount(0)
{
    m_Thread.SetName("WebStream");
    if (!m_Thread.Run(&WebStream::WorkerThread, this))
        Fail("Invalid Vorel Web File (worker thread could not start).");
    MutexLock lock(WebStreamGlobalMutex());
    UpdatedWebStreams().push_back(this);
    m_Linked = true;
}

WebStream::~WebStream()
{
    m_Stop.store(true);
    m_Thread.WaitForExit(true);
    delete m_FileStream.load();
    for (const Chunk& chunk : m_Queue)
        ReleaseChunk(chunk.buffer);
    m_Queue.clear();
    Unlink();
}

void WebStream::Retain()
{
    MutexLock lock(WebStreamGlobalMutex());
    ++m_RefCount;
}

void WebStream::Release()
{
    {
        MutexLock lock(WebStreamGlobalMutex());
        if (--m_RefCount > 0)
            return;
        // Out of the per-frame list before the worker is joined, which happens outside the lock.
        Unlink();
    }
    delete this;
}

void WebStream::Unlink()
{
    MutexLock lock(WebStreamGlobalMutex());
    if (!m_Linked)
        return;
    std::vector<WebStream*>& streams = UpdatedWebStreams();
    streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
    m_Linked = false;
}

size_t WebStream::GetUpdatedStreamCount()
{
    MutexLock lock(WebStreamGlobalMutex());
    return UpdatedWebStreams().size();
}

std::string WebStream::GetError()
{
    MutexLock lock(m_ErrorMutex);
    return m_ErrorText;
}

void WebStream::Fail(const std::string& text)
{
    {
        MutexLock lock(m_ErrorMutex);
        m_ErrorText = text;
    }
    m_Error.store(true);
}

unsigned WebStream::WakeCount()
{
    std::lock_guard<std::mutex> lock(m_WakeMutex);
    return m_WakeCount;
}

void WebStream::WaitForWake(std::condition_variable& condition, unsigned seen)
{
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    condition.wait_for(lock, std::chrono::duration<double>(kWebStreamPollSeconds),
                       [&] { return m_WakeCount != seen; });
}

void WebStream::SetWorkerHeld(bool held)
{
    m_WorkerHeld.store(held);
    if (!held)
        Wake(m_WorkerWake);
}

void WebStream::Wake(std::condition_variable& condition)
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        ++m_WakeCount;
    }
    condition.notify_all();
}

unsigned char* WebStream::AllocateChunk()
{
    for (;;)
    {
        unsigned seen = WakeCount();
        // Take a slot only below the bound, so the count never reads above it, not even for a moment.
        int inFlight = m_ChunksInFlight.load();
        while (inFlight < kWebStreamMaxChunksInFlight &&
               !m_ChunksInFlight.compare_exchange_weak(inFlight, inFlight + 1))
        {
        }
        if (inFlight < kWebStreamMaxChunksInFlight)
            break;
        if (m_Error.load())
            return nullptr;
        WaitForWake(m_FeederWake, seen);
    }
    {
        MutexLock lock(ChunkPoolMutex());
        std::vector<unsigned char*>& pool = ChunkPool();
        if (!pool.empty())
        {
            unsigned char* buffer = pool.back();
            pool.pop_back();
            return buffer;
        }
    }
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 16, kWebStreamChunkSize) != 0)
    {
        m_ChunksInFlight.fetch_sub(1);
        return nullptr;
    }
    return static_cast<unsigned char*>(buffer);
}

void WebStream::ReleaseChunk(unsigned char* buffer)
{
    {
        MutexLock lock(ChunkPoolMutex());
        std::vector<unsigned char*>& pool = ChunkPool();
        if (pool.size() < kWebStreamSpareChunks)
            pool.push_back(buffer);
        else
            std::free(buffer);
    }
    m_ChunksInFlight.fetch_sub(1);
    Wake(m_FeederWake);
}

void CleanupWebStreams()
{
    {
        MutexLock lock(ChunkPoolMutex());
        for (unsigned char* buffer : ChunkPool())
            std::free(buffer);
        ChunkPool().clear();
    }
    ReleaseSharedLzmaDictionary();
}

size_t GetWebStreamSpareChunkCount()
{
    MutexLock lock(ChunkPoolMutex());
    return ChunkPool().size();
}

int WebStream::FeedData(const void* bytes, size_t length, int status)
{
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    while (length > 0)
    {
        Chunk chunk = {0, nullptr};
        {
            MutexLock lock(m_QueueMutex);
            if (!m_Queue.empty() && m_Queue.back().filled < kWebStreamChunkSize)
            {
                chunk = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (!chunk.buffer)
        {
            chunk.buffer = AllocateChunk();
            if (!chunk.buffer)
                break;
        }
        size_t copy = std::min(length, size_t(kWebStreamChunkSize) - chunk.filled);
        std::memcpy(chunk.buffer + chunk.filled, source, copy);
        chunk.filled += copy;
        source += copy;
        length -= copy;
        {
            MutexLock lock(m_QueueMutex);
            m_Queue.push_back(chunk);
        }
        if (chunk.filled == kWebStreamChunkSize)
            Wake(m_WorkerWake);
    }
    if (status == 1)
    {
        m_AllDataReceived.store(true);
        Wake(m_WorkerWake);
    }
    return status;
}

void* WebStream::WorkerThread(void* self)
{
    static_cast<WebStream*>(self)->RunWorker();
    return nullptr;
}

void WebStream::RunWorker()
{
    while (!m_Stop.load())
    {
        unsigned seen = WakeCount();
        bool allReceived = m_AllDataReceived.load();
        Chunk chunk = {0, nullptr};
        bool wait = m_WorkerHeld.load();
        if (!wait)
        {
            MutexLock lock(m_QueueMutex);
            if (m_Queue.empty())
            {
                if (!allReceived)
                    wait = true;
            }
            else if (!allReceived && m_Queue.front().filled < kWebStreamChunkSize)
                wait = true;
            else
            {
                chunk = m_Queue.front();
                m_Queue.pop_front();
            }
        }
        if (wait)
        {
            WaitForWake(m_WorkerWake, seen);
            continue;
        }
        if (!chunk.buffer)
        {
            if (CheckFileLength())
                Finish();
            return;
        }
        bool ok = ProcessChunk(chunk);
        ReleaseChunk(chunk.buffer);
        if (!ok)
            return;
    }
    if (FileStream* stream = m_FileStream.load())
        stream->Complete();
}

bool WebStream::ReadHeader(const unsigned char* bytes, size_t length)
{
    if (ParseWebFileHeader(m_Header, bytes, bytes + length) != kWebFileHeaderParsed)
    {
        Fail(kWebStreamHeaderError);
        m_Stop.store(true);
        return false;
    }
    m_HeaderParsed.store(true);
    return true;
}

void WebStream::CreateFileStream()
{
    MutexLock lock(WebStreamGlobalMutex());
    // A URL selects the disk-cache streams; without a temporary folder the data stays in memory.
    const uint32_t dataSize = m_Header.completeFileSize - m_Header.headerSize;
    FileStream* stream = nullptr;
    if (!m_URL.empty() && !m_MemoryOnly)
        stream = CreateDiskCacheFileStream(m_Header.compressed, dataSize, m_URL, m_CacheVersion);
    if (!stream && m_Header.compressed)
        stream = new CompressedFileStreamMemory();
    else if (!stream)
    {
        UncompressedFileStream* stored = new UncompressedFileStream();
        stored->SetTotalSize(dataSize);
        stream = stored;
    }
    stream->SetExpectedCRC(m_ExpectedCRC);
    m_FileStream.store(stream);
}

bool WebStream::IsDiskCacheKind(int kind)
{
    return kind == kFileStreamCompressedDiskCache || kind == kFileStreamUncompressedDiskCache;
}

void WebStream::ReplaceByMemoryStream()
{
    FileStream* old = nullptr;
    {
        MutexLock lock(WebStreamGlobalMutex());
        old = m_FileStream.exchange(nullptr);
        m_MemoryOnly = true;
    }
    delete old;
    CreateFileStream();
}

bool WebStream::StoresInCache() const
{
    FileStream* stream = m_FileStream.load();
    return stream && IsDiskCacheKind(stream->GetKind());
}

bool WebStream::ProcessChunk(const Chunk& chunk)
{
    const unsigned char* data = chunk.buffer;
    size_t length = chunk.filled;
    if (!m_HeaderParsed.load())
    {
        if (!ReadHeader(data, length))
            return false;
        data += m_Header.headerSize;
        length -= m_Header.headerSize;
    }
    if (!m_FileStream.load())
        CreateFileStream();
    FileStream* stream = m_FileStream.load();
    if (length > 0)
    {
        const bool firstData = m_BytesReceived.load() == 0;
        stream->Feed(data, length);
        if (stream->HasError() && firstData && IsDiskCacheKind(stream->GetKind()))
        {
            // A disk-cache stream that cannot take the first data (no space, a directory that does
            // not fit the first decoded run) gives way to a memory stream fed from the start.
            ReplaceByMemoryStream();
            stream = m_FileStream.load();
            stream->Feed(data, length);
        }
        if (stream->HasError())
        {
            Fail(stream->GetError());
            stream->Complete();
            return false;
        }
    }
    m_BytesReceived.fetch_add(uint32_t(length));
    return true;
}

bool WebStream::CheckFileLength()
{
    FileStream* stream = m_FileStream.load();
    if (m_Error.load() || (stream && stream->GetProcessedSize() == stream->GetTotalSize()))
        return true;
    Fail("Bad file length.");
    m_Finished.store(true);
    if (stream)
        stream->Complete();
    return false;
}

void WebStream::Finish()
{
    FileStream* stream = m_FileStream.load();
    stream->Complete();
    if (stream->HasError())
        Fail(stream->GetError());
    else
    {
        // A level table that claims more data than the file holds would never become usable.
        for (const WebFileLevel& level : m_Header.levels)
            if (level.uncompressedEnd > stream->GetProcessedSize())
            {
                Fail(kWebStreamHeaderError);
                break;
            }
    }
    m_Finished.store(true);
}

void WebStream::WaitForWorkerAndUpdate()
{
    m_Thread.WaitForExit(true);
    Update();
}

void WebStream::Update()
{
    // The main thread's frame update and the loading thread's final update may meet.
    MutexLock lock(WebStreamGlobalMutex());
    FileStream* stream = m_FileStream.load();
    if (m_Error.load() || !stream)
        return;
    const std::vector<WebFileLevel>& levels = m_Header.levels;
    int complete = m_LevelsComplete.load();
    if (complete >= int(levels.size()))
        return;
    uint32_t processed = stream->GetProcessedSize();
    int count = complete;
    while (count < int(levels.size()) && levels[count].uncompressedEnd <= processed)
        ++count;
    if (count == complete)
        return;
    int kind = stream->GetKind();
    if (kind == kFileStreamCompressedMemory)
    {
        if (!static_cast<CompressedFileStreamMemory*>(stream)->ReadDirectoryFromBlocks(true))
            return;
    }
    else if (kind == kFileStreamUncompressedMemory)
    {
        if (!static_cast<UncompressedFileStream*>(stream)->ReadDirectoryFromBlocks(true))
            return;
    }
    else if (!m_Finished.load())
        return;
    m_LevelsComplete.store(count);
    m_Ready.store(uint32_t(count) >= m_Header.levelsBeforeUsable);
    if (count == int(levels.size()))
        Unlink();
}

void WebStream::UpdateAll()
{
    MutexLock lock(WebStreamGlobalMutex());
    std::vector<WebStream*> streams = UpdatedWebStreams();
    for (WebStream* stream : streams)
        stream->Update();
}

bool WebStream::IsDone() const
{
    if (m_Error.load())
        return true;
    if (m_ExpectedCRC == 0 || m_Finished.load())
        return m_Ready.load();
    return false;
}

float WebStream::GetProgressForLevel(int levelIndex) const
{
    int levelCount = m_HeaderParsed.load() ? int(m_Header.levels.size()) : 0;
    if (levelIndex < 0 || levelIndex >= levelCount)
    {
        VOREL_ERROR("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (levelIndex < m_LevelsComplete.load())
        return 1.0f;
    float value = float(m_BytesReceived.load()) / float(m_Header.levels[levelIndex].compressedEnd);
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}

float WebStream::GetProgress() const
{
    if (!m_HeaderParsed.load())
        return 0.0f;
    return GetProgressForLevel(int(m_Header.levelsBeforeUsable) - 1);
}
