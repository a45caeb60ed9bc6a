#include "Platform/Host/SafeFileWrite.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::string FailedStep(const char* step, const std::string& path)
{
    return std::string(step) + " \"" + path + "\": " + strerror(errno);
}
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error)
{
    const std::string folder = GetPathNameParent(path);
    if (!folder.empty() && !IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
    {
        error = "cannot create the folder \"" + folder + "\"";
        return false;
    }
    const std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = FailedStep("cannot create", temporary);
        return false;
    }
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0)
    {
        ssize_t n = write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = FailedStep("cannot write", temporary);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0)
    {
        error = FailedStep("cannot flush", temporary);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    if (close(fd) != 0)
    {
        error = FailedStep("cannot close", temporary);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = FailedStep("cannot rename over", path);
        unlink(temporary.c_str());
        return false;
    }
    // The rename is durable only once the folder's entry is on the disk.
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool MoveFileAsideWithoutReplacing(const std::string& path, const std::string& suffix, std::string& chosen,
                                   std::string& error)
{
    const int kMaxCopies = 1000;
    for (int copy = 0; copy < kMaxCopies; ++copy)
    {
        const std::string target = copy == 0 ? path + suffix : path + "." + std::to_string(copy) + suffix;
        chosen = target;
        // The rename refuses an existing target; a file system without that refusal gets a new
        // link and the old name's removal, which refuses an existing target too.
        int moved = renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL)
        {
            moved = link(path.c_str(), target.c_str());
            if (moved == 0)
                unlink(path.c_str());
        }
        if (moved == 0)
            return true;
        if (errno != EEXIST)
        {
            error = strerror(errno);
            return false;
        }
    }
    error = "the names up to \"" + path + "." + std::to_string(kMaxCopies - 1) + suffix + "\" are taken";
    return false;
}
