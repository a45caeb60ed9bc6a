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
// given twice and any NUL byte. Nothing is kept from a refused text.
bool ParseKeyValueText(const char* data, size_t size, const std::string& sourceName,
                       std::vector<KeyValueLine>& entries, std::string& error);

// The comma-separated elements of a value, each trimmed of blanks; empty elements are dropped.
std::vector<std::string> SplitCommaSeparatedList(const std::string& value);

// "YES"/"NO", "true"/"false", "1"/"0" (ASCII case ignored); false when the text is none of them.
bool ParseBooleanText(const std::string& text, bool& value);

// Reads a whole file for a loader. False with a reason in error when it cannot be read;
// missing is set (and error left empty) when the file does not exist.
bool ReadSettingsFile(const std::string& path, std::string& contents, bool& missing, std::string& error);
