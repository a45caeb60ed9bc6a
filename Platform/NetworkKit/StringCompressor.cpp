// Strings as a 16-bit byte count and the bytes; nothing is compressed.

#include "Platform/NetworkKit/StringCompressor.h"

namespace NetworkKit
{
StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

bool StringCompressor::EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int)
{
    if (!output || maxCharsToWrite <= 0)
        return false;
    size_t length = input ? std::strlen(input) : 0;
    const size_t limit = size_t(maxCharsToWrite - 1) < 0xFFFF ? size_t(maxCharsToWrite - 1) : 0xFFFF;
    if (length > limit)
        length = limit;
    const BitSize_t start = output->GetWriteOffset();
    if (!output->Write(uint16_t(length)) || !output->Write(input, unsigned(length)))
    {
        output->SetWriteOffset(start);
        return false;
    }
    return true;
}

bool StringCompressor::DecodeString(char* output, int maxCharsToRead, BitStream* input, int)
{
    if (!output || maxCharsToRead <= 0)
        return false;
    output[0] = 0;
    if (!input)
        return false;
    const BitSize_t start = input->GetReadOffset();
    uint16_t length;
    if (!input->Read(length))
        return false;
    if (int(length) >= maxCharsToRead || uint64_t(length) * 8 > input->GetNumberOfUnreadBits())
    {
        input->SetReadOffset(start);
        return false;
    }
    input->Read(output, length);
    output[length] = 0;
    return true;
}
} // namespace NetworkKit
