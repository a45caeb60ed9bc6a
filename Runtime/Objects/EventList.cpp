#include "Runtime/Objects/EventList.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Objects/Object.h"

#include <vector>

namespace
{
MemoryPool* s_EventPool = nullptr;
int s_BlocksInUse = 0;

// Objects whose lists are being walked, innermost last. An entry becomes null when its object's
// list was freed during the walk (the object may be gone: the walk must not touch it again).
std::vector<Object*> s_WalkStack;
// Chains detached from freed lists during a walk; returned to the pool when no walk is left.
std::vector<EventEntry*> s_PendingChains;

bool IsBeingWalked(const Object& object)
{
    for (Object* walked : s_WalkStack)
        if (walked == &object)
            return true;
    return false;
}

void ReleaseEntry(EventEntry* entry)
{
    s_EventPool->Deallocate(entry);
    --s_BlocksInUse;
}

void ReleaseChain(EventEntry* entry)
{
    while (entry)
    {
        EventEntry* next = entry->next;
        ReleaseEntry(entry);
        entry = next;
    }
}

// Unlinks and frees the entries marked removed. Only for a list that no walk is on.
void SweepList(Object& object)
{
    EventEntry** link = &object.GetEventListHead();
    while (*link)
    {
        EventEntry* entry = *link;
        if (entry->callback)
        {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        ReleaseEntry(entry);
    }
}

EventEntry* FindLive(Object& object, EventCallback callback, void* userData, EventEntry*** linkOut)
{
    EventEntry** link = &object.GetEventListHead();
    for (EventEntry* entry = *link; entry; link = &entry->next, entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
        {
            if (linkOut)
                *linkOut = link;
            return entry;
        }
    }
    return nullptr;
}
}

namespace EventList
{
void CreateEventManager()
{
    if (s_EventPool)
        return;
    void* memory = VOREL_MALLOC(kMemManager, sizeof(MemoryPool));
    s_EventPool = new (memory) MemoryPool(false, "EventManager", sizeof(EventEntry), 4096, kMemPoolAlloc);
    s_BlocksInUse = 0;
}

void DestroyEventManager()
{
    if (!s_EventPool)
        return;
    s_EventPool->~MemoryPool();
    MemFree(s_EventPool, kMemManager);
    s_EventPool = nullptr;
    s_BlocksInUse = 0;
    s_WalkStack.clear();
    s_PendingChains.clear();
}

void AddEventCallback(Object& object, EventCallback callback, void* userData)
{
    if (!callback)
        return;
    if (!s_EventPool)
        CreateEventManager();
    EventEntry* entry = static_cast<EventEntry*>(s_EventPool->AllocateBlock());
    if (!entry)
        return;
    ++s_BlocksInUse;
    entry->userData = userData;
    entry->callback = callback;
    entry->next = object.GetEventListHead();
    object.GetEventListHead() = entry;
}

void RemoveEventCallback(Object& object, EventCallback callback, void* userData)
{
    if (!callback)
        return;
    EventEntry** link = nullptr;
    EventEntry* entry = FindLive(object, callback, userData, &link);
    if (!entry)
        return;
    if (IsBeingWalked(object))
    {
        // A walk may hold a pointer to this entry as its next step: mark it, sweep later.
        entry->callback = nullptr;
        return;
    }
    *link = entry->next;
    ReleaseEntry(entry);
}

bool HasEventCallback(Object& object, EventCallback callback, void* userData)
{
    return callback && FindLive(object, callback, userData, nullptr) != nullptr;
}

void InvokeEventCallbacks(Object& object, int eventCode)
{
    EventEntry* entry = object.GetEventListHead();
    if (!entry)
        return;
    s_WalkStack.push_back(&object);
    const size_t slot = s_WalkStack.size() - 1;
    while (entry)
    {
        EventEntry* next = entry->next;
        if (entry->callback)
            entry->callback(entry->userData, &object, eventCode);
        entry = next;
    }
    const bool objectAlive = s_WalkStack[slot] != nullptr;
    s_WalkStack.pop_back();
    if (objectAlive && !IsBeingWalked(object))
        SweepList(object);
    if (s_WalkStack.empty() && !s_PendingChains.empty())
    {
        for (EventEntry* chain : s_PendingChains)
            ReleaseChain(chain);
        s_PendingChains.clear();
    }
}

void FreeEventList(Object& object)
{
    EventEntry* head = object.GetEventListHead();
    object.GetEventListHead() = nullptr;
    if (!head)
        return;
    if (!IsBeingWalked(object))
    {
        ReleaseChain(head);
        return;
    }
    // A walk is on this list: keep the blocks readable until every walk has ended.
    for (EventEntry* entry = head; entry; entry = entry->next)
        entry->callback = nullptr;
    for (Object*& walked : s_WalkStack)
        if (walked == &object)
            walked = nullptr;
    s_PendingChains.push_back(head);
}

int CountEventCallbacks(Object& object)
{
    int count = 0;
    for (EventEntry* entry = object.GetEventListHead(); entry; entry = entry->next)
        if (entry->callback)
            ++count;
    return count;
}

int GetEventPoolBlocksInUse() { return s_BlocksInUse; }
}
