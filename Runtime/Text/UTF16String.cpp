#include "Runtime/Text/UTF16String.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

bool UTF8ToUTF16(const char* utf8, size_t byteCount, uint16_t* out, int& count)
{
    count = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    size_t i = 0;
    int written = 0;
    while (i < byteCount)
    {
        const uint32_t lead = s[i];
        uint32_t code;
        int extra;
        if (lead < 0x80)
            code = lead, extra = 0;
        else if (lead >= 0xC2 && lead < 0xE0)
            code = lead & 0x1F, extra = 1;
        else if (lead >= 0xE0 && lead < 0xF0)
            code = lead & 0x0F, extra = 2;
        else if (lead >= 0xF0 && lead < 0xF5)
            code = lead & 0x07, extra = 3;
        else
            return false;
        if (byteCount - i <= size_t(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const uint32_t next = s[i + size_t(k)];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out[written++] = uint16_t(0xD800 + (code >> 10));
            out[written++] = uint16_t(0xDC00 + (code & 0x3FF));
        }
        else
            out[written++] = uint16_t(code);
    }
    count = written;
    return true;
}

void UTF16String::InitFromUTF8(const char* utf8, size_t byteCount)
{
    Free();
    if (!utf8 || byteCount == 0)
        return;
    // Never more units than bytes.
    uint16_t* units = static_cast<uint16_t*>(MemAlloc(byteCount * sizeof(uint16_t), 16, kMemUTF16String));
    int count = 0;
    if (!UTF8ToUTF16(utf8, byteCount, units, count) || count == 0)
    {
        MemFree(units, kMemUTF16String);
        return;
    }
    text = units;
    length = count;
    owns = true;
}

void UTF16String::InitFromUTF8(const char* utf8)
{
    InitFromUTF8(utf8, utf8 ? std::strlen(utf8) : 0);
}

void UTF16String::Assign(const uint16_t* units, int count)
{
    if (units == text && owns)
        return;
    uint16_t* fresh = nullptr;
    if (count > 0)
    {
        fresh = static_cast<uint16_t*>(MemAlloc(size_t(count) * sizeof(uint16_t), 16, kMemUTF16String));
        std::memcpy(fresh, units, size_t(count) * sizeof(uint16_t));
    }
    Free();
    text = fresh;
    length = count > 0 ? count : 0;
    owns = fresh != nullptr;
}

void UTF16String::Borrow(const uint16_t* units, int count)
{
    Free();
    text = const_cast<uint16_t*>(units);
    length = count > 0 ? count : 0;
    owns = false;
}

void UTF16String::Free()
{
    if (owns && text)
        MemFree(text, kMemUTF16String);
    text = nullptr;
    length = 0;
    owns = false;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    return length == other.length && (length == 0 || std::memcmp(text, other.text, size_t(length) * 2) == 0);
}
