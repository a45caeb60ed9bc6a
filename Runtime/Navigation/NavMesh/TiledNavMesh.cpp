#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/NavTileData.h"

namespace
{
const NavMeshStatus kMeshRefused = kNavMeshFailure | kNavMeshInvalidParam;

uint32_t NextPowerOfTwo(uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

uint32_t Log2(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

uint32_t FieldMask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }
uint32_t ShiftLeft(uint32_t v, uint32_t bits) { return bits >= 32 ? 0u : v << bits; }

int CellHash(int x, int y, int mask)
{
    const uint32_t h = uint32_t(x) * 0x8da6b343u + uint32_t(y) * 0xd8163841u;
    return int(h & uint32_t(mask));
}

// floor(v) clamped into the int range; v must not be NaN.
int FloorToCell(float v)
{
    const float f = std::floor(v);
    if (f <= -2147483648.0f)
        return INT32_MIN;
    if (f >= 2147483647.0f)
        return INT32_MAX;
    return int(f);
}

// Tree coordinates: the integer part of a clamped, non-negative value.
uint32_t QuantiseTreeCoordinate(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return uint32_t(v);
}

bool OffsetCell(int x, int y, int side, int& nx, int& ny)
{
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int64_t ox = int64_t(x) + kDx[side & 7];
    const int64_t oy = int64_t(y) + kDy[side & 7];
    if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX)
        return false;
    nx = int(ox);
    ny = int(oy);
    return true;
}

float DistanceSqr3(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Slab coordinate and end points of a border edge (sides 0/4 along z, 2/6 along x).
float SlabCoordinate(const float* va, int side)
{
    if (side == 0 || side == 4)
        return va[0];
    if (side == 2 || side == 6)
        return va[2];
    return 0.0f;
}

void SlabEndPoints(const float* va, const float* vb, float* bmin, float* bmax, int side)
{
    int axis = -1;
    if (side == 0 || side == 4)
        axis = 2;
    else if (side == 2 || side == 6)
        axis = 0;
    if (axis < 0)
    {
        bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
        return;
    }
    if (va[axis] < vb[axis])
    {
        bmin[0] = va[axis];
        bmin[1] = va[1];
        bmax[0] = vb[axis];
        bmax[1] = vb[1];
    }
    else
    {
        bmin[0] = vb[axis];
        bmin[1] = vb[1];
        bmax[0] = va[axis];
        bmax[1] = va[1];
    }
}

bool OverlapSlabs(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    // The two edges overlap along the slab, and their heights meet or stay within a step.
    const float minx = std::max(amin[0] + px, bmin[0] + px);
    const float maxx = std::min(amax[0] - px, bmax[0] - px);
    if (minx > maxx)
        return false;
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    const float aminy = ad * minx + ak;
    const float amaxy = ad * maxx + ak;
    const float bminy = bd * minx + bk;
    const float bmaxy = bd * maxx + bk;
    const float dmin = bminy - aminy;
    const float dmax = bmaxy - amaxy;
    if (dmin * dmax < 0.0f)
        return true;
    const float threshold = (py * 2.0f) * (py * 2.0f);
    return dmin * dmin <= threshold || dmax * dmax <= threshold;
}

uint8_t PortalByte(float t)
{
    if (t < 0.0f)
        return 0;
    if (t > 1.0f)
        return 255;
    return uint8_t(t * 255.0f);
}

// Keeps the polygon nearest (3D) to a point among those visited.
class NearestPolygonVisitor : public NavMeshPolygonVisitor
{
public:
    NearestPolygonVisitor(const TiledNavMesh& mesh, const float* centre) : m_Mesh(mesh), m_Centre(centre) {}
    void Visit(const NavMeshTile* tile, const NavMeshPolyRef* refs, const NavPolygon* const* polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
            m_Mesh.ClosestPointOnPolygonInTile(tile, polys[i], m_Centre, closest);
            const float d = DistanceSqr3(m_Centre, closest);
            if (d < m_NearestDistance)
            {
                m_NearestDistance = d;
                m_Nearest = refs[i];
                std::memcpy(m_NearestPoint, closest, sizeof(closest));
            }
        }
    }
    NavMeshPolyRef m_Nearest = 0;
    float m_NearestDistance = FLT_MAX;
    float m_NearestPoint[3] = {0.0f, 0.0f, 0.0f};

private:
    const TiledNavMesh& m_Mesh;
    const float* m_Centre;
};
}

// ---------------------------------------------------------------------------------------------
// Life cycle and grid

TiledNavMesh::TiledNavMesh()
    : m_SideTables(nullptr), m_Origin{0.0f, 0.0f, 0.0f}, m_TileWidth(0.0f), m_TileHeight(0.0f), m_MaxTiles(0),
      m_LookupSize(0), m_LookupMask(0), m_TileCount(0), m_PositionLookup(nullptr), m_NextFree(nullptr),
      m_Tiles(nullptr), m_SaltBits(0), m_TileBits(0), m_PolyBits(0), m_ChangeCounter(1)
{
}

TiledNavMesh::~TiledNavMesh()
{
    FreeAll();
}

void TiledNavMesh::FreeAll()
{
    if (m_SideTables != nullptr)
        for (int i = 0; i < m_MaxTiles; ++i)
            FreeDynamicLinkTable(m_SideTables[i]);
    if (m_Tiles != nullptr)
        for (int i = 0; i < m_MaxTiles; ++i)
            if (m_Tiles[i].header != nullptr && (m_Tiles[i].flags & kNavTileFreeData))
                NavMeshFree(m_Tiles[i].data);
    NavMeshFree(m_PositionLookup);
    NavMeshFree(m_Tiles);
    NavMeshFree(m_SideTables);
    m_PositionLookup = nullptr;
    m_Tiles = nullptr;
    m_SideTables = nullptr;
    m_NextFree = nullptr;
    m_MaxTiles = 0;
    m_TileCount = 0;
    m_LookupSize = 0;
    m_LookupMask = 0;
}

