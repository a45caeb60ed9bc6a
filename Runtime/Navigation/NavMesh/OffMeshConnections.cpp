#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"

#include <cmath>
#include <cstring>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"

namespace
{
int32_t GetNext(const NavPolyLink& link) { return link.next == kNavNullLink ? -1 : int32_t(link.next); }
void SetNext(NavPolyLink& link, int32_t next) { link.next = next < 0 ? kNavNullLink : uint32_t(next); }
int32_t GetNext(const RuntimeOffMeshConnection& con) { return con.next; }
void SetNext(RuntimeOffMeshConnection& con, int32_t next) { con.next = next; }
void ClearItem(NavPolyLink&) {}
void ClearItem(RuntimeOffMeshConnection& con) { con.live = false; }

template<class T>
void InitPool(NavItemPool<T>& pool)
{
    pool.freeHead = pool.freeTail = -1;
    pool.capacity = pool.freeCount = 0;
    pool.items = nullptr;
}

// Every item back on the free list, in ascending order.
template<class T>
void RebuildPool(NavItemPool<T>& pool)
{
    for (int32_t i = 0; i < pool.capacity; ++i)
    {
        ClearItem(pool.items[i]);
        SetNext(pool.items[i], i + 1 < pool.capacity ? i + 1 : -1);
    }
    pool.freeHead = pool.capacity > 0 ? 0 : -1;
    pool.freeTail = pool.capacity > 0 ? pool.capacity - 1 : -1;
    pool.freeCount = pool.capacity;
}

// Appends an item to the end of the free list.
template<class T>
void ReleaseItem(NavItemPool<T>& pool, int32_t index)
{
    ClearItem(pool.items[index]);
    SetNext(pool.items[index], -1);
    if (pool.freeTail < 0)
        pool.freeHead = index;
    else
        SetNext(pool.items[pool.freeTail], index);
    pool.freeTail = index;
    ++pool.freeCount;
}

// Grows the pool (0 -> 4, then twice as large) until count items are free; false, with the pool as
// it was apart from growth already made, when memory cannot be had.
template<class T>
bool ReserveItems(NavItemPool<T>& pool, int32_t count)
{
    while (pool.freeCount < count)
    {
        if (pool.capacity > (1 << 28))
            return false;
        const int32_t capacity = pool.capacity == 0 ? 4 : pool.capacity * 2;
        T* items = static_cast<T*>(NavMeshRealloc(pool.items, sizeof(T) * size_t(capacity)));
        if (items == nullptr)
            return false;
        std::memset(items + pool.capacity, 0, sizeof(T) * size_t(capacity - pool.capacity));
        pool.items = items;
        const int32_t first = pool.capacity;
        pool.capacity = capacity;
        for (int32_t i = first; i < capacity; ++i)
            ReleaseItem(pool, i);
    }
    return true;
}

// The oldest free item (the caller reserved it).
template<class T>
int32_t TakeItem(NavItemPool<T>& pool)
{
    const int32_t index = pool.freeHead;
    pool.freeHead = GetNext(pool.items[index]);
    if (pool.freeHead < 0)
        pool.freeTail = -1;
    --pool.freeCount;
    SetNext(pool.items[index], -1);
    return index;
}

template<class T>
void FreePool(NavItemPool<T>& pool)
{
    NavMeshFree(pool.items);
    InitPool(pool);
}

struct RuntimeConnectionLocation
{
    int slot;
    int32_t index;
};

// The live run-time connection ref names: its tile is attached with ref's salt and the pool item is
// on the slot's live list.
bool LocateRuntimeConnection(const TiledNavMesh& mesh, NavMeshPolyRef ref, RuntimeConnectionLocation& out)
{
    const NavMeshTile* tile = mesh.ResolveTile(ref);
    if (tile == nullptr || tile->header == nullptr)
        return false;
    const int slot = mesh.SlotIndex(tile);
    const DynamicLinkTable& table = mesh.GetDynamicLinkTable(slot);
    const uint32_t poly = mesh.DecodePolyIndex(ref);
    if (poly < uint32_t(table.polyCount))
        return false;
    const uint32_t index = poly - uint32_t(table.polyCount);
    if (index >= uint32_t(table.connections.capacity) || !table.connections.items[index].live)
        return false;
    out.slot = slot;
    out.index = int32_t(index);
    return true;
}

// Pushes a run-time link at the head of a list (the caller reserved it).
void PushRuntimeLink(DynamicLinkTable& table, int32_t& head, NavMeshPolyRef target, uint8_t edge, uint8_t side)
{
    const int32_t index = TakeItem(table.links);
    NavPolyLink& link = table.links.items[index];
    link.ref = target;
    link.edge = edge;
    link.side = side;
    link.bmin = link.bmax = 0;
    SetNext(link, head);
    head = index;
}

// Removes from a list every run-time link towards the target slot (or reference).
template<class Match>
void RemoveRuntimeLinks(DynamicLinkTable& table, int32_t& head, Match match)
{
    int32_t previous = -1;
    int32_t i = head;
    while (i >= 0)
    {
        NavPolyLink& link = table.links.items[i];
        const int32_t next = GetNext(link);
        if (match(link))
        {
            if (previous < 0)
                head = next;
            else
                SetNext(table.links.items[previous], next);
            ReleaseItem(table.links, i);
        }
        else
            previous = i;
        i = next;
    }
}

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Within the radius in x/z and the climb in y.
bool LandsNear(const float* landing, const Vector3f& requested, float radius, float climb)
{
    const float dx = landing[0] - requested.x, dz = landing[2] - requested.z;
    return dx * dx + dz * dz <= radius * radius && std::fabs(landing[1] - requested.y) <= climb;
}

NavOffMeshConnection* FindBakedConnection(const TiledNavMesh* mesh, NavMeshPolyRef ref, const NavMeshTile** outTile,
                                          const NavPolygon** outPoly)
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (mesh == nullptr || NavMeshStatusFailed(mesh->ResolvePolygon(ref, &tile, &poly)) ||
        poly->GetType() != kNavPolygonOffMeshConnection)
        return nullptr;
    const int32_t k = int32_t(mesh->DecodePolyIndex(ref)) - tile->header->offMeshBase;
    if (k < 0 || k >= tile->header->offMeshConCount)
        return nullptr;
    if (outTile != nullptr)
        *outTile = tile;
    if (outPoly != nullptr)
        *outPoly = poly;
    return &tile->offMeshCons[k];
}
}

