#pragma once

// The name of a network view across the peers of a session, its compact bit-stream form, and the
// batch allocator of run-time view IDs that the network manager embeds. Values; main thread.

#include "Platform/NetworkKit/BitStream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct NetworkViewID
{
    // 12 bytes, in this order: the level prefix (scene IDs only), the ID, the type (1 scene, 0
    // allocated). All zero is the unassigned ID.
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = 0;

    static NetworkViewID MakeScene(uint32_t sceneID) { return NetworkViewID{0, sceneID, 1}; }
    static NetworkViewID MakeAllocated(uint32_t allocatedID) { return NetworkViewID{0, allocatedID, 0}; }
    static NetworkViewID Unassigned() { return NetworkViewID(); }
    void SetLevelPrefix(uint32_t prefix) { levelPrefix = prefix; }

    // Largest values the compact form carries.
    static const uint32_t kMaxSceneID = 16383;
    static const uint32_t kMaxLevelPrefix = 32767;
    static const uint32_t kMaxAllocatedID = (1u << 29) - 1;

    // Appends the compact form (16 or 32 bits). An ID the form cannot carry (a scene ID above
    // 16383 or a prefix above 32767, an allocated ID of 2^29 or more, a type other than 0 or 1)
    // appends nothing and answers false.
    bool Write(NetworkKit::BitStream& stream) const;
    // Reads the compact form. False, with the ID all zero, when the stream is too short for the
    // announced form or announces the 64-bit form, which no peer writes (the stream's position is
    // then unspecified: the caller drops the message).
    bool Read(NetworkKit::BitStream& stream);

    // "SceneID: <id> Level Prefix: <prefix>" or "AllocatedID: <id>".
    std::string ToString() const;

    bool operator==(const NetworkViewID& o) const { return levelPrefix == o.levelPrefix && id == o.id && type == o.type; }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
};
static_assert(sizeof(NetworkViewID) == 12, "NetworkViewID is three 32-bit words");

// Hands out allocated view IDs from batches of `batch size` IDs: the server assigns batches to
// players, every peer allocates from the ranges it was given, and the manager asks for more when
// fewer than the minimum remain.
class ViewIDBatchAllocator
{
public:
    void Reset(int batchSize, int minimumFreeIDs, int serverPlayerID, int ownPlayerID);
    // Server: the new batch's number (the owner table's index) for the player.
    int AssignBatch(int playerID);
    // Server: the batch's IDs become available (batch 0 without ID 0).
    void AddServerBatch(int batch);
    // Client: a received batch becomes available and is remembered as its own.
    void AddClientBatch(int batch);
    // The first free ID, or the unassigned ID when none is free.
    NetworkViewID Allocate();
    // The owning player: the server for scene IDs; -1 for an allocated ID of a batch the server
    // never assigned.
    int FindOwner(const NetworkViewID& viewID) const;
    // Whole batches to ask for so that at least the minimum of IDs is free or requested.
    int BatchesToRequest() const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumFreeIDs() const { return m_MinimumFreeIDs; }
    void SetMinimumFreeIDs(int minimum) { m_MinimumFreeIDs = minimum; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    void SetRequestedBatches(int count) { m_RequestedBatches = count; }
    // The number of free IDs left.
    uint64_t FreeIDs() const;

private:
    void AddRange(uint32_t first, uint32_t count);

    std::vector<int> m_BatchOwners;
    std::vector<int> m_OwnBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_FreeRanges; // first ID, count
    int m_BatchSize = 50;
    int m_MinimumFreeIDs = 100;
    int m_RequestedBatches = 0;
    int m_OwnPlayerID = -1;
    int m_ServerPlayerID = 0;
};
