#include "Runtime/GfxDevice/PrefsAndUUID.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/HostServices/PlayerPrefs.h"

#include <cerrno>
#include <sys/random.h>

std::string GetPrefString(const std::string& key)
{
    return PlayerPrefsGetString(key, std::string());
}

void SetPrefString(const std::string& key, const std::string& value)
{
    PlayerPrefsSetString(key, value);
}

bool GetPrefBool(const std::string& key, bool defaultValue)
{
    const std::string value = GetPrefString(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPrefBool(const std::string& key, bool value)
{
    SetPrefString(key, value ? "yes" : "no");
}

bool CreateRandomUUID(uint8_t out[16])
{
    size_t have = 0;
    while (have < 16)
    {
        const ssize_t n = getrandom(out + have, 16 - have, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            VOREL_ERROR("CreateRandomUUID: the system gave no random bytes");
            memset(out, 0, 16);
            return false;
        }
        have += (size_t)n;
    }
    out[6] = (uint8_t)((out[6] & 0x0F) | 0x40); // version 4
    out[8] = (uint8_t)((out[8] & 0x3F) | 0x80); // RFC 4122 variant
    return true;
}

void UUIDToHexString(const uint8_t bytes[16], char outChars[32])
{
    static const char kDigits[] = "0123456789abcdef";
    for (int w = 0; w < 4; ++w)
    {
        const uint32_t word = (uint32_t)bytes[w * 4] | ((uint32_t)bytes[w * 4 + 1] << 8) |
                              ((uint32_t)bytes[w * 4 + 2] << 16) | ((uint32_t)bytes[w * 4 + 3] << 24);
        for (int nibble = 0; nibble < 8; ++nibble)
            outChars[w * 8 + nibble] = kDigits[(word >> (nibble * 4)) & 0xF];
    }
}

std::string CreateUUIDString(const uint8_t bytes[16])
{
    char chars[32];
    UUIDToHexString(bytes, chars);
    return std::string(chars, 32);
}
