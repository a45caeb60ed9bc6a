#pragma once

// The runtime navigation mesh: a fixed number of tile slots on an x/z grid, each holding at most
// one tile blob at a time, a hash from grid cell to tiles, and the links that join polygons inside
// a tile, across tile borders, between layers of a cell and along off-mesh connections. Polygons
// are named by NavMeshPolyRef words that stay checkable after their tile is gone (every detach
// advances the slot's salt). Every blob is validated before it is used: a damaged one is refused
// with kNavMeshFailure | kNavMeshInvalidParam and nothing is attached.
//
// Changed on the main thread; queries on worker threads only read it, and nobody attaches or
// detaches tiles while they run. All memory is taken under the label Navigation.

#include <cstddef>
#include <cstdint>
#include "Runtime/Navigation/NavMesh/DynamicLinkTable.h"
#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"

// One slot. The section pointers point into data (the blob) while a tile is attached; a slot is
// empty when its header is null.
struct NavMeshTile
{
    uint32_t salt;
    // Head of the free list of the tile's link pool, kNavNullLink when empty.
    uint32_t linksFreeList;
    NavTileHeader* header;
    NavPolygon* polys;
    float* verts;
    NavPolyLink* links;
    NavDetailMesh* detailMeshes;
    float* detailVerts;
    NavDetailTriangle* detailTris;
    // Null when the tile has no bounds-volume tree.
    NavBoundsNode* bvTree;
    NavOffMeshConnection* offMeshCons;
    uint8_t* data;
    int32_t dataSize;
    // kNavTileFreeData: the mesh frees data when the tile leaves.
    uint32_t flags;
    // The bucket chain while in use, the free list otherwise.
    NavMeshTile* next;
};

// Receives the polygons a box query finds, in batches of at most kBatchSize.
class NavMeshPolygonVisitor
{
public:
    enum { kBatchSize = 32 };
    virtual void Visit(const NavMeshTile* tile, const NavMeshPolyRef* refs, const NavPolygon* const* polys, int count) = 0;

protected:
    ~NavMeshPolygonVisitor() = default;
};

class TiledNavMesh
{
public:
    // At most this many tiles of one cell (its layers) take part in a cell operation.
    enum { kMaxTilesPerCell = 32 };

    TiledNavMesh();
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    // Sizes the mesh once: slotCount slots (at most what the tile field addresses), reference
    // widths from params. Refused with kNavMeshInvalidParam for bad parameters, fields that leave
    // fewer than 10 salt bits, or a mesh already sized; kNavMeshOutOfMemory leaves it unsized.
    NavMeshStatus InitGrid(const NavGridParams& params, int slotCount);
    // Sizes the mesh from a tile set of size bytes and attaches every tile (copies owned by the
    // mesh). A set of 0 tiles gives an empty mesh. Stops at the first tile that fails, keeping the
    // tiles attached before it.
    NavMeshStatus LoadTileSet(const void* data, size_t size);
    // Replaces the tile of slot tileIndex with that entry of the set, as baked: the slot's old
    // references become invalid. A damaged entry is refused before the slot's tile is touched.
    NavMeshStatus ReloadTileFromSet(const void* data, size_t size, int tileIndex);
    // Attaches a tile blob (4-byte aligned) into the slot of wanted (0: the next free slot).
    // flags kNavTileFreeData hands the blob (from NavMeshAlloc) to the mesh on success.
    NavMeshStatus AttachTile(uint8_t* data, int size, int flags, NavMeshPolyRef wanted, NavMeshPolyRef* result);
    // Detaches the tile; the blob is freed when the mesh owns it (outputs null and 0), else handed
    // back through the outputs.
    NavMeshStatus DetachTile(NavMeshPolyRef ref, uint8_t** data, int* size);
    // Detaches the tile and hands its blob back whoever owns it (the caller then owns a blob the
    // mesh owned), so that it can be attached again when a replacement fails.
    NavMeshStatus DetachTileKeepingData(NavMeshPolyRef ref, uint8_t** data, int* size);

