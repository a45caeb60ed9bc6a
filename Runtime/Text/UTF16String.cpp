#include "Runtime/Text/UTF16String.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include <mono/metadata/object.h>

#include <cstring>

void UTF16String::FreeOwned()
{
    if (m_Owns && m_Data)
        VOREL_FREE(kMemUTF16String, m_Data);
    m_Data = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::InitFromUTF8(const char* utf8)
{
    FreeOwned();
    const int bytes = utf8 ? (int)std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    uint16_t* buffer = static_cast<uint16_t*>(VOREL_MALLOC(kMemUTF16String, sizeof(uint16_t) * bytes));
    int units = 0;
    if (!UTF8ToUTF16(utf8, bytes, buffer, units) || units == 0)
    {
        VOREL_FREE(kMemUTF16String, buffer);
        return;
    }
    m_Data = buffer;
    m_Length = units;
    m_Owns = true;
}

void UTF16String::CopyConstruct(const UTF16String& source)
{
    m_Data = nullptr;
    m_Length = 0;
    m_Owns = false;
    if (source.m_Length <= 0 || !source.m_Data)
        return;
    m_Data = static_cast<uint16_t*>(VOREL_MALLOC(kMemUTF16String, sizeof(uint16_t) * source.m_Length));
    std::memcpy(m_Data, source.m_Data, sizeof(uint16_t) * source.m_Length);
    m_Length = source.m_Length;
    m_Owns = true;
}

void UTF16String::Assign(const UTF16String& source)
{
    if (this == &source)
        return;
    FreeOwned();
    CopyConstruct(source);
}

void UTF16String::BorrowScriptString(ScriptingStringPtr string)
{
    FreeOwned();
    const int length = string ? ScriptingStringLength(string) : 0;
    if (length <= 0)
        return;
    // Borrowed units are only read.
    m_Data = const_cast<uint16_t*>(ScriptingStringUnits(string));
    m_Length = length;
}

ScriptingStringPtr UTF16String::ToScriptString() const
{
    if (m_Length <= 0 || !m_Data)
        return nullptr;
    uint16_t* terminated = static_cast<uint16_t*>(VOREL_MALLOC(kMemTempAlloc, sizeof(uint16_t) * (m_Length + 1)));
    std::memcpy(terminated, m_Data, sizeof(uint16_t) * m_Length);
    terminated[m_Length] = 0;
    ScriptingStringPtr result = UTF16ToScriptingString(terminated);
    VOREL_FREE(kMemTempAlloc, terminated);
    return result;
}
