#pragma once

// Questions asked of one TiledNavMesh: the polygon nearest to a point and the point on it at the
// surface height, the portal between two neighbours, the corners of a polygon path, walks of a
// straight line along the surface, a polygon path found by A* (in one call or in slices), and the
// local walks of the crowd (sliding along the surface, the neighbourhood and its walls, the
// nearest boundary). All node storage is made when the query is created; no query allocates.
// A query serves one thread at a time and only reads the mesh.

#include <cstdint>
#include "Runtime/Navigation/NavMesh/NavMeshTypes.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

// A height source over the polygons' surfaces (installed by the nav-mesh asset when it carries
// one); its status is taken as the height query's own.
class NavHeightQuery
{
public:
    virtual NavMeshStatus GetHeight(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                    float* height) const = 0;

protected:
    ~NavHeightQuery() = default;
};

// Travel cost per unit length by area, and the polygon flags a path may use.
struct NavMeshQueryFilter
{
    float areaCost[kNavMaxAreas];
    uint32_t includeMask;
};

// Every area cost 1 and every flag included.
void InitNavMeshQueryFilter(NavMeshQueryFilter& filter);

enum : uint32_t
{
    kSearchNodeParentMask = 0x3FFFFFFFu,
    kSearchNodeOpen = 0x40000000u,
    kSearchNodeClosed = 0x80000000u,
};

struct SearchNode
{
    float pos[3];
    // From the start.
    float cost;
    // Cost plus heuristic.
    float total;
    // The path search's heuristic of the polygon, kept from its first visit (it depends on the
    // polygon and the end point only).
    float heuristic;
    // Bits 0-29: 1-based index of the parent in the same pool (0: none); bits 30-31 the state.
    uint32_t parentAndState;
    // 0 is the shared node of every solid edge in the boundary search.
    NavMeshPolyRef ref;

    uint32_t Parent() const { return parentAndState & kSearchNodeParentMask; }
    void SetParent(uint32_t parent) { parentAndState = (parentAndState & ~kSearchNodeParentMask) | (parent & kSearchNodeParentMask); }
    bool IsOpen() const { return (parentAndState & kSearchNodeOpen) != 0; }
    bool IsClosed() const { return (parentAndState & kSearchNodeClosed) != 0; }
};

// Nodes by reference: a hash of 16-bit chains over a fixed array.
class SearchNodePool
{
public:
    enum { kMaxNodes = 65535, kNullIndex = 0xFFFF };

    // Null when maxNodes is outside 1..65535, bucketCount not a power of two, or out of memory.
    static SearchNodePool* Create(int maxNodes, int bucketCount);
    static void Destroy(SearchNodePool* pool);

    void ClearNodes();
    SearchNode* FindNode(NavMeshPolyRef ref);
    // The node of ref, a new one (position unset), or null when the pool is full.
    SearchNode* GetNode(NavMeshPolyRef ref);
    // 1-based index of a node of this pool, 0 for null.
    uint32_t NodeIndex(const SearchNode* node) const { return node != nullptr ? uint32_t(node - m_Nodes) + 1 : 0; }
    // The node of a 1-based index, null for 0 or beyond the used nodes.
    SearchNode* NodeAtIndex(uint32_t index)
    {
        return index != 0 && index <= uint32_t(m_NodeCount) ? &m_Nodes[index - 1] : nullptr;
    }
    int GetMaxNodes() const { return m_MaxNodes; }
    int GetNodeCount() const { return m_NodeCount; }

private:
    SearchNode* m_Nodes;
    uint16_t* m_First;
    uint16_t* m_Next;
    int32_t m_MaxNodes;
    int32_t m_BucketCount;
    int32_t m_NodeCount;
};

// A binary min-heap of nodes on their totals.
class SearchNodeQueue
{
public:
    static SearchNodeQueue* Create(int capacity);
    static void Destroy(SearchNodeQueue* queue);

    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    int Size() const { return m_Size; }
    SearchNode* Top() const { return m_Heap[0]; }
    SearchNode* At(int index) const { return m_Heap[index]; }
    // Ignored when full.
    void PushNode(SearchNode* node);
    // Null when empty.
    SearchNode* PopNode();
    // After the node's total dropped; a node not in the heap is left alone.
    void RaiseNode(SearchNode* node);

private:
    void BubbleUp(int index, SearchNode* node, float total);
    void TrickleDown(int index, SearchNode* node, float total);

