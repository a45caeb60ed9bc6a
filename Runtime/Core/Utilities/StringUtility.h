#pragma once

#include <cstddef>
#include <string>

// Small text and number conversions. Pure; any thread. Texts are NUL-terminated.

// The first strlen(prefix) characters of text equal prefix.
bool BeginsWith(const char* text, const char* prefix);

// A-Z folded to a-z; every other character unchanged.
inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// The text with A-Z folded to a-z; other bytes unchanged.
std::string ToLowerAscii(const std::string& text);

// Comparison with A-Z folded to lower case: the difference of the first differing (signed) characters.
int StrICmp(const char* a, const char* b);
// Byte-wise comparison: the difference of the first differing characters.
int StrCmp(const char* a, const char* b);

// Decimal conversion as the C library does it (leading blanks, sign, digits; 0 when none).
int StringToInt(const char* text);
std::string IntToString(int value);

// Optional sign, digits, optional "." and fraction digits; no exponent. consumed (optional)
// receives the characters read, the dot included.
float StringToFloat(const char* text, int* consumed = nullptr);

// Decodes byteCount bytes from pairs of hex digits (high digit 0-9, a-f, A-F; low digit 0-9, a-f).
// Stops at the first character that is not such a digit, the terminator included, so a short text
// is never read past its end; the bytes not decoded are set to 0. Returns the bytes decoded.
size_t HexStringToBytes(const char* text, size_t byteCount, void* bytes);
// Two lower-case hex digits per byte, high nibble first.
std::string BytesToHexString(const void* bytes, size_t count);

std::string ConcatCStrings(const char* a, const char* b);
std::string ConcatStringAndCString(const std::string& a, const char* b);
