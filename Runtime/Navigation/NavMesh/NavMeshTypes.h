#pragma once

// The navigation runtime's shared words and the stored records of the baked nav-mesh data: the
// tile set (grid parameters and a list of tiles) and the tile blob, whose records the runtime uses
// in place after copying the blob into 16-byte aligned memory. Every record is little-endian, on
// a 4-byte boundary of its blob, and has the size asserted below; nothing here allocates.

#include <cstddef>
#include <cstdint>

// The 32-bit name of a polygon: salt, tile slot and polygon index (widths from the mesh's grid
// parameters). 0 names no polygon; a reference whose polygon field is 0 also names its tile.
typedef uint32_t NavMeshPolyRef;

// The result word of every mesh and query operation: one of failure / success / in progress in the
// top bits, details in the low 24 bits.
typedef uint32_t NavMeshStatus;

enum : uint32_t
{
    kNavMeshFailure = 0x80000000u,
    kNavMeshSuccess = 0x40000000u,
    kNavMeshInProgress = 0x20000000u,
    kNavMeshStatusDetailMask = 0x00FFFFFFu,
    kNavMeshWrongMagic = 0x00000001u,
    kNavMeshWrongVersion = 0x00000002u,
    kNavMeshOutOfMemory = 0x00000004u,
    kNavMeshInvalidParam = 0x00000008u,
    kNavMeshBufferTooSmall = 0x00000010u,
    kNavMeshOutOfNodes = 0x00000020u,
    kNavMeshPartialResult = 0x00000040u,
};

inline bool NavMeshStatusFailed(NavMeshStatus status) { return (status & kNavMeshFailure) != 0; }
inline bool NavMeshStatusSucceeded(NavMeshStatus status) { return (status & kNavMeshSuccess) != 0; }
inline bool NavMeshStatusInProgress(NavMeshStatus status) { return (status & kNavMeshInProgress) != 0; }
inline bool NavMeshStatusDetail(NavMeshStatus status, uint32_t detail) { return (status & detail) != 0; }

// The format's identifiers: "TESM" and "VAND" in file order.
const uint32_t kNavTileSetMagic = 0x4D534554u;
const uint32_t kNavTileSetVersion = 1;
const uint32_t kNavTileMagic = 0x444E4156u;
const int32_t kNavTileVersion = 13;

// At most this many vertices per polygon; an off-mesh connection polygon has 2.
const int kNavMaxPolygonVertices = 6;
// Areas index the 32 costs of a query filter.
const int kNavMaxAreas = 32;
// Polygon type (area byte, bits 6-7).
const uint8_t kNavPolygonGround = 0;
const uint8_t kNavPolygonOffMeshConnection = 1;
// Neighbour codes: 1..0x7FFF internal (polygon code - 1), bit 15 a tile-border edge whose low
// byte is the border direction.
const uint16_t kNavBorderEdge = 0x8000;
// End of a link list and of the link free list.
const uint32_t kNavNullLink = 0xFFFFFFFFu;
// Border direction meaning "inside this tile".
const uint8_t kNavInsideTile = 0xFF;
// Tile flag bit 0: no usable detail mesh, heights come from the polygons' triangle fans.
const uint32_t kNavTileFlagPolygonFans = 1;
// Off-mesh connection flag bit 0: bidirectional.
const uint8_t kNavOffMeshBidirectional = 1;
// Ownership flag of AttachTile: the mesh frees the blob (label Navigation) when the tile leaves.
const int kNavTileFreeData = 1;
// The memory every nav-mesh block is aligned to.
const size_t kNavMeshAlignment = 16;

// Border directions, counter-clockwise from +x; the opposite of s is (s + 4) & 7.
enum NavBorderSide : uint8_t
{
    kNavSidePosX = 0,
    kNavSidePosXPosZ = 1,
    kNavSidePosZ = 2,
    kNavSideNegXPosZ = 3,
    kNavSideNegX = 4,
    kNavSideNegXNegZ = 5,
    kNavSideNegZ = 6,
    kNavSidePosXNegZ = 7,
};

// Grid parameters of a tile set (28 bytes): the corner of cell (0, 0), the cell size along x and
// z, and the two counts that size the tile and polygon fields of references.
struct NavGridParams
{
    float origin[3];
    float tileWidth;
    float tileHeight;
    int32_t maxTiles;
    int32_t maxPolys;
};

// The 40-byte head of a tile set; entries (reference, data size, data) follow back to back.
struct NavTileSetHeader
{
    uint32_t magic;
    uint32_t version;
    int32_t tileCount;
    NavGridParams params;
};

