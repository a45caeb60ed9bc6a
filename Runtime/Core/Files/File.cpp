#include "Runtime/Core/Files/File.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <sys/stat.h>

namespace
{
const char* const kCModes[] = {"rb", "wb", "r+b", "ab"};
const int kOpenRetries = 4;
const double kOpenRetryDelaySeconds = 0.2;
}

File::File() : m_Position(0), m_Stream(nullptr) {}

File::~File()
{
    if (m_Stream)
        Close();
}

bool File::Open(const std::string& path, int mode, int options)
{
    if (m_Stream)
        Close();
    m_Path = path;
    if (mode < kFileModeRead || mode > kFileModeAppend)
    {
        VOREL_ERROR("Failed to open file at path: " + path);
        return false;
    }
    const std::string absolute = MakeAbsolutePath(path);
    for (int attempt = 0;; ++attempt)
    {
        m_Stream = fopen(absolute.c_str(), kCModes[mode]);
        if (m_Stream)
            break;
        if (!(options & kFileOpenRetry) || attempt >= kOpenRetries)
        {
            if (!(options & kFileOpenSilent))
                VOREL_ERROR("Failed to open file at path: " + path);
            return false;
        }
        Thread::Sleep(kOpenRetryDelaySeconds);
    }
    m_Position = 0;
    if (mode == kFileModeAppend && fseeko(m_Stream, 0, SEEK_END) == 0)
        m_Position = ftello(m_Stream);
    return true;
}

bool File::Close()
{
    // A failed close of a written stream means buffered data was lost: report it.
    bool closed = true;
    if (m_Stream && fclose(m_Stream) != 0)
    {
        VOREL_ERROR("Closing file " + m_Path);
        closed = false;
    }
    m_Stream = nullptr;
    m_Path.clear();
    return closed;
}

bool File::SeekTo(int64_t offset)
{
    if (offset == m_Position)
        return true;
    if (offset < 0 || fseeko(m_Stream, static_cast<off_t>(offset), SEEK_SET) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_Position = offset;
    return true;
}

size_t File::Read(void* buffer, size_t count)
{
    if (!m_Stream)
    {
        VOREL_ERROR("Reading failed because the file was not opened");
        return 0;
    }
    const size_t got = fread(buffer, 1, count, m_Stream);
    if (got != count && ferror(m_Stream))
    {
        clearerr(m_Stream);
        return 0;
    }
    m_Position += static_cast<int64_t>(got);
    return got;
}

size_t File::ReadAt(int64_t offset, void* buffer, size_t count)
{
    if (!m_Stream)
    {
        VOREL_ERROR("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekTo(offset))
        return 0;
    const size_t got = fread(buffer, 1, count, m_Stream);
    if (got != count && ferror(m_Stream))
    {
        clearerr(m_Stream);
        m_Position = -1;
        return 0;
    }
    m_Position += static_cast<int64_t>(got);
    return got;
}

bool File::Write(const void* data, size_t count)
{
    if (!m_Stream)
    {
        VOREL_ERROR("Writing failed because the file was not opened");
        return false;
    }
    if (fwrite(data, 1, count, m_Stream) != count)
        return false;
    m_Position += static_cast<int64_t>(count);
    return true;
}

bool File::WriteAt(int64_t offset, const void* data, size_t count)
{
    if (!m_Stream)
    {
        VOREL_ERROR("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekTo(offset))
        return false;
    if (fwrite(data, 1, count, m_Stream) != count)
    {
        m_Position = -1;
        return false;
    }
    m_Position += static_cast<int64_t>(count);
    return true;
}

namespace
{
// The size of an open regular file, -1 otherwise; leaves the stream at its start. A directory opens
// for reading on Linux and may report a huge end offset, so it is refused here.
int64_t StreamSize(FILE* stream)
{
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ftello(stream);
    if (fseeko(stream, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

FILE* OpenForReading(const std::string& path)
{
    return fopen(MakeAbsolutePath(path).c_str(), "rb");
}
}

bool ReadFileToString(std::string& out, const std::string& path)
{
    FILE* stream = OpenForReading(path);
    if (!stream)
    {
        VOREL_ERROR("Failed to open file at path: " + path);
        out.clear();
        return false;
    }
    const int64_t size = StreamSize(stream);
    bool ok = size >= 0;
    if (ok)
    {
        out.resize(static_cast<size_t>(size));
        ok = size == 0 || fread(&out[0], 1, out.size(), stream) == out.size();
    }
    fclose(stream);
    if (!ok)
        out.clear();
    return ok;
}

bool ReadFileToBuffer(const std::string& path, void* buffer, size_t count)
{
    FILE* stream = OpenForReading(path);
    if (!stream)
    {
        VOREL_ERROR("Failed to open file at path: " + path);
        return false;
    }
    const int64_t size = StreamSize(stream);
    const bool ok = size >= 0 && static_cast<uint64_t>(size) >= count && fread(buffer, 1, count, stream) == count;
    fclose(stream);
    return ok;
}

bool WriteBytesToFile(const void* data, size_t count, const std::string& path)
{
    if (data == nullptr && count != 0)
    {
        VOREL_ERROR("No data to write to file at path: " + path);
        return false;
    }
    FILE* stream = fopen(MakeAbsolutePath(path).c_str(), "wb");
    if (!stream)
    {
        VOREL_ERROR("Failed to open file at path: " + path);
        return false;
    }
    // A full disk may show only when the buffer is flushed, so the close counts too.
    // Nothing to write gives an empty file; the C library is not handed a null buffer.
    const bool written = count == 0 || fwrite(data, 1, count, stream) == count;
    const bool closed = fclose(stream) == 0;
    return written && closed;
}

int64_t GetFileLength(const std::string& path)
{
    FILE* stream = OpenForReading(path);
    if (!stream)
        return 0;
    const int64_t size = StreamSize(stream);
    fclose(stream);
    return size < 0 ? 0 : size;
}
