#pragma once

// Visits every object reference of an object and passes its instance ID, with the meta flags in
// force, to a functor; with write-back on, the returned ID replaces the reference. Other fields
// are skipped. Used by reference collection, cloning and unused-asset collection; one per walk.

#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Object;

// Receives every visited reference: the ID to store instead (when the visitor writes back).
class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

class PPtrRemapTransfer
{
public:
    static const bool kIsReading = false;
    static const bool kIsWriting = false;
    static const bool kIsRemapping = true;
    static const bool kIsTypeTree = false;

    PPtrRemapTransfer(uint32_t flags, bool writeBack)
        : m_Flags(flags), m_Functor(nullptr), m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }

    uint32_t GetFlags() const { return m_Flags; }
    bool IsSerializingForFile() const { return false; }
    void SetVersion(int) {}
    void Align() {}

    void SetFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetFunctor() const { return m_Functor; }
    bool GetWriteBack() const { return m_WriteBack; }

    void PushMetaFlag(uint32_t flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    uint32_t GetMetaFlags() const { return m_MetaFlags.back(); }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (!MayHoldReferences<T>::value)
            return;
        else
        {
            if (metaFlags)
                PushMetaFlag(metaFlags);
            if constexpr (SerializeTraits<T>::kKind == kSerializeArray)
            {
                for (auto& element : data)
                    Transfer(element, "data");
            }
            else if constexpr (SerializeTraits<T>::kKind == kSerializeMap)
                TransferMap(data);
            else if constexpr (SerializeTraits<T>::kKind == kSerializeReference)
                data.Transfer(*this);
            else if constexpr (SerializeTraits<T>::kKind == kSerializeOffsetPtr)
            {
                if (auto* target = data.Get())
                    Transfer(*target, "data");
            }
            else if constexpr (SerializeTraits<T>::kKind == kSerializeStaticArray)
            {
                for (auto& element : data)
                    Transfer(element, "data");
            }
            else
                TransferStructFields(data, *this);
            if (metaFlags)
                PopMetaFlag();
        }
    }

    // The elements of a blob array, where they can hold references.
    template<class T>
    void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char*, BlobArrayCount = kBlobArrayOwnCount)
    {
        if constexpr (MayHoldReferences<T>::value)
            if (T* elements = data.Get())
                for (uint32_t index = 0; index < count; ++index)
                    Transfer(elements[index], "data");
    }

    // Called by PPtr's transfer with the reference's instance ID (0 for none); the ID to store.
    int32_t RemapReference(int32_t instanceID)
    {
        if (!m_Functor)
            return instanceID;
        const int32_t result = m_Functor->GenerateInstanceID(instanceID, GetMetaFlags());
        return m_WriteBack ? result : instanceID;
    }

private:
    template<class Map>
    void TransferMap(Map& data)
    {
        typedef typename Map::key_type Key;
        if constexpr (MayHoldReferences<Key>::value)
        {
            // Keys may change: rebuild the map from the visited pairs.
            Map remapped;
            for (auto& element : data)
            {
                std::pair<Key, typename Map::mapped_type> pair(element.first, element.second);
                Transfer(pair.first, "first");
                Transfer(pair.second, "second");
                remapped.insert(std::move(pair));
            }
            if (m_WriteBack)
                data.swap(remapped);
        }
        else
            for (auto& element : data)
                Transfer(element.second, "second");
    }

    uint32_t m_Flags;
    GenerateIDFunctor* m_Functor;
    std::vector<uint32_t> m_MetaFlags;
    bool m_WriteBack;
};

// Collects the instance IDs of every object reachable through strong references (meta flag 0x40),
// each object visited once, depth first. The set is the caller's.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>& m_IDs;
};

// The object and every object it reaches through strong references, loading them as needed.
void CollectReferencedObjects(Object& object, std::set<int32_t>& ids);
