#include "Runtime/Core/Utilities/UTF8.h"

bool UTF8ToUTF16(const char* bytes, int byteCount, uint16_t* out, int& outCount)
{
    outCount = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* end = s + (byteCount > 0 ? byteCount : 0);
    uint16_t* o = out;
    while (s < end)
    {
        const uint32_t b0 = *s;
        if (b0 < 0x80)
        {
            *o++ = (uint16_t)b0;
            ++s;
            continue;
        }
        int extra;
        uint32_t value, minimum;
        if (b0 >= 0xC2 && b0 <= 0xDF)
        {
            extra = 1;
            value = b0 & 0x1F;
            minimum = 0x80;
        }
        else if (b0 >= 0xE0 && b0 <= 0xEF)
        {
            extra = 2;
            value = b0 & 0x0F;
            minimum = 0x800;
        }
        else if (b0 >= 0xF0 && b0 <= 0xF4)
        {
            extra = 3;
            value = b0 & 0x07;
            minimum = 0x10000;
        }
        else
            return false; // a continuation byte first, or a lead byte no valid sequence has
        if (end - s <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            const uint32_t b = s[i];
            if ((b & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (b & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        s += extra + 1;
        if (value >= 0x10000)
        {
            value -= 0x10000;
            *o++ = (uint16_t)(0xD800 + (value >> 10));
            *o++ = (uint16_t)(0xDC00 + (value & 0x3FF));
        }
        else
            *o++ = (uint16_t)value;
    }
    outCount = (int)(o - out);
    return true;
}