TiledNavMesh* CreateTiledNavMesh()
{
    void* block = NavMeshAlloc(sizeof(TiledNavMesh));
    return block != nullptr ? new (block) TiledNavMesh() : nullptr;
}

void DestroyTiledNavMesh(TiledNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    mesh->~TiledNavMesh();
    NavMeshFree(mesh);
}

NavMeshStatus TiledNavMesh::InitGrid(const NavGridParams& params, int slotCount)
{
    if (m_Tiles != nullptr)
        return kMeshRefused;
    if (!std::isfinite(params.origin[0]) || !std::isfinite(params.origin[1]) || !std::isfinite(params.origin[2]) ||
        !std::isfinite(params.tileWidth) || !std::isfinite(params.tileHeight) || !(params.tileWidth > 0.0f) ||
        !(params.tileHeight > 0.0f) || params.maxTiles < 1 || params.maxPolys < 1 || slotCount < 1)
        return kMeshRefused;
    // The three fields share the 32 bits: fewer than 10 salt bits (or fields that overlap) refuse.
    const uint32_t tileBits = Log2(NextPowerOfTwo(uint32_t(params.maxTiles)));
    const uint32_t polyBits = Log2(NextPowerOfTwo(uint32_t(params.maxPolys)));
    const int32_t saltBits = 32 - int32_t(tileBits) - int32_t(polyBits);
    if (saltBits < 10)
        return kMeshRefused;
    // Every slot needs a tile index of its own.
    if (uint64_t(slotCount) > (uint64_t(1) << tileBits))
        return kMeshRefused;

    const int lookupSize = int(NextPowerOfTwo(uint32_t(slotCount / 4 > 0 ? slotCount / 4 : 1)));
    m_SideTables = static_cast<DynamicLinkTable*>(NavMeshAlloc(sizeof(DynamicLinkTable) * size_t(slotCount)));
    m_Tiles = static_cast<NavMeshTile*>(NavMeshAlloc(sizeof(NavMeshTile) * size_t(slotCount)));
    m_PositionLookup = static_cast<NavMeshTile**>(NavMeshAlloc(sizeof(NavMeshTile*) * size_t(lookupSize)));
    if (m_SideTables == nullptr || m_Tiles == nullptr || m_PositionLookup == nullptr)
    {
        NavMeshFree(m_SideTables);
        NavMeshFree(m_Tiles);
        NavMeshFree(m_PositionLookup);
        m_SideTables = nullptr;
        m_Tiles = nullptr;
        m_PositionLookup = nullptr;
        return kNavMeshFailure | kNavMeshOutOfMemory;
    }
    std::memcpy(m_Origin, params.origin, sizeof(m_Origin));
    m_TileWidth = params.tileWidth;
    m_TileHeight = params.tileHeight;
    m_MaxTiles = slotCount;
    m_LookupSize = lookupSize;
    m_LookupMask = lookupSize - 1;
    m_TileCount = 0;
    std::memset(m_Tiles, 0, sizeof(NavMeshTile) * size_t(slotCount));
    std::memset(m_PositionLookup, 0, sizeof(NavMeshTile*) * size_t(lookupSize));
    m_NextFree = nullptr;
    for (int i = slotCount - 1; i >= 0; --i)
    {
        InitDynamicLinkTable(m_SideTables[i]);
        m_Tiles[i].salt = 1;
        m_Tiles[i].linksFreeList = kNavNullLink;
        m_Tiles[i].next = m_NextFree;
        m_NextFree = &m_Tiles[i];
    }
    m_TileBits = tileBits;
    m_PolyBits = polyBits;
    m_SaltBits = uint32_t(saltBits > 31 ? 31 : saltBits);
    return kNavMeshSuccess;
}

NavMeshStatus ReadNavTileSetHeader(const void* data, size_t size, NavTileSetHeader& header)
{
    if (data == nullptr || size < 8)
        return kMeshRefused;
    std::memcpy(&header, data, size < sizeof(header) ? 8 : sizeof(header));
    if (header.magic != kNavTileSetMagic)
        return kNavMeshFailure | kNavMeshWrongMagic;
    if (header.version != kNavTileSetVersion)
        return kNavMeshFailure | kNavMeshWrongVersion;
    if (size < sizeof(header) || header.tileCount < 0 ||
        uint64_t(header.tileCount) > (size - sizeof(header)) / sizeof(NavTileSetEntryHeader))
        return kMeshRefused;
    // Every entry's head and data lie inside the bytes.
    uint64_t at = sizeof(header);
    for (int32_t i = 0; i < header.tileCount; ++i)
    {
        NavTileSetEntryHeader entry;
        if (at + sizeof(entry) > size)
            return kMeshRefused;
        std::memcpy(&entry, static_cast<const uint8_t*>(data) + at, sizeof(entry));
        if (entry.dataSize < 0 || at + sizeof(entry) + uint64_t(entry.dataSize) > size)
            return kMeshRefused;
        at += sizeof(entry) + uint64_t(entry.dataSize);
    }
    return kNavMeshSuccess;
}

bool FindNavTileSetEntry(const void* data, size_t size, int index, NavTileSetEntryHeader& entry, const uint8_t** entryData)
{
    NavTileSetHeader header;
    if (NavMeshStatusFailed(ReadNavTileSetHeader(data, size, header)) || index < 0 || index >= header.tileCount)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint64_t at = sizeof(header);
    for (int i = 0;; ++i)
    {
        std::memcpy(&entry, bytes + at, sizeof(entry));
        if (i == index)
        {
            *entryData = bytes + at + sizeof(entry);
            return true;
        }
        at += sizeof(entry) + uint64_t(entry.dataSize);
    }
}

