// The query object, its node storage, the filter rules and the sliced A* over polygons and
// run-time off-mesh connections.

#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/NavMeshQueryInternal.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"

using namespace navquery;

namespace
{
const float kHeuristicScale = 0.999f;

uint32_t HashRef(NavMeshPolyRef r)
{
    uint32_t a = r;
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

}

void InitNavMeshQueryFilter(NavMeshQueryFilter& filter)
{
    for (float& cost : filter.areaCost)
        cost = 1.0f;
    filter.includeMask = 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------------
// Node pool

SearchNodePool* SearchNodePool::Create(int maxNodes, int bucketCount)
{
    if (maxNodes < 1 || maxNodes > kMaxNodes || bucketCount < 1 || (bucketCount & (bucketCount - 1)) != 0)
        return nullptr;
    void* memory = NavMeshAlloc(sizeof(SearchNodePool));
    if (memory == nullptr)
        return nullptr;
    SearchNodePool* pool = new (memory) SearchNodePool();
    pool->m_Nodes = static_cast<SearchNode*>(NavMeshAlloc(sizeof(SearchNode) * size_t(maxNodes)));
    pool->m_First = static_cast<uint16_t*>(NavMeshAlloc(sizeof(uint16_t) * size_t(bucketCount)));
    pool->m_Next = static_cast<uint16_t*>(NavMeshAlloc(sizeof(uint16_t) * size_t(maxNodes)));
    pool->m_MaxNodes = maxNodes;
    pool->m_BucketCount = bucketCount;
    pool->m_NodeCount = 0;
    if (pool->m_Nodes == nullptr || pool->m_First == nullptr || pool->m_Next == nullptr)
    {
        Destroy(pool);
        return nullptr;
    }
    std::memset(pool->m_Nodes, 0, sizeof(SearchNode) * size_t(maxNodes));
    std::memset(pool->m_Next, 0xFF, sizeof(uint16_t) * size_t(maxNodes));
    pool->ClearNodes();
    return pool;
}

void SearchNodePool::Destroy(SearchNodePool* pool)
{
    if (pool == nullptr)
        return;
    NavMeshFree(pool->m_Nodes);
    NavMeshFree(pool->m_First);
    NavMeshFree(pool->m_Next);
    pool->~SearchNodePool();
    NavMeshFree(pool);
}

void SearchNodePool::ClearNodes()
{
    std::memset(m_First, 0xFF, sizeof(uint16_t) * size_t(m_BucketCount));
    m_NodeCount = 0;
}

SearchNode* SearchNodePool::FindNode(NavMeshPolyRef ref)
{
    for (uint16_t i = m_First[HashRef(ref) & uint32_t(m_BucketCount - 1)]; i != kNullIndex; i = m_Next[i])
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    return nullptr;
}

SearchNode* SearchNodePool::GetNode(NavMeshPolyRef ref)
{
    const uint32_t bucket = HashRef(ref) & uint32_t(m_BucketCount - 1);
    for (uint16_t i = m_First[bucket]; i != kNullIndex; i = m_Next[i])
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    const uint16_t index = uint16_t(m_NodeCount++);
    SearchNode& node = m_Nodes[index];
    node.cost = 0.0f;
    node.total = 0.0f;
    node.parentAndState = 0;
    node.ref = ref;
    m_Next[index] = m_First[bucket];
    m_First[bucket] = index;
    return &node;
}

// ---------------------------------------------------------------------------------------------
// Open list

SearchNodeQueue* SearchNodeQueue::Create(int capacity)
{
    if (capacity < 1)
        return nullptr;
    void* memory = NavMeshAlloc(sizeof(SearchNodeQueue));
    if (memory == nullptr)
        return nullptr;
    SearchNodeQueue* queue = new (memory) SearchNodeQueue();
    // One block: the entries, then their totals.
    const size_t entries = size_t(capacity) + 1;
    queue->m_Heap = static_cast<SearchNode**>(NavMeshAlloc((sizeof(SearchNode*) + sizeof(float)) * entries));
    queue->m_Capacity = capacity;
    queue->m_Size = 0;
    if (queue->m_Heap == nullptr)
    {
        Destroy(queue);
        return nullptr;
    }
    queue->m_Totals = reinterpret_cast<float*>(queue->m_Heap + entries);
    return queue;
}

void SearchNodeQueue::Destroy(SearchNodeQueue* queue)
{
    if (queue == nullptr)
        return;
    NavMeshFree(queue->m_Heap);
    queue->~SearchNodeQueue();
    NavMeshFree(queue);
}

inline void SearchNodeQueue::BubbleUp(int index, SearchNode* node, float total)
{
    int parent = (index - 1) / 2;
    // A parent of equal total stays above: equal totals keep their order.
    while (index > 0 && m_Totals[parent] > total)
    {
        m_Heap[index] = m_Heap[parent];
        m_Totals[index] = m_Totals[parent];
        index = parent;
        parent = (index - 1) / 2;
    }
    m_Heap[index] = node;
    m_Totals[index] = total;
}

inline void SearchNodeQueue::TrickleDown(int index, SearchNode* node, float total)
{
    int child = index * 2 + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Totals[child] > m_Totals[child + 1])
            ++child;
        m_Heap[index] = m_Heap[child];
        m_Totals[index] = m_Totals[child];
        index = child;
        child = index * 2 + 1;
    }
    BubbleUp(index, node, total);
}