struct NavTileSetEntryHeader
{
    NavMeshPolyRef tileRef;
    int32_t dataSize;
};

// The 104-byte head of a tile blob. Sections follow in this order: vertices, polygons, links,
// detail meshes, detail vertices, detail triangles, bounds nodes, off-mesh connections.
struct NavTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    int32_t layer;
    uint32_t userId;
    int32_t polyCount;
    int32_t vertCount;
    int32_t maxLinkCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    int32_t offMeshConCount;
    int32_t offMeshBase;
    uint32_t flags;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};

struct NavPolygon
{
    // First static link in the tile's link pool (kNavNullLink: none); rewritten when attached.
    uint32_t firstLink;
    // Vertex indices; an off-mesh connection polygon uses 0 (start) and 1 (end) and keeps its
    // connection type in entry 5.
    uint16_t verts[kNavMaxPolygonVertices];
    // Neighbour code per edge k (vertex k to vertex k + 1).
    uint16_t neis[kNavMaxPolygonVertices];
    uint32_t flags;
    uint8_t vertCount;
    // Area in bits 0-5, type in bits 6-7.
    uint8_t areaAndType;
    uint8_t padding[2];

    uint8_t GetArea() const { return areaAndType & 0x3F; }
    uint8_t GetType() const { return uint8_t(areaAndType >> 6); }
    void SetArea(uint8_t area) { areaAndType = uint8_t((areaAndType & 0xC0) | (area & 0x3F)); }
    void SetType(uint8_t type) { areaAndType = uint8_t((areaAndType & 0x3F) | (type << 6)); }
};

struct NavPolyLink
{
    NavMeshPolyRef ref;
    // Next link of the same polygon (kNavNullLink: end); the free-list chain while unused.
    uint32_t next;
    // The edge the link leaves through (off-mesh links: 0 start, 1 end, 0xFF the way back).
    uint8_t edge;
    // Border direction of the target tile, kNavInsideTile inside the tile or for off-mesh links.
    uint8_t side;
    // The shared part of the edge in 1/255 of the edge from its first vertex.
    uint8_t bmin;
    uint8_t bmax;
};

struct NavDetailMesh
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};

// A detail triangle: indices below the polygon's vertex count name polygon vertices, higher ones
// detail vertices (vertBase + index - polygon vertex count); the fourth word is not read.
struct NavDetailTriangle
{
    uint16_t v[3];
    uint16_t unused;
};

// Bounds-tree node in tree coordinates ((world - tile bmin) * quantisation factor). index >= 0:
// a leaf holding that polygon; negative: an internal node whose subtree spans -index nodes.
struct NavBoundsNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t index;
};

struct NavOffMeshConnection
{
    // Start (0..2) and end (3..5).
    float pos[6];
    float radius;
    // -1.0: the area cost applies.
    float costOverride;
    // The connection polygon's index in this tile.
    uint16_t poly;
    // Bit 0: bidirectional.
    uint8_t flags;
    // Border direction of the tile holding the end point, kNavInsideTile for this one.
    uint8_t side;
    uint32_t userId;
};

static_assert(sizeof(NavGridParams) == 28, "grid parameters are 28 bytes");
static_assert(sizeof(NavTileSetHeader) == 40, "the tile set head is 40 bytes");
static_assert(sizeof(NavTileSetEntryHeader) == 8, "a tile set entry head is 8 bytes");
static_assert(sizeof(NavTileHeader) == 104, "the tile head is 104 bytes");
static_assert(sizeof(NavPolygon) == 36, "a polygon is 36 bytes");
static_assert(sizeof(NavPolyLink) == 12, "a link is 12 bytes");
static_assert(sizeof(NavDetailMesh) == 12, "a detail mesh is 12 bytes");
static_assert(sizeof(NavDetailTriangle) == 8, "a detail triangle is 8 bytes");
static_assert(sizeof(NavBoundsNode) == 16, "a bounds node is 16 bytes");
static_assert(sizeof(NavOffMeshConnection) == 40, "an off-mesh connection is 40 bytes");
static_assert(offsetof(NavTileHeader, bvQuantFactor) == 100, "tile head layout");
static_assert(offsetof(NavPolygon, flags) == 28 && offsetof(NavPolygon, vertCount) == 32, "polygon layout");
static_assert(offsetof(NavOffMeshConnection, poly) == 32 && offsetof(NavOffMeshConnection, userId) == 36,
              "off-mesh connection layout");