namespace
{
// A 16-byte aligned copy of an entry's data, owned by the caller (NavMeshFree).
uint8_t* CopyTileData(const uint8_t* data, int32_t size)
{
    uint8_t* copy = static_cast<uint8_t*>(NavMeshAlloc(size_t(size)));
    if (copy != nullptr)
        std::memcpy(copy, data, size_t(size));
    return copy;
}
}

NavMeshStatus TiledNavMesh::LoadTileSet(const void* data, size_t size)
{
    if (m_Tiles != nullptr)
        return kMeshRefused;
    NavTileSetHeader header;
    const NavMeshStatus status = ReadNavTileSetHeader(data, size, header);
    if (NavMeshStatusFailed(status))
        return status;
    if (header.tileCount == 0)
    {
        // An empty mesh: no lookup, every operation finds nothing.
        m_TileCount = 0;
        return kNavMeshSuccess;
    }
    const NavMeshStatus init = InitGrid(header.params, header.tileCount);
    if (NavMeshStatusFailed(init))
        return init;
    // The entries were checked against the size by ReadNavTileSetHeader.
    const uint8_t* at = static_cast<const uint8_t*>(data) + sizeof(NavTileSetHeader);
    for (int i = 0; i < header.tileCount; ++i)
    {
        NavTileSetEntryHeader entry;
        std::memcpy(&entry, at, sizeof(entry));
        const uint8_t* entryData = at + sizeof(entry);
        at = entryData + entry.dataSize;
        if (entry.tileRef == 0 || entry.dataSize == 0)
            continue;
        uint8_t* copy = CopyTileData(entryData, entry.dataSize);
        if (copy == nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        const NavMeshStatus attached = AttachTile(copy, entry.dataSize, kNavTileFreeData, entry.tileRef, nullptr);
        if (NavMeshStatusFailed(attached))
        {
            NavMeshFree(copy);
            return attached;
        }
    }
    return kNavMeshSuccess;
}

NavMeshStatus TiledNavMesh::ReloadTileFromSet(const void* data, size_t size, int tileIndex)
{
    NavTileSetHeader header;
    const NavMeshStatus status = ReadNavTileSetHeader(data, size, header);
    if (NavMeshStatusFailed(status))
        return status;
    if (m_Tiles == nullptr || tileIndex < 0 || tileIndex >= header.tileCount || tileIndex >= m_MaxTiles)
        return kNavMeshFailure;
    NavTileSetEntryHeader entry;
    const uint8_t* entryData = nullptr;
    FindNavTileSetEntry(data, size, tileIndex, entry, &entryData);
    NavMeshTile* slot = &m_Tiles[tileIndex];
    if (entry.tileRef == 0 || entry.dataSize == 0)
    {
        // Baked as no tile: the slot ends empty.
        DetachTile(TileReference(slot), nullptr, nullptr);
        return kNavMeshFailure;
    }
    // A damaged entry or a failed copy leaves the slot's tile in place.
    uint8_t* copy = CopyTileData(entryData, entry.dataSize);
    if (copy == nullptr)
        return kNavMeshFailure | kNavMeshOutOfMemory;
    const NavMeshStatus checked = CheckTileForMesh(copy, entry.dataSize);
    if (NavMeshStatusFailed(checked))
    {
        NavMeshFree(copy);
        return checked;
    }
    if (slot->header != nullptr)
        DetachTile(TileReference(slot), nullptr, nullptr);
    // Back into the same slot, with the salt the detach advanced to.
    const NavMeshStatus attached =
        AttachTile(copy, entry.dataSize, kNavTileFreeData, EncodePolyRef(slot->salt, uint32_t(tileIndex), 0), nullptr);
    if (NavMeshStatusFailed(attached))
        NavMeshFree(copy);
    return attached;
}

// ---------------------------------------------------------------------------------------------
// References and lookups

NavMeshPolyRef TiledNavMesh::EncodePolyRef(uint32_t salt, uint32_t tileIndex, uint32_t polyIndex) const
{
    return ShiftLeft(salt & FieldMask(m_SaltBits), m_PolyBits + m_TileBits) |
           ShiftLeft(tileIndex & FieldMask(m_TileBits), m_PolyBits) | (polyIndex & FieldMask(m_PolyBits));
}

NavMeshPolyRef TiledNavMesh::PolyRefBase(const NavMeshTile* tile) const
{
    return tile != nullptr ? EncodePolyRef(tile->salt, uint32_t(tile - m_Tiles), 0) : 0;
}

NavMeshPolyRef TiledNavMesh::TileReference(const NavMeshTile* tile) const
{
    return PolyRefBase(tile);
}

NavMeshTile* TiledNavMesh::TileAtIndex(int index)
{
    return index >= 0 && index < m_MaxTiles ? &m_Tiles[index] : nullptr;
}

const NavMeshTile* TiledNavMesh::TileAtIndex(int index) const
{
    return index >= 0 && index < m_MaxTiles ? &m_Tiles[index] : nullptr;
}

int TiledNavMesh::CollectTilesInCell(int x, int y, NavMeshTile** tiles, int capacity) const
{
    if (m_PositionLookup == nullptr)
        return 0;
    int n = 0;
    for (NavMeshTile* tile = m_PositionLookup[CellHash(x, y, m_LookupMask)]; tile != nullptr; tile = tile->next)
        if (tile->header != nullptr && tile->header->x == x && tile->header->y == y && n < capacity)
            tiles[n++] = tile;
    return n;
}

NavMeshTile* TiledNavMesh::FindTile(int x, int y, int layer) const
{
    if (m_PositionLookup == nullptr)
        return nullptr;
    for (NavMeshTile* tile = m_PositionLookup[CellHash(x, y, m_LookupMask)]; tile != nullptr; tile = tile->next)
        if (tile->header != nullptr && tile->header->x == x && tile->header->y == y && tile->header->layer == layer)
            return tile;
    return nullptr;
}

int TiledNavMesh::CollectNeighbourTiles(int x, int y, int side, NavMeshTile** tiles, int capacity) const
{
    int nx, ny;
    if (side < 0 || side > 7 || !OffsetCell(x, y, side, nx, ny))
        return 0;
    return CollectTilesInCell(nx, ny, tiles, capacity);
}

NavMeshTile* TiledNavMesh::ResolveTile(NavMeshPolyRef ref) const
{
    if (ref == 0 || m_Tiles == nullptr)
        return nullptr;
    const uint32_t tileIndex = DecodeTileIndex(ref);
    if (tileIndex >= uint32_t(m_MaxTiles) || m_Tiles[tileIndex].salt != DecodeSalt(ref))
        return nullptr;
    return &m_Tiles[tileIndex];
}

void TiledNavMesh::ResolvePolygonUnchecked(NavMeshPolyRef ref, const NavMeshTile** tile, const NavPolygon** poly) const
{
    const NavMeshTile* t = &m_Tiles[DecodeTileIndex(ref)];
    *tile = t;
    *poly = &t->polys[DecodePolyIndex(ref)];
}

bool TiledNavMesh::IsPolygonReferenceValid(NavMeshPolyRef ref) const
{
    return !NavMeshStatusFailed(ResolvePolygon(ref, nullptr, nullptr));
}

bool TiledNavMesh::CellOfPosition(const float* pos, int& x, int& y) const
{
    if (!std::isfinite(pos[0]) || !std::isfinite(pos[2]) || !(m_TileWidth > 0.0f) || !(m_TileHeight > 0.0f))
        return false;
    const float fx = (pos[0] - m_Origin[0]) / m_TileWidth;
    const float fy = (pos[2] - m_Origin[2]) / m_TileHeight;
    if (std::isnan(fx) || std::isnan(fy))
        return false;
    x = FloorToCell(fx);
    y = FloorToCell(fy);
    return true;
}

void TiledNavMesh::AdvanceChangeCounter()
{
    ++m_ChangeCounter;
    if (m_ChangeCounter == 0)
        m_ChangeCounter = 1;
}

// ---------------------------------------------------------------------------------------------
// Attaching and detaching

NavMeshStatus TiledNavMesh::CheckTileForMesh(const uint8_t* data, int size) const
{
    if (size < 0)
        return kMeshRefused;
    const NavMeshStatus status = ValidateNavTileData(data, size_t(size));
    if (NavMeshStatusFailed(status))
        return status;
    // Every polygon index must fit the reference's polygon field.
    const NavTileHeader* header = reinterpret_cast<const NavTileHeader*>(data);
    if (uint64_t(header->polyCount) > PolyIndexCapacity())
        return kMeshRefused;
    return kNavMeshSuccess;
}

uint32_t TiledNavMesh::AllocLink(NavMeshTile* tile)
{
    if (tile->linksFreeList == kNavNullLink)
        return kNavNullLink;
    const uint32_t link = tile->linksFreeList;
    tile->linksFreeList = tile->links[link].next;
    return link;
}

NavPolyLink* TiledNavMesh::PushLink(NavMeshTile* tile, NavPolygon& poly, NavMeshPolyRef ref, uint8_t edge,
                                    uint8_t side)
{
    const uint32_t idx = AllocLink(tile);
    if (idx == kNavNullLink)
        return nullptr;
    NavPolyLink& link = tile->links[idx];
    link.ref = ref;
    link.edge = edge;
    link.side = side;
    link.bmin = link.bmax = 0;
    link.next = poly.firstLink;
    poly.firstLink = idx;
    return &link;
}

NavMeshPolyRef TiledNavMesh::SnapConnectionEnd(const NavMeshTile* tile, const NavOffMeshConnection& con, float climb,
                                               const float* p, float* nearest) const
{
    const float extents[3] = {con.radius, climb, con.radius};
    const NavMeshPolyRef ref = NearestPolygonInTile(tile, p, extents, nearest);
    if (ref == 0)
        return 0;
    const float dx = nearest[0] - p[0], dz = nearest[2] - p[2];
    return dx * dx + dz * dz > con.radius * con.radius ? 0 : ref;
}

void TiledNavMesh::FreeLink(NavMeshTile* tile, uint32_t link)
{
    tile->links[link].next = tile->linksFreeList;
    tile->linksFreeList = link;
}

NavMeshStatus TiledNavMesh::AttachTile(uint8_t* data, int size, int flags, NavMeshPolyRef wanted, NavMeshPolyRef* result)
{
    if (m_Tiles == nullptr)
        return kMeshRefused;
    const NavMeshStatus checked = CheckTileForMesh(data, size);
    if (NavMeshStatusFailed(checked))
        return checked;
    NavTileHeader* header = reinterpret_cast<NavTileHeader*>(data);
    if (FindTile(header->x, header->y, header->layer) != nullptr)
        return kNavMeshFailure;

    NavMeshTile* tile = nullptr;
    uint32_t salt = 0;
    if (wanted != 0)
    {
        const uint32_t tileIndex = DecodeTileIndex(wanted);
        salt = DecodeSalt(wanted);
        // A salt of 0 could make a polygon reference 0, which names no polygon.
        if (salt == 0)
            return kMeshRefused;
        if (tileIndex >= uint32_t(m_MaxTiles) || m_Tiles[tileIndex].header != nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        tile = &m_Tiles[tileIndex];
    }
    else
    {
        if (m_NextFree == nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        tile = m_NextFree;
        salt = tile->salt;
    }
    // The run-time link heads are the only allocation; nothing has changed if it fails.
    int32_t* heads = static_cast<int32_t*>(NavMeshAlloc(sizeof(int32_t) * size_t(header->polyCount)));
    if (heads == nullptr)
        return kNavMeshFailure | kNavMeshOutOfMemory;

    // Off the free list.
    if (m_NextFree == tile)
        m_NextFree = tile->next;
    else
    {
        NavMeshTile* previous = m_NextFree;
        while (previous->next != tile)
            previous = previous->next;
        previous->next = tile->next;
    }
    tile->salt = salt;
    const int bucket = CellHash(header->x, header->y, m_LookupMask);
    tile->next = m_PositionLookup[bucket];
    m_PositionLookup[bucket] = tile;

    const NavTileSectionOffsets s = NavTileSections(*header);
    tile->verts = reinterpret_cast<float*>(data + s.verts);
    tile->polys = reinterpret_cast<NavPolygon*>(data + s.polys);
    tile->links = reinterpret_cast<NavPolyLink*>(data + s.links);
    tile->detailMeshes = reinterpret_cast<NavDetailMesh*>(data + s.detailMeshes);
    tile->detailVerts = reinterpret_cast<float*>(data + s.detailVerts);
    tile->detailTris = reinterpret_cast<NavDetailTriangle*>(data + s.detailTris);
    tile->bvTree = header->bvNodeCount > 0 ? reinterpret_cast<NavBoundsNode*>(data + s.bvTree) : nullptr;
    tile->offMeshCons = reinterpret_cast<NavOffMeshConnection*>(data + s.offMeshCons);
    tile->linksFreeList = header->maxLinkCount > 0 ? 0 : kNavNullLink;
    for (int32_t i = 0; i < header->maxLinkCount; ++i)
        tile->links[i].next = i + 1 < header->maxLinkCount ? uint32_t(i + 1) : kNavNullLink;
    tile->data = data;
    tile->dataSize = size;
    tile->flags = uint32_t(flags);
    tile->header = header;

    LinkInternalEdges(tile);
    LinkTileOffMeshConnections(tile);

    NavMeshTile* neighbours[kMaxTilesPerCell];
    int n = CollectTilesInCell(header->x, header->y, neighbours, kMaxTilesPerCell);
    for (int j = 0; j < n; ++j)
    {
        if (neighbours[j] == tile)
            continue;
        LinkBorderEdges(tile, neighbours[j], -1);
        LinkBorderEdges(neighbours[j], tile, -1);
        LinkIncomingOffMeshConnections(tile, neighbours[j], -1);
        LinkIncomingOffMeshConnections(neighbours[j], tile, -1);
    }
    for (int side = 0; side < 8; ++side)
    {
        n = CollectNeighbourTiles(header->x, header->y, side, neighbours, kMaxTilesPerCell);
        const int opposite = (side + 4) & 7;
        for (int j = 0; j < n; ++j)
        {
            LinkBorderEdges(tile, neighbours[j], side);
            LinkBorderEdges(neighbours[j], tile, opposite);
            LinkIncomingOffMeshConnections(tile, neighbours[j], side);
            LinkIncomingOffMeshConnections(neighbours[j], tile, opposite);
        }
    }
    if (result != nullptr)
        *result = TileReference(tile);
    PrepareDynamicLinkTable(m_SideTables[SlotIndex(tile)], header->polyCount, heads);
    ++m_TileCount;
    return kNavMeshSuccess;
}

NavMeshStatus TiledNavMesh::DetachTileKeepingData(NavMeshPolyRef ref, uint8_t** data, int* size)
{
    NavMeshTile* tile = ResolveTile(ref);
    if (tile == nullptr || tile->header == nullptr)
        return kMeshRefused;
    tile->flags &= ~uint32_t(kNavTileFreeData);
    return DetachTile(ref, data, size);
}

NavMeshStatus TiledNavMesh::DetachTile(NavMeshPolyRef ref, uint8_t** data, int* size)
{
    if (ref == 0 || m_Tiles == nullptr)
        return kMeshRefused;
    const uint32_t tileIndex = DecodeTileIndex(ref);
    if (tileIndex >= uint32_t(m_MaxTiles))
        return kMeshRefused;
    NavMeshTile* tile = &m_Tiles[tileIndex];
    if (tile->salt != DecodeSalt(ref) || tile->header == nullptr)
        return kMeshRefused;

    DropRuntimeLinksTowardsSlot(*this, int(tileIndex));
    ClearDynamicLinkTable(m_SideTables[tileIndex]);

    const int x = tile->header->x, y = tile->header->y;
    const int bucket = CellHash(x, y, m_LookupMask);
    if (m_PositionLookup[bucket] == tile)
        m_PositionLookup[bucket] = tile->next;
    else
        for (NavMeshTile* previous = m_PositionLookup[bucket]; previous != nullptr; previous = previous->next)
            if (previous->next == tile)
            {
                previous->next = tile->next;
                break;
            }

    NavMeshTile* neighbours[kMaxTilesPerCell];
    int n = CollectTilesInCell(x, y, neighbours, kMaxTilesPerCell);
    for (int j = 0; j < n; ++j)
        if (neighbours[j] != tile)
            UnlinkBorderEdges(neighbours[j], tile);
    for (int side = 0; side < 8; ++side)
    {
        n = CollectNeighbourTiles(x, y, side, neighbours, kMaxTilesPerCell);
        for (int j = 0; j < n; ++j)
            UnlinkBorderEdges(neighbours[j], tile);
    }

    if (tile->flags & kNavTileFreeData)
    {
        NavMeshFree(tile->data);
        if (data != nullptr)
            *data = nullptr;
        if (size != nullptr)
            *size = 0;
    }
    else
    {
        if (data != nullptr)
            *data = tile->data;
        if (size != nullptr)
            *size = tile->dataSize;
    }
    tile->data = nullptr;
    tile->dataSize = 0;
    tile->header = nullptr;
    tile->flags = 0;
    tile->linksFreeList = kNavNullLink;
    tile->polys = nullptr;
    tile->verts = nullptr;
    tile->links = nullptr;
    tile->detailMeshes = nullptr;
    tile->detailVerts = nullptr;
    tile->detailTris = nullptr;
    tile->bvTree = nullptr;
    tile->offMeshCons = nullptr;
    tile->salt = (tile->salt + 1) & FieldMask(m_SaltBits);
    if (tile->salt == 0)
        tile->salt = 1;
    tile->next = m_NextFree;
    m_NextFree = tile;
    --m_TileCount;
    return kNavMeshSuccess;
}

// ---------------------------------------------------------------------------------------------
// Links

void TiledNavMesh::LinkInternalEdges(NavMeshTile* tile)
{
    const NavMeshPolyRef base = PolyRefBase(tile);
    for (int32_t i = 0; i < tile->header->polyCount; ++i)
    {
        NavPolygon& poly = tile->polys[i];
        poly.firstLink = kNavNullLink;
        if (poly.GetType() == kNavPolygonOffMeshConnection)
            continue;
        // Pushed at the front from the last edge down, so each list runs in edge order.
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            if (int16_t(poly.neis[j]) < 1)
                continue;
            PushLink(tile, poly, base | uint32_t(poly.neis[j] - 1), uint8_t(j), kNavInsideTile);
        }
    }
}

void TiledNavMesh::LinkTileOffMeshConnections(NavMeshTile* tile)
{
    const NavMeshPolyRef base = PolyRefBase(tile);
    for (int32_t i = 0; i < tile->header->offMeshConCount; ++i)
    {
        const NavOffMeshConnection& con = tile->offMeshCons[i];
        NavPolygon& poly = tile->polys[con.poly];
        for (int k = 0; k < 2; ++k)
        {
            // The end is linked here only when it lies in this tile.
            if (k == 1 && con.side != kNavInsideTile)
                break;
            const float* p = &con.pos[k * 3];
            float nearest[3];
            const NavMeshPolyRef ref = SnapConnectionEnd(tile, con, tile->header->walkableClimb, p, nearest);
            if (ref == 0)
                continue;
            std::memcpy(&tile->verts[poly.verts[k] * 3], nearest, sizeof(nearest));
            PushLink(tile, poly, ref, uint8_t(k), kNavInsideTile);
            if (k == 0 || (con.flags & kNavOffMeshBidirectional))
                PushLink(tile, tile->polys[DecodePolyIndex(ref)], base | uint32_t(con.poly), 0xFF, kNavInsideTile);
        }
    }
}

int TiledNavMesh::FindBorderPartners(const float* va, const float* vb, const NavMeshTile* target, int side,
                                     NavMeshPolyRef* partners, float* overlaps, int capacity) const
{
    if (target == nullptr || target->header == nullptr)
        return 0;
    float amin[2], amax[2];
    SlabEndPoints(va, vb, amin, amax, side);
    const float apos = SlabCoordinate(va, side);
    const uint16_t m = uint16_t(kNavBorderEdge | side);
    const NavMeshPolyRef base = PolyRefBase(target);
    int n = 0;
    for (int32_t i = 0; i < target->header->polyCount; ++i)
    {
        const NavPolygon& poly = target->polys[i];
        if (poly.GetType() != kNavPolygonGround)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.neis[j] != m)
                continue;
            const float* vc = &target->verts[poly.verts[j] * 3];
            const float* vd = &target->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            if (std::fabs(apos - SlabCoordinate(vc, side)) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            SlabEndPoints(vc, vd, bmin, bmax, side);
            if (!OverlapSlabs(amin, amax, bmin, bmax, 0.01f, target->header->walkableClimb))
                continue;
            if (n < capacity)
            {
                overlaps[n * 2] = std::max(amin[0], bmin[0]);
                overlaps[n * 2 + 1] = std::min(amax[0], bmax[0]);
                partners[n] = base | uint32_t(i);
                ++n;
            }
            break;
        }
    }
    return n;
}

void TiledNavMesh::LinkBorderEdges(NavMeshTile* tile, NavMeshTile* target, int side)
{
    if (tile == nullptr || tile->header == nullptr)
        return;
    for (int32_t i = 0; i < tile->header->polyCount; ++i)
    {
        NavPolygon& poly = tile->polys[i];
        if (poly.GetType() != kNavPolygonGround)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if ((poly.neis[j] & kNavBorderEdge) == 0)
                continue;
            const int direction = poly.neis[j] & 0xFF;
            if (side != -1 && direction != side)
                continue;
            const float* va = &tile->verts[poly.verts[j] * 3];
            const float* vb = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            NavMeshPolyRef partners[4];
            float overlaps[8];
            const int n = FindBorderPartners(va, vb, target, (direction + 4) & 7, partners, overlaps, 4);
            for (int k = 0; k < n; ++k)
            {
                NavPolyLink* pushed = PushLink(tile, poly, partners[k], uint8_t(j), uint8_t(direction));
                if (pushed == nullptr)
                    break;
                NavPolyLink& link = *pushed;
                // The shared part of the edge; diagonal directions never share a straight border.
                link.bmin = 0;
                link.bmax = 255;
                const int axis = (direction == 0 || direction == 4) ? 2 : (direction == 2 || direction == 6) ? 0 : -1;
                if (axis >= 0)
                {
                    float tmin = (overlaps[k * 2] - va[axis]) / (vb[axis] - va[axis]);
                    float tmax = (overlaps[k * 2 + 1] - va[axis]) / (vb[axis] - va[axis]);
                    if (tmin > tmax)
                        std::swap(tmin, tmax);
                    link.bmin = PortalByte(tmin);
                    link.bmax = PortalByte(tmax);
                }
            }
        }
    }
}

