#include "Runtime/AssetBundles/DiskCacheFileStream.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"

namespace
{
const char* const kNotEnoughSpace = "Not enough space in cache to write file.";
}

DiskCacheWriter::DiskCacheWriter(const std::string& url, int version)
    : m_LockFd(-1), m_URL(url), m_Version(version), m_BytesWritten(0), m_Committed(false)
{
    m_Folder = CreateTempCachePath();
    if (m_Folder.empty())
        return;
    std::string lock = MakeAbsolutePath(AppendPathName(m_Folder, "__lock"));
    m_LockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The exclusive lock is what marks the download as running to other processes.
    if (m_LockFd >= 0 && flock(m_LockFd, LOCK_EX | LOCK_NB) != 0)
    {
        close(m_LockFd);
        m_LockFd = -1;
    }
    if (m_LockFd < 0)
    {
        DeleteFileOrDirectory(m_Folder);
        m_Folder.clear();
    }
}

DiskCacheWriter::~DiskCacheWriter()
{
    CloseFiles();
    if (!m_Committed && !m_Folder.empty() && IsDirectoryCreated(m_Folder))
        DeleteFileOrDirectory(m_Folder);
}

void DiskCacheWriter::CloseFiles()
{
    m_File.Close();
    m_OpenName.clear();
    if (m_LockFd >= 0)
    {
        close(m_LockFd);
        m_LockFd = -1;
    }
}

bool DiskCacheWriter::ReserveSpace(FileStream& stream, uint64_t total)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (!cache)
    {
        stream.SetError(kNotEnoughSpace);
        return false;
    }
    int64_t free = cache->GetSpaceFree();
    if ((free < 0 || uint64_t(free) < total) && !cache->FreeSpace(total))
    {
        stream.SetError(kNotEnoughSpace);
        return false;
    }
    return true;
}

void DiskCacheWriter::Store(FileStream& stream, uint32_t position, const unsigned char* bytes, uint32_t count)
{
    const uint64_t runEnd = uint64_t(position) + count;
    bool again = true;
    while (again)
    {
        again = false;
        std::vector<FileStreamEntry> entries = stream.GetEntries();
        for (const FileStreamEntry& entry : entries)
        {
            if (entry.start >= runEnd || entry.end <= position)
                continue;
            if (entry.name != m_OpenName)
            {
                if (!m_OpenName.empty())
                {
                    again = true;
                    continue;
                }
                if (!m_File.Open(AppendPathName(m_Folder, entry.name), kFileModeWrite, kFileOpenSilent))
                {
                    stream.SetError("Couldn't write to cache file!");
                    continue;
                }
                m_OpenName = entry.name;
            }
            uint64_t fileOffset = position > entry.start ? position - entry.start : 0;
            uint64_t runOffset = entry.start > position ? entry.start - position : 0;
            uint64_t length = std::min<uint64_t>(count - runOffset, uint64_t(entry.end - entry.start) - fileOffset);
            if (!m_File.WriteAt(int64_t(fileOffset), bytes + runOffset, size_t(length)))
                stream.SetError("Couldn't write to cache file!");
            else
                m_BytesWritten += length;
            if (fileOffset + length >= uint64_t(entry.end - entry.start))
            {
                m_File.Close();
                m_OpenName.clear();
            }
        }
        if (stream.HasError())
            return;
    }
}

void DiskCacheWriter::Commit(FileStream& stream)
{
    if (stream.HasError() || m_Folder.empty())
        return;
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (!cache || GetCacheSubfolderPath(cache->GetName(), true).empty())
    {
        stream.SetError("Couldn't move cache data into place.");
        return;
    }
    m_File.Close();
    m_OpenName.clear();
    std::vector<std::string> names;
    for (const FileStreamEntry& entry : stream.GetEntries())
        names.push_back(entry.name);
    size_t infoBytes = WriteCacheInfoFile(m_Folder, names, GetCacheTime());
    if (infoBytes == 0)
    {
        stream.SetError("Couldn't write cache header file.");
        return;
    }
    m_BytesWritten += infoBytes;
    std::string final = cache->GetPath(cache->GetFolderNameForURL(m_URL, m_Version), false);
    {
        // Two workers committing the same folder take turns: delete, then rename.
        MutexLock lock(cache->GetMutex());
        if (IsDirectoryCreated(final))
        {
            if (!DeleteFileOrDirectory(final))
            {
                stream.SetError("Couldn't remove existing cached file.");
                return;
            }
            cache->RemoveEntry(final);
        }
        if (m_LockFd >= 0)
        {
            close(m_LockFd);
            m_LockFd = -1;
        }
        DeleteFileOrDirectory(AppendPathName(m_Folder, "__lock"));
        if (!RenameFileOrDirectory(MakeAbsolutePath(m_Folder), MakeAbsolutePath(final)))
        {
            stream.SetError("Couldn't move cache data into place.");
            return;
        }
        m_Committed = true;
    }
    for (const std::string& name : names)
        SetNoBackupFileAttribute(MakeAbsolutePath(AppendPathName(final, name)).c_str());
    PrintConsole("%s cached to %s\n", m_URL.c_str(), final.c_str());
    cache->AddEntry(final, m_BytesWritten);
}

