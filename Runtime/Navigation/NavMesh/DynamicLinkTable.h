#pragma once

// The side table of one tile slot: the run-time off-mesh connections that start in the slot's tile
// and the run-time links that join them to polygons (the connection's own links, the landing
// polygons' links towards connections). Items live in two growable pools chained by index; freed
// items go to the end of their free list, so a freed index is handed out again only after every
// older free item. The tiled mesh prepares a slot's table when a tile is attached and clears it
// when the tile leaves (TiledNavMesh.cpp); the operations on connections are in
// OffMeshConnections.h. Main thread only.

#include <cstdint>
#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"

struct RuntimeOffMeshConnection
{
    // As requested.
    float startPos[3];
    float endPos[3];
    // The start tile's walkable radius.
    float radius;
    // -1.0: the area cost applies.
    float costOverride;
    uint16_t reserved;
    uint8_t bidirectional;
    // Border direction of the end tile from the start tile, kNavInsideTile when both ends are in it.
    uint8_t side;
    uint32_t userValue;
    // First of the connection's own links in the start slot's link pool, -1 = none.
    int32_t firstLink;
    float startLanding[3];
    float endLanding[3];
    uint16_t connectionType;
    // 1 << area (0 for an area of 32 or more).
    uint32_t areaMask;
    uint8_t area;
    // The live list while in use, the free list otherwise.
    int32_t next;
    // On the slot's live list: only live connections are answered by reference.
    bool live;
};

// A pool of items chained by index through their next field (-1 = end).
template<class T>
struct NavItemPool
{
    int32_t freeHead;
    int32_t freeTail;
    int32_t capacity;
    int32_t freeCount;
    T* items;
};

struct DynamicLinkTable
{
    // The attached tile's polygon count, 0 for an empty slot.
    int32_t polyCount;
    // First run-time link of each polygon, -1 = none.
    int32_t* polyLinkHeads;
    NavItemPool<NavPolyLink> links;
    NavItemPool<RuntimeOffMeshConnection> connections;
    // Head of the live connections, -1 = none.
    int32_t firstConnection;
};

class TiledNavMesh;

// An empty table (no pools, no heads).
void InitDynamicLinkTable(DynamicLinkTable& table);
// A tile of polyCount polygons was attached: takes the heads (polyCount entries, set to -1 here),
// puts every pool item back on its free list and drops every connection.
void PrepareDynamicLinkTable(DynamicLinkTable& table, int32_t polyCount, int32_t* heads);
// The tile left: frees the heads and drops the connections (their items return at the next prepare).
void ClearDynamicLinkTable(DynamicLinkTable& table);
// Frees everything the table owns.
void FreeDynamicLinkTable(DynamicLinkTable& table);
// Before the tile in slot leaves: every tile in the eight neighbour cells drops its run-time links
// towards the slot (the back links of bidirectional connections that start there).
void DropRuntimeLinksTowardsSlot(TiledNavMesh& mesh, int slot);
