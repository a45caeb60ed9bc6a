#pragma once

// The unused-asset collection: finds every engine object that the running game cannot reach
// (from the scenes' objects, asset bundles, objects flagged to stay, the global managers and the
// managed heap) and deletes it, then lets the persistent manager close the files it opened on
// demand. Main thread only; prints its result to the console.

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

// The managed-heap side of the collection, installed by the scripting runtime. Without it the
// managed heap holds no roots and script components get no unload notification.
struct UnusedAssetScriptingHooks
{
    typedef void (*MarkFunction)(int instanceID, void* collector);
    // Starts a walk of the managed heap over managed engine objects (capacity: the object count);
    // every engine object it finds is reported through mark. Returns the walk's handle.
    void* (*beginLivenessWalk)(size_t capacity, MarkFunction mark, void* collector);
    // Walks from the managed statics.
    void (*walkStatics)(void* walk);
    // Marks what a script component references: its script, and through the walk its managed
    // object and the managed objects of its running coroutines.
    void (*walkScriptComponent)(void* walk, Object& behaviour);
    void (*endLivenessWalk)(void* walk);
    // The unload notification of a script component about to be deleted.
    void (*notifyUnload)(Object& behaviour);
};
void SetUnusedAssetScriptingHooks(const UnusedAssetScriptingHooks* hooks);

// The collection; returns the number of objects deleted.
size_t UnloadUnusedAssetsImmediate();

// Deletes the objects under the object-creation lock: each releases its instance ID (event
// callbacks, map entry) and is destroyed. Null entries are skipped; the list is emptied.
void DeleteObjectBatch(std::vector<Object*>& objects);
// Looks each ID up without loading (missing IDs are skipped) and deletes the found objects.
void DeleteObjectsByInstanceID(const int* instanceIDs, size_t count);


// Lookup table of the marking pass (exposed for tests): positive IDs below this go through a
// direct table, larger ones and run-time IDs through a hash map.
enum : int
{
    kUnloadDirectTableLimit = 64000
};
// Whether a collection over the given largest positive instance ID uses the direct table.
inline bool UnloadUsesDirectTable(int largestPositiveInstanceID) { return largestPositiveInstanceID < kUnloadDirectTableLimit; }