void SearchNodeQueue::PushNode(SearchNode* node)
{
    if (m_Size >= m_Capacity)
        return;
    ++m_Size;
    BubbleUp(m_Size - 1, node, node->total);
}

SearchNode* SearchNodeQueue::PopNode()
{
    if (m_Size == 0)
        return nullptr;
    SearchNode* top = m_Heap[0];
    --m_Size;
    if (m_Size > 0)
        TrickleDown(0, m_Heap[m_Size], m_Totals[m_Size]);
    return top;
}

void SearchNodeQueue::RaiseNode(SearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
        if (m_Heap[i] == node)
        {
            BubbleUp(i, node, node->total);
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Filter rules

bool PolygonPassesFilter(const TiledNavMesh& mesh, NavMeshPolyRef ref, const NavMeshQueryFilter& filter)
{
    if (ref == 0)
        return false;
    if (IsRuntimeOffMeshConnectionReference(&mesh, ref))
    {
        const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(&mesh, ref);
        return con != nullptr && (filter.includeMask & con->areaMask) != 0 && con->firstLink >= 0;
    }
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (NavMeshStatusFailed(mesh.ResolvePolygon(ref, &tile, &poly)))
        return false;
    return (filter.includeMask & poly->flags) != 0;
}

namespace
{
// The cost of a polygon of the mesh, already resolved.
inline float ResolvedPolygonCost(const NavMeshQueryFilter& filter, const NavMeshTile* tile, const NavPolygon* poly)
{
    if (poly->GetType() == kNavPolygonOffMeshConnection)
    {
        const int index = int(poly - tile->polys) - tile->header->offMeshBase;
        if (index >= 0 && index < tile->header->offMeshConCount && tile->offMeshCons[index].costOverride != -1.0f)
            return tile->offMeshCons[index].costOverride;
    }
    return filter.areaCost[poly->GetArea() & (kNavMaxAreas - 1)];
}
} // namespace

float PolygonCost(const TiledNavMesh& mesh, const NavMeshQueryFilter& filter, NavMeshPolyRef ref)
{
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    if (ref != 0 && !NavMeshStatusFailed(mesh.ResolvePolygon(ref, &tile, &poly)))
        return ResolvedPolygonCost(filter, tile, poly);
    if (const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(&mesh, ref))
    {
        if (con->costOverride != -1.0f)
            return con->costOverride;
        // Areas of 32 or more pass no filter and have no cost of their own.
        if (con->area < kNavMaxAreas)
            return filter.areaCost[con->area];
    }
    return FLT_MAX;
}

// ---------------------------------------------------------------------------------------------
// Creation

NavMeshQuery* CreateNavMeshQuery(const TiledNavMesh* mesh, int maxNodes)
{
    if (mesh == nullptr || maxNodes < 0 || maxNodes > SearchNodePool::kMaxNodes)
        return nullptr;
    void* memory = NavMeshAlloc(sizeof(NavMeshQuery));
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(NavMeshQuery));
    NavMeshQuery* query = new (memory) NavMeshQuery();
    query->m_Mesh = mesh;
    query->m_HeightQuery = nullptr;
    query->m_NodePool = nullptr;
    query->m_OpenList = nullptr;
    query->ClearSearchState();
    query->m_SmallPool = SearchNodePool::Create(NavMeshQuery::kSmallPoolNodes, NavMeshQuery::kSmallPoolBuckets);
    bool ok = query->m_SmallPool != nullptr;
    if (ok && maxNodes > 0)
    {
        int buckets = NextPowerOfTwo(maxNodes / 4);
        if (buckets < 1)
            buckets = 1;
        query->m_NodePool = SearchNodePool::Create(maxNodes, buckets);
        query->m_OpenList = SearchNodeQueue::Create(maxNodes);
        ok = query->m_NodePool != nullptr && query->m_OpenList != nullptr;
    }
    if (!ok)
    {
        DestroyNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void DestroyNavMeshQuery(NavMeshQuery* query)
{
    if (query == nullptr)
        return;
    SearchNodePool::Destroy(query->m_SmallPool);
    SearchNodePool::Destroy(query->m_NodePool);
    SearchNodeQueue::Destroy(query->m_OpenList);
    query->~NavMeshQuery();
    NavMeshFree(query);
}

void NavMeshQuery::ClearSearchState()
{
    m_Status = 0;
    m_LastBestNode = nullptr;
    m_LastBestNodeCost = 0.0f;
    m_StartRef = 0;
    m_EndRef = 0;
    std::memset(m_StartPos, 0, sizeof(m_StartPos));
    std::memset(m_EndPos, 0, sizeof(m_EndPos));
    m_Filter = nullptr;
}

uint32_t NavMeshQuery::MaxWalkSteps() const
{
    uint64_t polys = 0;
    for (int i = 0; i < m_Mesh->GetMaxTiles(); ++i)
    {
        const NavMeshTile* tile = m_Mesh->TileAtIndex(i);
        if (tile != nullptr && tile->header != nullptr)
            polys += uint64_t(tile->header->polyCount);
    }
    return polys + 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(polys + 1);
}

// ---------------------------------------------------------------------------------------------
// Path search

NavMeshStatus NavMeshQuery::StartPathSearch(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const float* startPos,
                                            const float* endPos, const NavMeshQueryFilter* filter)
{
    ClearSearchState();
    m_Status = kNavMeshFailure;
    // Without a node pool there is nothing to search with.
    if (m_NodePool == nullptr || m_OpenList == nullptr || filter == nullptr || startPos == nullptr || endPos == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_StartRef = startRef;
    m_EndRef = endRef;
    std::memcpy(m_StartPos, startPos, sizeof(m_StartPos));
    std::memcpy(m_EndPos, endPos, sizeof(m_EndPos));
    m_Filter = filter;
    if (startRef == 0 || endRef == 0 || !m_Mesh->IsPolygonReferenceValid(startRef) ||
        !m_Mesh->IsPolygonReferenceValid(endRef) || !QFinite3(startPos) || !QFinite3(endPos))
        return kNavMeshFailure | kNavMeshInvalidParam;
    const NavMeshTile* startTile = nullptr;
    const NavPolygon* startPoly = nullptr;
    m_Mesh->ResolvePolygonUnchecked(startRef, &startTile, &startPoly);
    if ((startPoly->flags & filter->includeMask) == 0)
        return kNavMeshFailure;
    if (startRef == endRef)
    {
        m_Status = kNavMeshSuccess;
        return m_Status;
    }
    m_NodePool->ClearNodes();
    m_OpenList->Clear();
    float closest[3];
    if (NavMeshStatusFailed(ClosestPointOnPolygon(startRef, endPos, closest)))
        std::memcpy(closest, startPos, sizeof(closest));
    SearchNode* start = m_NodePool->GetNode(startRef);
    std::memcpy(start->pos, startPos, sizeof(start->pos));
    start->parentAndState = kSearchNodeOpen;
    start->cost = 0.0f;
    start->total = QDistance3(endPos, closest) * kHeuristicScale;
    start->heuristic = start->total;
    m_OpenList->PushNode(start);
    m_LastBestNode = start;
    m_LastBestNodeCost = start->total;
    m_Status = kNavMeshInProgress;
    return m_Status;
}

void NavMeshQuery::ExpandNeighbour(NavMeshPolyRef target, NavMeshPolyRef parentRef, NavMeshPolyRef bestRef,
                                   const NavMeshTile* bestTile, const NavPolygon* bestPoly, float bestCost,
                                   SearchNode* best)
{
    if (target == 0 || target == parentRef)
        return;
    // The target is resolved once; a reference that names no polygon may be a run-time connection.
    const NavMeshTile* targetTile = nullptr;
    const NavPolygon* targetPoly = nullptr;
    if (!NavMeshStatusFailed(m_Mesh->ResolvePolygon(target, &targetTile, &targetPoly)))
    {
        if ((targetPoly->flags & m_Filter->includeMask) == 0)
            return;
    }
    else
    {
        targetPoly = nullptr;
        if (!PolygonPassesFilter(*m_Mesh, target, *m_Filter))
            return;
        targetTile = m_Mesh->ResolveTile(target);
    }
    SearchNode* node = m_NodePool->GetNode(target);
    if (node == nullptr)
    {
        m_Status |= kNavMeshOutOfNodes;
        return;
    }
    if ((node->parentAndState & (kSearchNodeOpen | kSearchNodeClosed)) == 0)
    {
        float left[3], right[3];
        if (NavMeshStatusFailed(PortalBetweenResolved(bestRef, bestTile, bestPoly, target, targetTile, targetPoly, left,
                                                      right, nullptr, nullptr)))
            return;
        const float d[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
        const float lengthSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (lengthSq > 0.0001f)
        {
            float t = ((best->pos[0] - left[0]) * d[0] + (best->pos[1] - left[1]) * d[1] +
                       (best->pos[2] - left[2]) * d[2]) / lengthSq;
            // Kept off the portal's ends so the path does not graze corners.
            if (t < 0.05f)
                t = 0.05f;
            else if (t > 0.95f)
                t = 0.95f;
            for (int k = 0; k < 3; ++k)
                node->pos[k] = left[k] + d[k] * t;
        }
        else
            std::memcpy(node->pos, left, sizeof(node->pos));
    }
    float cost = best->cost + QDistance3(node->pos, best->pos) * bestCost;
    float heuristic = 0.0f;
    if (target == m_EndRef)
        cost += QDistance3(m_EndPos, node->pos) * PolygonCost(*m_Mesh, *m_Filter, target);
    const bool seen = (node->parentAndState & (kSearchNodeOpen | kSearchNodeClosed)) != 0;
    // A node seen before already offered its heuristic (the same value) to the best-node test, and
    // no heuristic can bring a total below its cost: such a node that cannot improve is done here.
    if (seen && cost >= node->total)
        return;
    if (seen)
        heuristic = node->heuristic;
    else if (target == m_EndRef)
    {
    }
    else if (targetPoly != nullptr)
    {
        float closest[3];
        ClosestPointOnResolved(targetTile, targetPoly, m_EndPos, closest);
        heuristic = QDistance3(m_EndPos, closest) * kHeuristicScale;
    }
    else if (const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(m_Mesh, target))
    {
        const float a = QDistance3(m_EndPos, con->startPos), b = QDistance3(m_EndPos, con->endPos);
        heuristic = a < b ? a : b;
    }
    if (heuristic < m_LastBestNodeCost)
    {
        m_LastBestNodeCost = heuristic;
        m_LastBestNode = node;
    }
    const float total = cost + heuristic;
    const bool wasOpen = node->IsOpen();
    if (seen && total >= node->total)
        return;
    node->heuristic = heuristic;
    node->parentAndState = (node->parentAndState & kSearchNodeOpen) | (m_NodePool->NodeIndex(best) & kSearchNodeParentMask);
    node->ref = target;
    node->cost = cost;
    node->total = total;
    if (wasOpen)
        m_OpenList->RaiseNode(node);
    else
    {
        node->parentAndState |= kSearchNodeOpen;
        m_OpenList->PushNode(node);
    }
}

NavMeshStatus NavMeshQuery::ContinuePathSearch(int maxIterations, int* iterationsDone)
{
    int iterations = 0;
    if (iterationsDone != nullptr)
        *iterationsDone = 0;
    if (!NavMeshStatusInProgress(m_Status))
        return m_Status;
    if (!m_Mesh->IsPolygonReferenceValid(m_StartRef) || !m_Mesh->IsPolygonReferenceValid(m_EndRef))
    {
        m_Status = kNavMeshFailure;
        return m_Status;
    }
    while (iterations < maxIterations && !m_OpenList->Empty())
    {
        SearchNode* best = m_OpenList->PopNode();
        best->parentAndState = (best->parentAndState & ~kSearchNodeOpen) | kSearchNodeClosed;
        ++iterations;
        const NavMeshPolyRef bestRef = best->ref;
        if (bestRef == m_EndRef)
        {
            m_LastBestNode = best;
            m_Status = kNavMeshSuccess | (m_Status & kNavMeshStatusDetailMask);
            if (iterationsDone != nullptr)
                *iterationsDone = iterations;
            return m_Status;
        }
        const NavMeshTile* tile = nullptr;
        const NavPolygon* poly = nullptr;
        if (NavMeshStatusFailed(m_Mesh->ResolvePolygon(bestRef, &tile, &poly)))
        {
            poly = nullptr;
            tile = m_Mesh->ResolveTile(bestRef);
            if (tile == nullptr || tile->header == nullptr)
            {
                m_Status = kNavMeshFailure;
                if (iterationsDone != nullptr)
                    *iterationsDone = iterations;
                return m_Status;
            }
        }
        const SearchNode* parent = m_NodePool->NodeAtIndex(best->Parent());
        const NavMeshPolyRef parentRef = parent != nullptr ? parent->ref : 0;
        // A parent that is a polygon of the mesh is valid; one that is not may be a run-time
        // connection.
        if (parentRef != 0 && NavMeshStatusFailed(m_Mesh->ResolvePolygon(parentRef, nullptr, nullptr)))
        {
            const NavMeshTile* parentTile = m_Mesh->ResolveTile(parentRef);
            const bool parentOk = parentTile != nullptr && parentTile->header != nullptr &&
                                  IsRuntimeOffMeshConnectionReference(m_Mesh, parentRef);
            if (!parentOk)
            {
                m_Status = kNavMeshFailure;
                if (iterationsDone != nullptr)
                    *iterationsDone = iterations;
                return m_Status;
            }
        }
        // A polygon of the mesh is resolved already; a run-time connection is looked up.
        const float bestCost = poly != nullptr ? ResolvedPolygonCost(*m_Filter, tile, poly)
                                               : PolygonCost(*m_Mesh, *m_Filter, bestRef);
        for (const NavPolyLink* link = FirstRuntimeLink(m_Mesh, tile, bestRef); link != nullptr;
             link = NextRuntimeLink(m_Mesh, tile, link))
            ExpandNeighbour(link->ref, parentRef, bestRef, tile, poly, bestCost, best);
        if (poly != nullptr)
            for (uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
                ExpandNeighbour(tile->links[i].ref, parentRef, bestRef, tile, poly, bestCost, best);
    }
    if (m_OpenList->Empty())
        m_Status = kNavMeshSuccess | (m_Status & kNavMeshStatusDetailMask);
    if (iterationsDone != nullptr)
        *iterationsDone = iterations;
    return m_Status;
}

uint32_t NavMeshQuery::WritePathChain(SearchNodePool* pool, SearchNode* last, NavMeshPolyRef* path, int* count,
                                      int capacity)
{
    // Reverse the parent chain so it runs from the start.
    SearchNode* prev = nullptr;
    SearchNode* node = last;
    int guard = pool->GetNodeCount() + 1;
    while (node != nullptr && guard-- > 0)
    {
        SearchNode* next = pool->NodeAtIndex(node->Parent());
        node->SetParent(pool->NodeIndex(prev));
        prev = node;
        node = next;
    }
    uint32_t details = 0;
    int n = 0;
    node = prev;
    guard = pool->GetNodeCount() + 1;
    while (node != nullptr && guard-- > 0)
    {
        path[n++] = node->ref;
        if (n >= capacity)
        {
            details |= kNavMeshBufferTooSmall;
            break;
        }
        node = pool->NodeAtIndex(node->Parent());
    }
    *count = n;
    return details;
}

bool NavMeshQuery::CanFinishInto(NavMeshPolyRef* path, int capacity, NavMeshStatus* failure)
{
    if (path == nullptr || capacity <= 0)
        *failure = kNavMeshFailure | kNavMeshInvalidParam;
    else if (NavMeshStatusFailed(m_Status) || m_Status == 0)
        *failure = kNavMeshFailure;
    else
        return true;
    ClearSearchState();
    return false;
}

NavMeshStatus NavMeshQuery::WriteSearchResult(SearchNode* last, NavMeshPolyRef* path, int* count, int capacity)
{
    if (m_StartRef == m_EndRef)
    {
        path[0] = m_StartRef;
        *count = 1;
    }
    else
        m_Status |= WritePathChain(m_NodePool, last, path, count, capacity);
    const uint32_t details = m_Status & kNavMeshStatusDetailMask;
    ClearSearchState();
    return kNavMeshSuccess | details;
}

NavMeshStatus NavMeshQuery::FinishPathSearch(NavMeshPolyRef* path, int* count, int capacity)
{
    if (count == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    *count = 0;
    NavMeshStatus failure = 0;
    if (!CanFinishInto(path, capacity, &failure))
        return failure;
    if (m_StartRef != m_EndRef)
    {
        if (m_LastBestNode == nullptr)
        {
            ClearSearchState();
            return kNavMeshFailure;
        }
        if (m_LastBestNode->ref != m_EndRef)
            m_Status |= kNavMeshPartialResult;
    }
    return WriteSearchResult(m_LastBestNode, path, count, capacity);
}

NavMeshStatus NavMeshQuery::FinishPartialPathSearch(const NavMeshPolyRef* existing, int existingCount,
                                                    NavMeshPolyRef* path, int* count, int capacity)
{
    if (count == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    *count = 0;
    if (existing == nullptr || existingCount <= 0)
        return kNavMeshFailure;
    NavMeshStatus failure = 0;
    if (!CanFinishInto(path, capacity, &failure))
        return failure;
    SearchNode* node = nullptr;
    if (m_StartRef != m_EndRef)
    {
        for (int i = existingCount - 1; i >= 0 && node == nullptr; --i)
            node = m_NodePool->FindNode(existing[i]);
        if (node == nullptr)
            return kNavMeshFailure;
    }
    return WriteSearchResult(node, path, count, capacity);
}
