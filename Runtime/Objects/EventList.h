#pragma once

// Per-object lists of (callback, user data) entries told when something happens to the object
// (visibility, destruction, animator bindings). Entries come from one engine-wide block pool.
// Main thread only.
//
// A callback may add or remove any entry, of any list, while a list is being invoked: a removal
// from a list that is being walked only marks the entry, and the list is swept when its outermost
// walk ends; entries of a list freed during a walk go back to the pool when all walks have ended.

class Object;

typedef void (*EventCallback)(void* userData, Object* sender, int eventCode);

struct EventEntry
{
    void* userData;
    EventEntry* next;
    EventCallback callback;  // null: removed during a walk, waiting for the sweep
};

namespace EventList
{
// New entries go in front.
void AddEventCallback(Object& object, EventCallback callback, void* userData);
// Removes the first live entry from the head whose callback and user data match.
void RemoveEventCallback(Object& object, EventCallback callback, void* userData);
bool HasEventCallback(Object& object, EventCallback callback, void* userData);
// Calls every live entry, head first; entries added during the walk are not called.
void InvokeEventCallbacks(Object& object, int eventCode);
// Returns every entry to the pool and clears the head.
void FreeEventList(Object& object);

// Live entries of the object's list (for tests and diagnostics).
int CountEventCallbacks(Object& object);
// Blocks taken from the pool and not yet returned.
int GetEventPoolBlocksInUse();

// The pool, created and destroyed by the object model's start-up and shut-down callbacks.
void CreateEventManager();
void DestroyEventManager();
}
