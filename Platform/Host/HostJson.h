#pragma once

#include "Platform/Host/PlatformValue.h"

#include <cstddef>
#include <string>

// A small bounded JSON reader for the host's test inputs (remote-notification payloads, the
// GameKit stand-in's profile): objects become dictionaries, arrays arrays, strings strings,
// true/false numbers of encoding "c", integers that fit 32 bits "i", other integers "q" and
// every other number "d"; null is a none value (left out of objects, kept in arrays).
//
// The text must be valid UTF-8 and at most kHostJsonMaxBytes long; nesting deeper than
// kHostJsonMaxDepth is refused, as is anything after the value. Every element is made from bytes
// the parser has read, so the memory used is bounded by the input size.
enum
{
    kHostJsonMaxBytes = 1 << 20,
    kHostJsonMaxDepth = 64
};

// False with "<sourceName>: <offset>: <reason>" in error; value is left unchanged then.
bool ParseHostJson(const char* data, size_t size, const std::string& sourceName, PlatformValue& value,
                   std::string& error);
bool LoadHostJsonFile(const std::string& path, PlatformValue& value, std::string& error);