// ---------------------------------------------------------------------------------------------
// The side tables

void InitDynamicLinkTable(DynamicLinkTable& table)
{
    table.polyCount = 0;
    table.polyLinkHeads = nullptr;
    InitPool(table.links);
    InitPool(table.connections);
    table.firstConnection = -1;
}

void PrepareDynamicLinkTable(DynamicLinkTable& table, int32_t polyCount, int32_t* heads)
{
    NavMeshFree(table.polyLinkHeads);
    table.polyCount = polyCount;
    table.polyLinkHeads = heads;
    for (int32_t i = 0; i < polyCount; ++i)
        heads[i] = -1;
    RebuildPool(table.links);
    RebuildPool(table.connections);
    table.firstConnection = -1;
}

void ClearDynamicLinkTable(DynamicLinkTable& table)
{
    for (int32_t i = table.firstConnection; i >= 0; i = table.connections.items[i].next)
        table.connections.items[i].live = false;
    NavMeshFree(table.polyLinkHeads);
    table.polyLinkHeads = nullptr;
    table.polyCount = 0;
    table.firstConnection = -1;
}

void FreeDynamicLinkTable(DynamicLinkTable& table)
{
    NavMeshFree(table.polyLinkHeads);
    FreePool(table.links);
    FreePool(table.connections);
    table.polyLinkHeads = nullptr;
    table.polyCount = 0;
    table.firstConnection = -1;
}