    NavMeshPolyRef TileReference(const NavMeshTile* tile) const;
    // The slot, or null for an index outside the slots.
    NavMeshTile* TileAtIndex(int index);
    const NavMeshTile* TileAtIndex(int index) const;
    NavMeshTile* FindTile(int x, int y, int layer) const;
    int CollectTilesInCell(int x, int y, NavMeshTile** tiles, int capacity) const;
    int CollectNeighbourTiles(int x, int y, int side, NavMeshTile** tiles, int capacity) const;
    // Checks reference, tile index and salt only.
    NavMeshTile* ResolveTile(NavMeshPolyRef ref) const;
    NavMeshStatus ResolvePolygon(NavMeshPolyRef ref, const NavMeshTile** tile, const NavPolygon** poly) const;
    // No checks: for references known to be valid.
    void ResolvePolygonUnchecked(NavMeshPolyRef ref, const NavMeshTile** tile, const NavPolygon** poly) const;
    bool IsPolygonReferenceValid(NavMeshPolyRef ref) const;

    // Hands every ground polygon whose box overlaps the query box to the visitor. Non-finite
    // input is refused with kNavMeshInvalidParam.
    NavMeshStatus CollectPolygonsInBox(const float* centre, const float* extents, NavMeshPolygonVisitor& visitor) const;
    void CollectPolygonsInTileBox(const NavMeshTile* tile, const float* centre, const float* extents,
                                  NavMeshPolygonVisitor& visitor) const;
    // The polygon of the tile nearest to centre among those overlapping the box (0: none); its
    // closest point goes to nearest when given.
    NavMeshPolyRef NearestPolygonInTile(const NavMeshTile* tile, const float* centre, const float* extents,
                                        float* nearest) const;
    // The point of the polygon's detail surface (or triangle fan, tile flag bit 0) nearest to pos.
    void ClosestPointOnPolygonInTile(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                     float* closest) const;

    // References.
    NavMeshPolyRef EncodePolyRef(uint32_t salt, uint32_t tileIndex, uint32_t polyIndex) const;
    uint32_t DecodeSalt(NavMeshPolyRef ref) const;
    uint32_t DecodeTileIndex(NavMeshPolyRef ref) const;
    uint32_t DecodePolyIndex(NavMeshPolyRef ref) const;
    // The reference of polygon 0 of the tile (its tile reference), to be or-ed with a polygon index.
    NavMeshPolyRef PolyRefBase(const NavMeshTile* tile) const;
    int SlotIndex(const NavMeshTile* tile) const { return int(tile - m_Tiles); }
    // How many polygon indices the polygon field holds (tile polygons and run-time connections).
    uint64_t PolyIndexCapacity() const { return uint64_t(1) << m_PolyBits; }

    uint32_t GetSaltBits() const { return m_SaltBits; }
    uint32_t GetTileBits() const { return m_TileBits; }
    uint32_t GetPolyBits() const { return m_PolyBits; }
    int GetMaxTiles() const { return m_MaxTiles; }
    int GetTileCount() const { return m_TileCount; }
    int GetLookupSize() const { return m_LookupSize; }
    const float* GetOrigin() const { return m_Origin; }
    float GetTileWidth() const { return m_TileWidth; }
    float GetTileHeight() const { return m_TileHeight; }
    // The grid cell of a world position; false for a non-finite one.
    bool CellOfPosition(const float* pos, int& x, int& y) const;

    // Starts at 1, advanced by every change of an off-mesh connection; never 0.
    uint32_t GetChangeCounter() const { return m_ChangeCounter; }
    void AdvanceChangeCounter();

    DynamicLinkTable& GetDynamicLinkTable(int slot) { return m_SideTables[slot]; }
    const DynamicLinkTable& GetDynamicLinkTable(int slot) const { return m_SideTables[slot]; }

private:
    friend struct TiledNavMeshTestAccess;

