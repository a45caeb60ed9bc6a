#pragma once

// UTF-16 code units with a length and an owns-buffer flag: what text layout and its cache work on.
// A copy owns its units (label "UTF16String"); a borrowed string points at units someone else keeps.

#include <cstddef>
#include <cstdint>

class UTF16String
{
public:
    UTF16String() : text(nullptr), length(0), owns(false) {}
    // Decodes UTF-8; an ill-formed sequence gives the empty string.
    explicit UTF16String(const char* utf8) : UTF16String() { InitFromUTF8(utf8); }
    UTF16String(const UTF16String& other) : UTF16String() { CopyString(other); }
    UTF16String& operator=(const UTF16String& other)
    {
        if (this != &other)
            CopyString(other);
        return *this;
    }
    ~UTF16String() { Free(); }

    void InitFromUTF8(const char* utf8, size_t byteCount);
    void InitFromUTF8(const char* utf8);
    // Owned copy of units.
    void Assign(const uint16_t* units, int count);
    void CopyString(const UTF16String& other) { Assign(other.text, other.length); }
    // Points at units the caller keeps alive; never freed here.
    void Borrow(const uint16_t* units, int count);
    void Free();

    bool operator==(const UTF16String& other) const;
    bool operator!=(const UTF16String& other) const { return !(*this == other); }

    uint16_t* text;
    int length;
    bool owns;
};

// Decodes well-formed UTF-8 into out (count code units written); false, with count 0, for an
// overlong form, an encoded surrogate, a value above U+10FFFF, a cut sequence or a stray byte.
// out must hold byteCount units.
bool UTF8ToUTF16(const char* utf8, size_t byteCount, uint16_t* out, int& count);
