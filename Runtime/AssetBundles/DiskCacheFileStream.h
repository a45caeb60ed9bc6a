#pragma once

// File streams that write a download's contained files into a folder "<root>/Temp/<32 hex digits>"
// of the download cache instead of memory, holding an exclusive lock on its "__lock" while the
// download runs. Completion commits the folder: "__info" written, the final folder of the URL and
// version replaced, the folder renamed into place and entered in the current cache. A stream that
// is not committed deletes its folder when destroyed. Fed and completed by one web-stream worker.
//
// Space for the whole data section is reserved in the current cache on the first data; when it
// cannot be freed the stream fails with "Not enough space in cache to write file." and the web
// stream carries on with a memory stream. The directory has already passed the streamed file's
// name check (no "/", "\", NUL, "..", empty or reserved names) before any file is opened.

#include <string>

#include "Runtime/AssetBundles/FileStream.h"
#include "Runtime/Core/Files/File.h"

// The state both disk-cache classes share.
class DiskCacheWriter
{
public:
    DiskCacheWriter(const std::string& url, int version);
    ~DiskCacheWriter();
    DiskCacheWriter(const DiskCacheWriter&) = delete;
    DiskCacheWriter& operator=(const DiskCacheWriter&) = delete;

    // False (error set) when the cache cannot hold total bytes.
    bool ReserveSpace(FileStream& stream, uint64_t total);
    // Writes the decoded run [position, position + count) into the contained files it overlaps.
    void Store(FileStream& stream, uint32_t position, const unsigned char* bytes, uint32_t count);
    // Commit; only when the stream has no error.
    void Commit(FileStream& stream);

    const std::string& GetFolder() const { return m_Folder; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

private:
    void CloseFiles();

    File m_File;
    int m_LockFd;
    std::string m_OpenName;
    std::string m_Folder;
    std::string m_URL;
    int m_Version;
    uint64_t m_BytesWritten;
    bool m_Committed;
};

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version);
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Complete() override;
    int GetKind() const override { return kFileStreamCompressedDiskCache; }
    void StoreDecoded(uint32_t count) override;
    const std::string& GetTempFolder() const { return m_Writer.GetFolder(); }

private:
    DiskCacheWriter m_Writer;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, int version);
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Complete() override;
    void Feed(const unsigned char* bytes, size_t length) override;
    int GetKind() const override { return kFileStreamUncompressedDiskCache; }
    uint32_t GetProcessedSize() const override { return m_DiskProcessed.load(std::memory_order_acquire); }
    const std::string& GetTempFolder() const { return m_Writer.GetFolder(); }

private:
    void WriteChunk(const unsigned char* bytes, uint32_t count);

    DiskCacheWriter m_Writer;
    std::atomic<uint32_t> m_DiskProcessed;
    bool m_DirectoryRead;
};

// The disk-cache stream for a download of url and version (compressed data section or not), or
// null when the cache cannot give it a temporary folder.
FileStream* CreateDiskCacheFileStream(bool compressed, uint32_t totalSize, const std::string& url, int version);