    void FreeAll();
    NavMeshStatus CheckTileForMesh(const uint8_t* data, int size) const;
    uint32_t AllocLink(NavMeshTile* tile);
    // A link from poly (of tile) to ref over the given edge and side, at the front of its list
    // (bmin, bmax 0); null when the tile has no free link.
    NavPolyLink* PushLink(NavMeshTile* tile, NavPolygon& poly, NavMeshPolyRef ref, uint8_t edge, uint8_t side);
    // The polygon of tile nearest to a connection end p (searched within the connection's radius
    // and climb) whose nearest point lies within the radius horizontally, with that point; 0 when none.
    NavMeshPolyRef SnapConnectionEnd(const NavMeshTile* tile, const NavOffMeshConnection& con, float climb,
                                     const float* p, float* nearest) const;
    void FreeLink(NavMeshTile* tile, uint32_t link);
    void LinkInternalEdges(NavMeshTile* tile);
    void LinkTileOffMeshConnections(NavMeshTile* tile);
    void LinkBorderEdges(NavMeshTile* tile, NavMeshTile* target, int side);
    void LinkIncomingOffMeshConnections(NavMeshTile* tile, NavMeshTile* target, int side);
    void UnlinkBorderEdges(NavMeshTile* tile, NavMeshTile* target);
    int FindBorderPartners(const float* va, const float* vb, const NavMeshTile* target, int side,
                           NavMeshPolyRef* partners, float* overlaps, int capacity) const;
    void CollectCellPolygons(int x, int y, const float* centre, const float* extents, NavMeshPolygonVisitor& visitor) const;

    DynamicLinkTable* m_SideTables;
    float m_Origin[3];
    float m_TileWidth;
    float m_TileHeight;
    int32_t m_MaxTiles;
    int32_t m_LookupSize;
    int32_t m_LookupMask;
    int32_t m_TileCount;
    NavMeshTile** m_PositionLookup;
    NavMeshTile* m_NextFree;
    NavMeshTile* m_Tiles;
    uint32_t m_SaltBits;
    uint32_t m_TileBits;
    uint32_t m_PolyBits;
    uint32_t m_ChangeCounter;
};

// A new empty mesh (change counter 1), or null when out of memory.
TiledNavMesh* CreateTiledNavMesh();
// Frees everything the mesh owns; null does nothing.
void DestroyTiledNavMesh(TiledNavMesh* mesh);

// The reference decoders and the polygon resolution are on every search's path: inline.
// A field of 32 bits or more shifts everything out.
inline uint32_t TiledNavMesh::DecodeSalt(NavMeshPolyRef ref) const
{
    const uint32_t shift = m_PolyBits + m_TileBits;
    return (shift >= 32 ? 0u : ref >> shift) & (m_SaltBits >= 32 ? 0xFFFFFFFFu : (1u << m_SaltBits) - 1u);
}

inline uint32_t TiledNavMesh::DecodeTileIndex(NavMeshPolyRef ref) const
{
    return (m_PolyBits >= 32 ? 0u : ref >> m_PolyBits) & (m_TileBits >= 32 ? 0xFFFFFFFFu : (1u << m_TileBits) - 1u);
}

inline uint32_t TiledNavMesh::DecodePolyIndex(NavMeshPolyRef ref) const
{
    return ref & (m_PolyBits >= 32 ? 0xFFFFFFFFu : (1u << m_PolyBits) - 1u);
}

inline NavMeshStatus TiledNavMesh::ResolvePolygon(NavMeshPolyRef ref, const NavMeshTile** tile, const NavPolygon** poly) const
{
    if (ref == 0)
        return kNavMeshFailure;
    if (m_Tiles == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const uint32_t tileIndex = DecodeTileIndex(ref);
    const uint32_t polyIndex = DecodePolyIndex(ref);
    if (tileIndex >= uint32_t(m_MaxTiles))
        return kNavMeshFailure | kNavMeshInvalidParam;
    const NavMeshTile* t = &m_Tiles[tileIndex];
    if (t->salt != DecodeSalt(ref) || t->header == nullptr || polyIndex >= uint32_t(t->header->polyCount))
        return kNavMeshFailure | kNavMeshInvalidParam;
    if (tile != nullptr)
        *tile = t;
    if (poly != nullptr)
        *poly = &t->polys[polyIndex];
    return kNavMeshSuccess;
}

// The tile set's head (magic and version first); kNavMeshInvalidParam when the bytes are too few
// for it or for the entries the count states.
NavMeshStatus ReadNavTileSetHeader(const void* data, size_t size, NavTileSetHeader& header);
// Entry index of a checked tile set: its head and data (within size), false when it does not fit.
bool FindNavTileSetEntry(const void* data, size_t size, int index, NavTileSetEntryHeader& entry,
                         const uint8_t** entryData);
