#pragma once

#include <cstddef>
#include <string>
#include <vector>

// String helpers for forward-slash path names; they never touch the file system. Pure; any thread.

// Joins with exactly one "/" at the seam; an empty side gives the other.
std::string AppendPathName(const std::string& a, const std::string& b);
// path + "." + extension; the path alone when the extension is empty.
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);
// The text after the last "." of the last component, empty when it has none.
std::string GetPathNameExtension(const std::string& path);
// The path up to the last "." of its last component.
std::string DeletePathNameExtension(const std::string& path);
// The text before the last "/", empty when there is none.
std::string GetPathNameParent(const std::string& path);
// The text after the last "/", the whole path when there is none.
std::string GetLastPathNameComponent(const std::string& path);

// The non-empty pieces between separators.
std::vector<std::string> SplitString(const char* characters, size_t length, char separator);

// Whether a "/"-separated component of path is "..".
bool HasParentPathComponent(const std::string& path);

// Whether path lies in folder (ASCII case ignored). Both are normalised first ("." and ".."
// components and repeated slashes resolved), so "a/../b" is not inside "a".
bool IsPathInFolder(const std::string& path, const std::string& folder);
