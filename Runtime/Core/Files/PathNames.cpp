#include "Runtime/Core/Files/PathNames.h"

#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Resolves "." and ".." components and repeated slashes, keeping a leading "/" and a trailing "/"
// (which IsPathInFolder reads). ".." that climbs above a relative start is kept; above the root it
// is dropped, as the file system does.
std::string NormalizePathName(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    const bool trailingSlash = path.size() > 1 && path.back() == '/';
    std::vector<std::string> parts;
    for (const std::string& part : SplitString(path.data(), path.size(), '/'))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    if (trailingSlash && !parts.empty())
        result += '/';
    return result;
}
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (!aSlash && !bSlash)
        return a + "/" + b;
    return a + b;
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

std::string GetPathNameExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

std::string DeletePathNameExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string GetPathNameParent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> SplitString(const char* characters, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || characters[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(characters + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

bool HasParentPathComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool IsPathInFolder(const std::string& rawPath, const std::string& rawFolder)
{
    const std::string path = NormalizePathName(rawPath);
    const std::string folder = NormalizePathName(rawFolder);
    if (folder.size() > path.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
    {
        if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i]))
            return false;
    }
    return folder.size() == path.size() || folder.empty() || path[folder.size()] == '/' || folder.back() == '/';
}
