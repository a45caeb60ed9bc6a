#pragma once

// Strings in bit streams: a 16-bit byte count, then the bytes. The language argument (a choice of
// character-frequency table elsewhere) is accepted and ignored: the bytes travel as they stand.
// Stateless; any thread.

#include "Platform/NetworkKit/BitStream.h"

namespace NetworkKit
{
class StringCompressor
{
public:
    static StringCompressor* Instance();

    // Writes the first min(length, maxCharsToWrite - 1) bytes of text (null: none) behind their
    // count. False when maxCharsToWrite is 0 or the stream refuses the bytes.
    bool EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int languageID = 0);
    // Reads a count and that many bytes into output, terminated. A count of maxCharsToRead or
    // more, or one beyond the unread bits, answers false with output empty and the stream where it
    // was.
    bool DecodeString(char* output, int maxCharsToRead, BitStream* input, int languageID = 0);
};
} // namespace NetworkKit
