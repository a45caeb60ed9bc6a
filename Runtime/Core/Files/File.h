#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A C stream with a tracked position. A File belongs to one thread at a time. Open failures are
// logged unless silenced; reads and writes on a closed File are logged; read, write and seek errors
// of an open stream are reported only by the result (and a position of -1 in the offset forms).
// Relative paths resolve against the base directory (FileSystem.h).

enum FileMode
{
    kFileModeRead = 0,      // "rb"
    kFileModeWrite = 1,     // "wb"
    kFileModeReadWrite = 2, // "r+b"
    kFileModeAppend = 3     // "ab"; the position starts at the end of the file
};

enum FileOpenOptions
{
    kFileOpenDefault = 0,
    kFileOpenSilent = 1, // no log entry when the open fails
    kFileOpenRetry = 2   // up to 4 more attempts, 0.2 s apart (a file another process holds briefly)
};

class File
{
public:
    File();
    // Closes a stream left open.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open stream first. options is a combination of FileOpenOptions.
    bool Open(const std::string& path, int mode, int options = kFileOpenDefault);
    bool Close();
    bool IsOpen() const { return m_Stream != nullptr; }

    size_t Read(void* buffer, size_t count);
    size_t ReadAt(int64_t offset, void* buffer, size_t count);
    bool Write(const void* data, size_t count);
    bool WriteAt(int64_t offset, const void* data, size_t count);

    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    bool SeekTo(int64_t offset);

    int64_t m_Position;
    std::string m_Path;
    FILE* m_Stream;
};

// Whole-file helpers.
bool ReadFileToString(std::string& out, const std::string& path);
// True when the file holds at least count bytes and count bytes were read.
bool ReadFileToBuffer(const std::string& path, void* buffer, size_t count);
bool WriteBytesToFile(const void* data, size_t count, const std::string& path);
// 0 when the file cannot be opened.
int64_t GetFileLength(const std::string& path);
