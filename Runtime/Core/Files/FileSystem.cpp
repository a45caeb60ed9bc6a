#include "Runtime/Core/Files/FileSystem.h"

#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string gBaseDirectory;

bool StatPath(const std::string& path, struct stat& info)
{
    return stat(MakeAbsolutePath(path).c_str(), &info) == 0;
}

// Deletes the entry `name` of the directory parentFd without following symbolic links: a link is
// unlinked, and a directory is opened relative to its parent with O_NOFOLLOW, so a link swapped in
// after the check makes the delete fail instead of reaching outside the tree.
bool DeleteEntryAt(int parentFd, const char* name)
{
    struct stat info;
    if (fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlinkat(parentFd, name, 0) == 0;

    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir)
    {
        close(fd);
        return false;
    }
    bool ok = true;
    while (struct dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (!DeleteEntryAt(dirfd(dir), entry->d_name))
        {
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

bool IsRegularFileInUse(const std::string& path)
{
    FILE* stream = fopen(MakeAbsolutePath(path).c_str(), "rb");
    if (!stream)
    {
        VOREL_ERROR("Failed to open file at path: " + path);
        return true;
    }
    const int fd = fileno(stream);
    const bool inUse = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!inUse)
        flock(fd, LOCK_UN);
    fclose(stream);
    return inUse;
}

// Links to directories inside the tree are not entered, so a link loop cannot recurse forever.
bool IsInUse(const std::string& path, bool enterLinkedDirectory)
{
    struct stat info;
    if (!StatPath(path, info))
        return false;
    if (S_ISDIR(info.st_mode))
    {
        struct stat linkInfo;
        if (!enterLinkedDirectory && lstat(MakeAbsolutePath(path).c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode))
            return false;
        std::set<std::string> contents;
        GetFolderContentsAtPath(path, contents);
        for (const std::string& entry : contents)
        {
            if (IsInUse(entry, false))
                return true;
        }
        return false;
    }
    if (S_ISREG(info.st_mode))
        return IsRegularFileInUse(path);
    return false;
}
}

void SetBaseDirectoryString(const std::string& path)
{
    gBaseDirectory = path;
}

void ClearBaseDirectoryString()
{
    // The storage goes too: the clean-up runs before the allocators are torn down.
    std::string().swap(gBaseDirectory);
}

const std::string& GetBaseDirectoryString()
{
    return gBaseDirectory;
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(gBaseDirectory, path);
}

std::string MakeAbsolutePathFromWorkingFolder(const std::string& path)
{
    if (path.empty() || IsAbsolutePath(path))
        return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof(folder)))
        return path;
    return AppendPathName(folder, path);
}

std::string ResolveFileSystemPath(const std::string& path)
{
    const std::string absolute = MakeAbsolutePath(path);
    // The deepest existing folder is resolved by the system; the components below it are kept.
    std::string existing = absolute;
    std::vector<std::string> rest;
    char resolved[PATH_MAX];
    while (realpath(existing.c_str(), resolved) == nullptr)
    {
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            return std::string();
        rest.push_back(existing.substr(slash + 1));
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    std::string result = resolved;
    for (std::vector<std::string>::reverse_iterator it = rest.rbegin(); it != rest.rend(); ++it)
    {
        if (it->empty() || *it == ".")
            continue;
        if (*it == "..")
            return std::string();
        result = AppendPathName(result, *it);
    }
    return result;
}

bool IsFileSystemPathInFolder(const std::string& path, const std::string& folder)
{
    const std::string resolvedPath = ResolveFileSystemPath(path);
    const std::string resolvedFolder = ResolveFileSystemPath(folder);
    if (resolvedPath.empty() || resolvedFolder.empty() || resolvedPath.compare(0, resolvedFolder.size(), resolvedFolder) != 0)
        return false;
    return resolvedPath.size() == resolvedFolder.size() || resolvedFolder.back() == '/' ||
           resolvedPath[resolvedFolder.size()] == '/';
}

bool IsFileCreated(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool CreateDirectoryAtPath(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    if (mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0)
        return true;
    // Another process or thread may have made it since the check above: that is success too.
    return errno == EEXIST && IsDirectoryCreated(path);
}

bool CreateDirectoryRecursive(const std::string& path)
{
    std::string parent = GetPathNameParent(path);
    // The parent of "/name" is the root, not the (relative) empty path.
    if (parent.empty() && IsAbsolutePath(path))
        parent = "/";
    if (IsDirectoryCreated(parent))
    {
        if (IsDirectoryCreated(path))
            return true;
        if (IsFileCreated(path))
            return false;
        return CreateDirectoryAtPath(path);
    }
    if (path.find('/') == std::string::npos || parent == path)
        return false;
    return CreateDirectoryRecursive(parent) && CreateDirectoryRecursive(path);
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteEntryAt(AT_FDCWD, MakeAbsolutePath(path).c_str());
}

bool RenameFileOrDirectory(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

bool IsHiddenFileName(const char* name)
{
    const size_t length = strlen(name);
    if (length == 0 || name[0] == '.' || name[length - 1] == '~')
        return true;
    if (StrICmp(name, "cvs") == 0)
        return true;
    return length >= 4 && StrICmp(name + length - 4, ".tmp") == 0;
}

bool GetFolderContentsAtPath(const std::string& folder, std::set<std::string>& contents)
{
    DIR* dir = opendir(MakeAbsolutePath(folder).c_str());
    if (!dir)
        return false;
    while (struct dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0 || IsHiddenFileName(entry->d_name))
            continue;
        contents.insert(AppendPathName(folder, entry->d_name));
    }
    closedir(dir);
    return true;
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    return IsInUse(path, true);
}
