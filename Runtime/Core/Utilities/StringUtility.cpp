#include "Runtime/Core/Utilities/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Value of a hex digit, -1 for anything else. Upper-case letters only when allowed.
inline int HexDigitValue(char c, bool allowUpperCase)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (allowUpperCase && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

std::string ToLowerAscii(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}

bool BeginsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const signed char ca = static_cast<signed char>(ToLowerAscii(*a));
        const signed char cb = static_cast<signed char>(ToLowerAscii(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int StrCmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (*a != *b || *a == 0)
            return static_cast<signed char>(*a) - static_cast<signed char>(*b);
    }
}

int StringToInt(const char* text)
{
    return atoi(text);
}

std::string IntToString(int value)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

float StringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10.0 + (*p - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p, weight *= 0.1)
            value += (*p - '0') * weight;
    }
    if (consumed)
        *consumed = static_cast<int>(p - text);
    const float result = static_cast<float>(value);
    return negative ? -result : result;
}

size_t HexStringToBytes(const char* text, size_t byteCount, void* bytes)
{
    unsigned char* out = static_cast<unsigned char*>(bytes);
    size_t decoded = 0;
    for (; decoded < byteCount; ++decoded)
    {
        // The low digit is looked at only when the high one was a digit, so the terminator stops us.
        const int high = HexDigitValue(text[2 * decoded], true);
        if (high < 0)
            break;
        const int low = HexDigitValue(text[2 * decoded + 1], false);
        if (low < 0)
            break;
        out[decoded] = static_cast<unsigned char>((high << 4) | low);
    }
    if (decoded < byteCount)
        memset(out + decoded, 0, byteCount - decoded);
    return decoded;
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    std::string text(count * 2, '\0');
    for (size_t i = 0; i < count; ++i)
    {
        text[2 * i] = kDigits[in[i] >> 4];
        text[2 * i + 1] = kDigits[in[i] & 15];
    }
    return text;
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::string ConcatStringAndCString(const std::string& a, const char* b)
{
    return a + b;
}
