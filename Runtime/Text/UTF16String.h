#pragma once

// The UTF-16 text of GUI content, tooltips and text metrics: code units with a length and a flag
// saying whether the string owns (and frees) its buffer. Owned buffers use the label
// "UTF16String". Main thread only (the script-string operations need an attached thread).

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

struct UTF16String
{
    uint16_t* m_Data = nullptr;
    int m_Length = 0;
    bool m_Owns = false;

    UTF16String() = default;
    explicit UTF16String(const char* utf8) { InitFromUTF8(utf8); }
    UTF16String(const UTF16String& source) { CopyConstruct(source); }
    UTF16String& operator=(const UTF16String& source)
    {
        Assign(source);
        return *this;
    }
    ~UTF16String() { FreeOwned(); }

    // Empty (null, 0, not owned) for null or ""; else a buffer of as many units as the text has
    // bytes, owned, holding the conversion. Ill-formed UTF-8 gives the empty string. An owned
    // buffer held before is freed.
    void InitFromUTF8(const char* utf8);
    // An owned copy of the source's units (empty for an empty source); sets every field, so it is
    // for a string that holds no buffer yet.
    void CopyConstruct(const UTF16String& source);
    // As CopyConstruct, freeing the old owned buffer first. Assigning a string to itself keeps it.
    void Assign(const UTF16String& source);
    // Points at the script string's characters without owning them (null or "" gives the empty
    // string); an owned buffer held before is freed. The characters are valid only until the next
    // call into managed code: the collector moves strings.
    void BorrowScriptString(ScriptingStringPtr string);
    // Null when empty; else a new script string of the units up to the first NUL.
    ScriptingStringPtr ToScriptString() const;

    bool IsEmpty() const { return m_Length == 0; }

private:
    void FreeOwned();
};
