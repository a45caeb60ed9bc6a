#pragma once

// Class 184: a compiled procedural-material package as stored, shared by the procedural materials
// that name one of its prototypes. During one linking run it also records whether its bytes were
// pushed and which prototypes were linked from that push; for materials whose linked bytes it owns
// (flag 0x80) it keeps the linked binary of each prototype for as long as it lives.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class SubstanceArchive : public NamedObject
{
    VOREL_OBJECT_CLASS(SubstanceArchive, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    const uint8_t* GetBufferData() const { return m_PackageData.data(); }
    size_t GetBufferSize() const { return m_PackageData.size(); }
    void SetPackageData(const uint8_t* bytes, size_t size);

    bool IsLinkedBinaryDataSaved(const std::string& prototypeName) const;
    // Only called after the name was found or saved.
    const uint8_t* GetLinkedBinaryData(const std::string& prototypeName) const;
    size_t GetLinkedBinarySize(const std::string& prototypeName) const;
    // Copies the bytes into a buffer of its own; false (with a warning) when the name already has
    // one or the memory is not there.
    bool SaveLinkedBinaryData(const std::string& prototypeName, const void* bytes, size_t size);

    // The state of the current linking run (cleared at its end).
    bool m_Pushed = false;
    std::set<std::string> m_LinkedPrototypes;

private:
    struct SavedBuffer
    {
        uint8_t* bytes;
        size_t size;
    };
    DynamicArray<uint8_t> m_PackageData;
    std::map<std::string, SavedBuffer> m_SavedLinkedData;
};