    SearchNode** m_Heap;
    // The total of each heap entry's node, beside it, so that the heap compares without reading
    // the nodes.
    float* m_Totals;
    int32_t m_Capacity;
    int32_t m_Size;
};

// Whether a path may use ref: a run-time connection passes when the include mask has the bit of
// its area and it has a link; a polygon when it resolves and its flags share a bit with the mask.
bool PolygonPassesFilter(const TiledNavMesh& mesh, NavMeshPolyRef ref, const NavMeshQueryFilter& filter);
// Cost per unit length inside ref (an off-mesh connection's override when set); the largest finite
// float for a reference that names nothing.
float PolygonCost(const TiledNavMesh& mesh, const NavMeshQueryFilter& filter, NavMeshPolyRef ref);

// Straight-path corner flags.
enum : uint8_t
{
    kStraightPathStart = 1,
    kStraightPathEnd = 2,
    kStraightPathOffMeshConnection = 4,
};

class NavMeshQuery
{
public:
    enum { kSmallPoolNodes = 64, kSmallPoolBuckets = 32, kLocalStackSize = 48 };

    // The query's height source (not owned), or null: heights then come from the detail meshes.
    void SetHeightQuery(const NavHeightQuery* heightQuery) { m_HeightQuery = heightQuery; }
    const NavHeightQuery* GetHeightQuery() const { return m_HeightQuery; }
    const TiledNavMesh* GetMesh() const { return m_Mesh; }
    // Null for a query made with 0 nodes.
    SearchNodePool* GetNodePool() { return m_NodePool; }
    SearchNodeQueue* GetOpenList() { return m_OpenList; }

    // Path search in slices. The filter is not copied: it must outlive the search.
    NavMeshStatus StartPathSearch(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos,
                                  const float* endPos, const NavMeshQueryFilter* filter);
    NavMeshStatus ContinuePathSearch(int maxIterations, int* iterationsDone);
    NavMeshStatus FinishPathSearch(NavMeshPolyRef* path, int* count, int capacity);
    // The search's chain to the last polygon of existing that has a node.
    NavMeshStatus FinishPartialPathSearch(const NavMeshPolyRef* existing, int existingCount, NavMeshPolyRef* path,
                                          int* count, int capacity);
    NavMeshStatus GetSearchStatus() const { return m_Status; }

    // Point queries.
    NavMeshStatus NearestPolygon(const float* centre, const float* extents, const NavMeshQueryFilter* filter,
                                 NavMeshPolyRef* nearestRef, float* nearestPoint) const;
    NavMeshStatus ClosestPointOnPolygon(NavMeshPolyRef ref, const float* pos, float* closest) const;
    NavMeshStatus ClosestPointInPolygon2D(NavMeshPolyRef ref, const float* pos, float* closest) const;
    NavMeshStatus PolygonHeight(NavMeshPolyRef ref, const float* pos, float* height) const;
    NavMeshStatus PortalBetween(NavMeshPolyRef from, NavMeshPolyRef to, float* left, float* right, uint8_t* fromType,
                                uint8_t* toType) const;
    NavMeshStatus StraightenPath(const float* startPos, const float* endPos, const NavMeshPolyRef* path, int pathCount,
                                 float* corners, uint8_t* cornerFlags, NavMeshPolyRef* cornerRefs, int* cornerCount,
                                 int capacity) const;
    NavMeshStatus CastRayWithCost(NavMeshPolyRef startRef, const float* startPos, const float* endPos,
                                  const NavMeshQueryFilter* filter, float* t, float* normal, uint32_t* mask,
                                  float* cost, float* height) const;
    NavMeshStatus CastRayThroughPolygons(NavMeshPolyRef startRef, const float* startPos, const float* endPos,
                                         const NavMeshQueryFilter* filter, float* t, float* hitPos, float* normal,
                                         NavMeshPolyRef* path, int* pathCount, int capacity) const;
    bool PolygonEdge(NavMeshPolyRef ref, int edge, float* a, float* b) const;
    // 0xFFFF when ref does not resolve.
    uint32_t PolygonFlags(NavMeshPolyRef ref) const;

