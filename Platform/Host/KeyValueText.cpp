#include "Platform/Host/KeyValueText.h"

#include "Runtime/Core/Utilities/StringUtility.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
bool IsBlankCharacter(char c)
{
    return c == ' ' || c == '\t';
}

std::string TrimmedText(const char* begin, const char* end)
{
    while (begin < end && IsBlankCharacter(*begin))
        ++begin;
    while (end > begin && IsBlankCharacter(end[-1]))
        --end;
    return std::string(begin, end);
}

std::string LineError(const std::string& sourceName, int line, const char* reason)
{
    return sourceName + ":" + std::to_string(line) + ": " + reason;
}
}

bool NextTextLine(const char*& p, const char* textEnd, TextLine& line)
{
    if (p >= textEnd)
        return false;
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(textEnd - p)));
    if (!lineEnd)
        lineEnd = textEnd;
    line.begin = p;
    line.end = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    p = lineEnd < textEnd ? lineEnd + 1 : textEnd;
    return true;
}

bool ParseKeyValueText(const char* data, size_t size, const std::string& sourceName,
                       std::vector<KeyValueLine>& entries, std::string& error)
{
    std::vector<KeyValueLine> parsed;
    std::unordered_set<std::string> seen;
    const char* p = data;
    const char* end = data + size;
    int lineNumber = 0;
    TextLine text;
    while (NextTextLine(p, end, text))
    {
        ++lineNumber;
        if (memchr(text.begin, '\0', static_cast<size_t>(text.end - text.begin)) != nullptr)
        {
            error = LineError(sourceName, lineNumber, "the text holds a NUL byte");
            return false;
        }
        const char* contentEnd = text.end;
        const char* first = text.begin;
        while (first < contentEnd && IsBlankCharacter(*first))
            ++first;
        if (first < contentEnd && *first != '#')
        {
            const char* equals = static_cast<const char*>(memchr(first, '=', static_cast<size_t>(contentEnd - first)));
            if (!equals)
            {
                error = LineError(sourceName, lineNumber, "expected \"key = value\"");
                return false;
            }
            KeyValueLine entry;
            entry.key = TrimmedText(first, equals);
            entry.value = TrimmedText(equals + 1, contentEnd);
            entry.line = lineNumber;
            if (entry.key.empty())
            {
                error = LineError(sourceName, lineNumber, "the key is empty");
                return false;
            }
            if (!seen.insert(entry.key).second)
            {
                error = LineError(sourceName, lineNumber, ("the key \"" + entry.key.substr(0, 64) + "\" was given before").c_str());
                return false;
            }
            parsed.push_back(std::move(entry));
        }
    }
    entries.swap(parsed);
    return true;
}

std::vector<std::string> SplitCommaSeparatedList(const std::string& value)
{
    std::vector<std::string> elements;
    size_t start = 0;
    while (start <= value.size())
    {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        std::string element = TrimmedText(value.data() + start, value.data() + comma);
        if (!element.empty())
            elements.push_back(std::move(element));
        start = comma + 1;
    }
    return elements;
}

bool ParseBooleanText(const std::string& text, bool& value)
{
    const char* t = text.c_str();
    if (StrICmp(t, "yes") == 0 || StrICmp(t, "true") == 0 || strcmp(t, "1") == 0)
    {
        value = true;
        return true;
    }
    if (StrICmp(t, "no") == 0 || StrICmp(t, "false") == 0 || strcmp(t, "0") == 0)
    {
        value = false;
        return true;
    }
    return false;
}

SettingsFileRead ReadSettingsFile(const std::string& path, size_t maxBytes, std::string& contents, std::string& error)
{
    contents.clear();
    // The kind of file is checked before any open for reading: opening a FIFO blocks until a
    // writer comes, and a device may never end.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        if (errno == ENOENT)
            return SettingsFileRead::kMissing;
        error = path + ": " + strerror(errno);
        return SettingsFileRead::kUnreadable;
    }
    if (!S_ISREG(info.st_mode))
    {
        error = path + ": not a regular file";
        return SettingsFileRead::kUnreadable;
    }
    // Without blocking, in case the path was replaced since; the open file is checked again.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return SettingsFileRead::kMissing;
        error = path + ": " + strerror(errno);
        return SettingsFileRead::kUnreadable;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = path + ": not a regular file";
        close(fd);
        return SettingsFileRead::kUnreadable;
    }
    auto tooLong = [&]() {
        error = path + ": the file is longer than " + std::to_string(maxBytes) + " bytes";
        contents.clear();
        close(fd);
        return SettingsFileRead::kTooLong;
    };
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return tooLong();
    contents.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;)
    {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = path + ": " + strerror(errno);
            close(fd);
            contents.clear();
            return SettingsFileRead::kUnreadable;
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (contents.size() + static_cast<size_t>(n) > maxBytes)
            return tooLong();
        contents.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return SettingsFileRead::kRead;
}

bool ReadSettingsFile(const std::string& path, std::string& contents, bool& missing, std::string& error)
{
    const SettingsFileRead read = ReadSettingsFile(path, kSettingsFileMaxBytes, contents, error);
    missing = read == SettingsFileRead::kMissing;
    return read == SettingsFileRead::kRead;
}
