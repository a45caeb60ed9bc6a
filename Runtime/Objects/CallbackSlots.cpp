#include "Runtime/Objects/CallbackSlots.h"

namespace
{
CallbackSlotTable s_CallbackSlotTables[kCallbackSlotTableCount] = {};
}

CallbackSlotTable* GetSixSlotCallbackTable() { return s_CallbackSlotTables; }

namespace CallbackSlots
{
void Add(CallbackSlotTable& table, CallbackSlotFunction function)
{
    for (CallbackSlotFunction& slot : table.slots)
        if (!slot)
        {
            slot = function;
            return;
        }
}

void Remove(CallbackSlotTable& table, CallbackSlotFunction function)
{
    for (CallbackSlotFunction& slot : table.slots)
        if (slot == function)
            slot = nullptr;
}

void CallAll(const CallbackSlotTable& table)
{
    for (CallbackSlotFunction slot : table.slots)
        if (slot)
            slot();
}
}
