#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ObjectDefines.h"

#include <cstring>

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_PackageData(kMemDynamicArray)
{
}

SubstanceArchive::~SubstanceArchive()
{
    for (auto& entry : m_SavedLinkedData)
        VOREL_FREE(kMemSubstance, entry.second.bytes);
    m_SavedLinkedData.clear();
    m_LinkedPrototypes.clear();
    m_PackageData.clear();
}

void SubstanceArchive::SetPackageData(const uint8_t* bytes, size_t size)
{
    m_PackageData.assign(bytes, bytes + size);
}

bool SubstanceArchive::IsLinkedBinaryDataSaved(const std::string& prototypeName) const
{
    return m_SavedLinkedData.count(prototypeName) != 0;
}

const uint8_t* SubstanceArchive::GetLinkedBinaryData(const std::string& prototypeName) const
{
    auto it = m_SavedLinkedData.find(prototypeName);
    return it == m_SavedLinkedData.end() ? nullptr : it->second.bytes;
}

size_t SubstanceArchive::GetLinkedBinarySize(const std::string& prototypeName) const
{
    auto it = m_SavedLinkedData.find(prototypeName);
    return it == m_SavedLinkedData.end() ? 0 : it->second.size;
}

bool SubstanceArchive::SaveLinkedBinaryData(const std::string& prototypeName, const void* bytes, size_t size)
{
    if (IsLinkedBinaryDataSaved(prototypeName))
    {
        VOREL_WARNING("Trying to save linked substance data to a package that already has it");
        return false;
    }
    uint8_t* copy = static_cast<uint8_t*>(
        MemAlloc(size ? size : 1, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (!copy)
    {
        VOREL_WARNING("Could not allocate memory for a Substance package linked data");
        return false;
    }
    if (size)
        std::memcpy(copy, bytes, size);
    m_SavedLinkedData[prototypeName] = SavedBuffer{copy, size};
    return true;
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
VOREL_IMPLEMENT_CLASS(SubstanceArchive, nullptr, nullptr, nullptr)
