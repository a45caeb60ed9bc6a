#pragma once

// Eight small tables of six callback slots that class initialisers fill and the engine runs at
// fixed points. Main thread only.

typedef void (*CallbackSlotFunction)();

struct CallbackSlotTable
{
    enum { kSlotCount = 6 };
    CallbackSlotFunction slots[kSlotCount];
};

enum CallbackSlotTableIndex
{
    kCallbacksAfterLevelLoaded = 0,   // once the level-loaded message reached the active objects
    kCallbacksAnimation = 1,          // filled by the animation module, never run
    kCallbacksDestroyingScene = 2,    // while the objects of a scene are destroyed
    kCallbacksEndOfGraphicsStartup = 5,
    kCallbackSlotTableCount = 8
};

// The first of the eight tables; table i is GetSixSlotCallbackTable() + i.
CallbackSlotTable* GetSixSlotCallbackTable();
inline CallbackSlotTable& GetCallbackSlotTable(int index) { return GetSixSlotCallbackTable()[index]; }

namespace CallbackSlots
{
// Stores the function in the first empty slot; nothing when all six are used.
void Add(CallbackSlotTable& table, CallbackSlotFunction function);
// Empties every slot that holds the function.
void Remove(CallbackSlotTable& table, CallbackSlotFunction function);
// Calls each filled slot, slot 0 first.
void CallAll(const CallbackSlotTable& table);
}
