#pragma once

// Shader property names as small integers, and shader keywords as bit indices. Built-in device
// values get indices that carry their kind in the top two bits, so a lookup goes straight to the
// device's tables. Both registries are main-thread only.

#include <cstdint>
#include <map>
#include <string>

enum : uint32_t
{
    kBuiltinVectorFlag = 0x40000000u,
    kBuiltinMatrixFlag = 0x80000000u,
    kBuiltinTexEnvFlag = 0xC0000000u,
    kBuiltinKindMask = 0xC0000000u,
    kBuiltinIndexMask = 0x3FFFFFFFu
};

struct FastPropertyName
{
    int32_t index;

    FastPropertyName() : index(-1) {}
    explicit FastPropertyName(const char* name) : index(-1) { Init(name); }

    // Sets the index for a zero-terminated name, interning it when new.
    void Init(const char* name);
    // "<noninit>" for -1 and for an ordinary index no name holds.
    const char* GetName() const;

    bool IsBuiltin() const { return (uint32_t)index >= kBuiltinVectorFlag; }
    bool IsBuiltinVector() const { return ((uint32_t)index & kBuiltinKindMask) == kBuiltinVectorFlag; }
    bool IsBuiltinMatrix() const { return ((uint32_t)index & kBuiltinKindMask) == kBuiltinMatrixFlag; }
    bool IsBuiltinTexEnv() const { return ((uint32_t)index & kBuiltinKindMask) == kBuiltinTexEnvFlag; }
    int BuiltinIndex() const { return (int)((uint32_t)index & kBuiltinIndexMask); }

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }
};

// Low 28 bits of the CRC-32 of the name's bytes (material animation bindings store it).
uint32_t ComputePropertyNameHash(const char* name);
// The interned name whose hash is the given one (the last in name order); -1 when none.
FastPropertyName FindPropertyNameByHash(uint32_t hash);
// Frees the registry and the built-in name tables; the ordinary counter keeps its value.
void CleanupFastPropertyNames();

class ShaderKeywordMap
{
public:
    enum { kMaxKeywords = 64, kBuiltinKeywordCount = 19 };
    // The keyword's index, registering it when new; 64 once 64 keywords exist.
    static int Create(const std::string& name);
    static void Initialize();
    static void Cleanup();
    static int Count();
};

class ShaderKeywordSet
{
public:
    ShaderKeywordSet() : m_Bits{0, 0} {}
    void Enable(int index)
    {
        if (index >= 0 && index < 64)
            m_Bits[index >> 5] |= 1u << (index & 31);
    }
    void Disable(int index)
    {
        if (index >= 0 && index < 64)
            m_Bits[index >> 5] &= ~(1u << (index & 31));
    }
    bool IsEnabled(int index) const
    {
        return index >= 0 && index < 64 && (m_Bits[index >> 5] & (1u << (index & 31))) != 0;
    }
    void Reset() { m_Bits[0] = m_Bits[1] = 0; }
    uint32_t GetWord(int i) const { return m_Bits[i]; }
    bool operator==(const ShaderKeywordSet& o) const { return m_Bits[0] == o.m_Bits[0] && m_Bits[1] == o.m_Bits[1]; }

private:
    uint32_t m_Bits[2];
};

// Keywords enabled for every shader.
ShaderKeywordSet& GetGlobalShaderKeywords();