void DropRuntimeLinksTowardsSlot(TiledNavMesh& mesh, int slot)
{
    const NavMeshTile* tile = mesh.TileAtIndex(slot);
    if (tile == nullptr || tile->header == nullptr)
        return;
    const uint32_t slotIndex = uint32_t(slot);
    NavMeshTile* neighbours[TiledNavMesh::kMaxTilesPerCell];
    for (int side = 0; side < 8; ++side)
    {
        // The back links of connections that start in the slot and end in the neighbour.
        const uint8_t backSide = uint8_t((side + 4) & 7);
        const int n = mesh.CollectNeighbourTiles(tile->header->x, tile->header->y, side, neighbours,
                                                 TiledNavMesh::kMaxTilesPerCell);
        for (int j = 0; j < n; ++j)
        {
            DynamicLinkTable& table = mesh.GetDynamicLinkTable(mesh.SlotIndex(neighbours[j]));
            for (int32_t p = 0; p < table.polyCount; ++p)
                RemoveRuntimeLinks(table, table.polyLinkHeads[p], [&](const NavPolyLink& link) {
                    return link.side == backSide && mesh.DecodeTileIndex(link.ref) == slotIndex;
                });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Run-time connections

NavMeshPolyRef AddRuntimeOffMeshConnection(TiledNavMesh* mesh, const Vector3f& start, const Vector3f& end,
                                           uint32_t userValue, int bidirectional, uint8_t area)
{
    if (mesh == nullptr || mesh->GetTileCount() == 0 || !Finite(start) || !Finite(end))
        return 0;
    int cx, cy;
    if (!mesh->CellOfPosition(&start.x, cx, cy))
        return 0;
    NavMeshTile* startTile = mesh->FindTile(cx, cy, 0);
    if (startTile == nullptr)
        return 0;
    const NavTileHeader& sh = *startTile->header;
    const uint8_t side = ClassifyPointToTileBounds(&end.x, sh.bmin, sh.bmax);
    NavMeshTile* endTile = startTile;
    if (side != kNavInsideTile)
    {
        endTile = nullptr;
        NavMeshTile* neighbours[TiledNavMesh::kMaxTilesPerCell];
        const int n = mesh->CollectNeighbourTiles(sh.x, sh.y, side, neighbours, TiledNavMesh::kMaxTilesPerCell);
        for (int j = 0; j < n && endTile == nullptr; ++j)
            if (neighbours[j]->header->layer == 0)
                endTile = neighbours[j];
        if (endTile == nullptr)
            return 0;
    }
    const float radius = sh.walkableRadius;
    const float climb = sh.walkableClimb;
    const float extents[3] = {radius, climb, radius};
    float startLanding[3], endLanding[3];
    const NavMeshPolyRef startPoly = mesh->NearestPolygonInTile(startTile, &start.x, extents, startLanding);
    const NavMeshPolyRef endPoly = mesh->NearestPolygonInTile(endTile, &end.x, extents, endLanding);
    if (startPoly == 0 || endPoly == 0)
        return 0;
    if (!LandsNear(startLanding, start, radius, climb) || !LandsNear(endLanding, end, radius, climb))
        return 0;

    const bool both = bidirectional == 1;
    const int startSlot = mesh->SlotIndex(startTile);
    const int endSlot = mesh->SlotIndex(endTile);
    DynamicLinkTable& startTable = mesh->GetDynamicLinkTable(startSlot);
    DynamicLinkTable& endTable = mesh->GetDynamicLinkTable(endSlot);
    // Everything the connection needs is reserved first, so a failure changes nothing.
    if (!ReserveItems(startTable.connections, 1))
        return 0;
    if (!ReserveItems(startTable.links, 3 + (both && endSlot == startSlot ? 1 : 0)))
        return 0;
    if (both && endSlot != startSlot && !ReserveItems(endTable.links, 1))
        return 0;
    // The connection's polygon index must fit the reference.
    if (uint64_t(startTable.polyCount) + uint64_t(startTable.connections.freeHead) >= mesh->PolyIndexCapacity())
        return 0;

    const int32_t index = TakeItem(startTable.connections);
    RuntimeOffMeshConnection& con = startTable.connections.items[index];
    std::memcpy(con.startPos, &start.x, sizeof(con.startPos));
    std::memcpy(con.endPos, &end.x, sizeof(con.endPos));
    con.radius = radius;
    con.costOverride = -1.0f;
    con.reserved = 0;
    con.bidirectional = both ? 1 : 0;
    con.side = side;
    con.userValue = userValue;
    con.firstLink = -1;
    std::memcpy(con.startLanding, startLanding, sizeof(con.startLanding));
    std::memcpy(con.endLanding, endLanding, sizeof(con.endLanding));
    con.connectionType = 0;
    con.areaMask = area < kNavMaxAreas ? (1u << area) : 0u;
    con.area = area;
    con.live = true;
    con.next = startTable.firstConnection;
    startTable.firstConnection = index;

    const NavMeshPolyRef ref =
        mesh->EncodePolyRef(startTile->salt, uint32_t(startSlot), uint32_t(startTable.polyCount + index));
    PushRuntimeLink(startTable, con.firstLink, startPoly, 0, kNavInsideTile);
    PushRuntimeLink(startTable, con.firstLink, endPoly, 1, kNavInsideTile);
    PushRuntimeLink(startTable, startTable.polyLinkHeads[mesh->DecodePolyIndex(startPoly)], ref, 0, kNavInsideTile);
    if (both)
    {
        // A connection that stays in its tile links back with side 0xFF, as every link inside a tile.
        const uint8_t backSide = side == kNavInsideTile ? kNavInsideTile : uint8_t((side + 4) & 7);
        PushRuntimeLink(endTable, endTable.polyLinkHeads[mesh->DecodePolyIndex(endPoly)], ref, 1, backSide);
    }
    mesh->AdvanceChangeCounter();
    return ref;
}

void RemoveRuntimeOffMeshConnection(TiledNavMesh* mesh, NavMeshPolyRef ref)
{
    if (mesh == nullptr || mesh->ResolveTile(ref) == nullptr)
        return;
    RuntimeConnectionLocation at;
    if (LocateRuntimeConnection(*mesh, ref, at))
    {
        DynamicLinkTable& table = mesh->GetDynamicLinkTable(at.slot);
        RuntimeOffMeshConnection& con = table.connections.items[at.index];
        // The landing polygons' links towards the connection, wherever they are kept.
        for (int32_t i = con.firstLink; i >= 0; i = GetNext(table.links.items[i]))
        {
            const NavMeshPolyRef target = table.links.items[i].ref;
            const NavMeshTile* targetTile = nullptr;
            const NavPolygon* targetPoly = nullptr;
            if (NavMeshStatusFailed(mesh->ResolvePolygon(target, &targetTile, &targetPoly)))
                continue;
            DynamicLinkTable& targetTable = mesh->GetDynamicLinkTable(mesh->SlotIndex(targetTile));
            const uint32_t p = mesh->DecodePolyIndex(target);
            if (p >= uint32_t(targetTable.polyCount))
                continue;
            RemoveRuntimeLinks(targetTable, targetTable.polyLinkHeads[p],
                               [&](const NavPolyLink& link) { return link.ref == ref; });
        }
        // The connection's own links, then the connection.
        RemoveRuntimeLinks(table, con.firstLink, [](const NavPolyLink&) { return true; });
        con.firstLink = -1;
        if (table.firstConnection == at.index)
            table.firstConnection = con.next;
        else
            for (int32_t i = table.firstConnection; i >= 0; i = table.connections.items[i].next)
                if (table.connections.items[i].next == at.index)
                {
                    table.connections.items[i].next = con.next;
                    break;
                }
        ReleaseItem(table.connections, at.index);
    }
    mesh->AdvanceChangeCounter();
}

void ResetRuntimeOffMeshConnections(TiledNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    for (int slot = 0; slot < mesh->GetMaxTiles(); ++slot)
    {
        DynamicLinkTable& table = mesh->GetDynamicLinkTable(slot);
        RebuildPool(table.links);
        RebuildPool(table.connections);
        table.firstConnection = -1;
        for (int32_t i = 0; i < table.polyCount; ++i)
            table.polyLinkHeads[i] = -1;
    }
}

bool IsRuntimeOffMeshConnectionReference(const TiledNavMesh* mesh, NavMeshPolyRef ref)
{
    if (mesh == nullptr || ref == 0)
        return false;
    const NavMeshTile* tile = mesh->TileAtIndex(int(mesh->DecodeTileIndex(ref)));
    return tile != nullptr && tile->header != nullptr &&
           mesh->DecodePolyIndex(ref) >= uint32_t(tile->header->polyCount);
}

const RuntimeOffMeshConnection* FindRuntimeOffMeshConnection(const TiledNavMesh* mesh, NavMeshPolyRef ref)
{
    RuntimeConnectionLocation at;
    if (mesh == nullptr || !LocateRuntimeConnection(*mesh, ref, at))
        return nullptr;
    return &mesh->GetDynamicLinkTable(at.slot).connections.items[at.index];
}

const NavPolyLink* FirstRuntimeLink(const TiledNavMesh* mesh, const NavMeshTile* tile, NavMeshPolyRef ref)
{
    if (mesh == nullptr || tile == nullptr || tile->header == nullptr)
        return nullptr;
    const DynamicLinkTable& table = mesh->GetDynamicLinkTable(mesh->SlotIndex(tile));
    const uint32_t p = mesh->DecodePolyIndex(ref);
    int32_t head = -1;
    if (p < uint32_t(table.polyCount))
        head = table.polyLinkHeads[p];
    else
    {
        RuntimeConnectionLocation at;
        if (!LocateRuntimeConnection(*mesh, ref, at) || at.slot != mesh->SlotIndex(tile))
            return nullptr;
        head = table.connections.items[at.index].firstLink;
    }
    return head >= 0 ? &table.links.items[head] : nullptr;
}

const NavPolyLink* NextRuntimeLink(const TiledNavMesh* mesh, const NavMeshTile* tile, const NavPolyLink* link)
{
    if (mesh == nullptr || tile == nullptr || link == nullptr)
        return nullptr;
    const DynamicLinkTable& table = mesh->GetDynamicLinkTable(mesh->SlotIndex(tile));
    const int32_t next = GetNext(*link);
    return next >= 0 && next < table.links.capacity ? &table.links.items[next] : nullptr;
}

bool IsLinkedToRuntimeConnection(const TiledNavMesh* mesh, NavMeshPolyRef polygon, NavMeshPolyRef connection)
{
    if (!IsRuntimeOffMeshConnectionReference(mesh, connection) || IsRuntimeOffMeshConnectionReference(mesh, polygon))
        return true;
    const NavMeshTile* tile = mesh->ResolveTile(polygon);
    if (tile == nullptr || tile->header == nullptr)
        return false;
    for (const NavPolyLink* link = FirstRuntimeLink(mesh, tile, polygon); link != nullptr;
         link = NextRuntimeLink(mesh, tile, link))
        if (link->ref == connection)
            return true;
    return false;
}

NavMeshStatus OffMeshConnectionEndPoints(const TiledNavMesh* mesh, NavMeshPolyRef previous, NavMeshPolyRef ref,
                                         Vector3f& start, Vector3f& end)
{
    if (mesh == nullptr)
        return kNavMeshFailure;
    RuntimeConnectionLocation at;
    if (LocateRuntimeConnection(*mesh, ref, at))
    {
        const DynamicLinkTable& table = mesh->GetDynamicLinkTable(at.slot);
        const RuntimeOffMeshConnection& con = table.connections.items[at.index];
        for (int32_t i = con.firstLink; i >= 0; i = GetNext(table.links.items[i]))
        {
            const NavPolyLink& link = table.links.items[i];
            if (link.ref != previous)
                continue;
            const float* a = link.edge == 0 ? con.startLanding : con.endLanding;
            const float* b = link.edge == 0 ? con.endLanding : con.startLanding;
            start = Vector3f(a[0], a[1], a[2]);
            end = Vector3f(b[0], b[1], b[2]);
            return kNavMeshSuccess;
        }
        return kNavMeshFailure;
    }
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (NavMeshStatusFailed(mesh->ResolvePolygon(ref, &tile, &poly)) || poly->GetType() != kNavPolygonOffMeshConnection)
        return kNavMeshFailure;
    // Travel runs from the end whose landing polygon is previous.
    bool forward = true;
    for (uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
        if (tile->links[i].edge == 0)
        {
            forward = tile->links[i].ref == previous;
            break;
        }
    const float* v0 = &tile->verts[poly->verts[0] * 3];
    const float* v1 = &tile->verts[poly->verts[1] * 3];
    const float* a = forward ? v0 : v1;
    const float* b = forward ? v1 : v0;
    start = Vector3f(a[0], a[1], a[2]);
    end = Vector3f(b[0], b[1], b[2]);
    return kNavMeshSuccess;
}

// ---------------------------------------------------------------------------------------------
// Accessors

bool FindOffMeshConnection(const TiledNavMesh* mesh, NavMeshPolyRef ref, const NavOffMeshConnection** record,
                           const NavPolygon** poly)
{
    const NavPolygon* found = nullptr;
    const NavOffMeshConnection* con = FindBakedConnection(mesh, ref, nullptr, &found);
    if (con == nullptr)
        return false;
    if (record != nullptr)
        *record = con;
    if (poly != nullptr)
        *poly = found;
    return true;
}

int OffMeshConnectionIndex(const TiledNavMesh* mesh, NavMeshPolyRef ref)
{
    const NavMeshTile* tile = nullptr;
    const NavOffMeshConnection* con = FindBakedConnection(mesh, ref, &tile, nullptr);
    return con != nullptr ? int(con - tile->offMeshCons) : -1;
}

NavMeshPolyRef OffMeshConnectionReference(const TiledNavMesh* mesh, int tileIndex, int connectionIndex)
{
    const NavMeshTile* tile = mesh != nullptr ? mesh->TileAtIndex(tileIndex) : nullptr;
    if (tile == nullptr || tile->header == nullptr || connectionIndex < 0 ||
        connectionIndex >= tile->header->offMeshConCount)
        return 0;
    return mesh->EncodePolyRef(tile->salt, uint32_t(tileIndex), uint32_t(connectionIndex + tile->header->offMeshBase));
}

NavMeshStatus SetOffMeshConnectionUserValue(TiledNavMesh* mesh, NavMeshPolyRef ref, uint32_t value)
{
    NavOffMeshConnection* con = FindBakedConnection(mesh, ref, nullptr, nullptr);
    if (con == nullptr)
        return kNavMeshFailure;
    con->userId = value;
    return kNavMeshSuccess;
}

NavMeshStatus SetOffMeshConnectionActive(TiledNavMesh* mesh, NavMeshPolyRef ref, bool active)
{
    const NavPolygon* found = nullptr;
    if (FindBakedConnection(mesh, ref, nullptr, &found) == nullptr)
        return kNavMeshFailure;
    // The polygon lives in the mesh's own copy of the tile.
    NavPolygon* poly = const_cast<NavPolygon*>(found);
    const uint8_t area = poly->GetArea();
    poly->flags = active && area < kNavMaxAreas ? (1u << area) : 0u;
    mesh->AdvanceChangeCounter();
    return kNavMeshSuccess;
}

NavMeshStatus SetOffMeshConnectionCostOverride(TiledNavMesh* mesh, NavMeshPolyRef ref, float cost)
{
    if (mesh == nullptr)
        return kNavMeshFailure;
    const float stored = cost >= 0.0f ? cost : -1.0f;
    RuntimeConnectionLocation at;
    if (LocateRuntimeConnection(*mesh, ref, at))
        mesh->GetDynamicLinkTable(at.slot).connections.items[at.index].costOverride = stored;
    else if (NavOffMeshConnection* con = FindBakedConnection(mesh, ref, nullptr, nullptr))
        con->costOverride = stored;
    else
        return kNavMeshFailure;
    mesh->AdvanceChangeCounter();
    return kNavMeshSuccess;
}

NavMeshStatus GetOffMeshConnectionUserValue(const TiledNavMesh* mesh, NavMeshPolyRef ref, uint32_t& value)
{
    if (const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(mesh, ref))
    {
        value = con->userValue;
        return kNavMeshSuccess;
    }
    if (const NavOffMeshConnection* con = FindBakedConnection(mesh, ref, nullptr, nullptr))
    {
        value = con->userId;
        return kNavMeshSuccess;
    }
    return kNavMeshFailure;
}

bool GetOffMeshConnectionInfo(const TiledNavMesh* mesh, NavMeshPolyRef ref, uint32_t& userValue, uint16_t& type,
                              bool& active)
{
    if (const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(mesh, ref))
    {
        userValue = con->userValue;
        type = con->connectionType;
        active = true;
        return true;
    }
    const NavPolygon* poly = nullptr;
    if (const NavOffMeshConnection* con = FindBakedConnection(mesh, ref, nullptr, &poly))
    {
        userValue = con->userId;
        type = poly->verts[5];
        active = poly->flags != 0;
        return true;
    }
    return false;
}