// ---------------------------------------------------------------------------------------------

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(url, version)
{
}

void CompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // Caller holds the entries' mutex (ReadDirectory).
    m_Entries.push_back(FileStreamEntry{name, end, nullptr, start});
}

void CompressedFileStreamDiskCache::StoreDecoded(uint32_t count)
{
    const uint32_t decoded = m_Decoded.load(std::memory_order_relaxed);
    if (decoded == 0)
    {
        if (!m_Writer.ReserveSpace(*this, m_TotalSize))
            return;
        // The directory must fit the first block, as the memory stream reads it.
        if (!ReadDirectory(m_Output, std::min<uint32_t>(count, kFileStreamBlockSize)))
            return;
    }
    if (decoded >= m_TotalSize)
        return;
    count = std::min(count, m_TotalSize - decoded);
    m_Writer.Store(*this, decoded, m_Output, count);
}

void CompressedFileStreamDiskCache::Complete()
{
    m_Writer.Commit(*this);
    CompressedFileStream::Complete();
}

// ---------------------------------------------------------------------------------------------

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(url, version), m_DiskProcessed(0), m_DirectoryRead(false)
{
}

void UncompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    m_Entries.push_back(FileStreamEntry{name, end, nullptr, start});
}

void UncompressedFileStreamDiskCache::Feed(const unsigned char* bytes, size_t length)
{
    if (HasError() || length == 0)
        return;
    // Stored straight from the caller's bytes, in pieces of at most kLzmaOutputBufferSize; the
    // directory is read from the first piece.
    while (length > 0 && !HasError())
    {
        uint32_t processed = m_DiskProcessed.load(std::memory_order_relaxed);
        uint32_t piece = uint32_t(std::min<size_t>(length, kLzmaOutputBufferSize));
        uint64_t after = uint64_t(processed) + piece;
        if (after > GetTotalSize())
        {
            // Overfed: nothing more is stored; the web stream reports the bad length.
            VOREL_ERROR_FORMAT("Processing more than expected, %u < %u", unsigned(std::min<uint64_t>(after, UINT32_MAX)),
                               GetTotalSize());
            m_DiskProcessed.store(uint32_t(std::min<uint64_t>(after, UINT32_MAX)), std::memory_order_release);
            return;
        }
        WriteChunk(bytes, piece);
        m_DiskProcessed.store(uint32_t(after), std::memory_order_release);
        bytes += piece;
        length -= piece;
    }
}

void UncompressedFileStreamDiskCache::WriteChunk(const unsigned char* bytes, uint32_t count)
{
    if (!m_DirectoryRead)
    {
        if (!ReadDirectory(bytes, std::min<uint32_t>(count, kFileStreamBlockSize)))
            return;
        m_DirectoryRead = true;
        if (!m_Writer.ReserveSpace(*this, GetTotalSize()))
            return;
    }
    m_Writer.Store(*this, m_DiskProcessed.load(std::memory_order_relaxed), bytes, count);
}

void UncompressedFileStreamDiskCache::Complete()
{
    m_Writer.Commit(*this);
}

FileStream* CreateDiskCacheFileStream(bool compressed, uint32_t totalSize, const std::string& url, int version)
{
    FileStream* stream = nullptr;
    if (compressed)
    {
        CompressedFileStreamDiskCache* disk = new CompressedFileStreamDiskCache(url, version);
        if (disk->GetTempFolder().empty())
        {
            delete disk;
            return nullptr;
        }
        stream = disk;
    }
    else
    {
        UncompressedFileStreamDiskCache* disk = new UncompressedFileStreamDiskCache(url, version);
        if (disk->GetTempFolder().empty())
        {
            delete disk;
            return nullptr;
        }
        disk->SetTotalSize(totalSize);
        stream = disk;
    }
    return stream;
}
