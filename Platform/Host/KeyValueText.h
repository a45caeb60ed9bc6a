#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The "key = value" text the host's settings files use (the "Info" settings file, device
// profiles): one entry per line, blanks around key and value ignored, blank lines and lines whose
// first non-blank character is "#" skipped, "\r\n" line ends accepted. Pure; any thread.

struct KeyValueLine
{
    std::string key;
    std::string value;
    int line; // 1-based
};

// One line of a line-based host text: [begin, end) without its "\n" or "\r\n".
struct TextLine
{
    const char* begin;
    const char* end;
};

// Gives the line that starts at p and moves p past it; false at the end of the text.
bool NextTextLine(const char*& p, const char* textEnd, TextLine& line);

// Refuses, with "<sourceName>:<line>: <reason>" in error, a line without "=", an empty key, a key
// given twice and a line holding a NUL byte; the first refused line ends the parse. Nothing is kept
// from a refused text.
bool ParseKeyValueText(const char* data, size_t size, const std::string& sourceName,
                       std::vector<KeyValueLine>& entries, std::string& error);

// The comma-separated elements of a value, each trimmed of blanks; empty elements are dropped.
std::vector<std::string> SplitCommaSeparatedList(const std::string& value);

// "YES"/"NO", "true"/"false", "1"/"0" (ASCII case ignored); false when the text is none of them.
bool ParseBooleanText(const std::string& text, bool& value);

// What ReadSettingsFile found at a path.
enum class SettingsFileRead
{
    kRead,       // contents holds the whole file
    kMissing,    // nothing at the path (error left empty)
    kTooLong,    // a regular file longer than the cap: its contents are refused
    kUnreadable  // not a regular file (a folder, a FIFO, a device), or an error of the system
};

// The settings texts' cap (the "Info" file, device profiles, input scripts, GameKit profiles).
constexpr size_t kSettingsFileMaxBytes = size_t(1) << 20;

// Reads a whole file for a loader, at most maxBytes of it. What is not a regular file is refused
// before it is opened for reading, so a FIFO or a device never blocks the reader. Every answer but
// kRead and kMissing sets error to "<path>: <reason>".
SettingsFileRead ReadSettingsFile(const std::string& path, size_t maxBytes, std::string& contents, std::string& error);
// The same for the loaders that only tell a missing file from a refused one: false with error set
// when the file is missing (missing then set, error empty) or refused.
bool ReadSettingsFile(const std::string& path, std::string& contents, bool& missing, std::string& error);
