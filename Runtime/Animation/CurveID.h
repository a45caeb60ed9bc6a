#pragma once

// The string-keyed names of legacy animation curves and the table that numbers them: every
// distinct (path, class, attribute, script) gets a dense index, the slot of its bound curve.

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <string>

class Object;

struct CurveID
{
    std::string path;       // "" for the animated root; slash-separated below it
    int classID = -1;
    std::string attribute;  // a field path with "." between levels
    Object* script = nullptr;
    uint32_t hash = 0;

    CurveID() = default;
    CurveID(const char* path_, int classID_, const char* attribute_, Object* script_)
        : path(path_), classID(classID_), attribute(attribute_), script(script_), hash(ComputeHash(path_, attribute_))
    {
    }

    // ELF hash of the path (bytes taken as signed), XOR 4, XOR the ELF hash of the attribute;
    // results below 2 become 2 (0 and 1 mark empty and erased slots of the table).
    static uint32_t ComputeHash(const char* path, const char* attribute);
    static uint32_t ComputeHash(const std::string& path, const std::string& attribute)
    {
        return ComputeHash(path.c_str(), attribute.c_str());
    }

    bool operator==(const CurveID& other) const
    {
        return hash == other.hash && classID == other.classID && script == other.script && path == other.path &&
               attribute == other.attribute;
    }
    bool operator!=(const CurveID& other) const { return !(*this == other); }
};

// Open addressing over a power-of-two slot count (at least 32), quadratic probing (the i-th probe
// steps i slots further). Grows when an insertion would leave it half full, shrinks when erasures
// leave fewer live entries than a fifth of the slots. Slots live under the temporary label.
class CurveIDLookup
{
public:
    struct Entry
    {
        CurveID key;
        int index;
    };

    enum { kMinSlots = 32, kInitialSlots = 4096 };

    CurveIDLookup();
    ~CurveIDLookup();
    CurveIDLookup(const CurveIDLookup&) = delete;
    CurveIDLookup& operator=(const CurveIDLookup&) = delete;

    // Empties the table and gives it room for 1024 entries.
    void Init();
    // Keys carry their ComputeHash (a hash below 2 is computed here). The index of an equal key
    // already present; otherwise stores the key with index = the
    // number of live entries and answers that.
    int Insert(const CurveID& key);
    // The key's index, -1 when absent.
    int Find(const CurveID& key) const;
    // True when the key was present.
    bool Erase(const CurveID& key);
    void Clear();

    size_t size() const { return m_Live; }
    size_t GetSlotCount() const { return m_SlotCount; }

    // Visits every live entry in slot order; the visitor may change the entry's index.
    template<class Visit>
    void ForEach(Visit visit)
    {
        for (size_t i = 0; i < m_SlotCount; ++i)
            if (m_Slots[i].key.hash > 1)
                visit(m_Slots[i]);
    }

private:
    void Allocate(size_t slotCount);
    void Release();
    void Rehash(size_t slotCount);
    // The slot holding the key, or the slot where it would go (the first erased one on its way).
    size_t Probe(const CurveID& key, bool& found) const;

    Entry* m_Slots;
    size_t m_SlotCount;
    size_t m_Live;
    size_t m_Erased;
};
