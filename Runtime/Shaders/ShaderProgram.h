#pragma once

// The GPU programs of a pass. A Program holds one compiled variant (SubProgram) per keyword
// combination it was built for; at draw time the pass asks it for the variant that best fits the
// enabled keywords, and the answer is cached per keyword set. Main thread only; the program's
// reference count is the atomic one of ThreadSharedObject, shared between pass states.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <cstdint>
#include <string>

class GpuProgram;
class GpuProgramParameters;
struct GpuProgramPropertySet;
class ShaderErrors;

namespace Tintscript
{
class PropertySheet;

// The 64 keyword bits of a set as one word (word 0 in the low half).
inline uint64_t KeywordSetBits(const ShaderKeywordSet& set)
{
    return (uint64_t)set.GetWord(0) | ((uint64_t)set.GetWord(1) << 32);
}

// One compiled variant: the device's program, its parameter tables (one per fog mode, or one
// table shared by the four slots) and the vertex channels it reads.
class SubProgram
{
public:
    enum { kFogModeCount = 4 };

    // Compiles the text on the device. When the device reports messages for the text, errors is
    // replaced by them. The device's output record carries no property set, so buildList is not
    // consulted here; the building code registers the parameters' names itself.
    SubProgram(const std::string& source, ShaderErrors& errors, GpuProgramPropertySet* buildList);
    // Releases what DeleteSubProgram has not released yet.
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Drops the current tables (each distinct one once), then makes four tables when separate is
    // true, else one table in all four slots.
    void AllocateParameters(bool separatePerFogMode);
    // Binds the vertex inputs the texture parameters of the first table need, by the texgen mode
    // of each referenced texture, as fixed-function texture stages do.
    void BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const;

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    GpuProgramParameters* GetParameters(int fogMode) const { return m_Parameters[fogMode]; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    // Variants alive in the process (a debug counter for leak tests).
    static int GetLiveCount();

private:
    friend void DeleteSubProgram(SubProgram* subprogram);
    void DestroyParameters();

    GpuProgramParameters* m_Parameters[kFogModeCount];
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram;
};

// Hands the variant's GPU program to the device that owns GPU resources, clears it and destroys
// the parameter tables; the caller then frees the variant. Null is ignored.
void DeleteSubProgram(SubProgram* subprogram);

class Program : public ThreadSharedObject
{
public:
    // variantCount reserves room for the variants; label is the memory label of the variant arrays
    // and the cache.
    Program(int variantCount, int programKind, MemoryLabel label = kMemShader);
    // Every variant goes to the device's DestroySubProgram.
    ~Program() override;

    // Keeps the variant when its GPU program exists and is supported, or on the null device;
    // otherwise marks the program unsupported and deletes the variant at once. The building code
    // adds every variant before the first GetSubProgram: cached answers are never revised.
    void AddSubProgram(SubProgram* subprogram, const ShaderKeywordSet& keywords);
    bool IsSupported() const { return (m_HasSubPrograms || m_ProgramID != -1) && !m_HasUnsupportedVariant; }

    // The variant that best fits the keyword set, or null; cached per set (null answers too).
    // outFlag is always set to 0.
    SubProgram* GetSubProgram(const ShaderKeywordSet& keywords, int& outFlag)
    {
        outFlag = 0;
        if (m_ProgramID == -1 && m_SubPrograms.empty())
            return nullptr;
        const uint64_t key = KeywordSetBits(keywords);
        SubProgram* found;
        if (m_VariantCache.Find(key, found))
            return found;
        return ChooseAndCache(key);
    }
    // Refreshes the shadow-keyword flag and answers the union of the variants' source channels.
    uint32_t GetSourceChannels();
    void BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const;

    // The best variant for the set by score (matched - 16 * extra, earliest wins); no cache.
    SubProgram* FindBestMatch(uint64_t keywords) const;

    int GetProgramID() const { return m_ProgramID; }
    void SetProgramID(int id) { m_ProgramID = id; }
    int GetProgramKind() const { return m_ProgramKind; }
    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgramAt(size_t i) const { return m_SubPrograms[i]; }
    const ShaderKeywordSet& GetKeywordMask(size_t i) const { return m_KeywordMasks[i]; }
    bool HasSubPrograms() const { return m_HasSubPrograms != 0; }
    bool HasUnsupportedVariant() const { return m_HasUnsupportedVariant != 0; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords != 0; }
    size_t GetCachedKeywordSetCount() const { return m_VariantCache.Size(); }
    // Programs alive in the process (a debug counter for leak tests).
    static int GetLiveCount();

private:
    // Open addressing with linear probing over a power-of-two bucket array, at most half full.
    // The set with all 64 bits on marks an empty bucket, so that set is kept beside the array.
    class VariantCache
    {
    public:
        explicit VariantCache(MemoryLabel label);
        ~VariantCache();
        VariantCache(const VariantCache&) = delete;
        VariantCache& operator=(const VariantCache&) = delete;

        bool Find(uint64_t key, SubProgram*& out) const
        {
            if (key == kEmptyKey)
            {
                out = m_FullSetValue;
                return m_HasFullSet;
            }
            for (size_t i = Hash(key) & m_Mask;; i = (i + 1) & m_Mask)
            {
                const Bucket& b = m_Buckets[i];
                if (b.key == key)
                {
                    out = b.value;
                    return true;
                }
                if (b.key == kEmptyKey)
                    return false;
            }
        }
        // The key must not be present.
        void Insert(uint64_t key, SubProgram* value);
        size_t Size() const { return m_Count + (m_HasFullSet ? 1 : 0); }

    private:
        static const uint64_t kEmptyKey = ~(uint64_t)0;
        struct Bucket
        {
            uint64_t key;
            SubProgram* value;
        };
        static size_t Hash(uint64_t key)
        {
            // Keyword sets often differ only in a few bits: fold, multiply and fold again so that
            // every bit of the set reaches the low index bits.
            key ^= key >> 32;
            key *= 0x9E3779B97F4A7C15ull;
            return (size_t)(key ^ (key >> 29));
        }
        void Rehash(size_t bucketCount);

        Bucket* m_Buckets;
        size_t m_Mask;
        size_t m_Count;
        SubProgram* m_FullSetValue;
        bool m_HasFullSet;
        MemoryLabel m_Label;
    };

    SubProgram* ChooseAndCache(uint64_t key);

    DynamicArray<SubProgram*> m_SubPrograms;
    DynamicArray<ShaderKeywordSet> m_KeywordMasks;
    VariantCache m_VariantCache;
    int32_t m_ProgramID;
    int32_t m_ProgramKind;
    uint8_t m_HasSubPrograms;
    uint8_t m_HasUnsupportedVariant;
    uint8_t m_UsesShadowKeywords;
};
} // namespace Tintscript
