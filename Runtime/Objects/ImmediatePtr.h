#pragma once

// The reference word that links scene objects to each other (a game object's components, a
// component's game object, a transform's parent and children): one pointer-sized word holding
// either the object's address or, with bit 0 set, an instance ID that is resolved on first use
// (instance IDs are even, addresses aligned). Loading leaves the words unresolved; the first
// reader resolves through the instance-ID map (loading positive IDs) and writes the pointer back.
// Main thread only.

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstdint>
#include <string>

template<class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Word(0) {}
    ImmediatePtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    // Resolves an unresolved word (null when the ID names no object of class T) and returns it.
    T* Get() const
    {
        if (!(m_Word & 1))
            return reinterpret_cast<T*>(m_Word);
        return Resolve();
    }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }

    void Set(T* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    ImmediatePtr& operator=(T* object)
    {
        Set(object);
        return *this;
    }
    // Stores the ID for later resolution (0 stores the empty reference).
    void SetUnresolvedInstanceID(int instanceID)
    {
        m_Word = instanceID == 0 ? 0 : (uintptr_t(intptr_t(instanceID)) | 1u);
    }
    bool IsResolved() const { return !(m_Word & 1); }
    bool IsNull() const { return m_Word == 0; }
    // The ID the word names, without resolving it.
    int GetInstanceID() const
    {
        if (m_Word & 1)
            return int(intptr_t(m_Word & ~uintptr_t(1)));
        return m_Word ? reinterpret_cast<T*>(m_Word)->GetInstanceID() : 0;
    }
    // The resolved pointer when the word holds one; null for an unresolved word.
    T* GetResolvedOrNull() const { return (m_Word & 1) ? nullptr : reinterpret_cast<T*>(m_Word); }

    static std::string GetTypeString() { return std::string("PPtr<") + T::GetClassStringStatic() + ">"; }

    // Stored exactly like a PPtr of the same class.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsReading)
            SetUnresolvedInstanceID(transfer.TransferReference());
        else if constexpr (TransferFunction::kIsWriting)
            transfer.TransferReference(GetInstanceID());
        else if constexpr (TransferFunction::kIsRemapping)
        {
            const int oldID = GetInstanceID();
            const int newID = transfer.RemapReference(oldID);
            if (newID != oldID)
                SetUnresolvedInstanceID(newID);
        }
        else
            transfer.TransferReferenceFields();
    }

private:
    T* Resolve() const
    {
        const int instanceID = int(intptr_t(m_Word & ~uintptr_t(1)));
        Object* object = InstanceIDToObjectOrLoad(instanceID);
        T* typed = object && object->IsDerivedFromClassID(T::kClassID) ? static_cast<T*>(object) : nullptr;
        m_Word = reinterpret_cast<uintptr_t>(typed);
        return typed;
    }

    mutable uintptr_t m_Word;
};

template<class T>
struct SerializeTraits<ImmediatePtr<T>>
{
    static const SerializeKind kKind = kSerializeReference;
};
