#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Utilities/DataPaths.h"

namespace ProgramBinaryCacheDetail
{
std::string g_CachePath;
}

const std::string& GetProgramBinaryCachePath()
{
    return ProgramBinaryCacheDetail::g_CachePath;
}

bool InitProgramBinaryCache()
{
    std::string& path = ProgramBinaryCacheDetail::g_CachePath;
    path.clear();
    const char* renderer = GetGraphicsCaps().rendererString.c_str();
    if (FindSubstring(renderer, "Immersion", 0, 9) >= 0 || FindSubstring(renderer, "GC1000", 0, 6) >= 0)
        return false;
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.GetProgramBinary == nullptr || ext.ProgramBinary == nullptr)
        return false;
    GLint formats = 0;
    GLES().GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    if (formats <= 0)
        return false;
    // Without a temporary-cache folder the path would be "/VorelShaderCache/" at the root.
    const std::string root = GetTemporaryCachePath();
    if (root.empty())
        return false;
    std::string folder = root + "/VorelShaderCache/";
    if (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
        return false;
    path = folder;
    return true;
}

#include "Runtime/Core/Utilities/Hash.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgramBinaryCacheDetail
{
// Bumped whenever the file layout or the key inputs change.
const char kCacheFormatVersion[] = "vorel-program-binary-1";

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void WriteU32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

const char* GLString(GLenum name)
{
    const GLubyte* s = GLES().GetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Reads exactly length bytes; false on an error or an early end.
bool ReadAll(int fd, uint8_t* out, size_t length)
{
    size_t done = 0;
    while (done < length)
    {
        const ssize_t n = read(fd, out + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t length)
{
    size_t done = 0;
    while (done < length)
    {
        const ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}
} // namespace ProgramBinaryCacheDetail

bool IsProgramBinaryCacheEnabled()
{
    return GetGraphicsCaps().gles.hasProgramBinaryCache && !ProgramBinaryCacheDetail::g_CachePath.empty();
}

std::string MakeProgramBinaryKey(int fogMode, const std::string& vertexSource, const std::string& fragmentSource)
{
    using namespace ProgramBinaryCacheDetail;
    std::string input;
    input.reserve(vertexSource.size() + fragmentSource.size() + 256);
    input += kCacheFormatVersion;
    input += '\0';
    input += GLString(GL_RENDERER);
    input += '\0';
    input += GLString(GL_VERSION);
    input += '\0';
    input += (char)('0' + (fogMode & 7));
    input += '\0';
    input += vertexSource;
    input += '\0';
    input += fragmentSource;
    const uint64_t a = MurmurHash64A(input.data(), input.size(), 0x9E3779B97F4A7C15ull);
    const uint64_t b = MurmurHash64A(input.data(), input.size(), 0xC2B2AE3D27D4EB4Full);
    char key[33];
    snprintf(key, sizeof(key), "%016llx%016llx", (unsigned long long)a, (unsigned long long)b);
    return std::string(key, 32);
}

std::string GetProgramBinaryFilePath(const std::string& key)
{
    return ProgramBinaryCacheDetail::g_CachePath + key;
}

bool ReadProgramBinaryFile(const std::string& key, std::vector<uint8_t>& payload, const char** rejected)
{
    using namespace ProgramBinaryCacheDetail;
    payload.clear();
    const char* ignored = nullptr;
    const char*& reason = rejected ? *rejected : ignored;
    reason = nullptr;
    const std::string path = GetProgramBinaryFilePath(key);
    struct stat before;
    if (lstat(path.c_str(), &before) != 0)
        return false; // no file: an ordinary miss
    if (!S_ISREG(before.st_mode))
    {
        reason = "not a regular file";
        return false;
    }
    // O_NONBLOCK so that a FIFO swapped in after the check cannot block; fstat below re-checks.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        reason = "cannot be opened";
        return false;
    }
    struct stat st;
    uint8_t header[kProgramBinaryHeaderSize];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        reason = "not a regular file";
    else if ((uint64_t)st.st_size > kProgramBinaryFileCap)
        reason = "larger than the size cap";
    else if ((uint64_t)st.st_size < kProgramBinaryHeaderSize + 4u)
        reason = "too short";
    else if (!ReadAll(fd, header, sizeof(header)))
        reason = "header cannot be read";
    else if (ReadU32(header) != kProgramBinaryMagic)
        reason = "bad magic";
    else if (ReadU32(header + 4) != kProgramBinaryHeaderVersion)
        reason = "unknown header version";
    else if (memcmp(header + 20, key.data(), 32) != 0)
        reason = "key mismatch";
    else
    {
        const uint32_t length = ReadU32(header + 8);
        uint64_t hash;
        memcpy(&hash, header + 12, 8);
        if (length < 4u || (uint64_t)length != (uint64_t)st.st_size - kProgramBinaryHeaderSize)
            reason = "payload length does not match the file";
        else
        {
            payload.resize(length);
            if (!ReadAll(fd, payload.data(), length))
                reason = "payload cannot be read";
            else if (MurmurHash64A(payload.data(), length, kProgramBinaryMagic) != hash)
                reason = "payload hash mismatch";
        }
    }
    close(fd);
    if (reason)
    {
        payload.clear();
        return false;
    }
    return true;
}

bool LoadProgramBinary(unsigned program, const std::vector<uint8_t>& payload)
{
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.ProgramBinary == nullptr || payload.size() < 4)
        return false;
    const uint32_t format = ProgramBinaryCacheDetail::ReadU32(payload.data());
    ext.ProgramBinary(program, format, payload.data() + 4, (GLint)(payload.size() - 4));
    GLint linked = 0;
    GLES().GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        // The driver's error for a refused binary is not ours to keep; the caller compiles.
        GLES().GetError();
        return false;
    }
    return true;
}

bool StoreProgramBinary(unsigned program, const std::string& key)
{
    using namespace ProgramBinaryCacheDetail;
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.GetProgramBinary == nullptr || g_CachePath.empty())
        return false;
    GLint length = 0;
    GLES().GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0 || (uint64_t)length + 4u + kProgramBinaryHeaderSize > kProgramBinaryFileCap)
        return false;
    std::vector<uint8_t> file(kProgramBinaryHeaderSize + 4u + (size_t)length);
    uint8_t* payload = file.data() + kProgramBinaryHeaderSize;
    GLsizei written = 0;
    GLenum format = 0;
    ext.GetProgramBinary(program, length, &written, &format, payload + 4);
    if (written <= 0 || written > length)
        return false;
    WriteU32(payload, (uint32_t)format);
    const uint32_t payloadLength = 4u + (uint32_t)written;
    file.resize(kProgramBinaryHeaderSize + payloadLength);
    payload = file.data() + kProgramBinaryHeaderSize;
    WriteU32(file.data(), kProgramBinaryMagic);
    WriteU32(file.data() + 4, kProgramBinaryHeaderVersion);
    WriteU32(file.data() + 8, payloadLength);
    const uint64_t hash = MurmurHash64A(payload, payloadLength, kProgramBinaryMagic);
    memcpy(file.data() + 12, &hash, 8);
    memcpy(file.data() + 20, key.data(), 32);

    const std::string path = GetProgramBinaryFilePath(key);
    std::string temp = path + ".tmpXXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, file.data(), file.size());
    const bool closed = close(fd) == 0;
    if (!ok || !closed || rename(temp.c_str(), path.c_str()) != 0)
    {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

void ClearShaderBinaryCache()
{
    const std::string& path = ProgramBinaryCacheDetail::g_CachePath;
    if (path.empty())
        return;
    DeleteFileOrDirectory(path);
    CreateDirectoryRecursive(path);
}