void TiledNavMesh::LinkIncomingOffMeshConnections(NavMeshTile* tile, NavMeshTile* target, int side)
{
    if (tile == nullptr || target == nullptr || tile->header == nullptr || target->header == nullptr)
        return;
    // Tiles of one cell match the connections that end inside target itself.
    const uint8_t opposite = side == -1 ? kNavInsideTile : uint8_t((side + 4) & 7);
    const NavMeshPolyRef targetBase = PolyRefBase(target);
    for (int32_t i = 0; i < target->header->offMeshConCount; ++i)
    {
        const NavOffMeshConnection& con = target->offMeshCons[i];
        if (con.side != opposite)
            continue;
        NavPolygon& poly = target->polys[con.poly];
        float nearest[3];
        const NavMeshPolyRef ref = SnapConnectionEnd(tile, con, target->header->walkableClimb, &con.pos[3], nearest);
        if (ref == 0)
            continue;
        std::memcpy(&target->verts[poly.verts[1] * 3], nearest, sizeof(nearest));
        PushLink(target, poly, ref, 1, opposite);
        if (con.flags & kNavOffMeshBidirectional)
            PushLink(tile, tile->polys[DecodePolyIndex(ref)], targetBase | uint32_t(con.poly), 0xFF,
                     side == -1 ? kNavInsideTile : uint8_t(side));
    }
}

