#pragma once

// The macros that declare an engine object class and implement its four transfers and its class
// implementation. A class whose name, ID or base disagrees with its class-list entry does not
// compile.
//
//   class TagManager : public GlobalGameManager
//   {
//       VOREL_OBJECT_CLASS(TagManager, GlobalGameManager)
//       VOREL_DECLARE_OBJECT_SERIALIZE()
//   public:
//       TagManager(MemoryLabel label, ObjectCreationMode mode);
//   };
//
//   VOREL_IMPLEMENT_OBJECT_SERIALIZE(TagManager)                  // in the .cpp, with Transfer<T>
//   VOREL_IMPLEMENT_CLASS(TagManager, nullptr, nullptr, nullptr)  // factory and class hooks
//
// The class is then named in its subsystem's explicit implementation list.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <new>

#define VOREL_OBJECT_CLASS(Name, Base)                                                                  \
public:                                                                                                 \
    typedef Base Super;                                                                                 \
    static constexpr int kClassID = ClassID::Name;                                                      \
    static_assert(ClassListDetail::ListedBaseClassID(ClassID::Name) == Base::kClassID,                  \
                  #Name " must derive from the base class that its class-list entry names");            \
    static const char* GetClassStringStatic() { return #Name; }                                         \
    int GetClassID() const override { return kClassID; }                                                \
    static ClassImplementation GetClassImplementation();                                                \
                                                                                                        \
private:

#define VOREL_DECLARE_OBJECT_SERIALIZE()                                                                \
public:                                                                                                 \
    template<class TransferFunction>                                                                    \
    void Transfer(TransferFunction& transfer);                                                          \
    void TransferWrite(BinaryWriteTransfer& transfer) override;                                         \
    void TransferRead(BinaryReadTransfer& transfer) override;                                           \
    void TransferRemap(PPtrRemapTransfer& transfer) override;                                           \
    void TransferTypeTree(TypeTreeTransfer& transfer) override;                                         \
                                                                                                        \
private:

// Instantiates the class's Transfer template with the four visitors. The type tree is one root
// field "Base" whose type is the class name.
#define VOREL_IMPLEMENT_OBJECT_SERIALIZE(Name)                                                          \
    void Name::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                     \
    void Name::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                       \
    void Name::TransferRemap(PPtrRemapTransfer& transfer) { Transfer(transfer); }                       \
    void Name::TransferTypeTree(TypeTreeTransfer& transfer)                                             \
    {                                                                                                   \
        transfer.BeginField("Base", Name::GetClassStringStatic(), this, 0);                             \
        Transfer(transfer);                                                                             \
        transfer.EndField();                                                                            \
    }

namespace ObjectDefinesDetail
{
template<class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    void* record = AllocateObjectRecord(sizeof(T), label);
    return record ? new (record) T(label, mode) : nullptr;
}

inline Object* ProduceNothing(MemoryLabel, ObjectCreationMode) { return nullptr; }
}

// The class's size, factory and hooks (each hook may be nullptr).
#define VOREL_IMPLEMENT_CLASS(Name, staticInitialize, graphicsInitialize, cleanup)                      \
    ClassImplementation Name::GetClassImplementation()                                                  \
    {                                                                                                   \
        return ClassImplementation{Name::kClassID, sizeof(Name), &ObjectDefinesDetail::ProduceObject<Name>, \
                                   staticInitialize, graphicsInitialize, cleanup};                     \
    }

// An abstract class: registered with its size, its factory yields nothing.
#define VOREL_IMPLEMENT_ABSTRACT_CLASS(Name, staticInitialize, graphicsInitialize, cleanup)             \
    ClassImplementation Name::GetClassImplementation()                                                  \
    {                                                                                                   \
        return ClassImplementation{Name::kClassID, sizeof(Name), &ObjectDefinesDetail::ProduceNothing,  \
                                   staticInitialize, graphicsInitialize, cleanup};                     \
    }