    // Local walks.
    NavMeshStatus SlideAlongSurface(NavMeshPolyRef startRef, const float* startPos, const float* endPos,
                                    const NavMeshQueryFilter* filter, float* resultPos, NavMeshPolyRef* visited,
                                    int* visitedCount, int capacity);
    NavMeshStatus CollectLocalPolygons(NavMeshPolyRef startRef, const float* centre, float radius,
                                       const NavMeshQueryFilter* filter, NavMeshPolyRef* refs,
                                       NavMeshPolyRef* parents, int* count, int capacity);
    NavMeshStatus CollectWallSegments(NavMeshPolyRef ref, const NavMeshQueryFilter* filter, float* segments,
                                      NavMeshPolyRef* segmentRefs, int* count, int capacity) const;
    NavMeshStatus FindNearestBoundaryEdge(NavMeshPolyRef startRef, const float* centre,
                                          const NavMeshQueryFilter* filter, uint32_t* mask, float* normal,
                                          float* hitPos);

private:
    friend NavMeshQuery* CreateNavMeshQuery(const TiledNavMesh* mesh, int maxNodes);
    friend void DestroyNavMeshQuery(NavMeshQuery* query);
    NavMeshQuery() = default;

    void ClearSearchState();
    // Whether a finished search can be written into path; otherwise the search state is cleared and
    // *failure says why.
    bool CanFinishInto(NavMeshPolyRef* path, int capacity, NavMeshStatus* failure);
    // The start alone when the search began at its end, else the chain ending at last; the search
    // state cleared, success with the search's details.
    NavMeshStatus WriteSearchResult(SearchNode* last, NavMeshPolyRef* path, int* count, int capacity);
    // The public queries' work on polygons already resolved (a null polygon: a run-time connection).
    void ClosestPointOnResolved(const NavMeshTile* tile, const NavPolygon* poly, const float* pos, float* closest) const;
    NavMeshStatus PolygonHeightResolved(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                        float* height) const;
    NavMeshStatus PortalBetweenResolved(NavMeshPolyRef from, const NavMeshTile* fromTile, const NavPolygon* fromPoly,
                                        NavMeshPolyRef to, const NavMeshTile* toTile, const NavPolygon* toPoly,
                                        float* left, float* right, uint8_t* fromType, uint8_t* toType) const;
    NavMeshStatus ClosestPointInPolygonEdges(NavMeshPolyRef ref, const float* pos, float* closest,
                                             const NavMeshTile** tile, const NavPolygon** poly) const;
    void ExpandNeighbour(NavMeshPolyRef target, NavMeshPolyRef parentRef, NavMeshPolyRef bestRef,
                         const NavMeshTile* bestTile, const NavPolygon* bestPoly, float bestCost, SearchNode* best);
    // Reverses the chain ending at last and writes it from its start; 0x10 when it fills path.
    static uint32_t WritePathChain(SearchNodePool* pool, SearchNode* last, NavMeshPolyRef* path, int* count, int capacity);
    // Bounds the ray walks: a walk visits at most this many polygons.
    uint32_t MaxWalkSteps() const;

    const TiledNavMesh* m_Mesh;
    const NavHeightQuery* m_HeightQuery;
    NavMeshStatus m_Status;
    SearchNode* m_LastBestNode;
    float m_LastBestNodeCost;
    NavMeshPolyRef m_StartRef;
    NavMeshPolyRef m_EndRef;
    float m_StartPos[3];
    float m_EndPos[3];
    const NavMeshQueryFilter* m_Filter;
    SearchNodePool* m_SmallPool;
    SearchNodePool* m_NodePool;
    SearchNodeQueue* m_OpenList;
};

// A query over mesh (not owned) with a node pool and an open list of maxNodes (0: neither, only
// the walks that use the small pool work); null for a null mesh, more than 65,535 or fewer than 0
// nodes, or memory that cannot be had.
NavMeshQuery* CreateNavMeshQuery(const TiledNavMesh* mesh, int maxNodes);
void DestroyNavMeshQuery(NavMeshQuery* query);