void TiledNavMesh::UnlinkBorderEdges(NavMeshTile* tile, NavMeshTile* target)
{
    if (tile == nullptr || tile->header == nullptr)
        return;
    // Every link into target's slot goes, whatever its side: links between layers of a cell
    // (side 0xFF) would otherwise outlive the tile they point into.
    const uint32_t targetIndex = uint32_t(SlotIndex(target));
    for (int32_t i = 0; i < tile->header->polyCount; ++i)
    {
        NavPolygon& poly = tile->polys[i];
        uint32_t previous = kNavNullLink;
        uint32_t j = poly.firstLink;
        while (j != kNavNullLink)
        {
            const uint32_t next = tile->links[j].next;
            if (DecodeTileIndex(tile->links[j].ref) == targetIndex)
            {
                if (previous == kNavNullLink)
                    poly.firstLink = next;
                else
                    tile->links[previous].next = next;
                FreeLink(tile, j);
            }
            else
                previous = j;
            j = next;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Polygon queries

NavMeshStatus TiledNavMesh::CollectPolygonsInBox(const float* centre, const float* extents, NavMeshPolygonVisitor& visitor) const
{
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(centre[k]) || !std::isfinite(extents[k]))
            return kMeshRefused;
    if (m_PositionLookup == nullptr)
        return kNavMeshSuccess;
    const float bmin[3] = {centre[0] - extents[0], centre[1] - extents[1], centre[2] - extents[2]};
    const float bmax[3] = {centre[0] + extents[0], centre[1] + extents[1], centre[2] + extents[2]};
    int minx, miny, maxx, maxy;
    if (!CellOfPosition(bmin, minx, miny) || !CellOfPosition(bmax, maxx, maxy))
        return kMeshRefused;
    if (maxx < minx || maxy < miny)
        return kNavMeshSuccess;
    const uint64_t columns = uint64_t(int64_t(maxx) - minx) + 1, rows = uint64_t(int64_t(maxy) - miny) + 1;
    const uint64_t cellLimit = uint64_t(m_MaxTiles) * 4;
    if (columns <= cellLimit && rows <= cellLimit && columns * rows <= cellLimit)
    {
        for (int y = miny;; ++y)
        {
            for (int x = minx;; ++x)
            {
                CollectCellPolygons(x, y, centre, extents, visitor);
                if (x == maxx)
                    break;
            }
            if (y == maxy)
                break;
        }
        return kNavMeshSuccess;
    }
    // A box over far more cells than there are tiles: visit only the occupied cells, in the same
    // row-then-column order, so the walk is bounded by the tiles and not by the box.
    int64_t lastKey = INT64_MIN;
    for (;;)
    {
        int64_t bestKey = INT64_MAX;
        bool found = false;
        for (int i = 0; i < m_MaxTiles; ++i)
        {
            const NavTileHeader* h = m_Tiles[i].header;
            if (h == nullptr || h->x < minx || h->x > maxx || h->y < miny || h->y > maxy)
                continue;
            const int64_t key = int64_t(h->y) * (int64_t(1) << 32) + (int64_t(h->x) - INT32_MIN);
            if (key > lastKey && key <= bestKey)
            {
                bestKey = key;
                found = true;
            }
        }
        if (!found)
            break;
        const int y = int(bestKey >> 32);
        const int x = int((bestKey & 0xFFFFFFFFll) + INT32_MIN);
        CollectCellPolygons(x, y, centre, extents, visitor);
        lastKey = bestKey;
    }
    return kNavMeshSuccess;
}

void TiledNavMesh::CollectCellPolygons(int x, int y, const float* centre, const float* extents,
                                       NavMeshPolygonVisitor& visitor) const
{
    NavMeshTile* tiles[kMaxTilesPerCell];
    const int n = CollectTilesInCell(x, y, tiles, kMaxTilesPerCell);
    for (int i = 0; i < n; ++i)
        CollectPolygonsInTileBox(tiles[i], centre, extents, visitor);
}

void TiledNavMesh::CollectPolygonsInTileBox(const NavMeshTile* tile, const float* centre, const float* extents,
                                            NavMeshPolygonVisitor& visitor) const
{
    if (tile == nullptr || tile->header == nullptr)
        return;
    const float qmin[3] = {centre[0] - extents[0], centre[1] - extents[1], centre[2] - extents[2]};
    const float qmax[3] = {centre[0] + extents[0], centre[1] + extents[1], centre[2] + extents[2]};
    const NavMeshPolyRef base = PolyRefBase(tile);
    NavMeshPolyRef refs[NavMeshPolygonVisitor::kBatchSize];
    const NavPolygon* polys[NavMeshPolygonVisitor::kBatchSize];
    int n = 0;
    auto add = [&](int32_t index) {
        if (n == NavMeshPolygonVisitor::kBatchSize)
        {
            visitor.Visit(tile, refs, polys, n);
            n = 0;
        }
        refs[n] = base | uint32_t(index);
        polys[n] = &tile->polys[index];
        ++n;
    };

    const NavTileHeader& h = *tile->header;
    if (tile->bvTree != nullptr)
    {
        uint32_t bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k)
        {
            const float lo = std::min(std::max(qmin[k], h.bmin[k]), h.bmax[k]) - h.bmin[k];
            const float hi = std::min(std::max(qmax[k], h.bmin[k]), h.bmax[k]) - h.bmin[k];
            bmin[k] = QuantiseTreeCoordinate(h.bvQuantFactor * lo) & 0xFFFEu;
            bmax[k] = (QuantiseTreeCoordinate(h.bvQuantFactor * hi) + 1) | 1u;
        }
        int32_t i = 0;
        while (i < h.bvNodeCount)
        {
            const NavBoundsNode& node = tile->bvTree[i];
            const bool overlap = bmin[0] <= node.bmax[0] && bmax[0] >= node.bmin[0] && bmin[1] <= node.bmax[1] &&
                                 bmax[1] >= node.bmin[1] && bmin[2] <= node.bmax[2] && bmax[2] >= node.bmin[2];
            const bool leaf = node.index >= 0;
            if (leaf && overlap)
                add(node.index);
            if (overlap || leaf)
                ++i;
            else
                i += -node.index;
        }
    }
    else
    {
        for (int32_t i = 0; i < h.polyCount; ++i)
        {
            const NavPolygon& poly = tile->polys[i];
            if (poly.GetType() == kNavPolygonOffMeshConnection)
                continue;
            const float* v = &tile->verts[poly.verts[0] * 3];
            float pmin[3] = {v[0], v[1], v[2]}, pmax[3] = {v[0], v[1], v[2]};
            for (int j = 1; j < poly.vertCount; ++j)
            {
                v = &tile->verts[poly.verts[j] * 3];
                for (int k = 0; k < 3; ++k)
                {
                    pmin[k] = std::min(pmin[k], v[k]);
                    pmax[k] = std::max(pmax[k], v[k]);
                }
            }
            if (qmin[0] <= pmax[0] && qmax[0] >= pmin[0] && qmin[1] <= pmax[1] && qmax[1] >= pmin[1] &&
                qmin[2] <= pmax[2] && qmax[2] >= pmin[2])
                add(i);
        }
    }
    if (n > 0)
        visitor.Visit(tile, refs, polys, n);
}

NavMeshPolyRef TiledNavMesh::NearestPolygonInTile(const NavMeshTile* tile, const float* centre, const float* extents,
                                                  float* nearest) const
{
    NearestPolygonVisitor visitor(*this, centre);
    CollectPolygonsInTileBox(tile, centre, extents, visitor);
    if (nearest != nullptr)
        std::memcpy(nearest, visitor.m_NearestPoint, sizeof(visitor.m_NearestPoint));
    return visitor.m_Nearest;
}

void TiledNavMesh::ClosestPointOnPolygonInTile(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                               float* closest) const
{
    float best = FLT_MAX;
    if (tile->header->flags & kNavTileFlagPolygonFans)
    {
        closest[0] = closest[1] = closest[2] = FLT_MAX;
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        for (int i = 1; i + 1 < poly->vertCount; ++i)
        {
            float pt[3];
            ClosestPointOnTriangle(pt, pos, v0, &tile->verts[poly->verts[i] * 3], &tile->verts[poly->verts[i + 1] * 3]);
            const float d = DistanceSqr3(pos, pt);
            if (d < best)
            {
                best = d;
                std::memcpy(closest, pt, sizeof(pt));
            }
        }
        return;
    }
    const NavDetailMesh& dm = tile->detailMeshes[poly - tile->polys];
    for (int j = 0; j < dm.triCount; ++j)
    {
        const NavDetailTriangle& tri = tile->detailTris[dm.triBase + j];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = tri.v[k] < poly->vertCount ? &tile->verts[poly->verts[tri.v[k]] * 3]
                                              : &tile->detailVerts[(dm.vertBase + (tri.v[k] - poly->vertCount)) * 3];
        float pt[3];
        ClosestPointOnTriangle(pt, pos, v[0], v[1], v[2]);
        const float d = DistanceSqr3(pos, pt);
        if (d < best)
        {
            best = d;
            std::memcpy(closest, pt, sizeof(pt));
        }
    }
}
