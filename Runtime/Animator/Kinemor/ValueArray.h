#pragma once

// The description of a value array: one ValueConstant per value, naming it (m_ID), its kind
// (m_Type) and its slot in the storage of that kind (m_Index). A fresh ValueConstant is
// (0, 0, 10, 0): type 10 is the unset record, which has no storage. Blob records: the list is a
// blob array, stored in streams as a vector of four words per entry.

#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstdint>

namespace Kinemor
{
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_Count, m_ValueArray, "m_ValueArray");
    }
};
} // namespace Kinemor
