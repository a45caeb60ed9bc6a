#pragma once

#include <set>
#include <string>

// Directory queries and changes over the POSIX calls, reporting only through their results.
// Every path but those of RenameFileOrDirectory goes through MakeAbsolutePath, resolving relative
// paths against the process-wide base directory (the player's data folder). The base directory is
// set at start-up and cleared at clean-up, when no other thread resolves paths.

void SetBaseDirectoryString(const std::string& path);
void ClearBaseDirectoryString();
const std::string& GetBaseDirectoryString();

// Not empty and starts with "/".
bool IsAbsolutePath(const std::string& path);
std::string MakeAbsolutePath(const std::string& path);
// A path given by the user (a command-line argument): a relative one is taken from the process's
// working folder, as every command-line tool does, not from the base folder.
std::string MakeAbsolutePathFromWorkingFolder(const std::string& path);

// The absolute path as the file system finds it: symbolic links, "." and ".." resolved up to the
// deepest folder that exists, the rest appended as written. Empty when that rest climbs with "..",
// which the file system could only resolve through folders that are not there.
std::string ResolveFileSystemPath(const std::string& path);
// Whether path lies in folder as the file system sees them: both resolved (links followed), then
// compared with the file system's case rules (on Linux: case-sensitive).
bool IsFileSystemPathInFolder(const std::string& path, const std::string& folder);

// The path exists and is a regular file / a directory.
bool IsFileCreated(const std::string& path);
bool IsDirectoryCreated(const std::string& path);

// With permissions 0755; true when the directory already exists, false when a file is in the way.
bool CreateDirectoryAtPath(const std::string& path);
// Creates the missing parents too.
bool CreateDirectoryRecursive(const std::string& path);
// Deletes a file, or a directory with its contents; symbolic links are removed, never followed.
// True when everything was removed; false for a missing path.
bool DeleteFileOrDirectory(const std::string& path);
// The paths are used unchanged (not resolved against the base directory).
bool RenameFileOrDirectory(const std::string& from, const std::string& to);

// Inserts AppendPathName(folder, name) for each entry that is not hidden; true when the folder opened.
bool GetFolderContentsAtPath(const std::string& folder, std::set<std::string>& contents);
// The empty name, ".name", "cvs" in any case, "name~", and "name.tmp" in any case.
bool IsHiddenFileName(const char* name);

// A regular file is in use when another holder keeps an exclusive advisory lock (flock) on it, or
// when it cannot be opened (logged); a directory when any file inside it is.
bool IsFileOrDirectoryInUse(const std::string& path);
