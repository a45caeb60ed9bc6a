#pragma once

// A typed object reference ("PPtr<Mesh>"): an instance ID in memory, resolved on use through the
// instance-ID map (loading a positive ID from its file when needed); in files the pair
// "m_FileID", "m_PathID". Resolution takes no lock: main thread, or code that holds the
// object-registry mutex and uses LoadObjectFromInstanceIDThreaded instead.

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <string>

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object when it exists (or loads) and derives from T; null otherwise.
    T* Get() const { return InstanceIDToObjectOfClass<T>(m_InstanceID); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

    // The object of the ID for a script binding: 0 gives null; the instance-ID map, else a load
    // of a positive ID from its file; an object whose class does not derive from T gives null.
    static T* DerefBindingsCopy(int instanceID) { return InstanceIDToObjectOfClass<T>(instanceID); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    static std::string GetTypeString() { return std::string("PPtr<") + T::GetClassStringStatic() + ">"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsReading)
            m_InstanceID = transfer.TransferReference();
        else if constexpr (TransferFunction::kIsWriting)
            transfer.TransferReference(m_InstanceID);
        else if constexpr (TransferFunction::kIsRemapping)
            m_InstanceID = transfer.RemapReference(m_InstanceID);
        else
            transfer.TransferReferenceFields();
    }

private:
    int m_InstanceID;
};

template<class T>
struct SerializeTraits<PPtr<T>>
{
    static const SerializeKind kKind = kSerializeReference;
};
