#include "Runtime/Core/Utilities/VersionNumber.h"

namespace
{
inline uint32_t VersionDigit(char c)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(c) - '0') % 10u;
}

inline bool IsVersionDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint32_t ReleaseTypeCode(char letter)
{
    switch (letter)
    {
        case 'd': case 'D': return 1;
        case 'a': case 'A': return 2;
        case 'b': case 'B': return 3;
        case 'f': case 'F': case 'r': case 'R': case '\0': return 4;
        default: return 0;
    }
}

// Reads ".<digit>" at p: the digit is returned and p moves past it. "." at the end stops parsing
// (p lands on the terminator); any other character leaves p alone and gives 0.
uint32_t ReadDottedDigit(const char*& p)
{
    if (*p != '.')
        return 0;
    if (p[1] == '\0')
    {
        ++p;
        return 0;
    }
    const uint32_t digit = VersionDigit(p[1]);
    p += 2;
    return digit;
}
}

uint32_t VersionStringToNumber(const char* text)
{
    if (!text || text[0] == '\0')
        return 0;
    const char* p = text;
    uint32_t majorTens = 0;
    uint32_t majorUnits = VersionDigit(*p++);
    if (*p >= '0' && *p <= '8')
    {
        majorTens = majorUnits;
        majorUnits = VersionDigit(*p++);
    }
    const uint32_t minor = ReadDottedDigit(p);
    const uint32_t fix = ReadDottedDigit(p);
    const uint32_t releaseType = ReleaseTypeCode(*p);
    uint32_t build = 0;
    if (*p != '\0')
    {
        ++p;
        for (int i = 0; i < 3 && IsVersionDigit(*p); ++i, ++p)
            build = build * 10 + VersionDigit(*p);
    }
    return (majorTens << 28) | (majorUnits << 24) | (minor << 20) | (fix << 16) | (releaseType << 13) |
           ((build / 100 % 10) << 8) | ((build / 10 % 10) << 4) | (build % 10);
}
