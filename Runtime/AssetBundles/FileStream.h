#pragma once

// The data section of a streamed asset file as it arrives: FileStream receives it from the web
// stream's worker thread, decodes it when it is LZMA-compressed, learns the directory of contained
// files and keeps those files in memory blocks of kFileStreamBlockSize bytes from which the
// persistent manager reads them in place. Fed and completed by one worker thread; the main thread
// may re-read the directory meanwhile (ReadDirectoryFromBlocks), which reads only bytes below the
// processed size and takes the entries' mutex.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"

struct LzmaDecoderState;

enum
{
    kFileStreamBlockSize = 102400,
    kLzmaOutputBufferSize = 262144,
    kLzmaFramingSize = 13,
    kSharedLzmaDictionarySize = 8388608,
    // The largest dictionary a header may ask for (the largest any LZMA preset uses); the
    // decoder's dictionary is the header's clamped to what the decoded size can use, at least
    // kMinLzmaDictionarySize and at most that size rounded up to a power of two.
    kMaxLzmaDictionarySize = 67108864,
    kMinLzmaDictionarySize = 4096
};

enum FileStreamKind
{
    kFileStreamCompressedMemory = 0,
    kFileStreamCompressedDiskCache = 1,
    kFileStreamUncompressedMemory = 2,
    kFileStreamUncompressedDiskCache = 3
};

struct FileStreamEntry
{
    std::string name;
    uint32_t end;
    unsigned char** blocks; // the memory stream's block array; null for disk-cache streams
    uint32_t start;
};

// A directory entry as parsed: the file's range in the decoded data.
struct StreamedDirectoryEntry
{
    std::string name;
    uint32_t start;
    uint32_t end;
};

// Parses a directory (big-endian count, then name, offset, size per file). False when a field
// does not fit, an entry ends past total, entries overlap, or a name is empty, "..", "__info",
// "__lock", repeated or holds "/", "\\" or NUL.
bool ParseStreamedFileDirectory(const unsigned char* bytes, size_t length, uint64_t total,
                                std::vector<StreamedDirectoryEntry>& entries);

// The directory error text.
extern const char* const kFileStreamDirectoryError;

// The largest decoded data section a memory stream accepts (default 1 GiB); larger totals fail
// with an error instead of allocating. Tests lower it.
void SetFileStreamMemoryCap(uint64_t bytes);
uint64_t GetFileStreamMemoryCap();

class FileStream
{
public:
    FileStream();
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;
    virtual ~FileStream();
    // End-of-data work, also run when a stream is abandoned.
    virtual void Complete() = 0;
    virtual void Feed(const unsigned char* bytes, size_t length) = 0;
    virtual int GetKind() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    virtual uint32_t GetProcessedSize() const = 0;

    // Parses the directory at the start of the decoded data; false when a field does not fit or an
    // entry is out of range, overlaps another or has a bad name, with the directory error set
    // unless setError is false (a directory still arriving is no error).
    bool ReadDirectory(const unsigned char* bytes, size_t length, bool setError = true);
    // Sets the CRC mismatch error when an expected CRC is set and the contained files differ.
    void VerifyCRC();
    // CRC-32 of every recorded entry's bytes in directory order.
    uint32_t ComputeContentsCRC();

    // Copies of the entries, under the entries' mutex.
    std::vector<FileStreamEntry> GetEntries();
    Mutex& GetEntriesMutex() { return m_EntriesMutex; }
    const std::vector<FileStreamEntry>& GetEntriesLocked() const { return m_Entries; }

    std::string GetError();
    bool HasError();
    void SetError(const std::string& text);
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }

protected:
    std::vector<FileStreamEntry> m_Entries;
    Mutex m_EntriesMutex;
    std::string m_Error;
    Mutex m_ErrorMutex;
    uint32_t m_ExpectedCRC;
};

// Memory blocks shared by the two memory stream classes, allocated as the data arrives.
class FileStreamBlocks
{
public:
    FileStreamBlocks() : m_Blocks(nullptr), m_BlockCount(0) {}
    ~FileStreamBlocks();
    // Allocates the block pointer array for total bytes; false (console message) on failure.
    bool Allocate(uint32_t total);
    // Copies count bytes at data position; blocks are allocated on first touch.
    bool Write(uint32_t position, const unsigned char* bytes, size_t count);
    unsigned char** Blocks() const { return m_Blocks; }
    bool Empty() const { return m_Blocks == nullptr; }
    size_t AllocatedBlocks() const;

private:
    unsigned char** m_Blocks;
    uint32_t m_BlockCount;
};

class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;
    void Complete() override;
    void Feed(const unsigned char* bytes, size_t length) override;
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_Decoded.load(std::memory_order_acquire); }
    virtual void StoreDecoded(uint32_t count) = 0;

protected:
    bool ReadLzmaHeader(const unsigned char*& bytes, size_t& length);
    void Decode(const unsigned char* bytes, size_t length);
    void ReleaseDecoder();

    bool m_DecoderReady;
    LzmaDecoderState* m_Decoder;
    uint32_t m_TotalSize;
    std::atomic<uint32_t> m_Decoded;
    unsigned char* m_Output;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Complete() override;
    int GetKind() const override { return kFileStreamCompressedMemory; }
    void StoreDecoded(uint32_t count) override;
    bool ReadDirectoryFromBlocks(bool clearDirectoryError);
    unsigned char** GetBlocks() const { return m_Blocks.Blocks(); }
    size_t GetAllocatedBlockCount() const { return m_Blocks.AllocatedBlocks(); }

private:
    FileStreamBlocks m_Blocks;
};

class UncompressedFileStream : public FileStream
{
public:
    UncompressedFileStream();
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Complete() override;
    void Feed(const unsigned char* bytes, size_t length) override;
    int GetKind() const override { return kFileStreamUncompressedMemory; }
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_Processed.load(std::memory_order_acquire); }
    void SetTotalSize(uint32_t bytes) { m_TotalSize = bytes; }
    bool ReadDirectoryFromBlocks(bool clearDirectoryError);
    unsigned char** GetBlocks() const { return m_Blocks.Blocks(); }
    size_t GetAllocatedBlockCount() const { return m_Blocks.AllocatedBlocks(); }

private:
    uint32_t m_TotalSize;
    std::atomic<uint32_t> m_Processed; // bytes received, saturated: above the total when overfed
    std::atomic<uint32_t> m_Written;   // bytes stored in the blocks
    uint64_t m_Received;
    FileStreamBlocks m_Blocks;
};

// Releases the shared 8 MiB LZMA dictionary at shut-down.
void ReleaseSharedLzmaDictionary();
// Test probes: dictionaries that did not get the shared buffer, and whether it is in use now.
int GetSeparateLzmaDictionaryCount();
bool IsSharedLzmaDictionaryInUse();
