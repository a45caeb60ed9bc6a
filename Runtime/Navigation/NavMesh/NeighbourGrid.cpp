#include "Runtime/Navigation/NavMesh/NeighbourGrid.h"

#include <cmath>
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"

namespace neighbourgrid
{
// Cells outside this range are clamped: beyond it a float box has lost all cell precision anyway.
const double kCellLimit = 1.0e9;

int64_t CellOf(float coordinate, float inverse)
{
    double cell = std::floor(double(coordinate) * double(inverse));
    if (cell < -kCellLimit)
        cell = -kCellLimit;
    if (cell > kCellLimit)
        cell = kCellLimit;
    return int64_t(cell);
}
} // namespace neighbourgrid

using namespace neighbourgrid;

NeighbourGrid::~NeighbourGrid() { Release(); }

void NeighbourGrid::Release()
{
    NavMeshFree(m_Pool);
    NavMeshFree(m_Buckets);
    m_Pool = nullptr;
    m_Buckets = nullptr;
    m_PoolSize = 0;
    m_BucketCount = 0;
    m_PoolHead = 0;
}

void NeighbourGrid::ResetBounds()
{
    m_Bounds[0] = kBoundMax;
    m_Bounds[1] = kBoundMax;
    m_Bounds[2] = -kBoundMax;
    m_Bounds[3] = -kBoundMax;
}

bool NeighbourGrid::Init(int maxItems)
{
    Release();
    if (maxItems < 0)
        maxItems = 0;
    if (maxItems > kMaxItems)
        maxItems = kMaxItems;
    int buckets = 1;
    while (buckets < maxItems)
        buckets <<= 1;
    m_Pool = static_cast<GridItem*>(NavMeshAlloc(sizeof(GridItem) * size_t(maxItems > 0 ? maxItems : 1)));
    m_Buckets = static_cast<uint16_t*>(NavMeshAlloc(sizeof(uint16_t) * size_t(buckets)));
    if (m_Pool == nullptr || m_Buckets == nullptr)
    {
        Release();
        return false;
    }
    m_PoolSize = maxItems;
    m_BucketCount = buckets;
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = kEmpty;
    m_PoolHead = 0;
    ResetBounds();
    m_InverseCellWidth = 1.0f;
    m_InverseCellDepth = 1.0f;
    return true;
}

void NeighbourGrid::Clear(float cellWidth, float cellDepth)
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = kEmpty;
    m_PoolHead = 0;
    ResetBounds();
    m_InverseCellWidth = cellWidth > 0.0f && std::isfinite(cellWidth) ? 1.0f / cellWidth : 1.0f;
    m_InverseCellDepth = cellDepth > 0.0f && std::isfinite(cellDepth) ? 1.0f / cellDepth : 1.0f;
}

int NeighbourGrid::Bucket(int32_t x, int32_t z) const
{
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(z) * 19349663u);
    return int(h & uint32_t(m_BucketCount - 1));
}

bool NeighbourGrid::ToCells(float minX, float minZ, float maxX, float maxZ, int64_t* cells) const
{
    if (!std::isfinite(minX) || !std::isfinite(minZ) || !std::isfinite(maxX) || !std::isfinite(maxZ))
        return false;
    cells[0] = CellOf(minX, m_InverseCellWidth);
    cells[1] = CellOf(minZ, m_InverseCellDepth);
    cells[2] = CellOf(maxX, m_InverseCellWidth);
    cells[3] = CellOf(maxZ, m_InverseCellDepth);
    return cells[0] <= cells[2] && cells[1] <= cells[3];
}

void NeighbourGrid::AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    int64_t c[4];
    if (m_Pool == nullptr || !ToCells(minX, minZ, maxX, maxZ, c))
        return;
    if (m_PoolHead >= m_PoolSize)
        return;
    // The bounds grow only over the cells actually entered, so a huge box does not widen every
    // later query beyond what the pool could hold.
    for (int64_t z = c[1]; z <= c[3]; ++z)
        for (int64_t x = c[0]; x <= c[2]; ++x)
        {
            if (m_PoolHead >= m_PoolSize)
                return;
            GridItem& item = m_Pool[m_PoolHead];
            item.id = id;
            item.x = int32_t(x);
            item.z = int32_t(z);
            const int bucket = Bucket(item.x, item.z);
            item.next = m_Buckets[bucket];
            m_Buckets[bucket] = uint16_t(m_PoolHead);
            ++m_PoolHead;
            if (item.x < m_Bounds[0]) m_Bounds[0] = item.x;
            if (item.z < m_Bounds[1]) m_Bounds[1] = item.z;
            if (item.x > m_Bounds[2]) m_Bounds[2] = item.x;
            if (item.z > m_Bounds[3]) m_Bounds[3] = item.z;
        }
}

int NeighbourGrid::QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds,
                              int orderFlags) const
{
    int64_t c[4];
    if (m_Pool == nullptr || ids == nullptr || maxIds <= 0 || m_PoolHead == 0 || !ToCells(minX, minZ, maxX, maxZ, c))
        return 0;
    const int64_t x0 = c[0] > m_Bounds[0] ? c[0] : m_Bounds[0];
    const int64_t z0 = c[1] > m_Bounds[1] ? c[1] : m_Bounds[1];
    const int64_t x1 = c[2] < m_Bounds[2] ? c[2] : m_Bounds[2];
    const int64_t z1 = c[3] < m_Bounds[3] ? c[3] : m_Bounds[3];
    if (x0 > x1 || z0 > z1)
        return 0;
    int n = 0;
    if (x0 == x1 && z0 == z1)
    {
        const int32_t x = int32_t(x0), z = int32_t(z0);
        for (uint16_t i = m_Buckets[Bucket(x, z)]; i != kEmpty && n < maxIds; i = m_Pool[i].next)
            if (m_Pool[i].x == x && m_Pool[i].z == z)
                ids[n++] = m_Pool[i].id;
        return n;
    }
    const bool xDown = (orderFlags & 1) != 0, zDown = (orderFlags & 2) != 0;
    // A box over more cells than the pool holds items (a huge radius) walks the items instead.
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > int64_t(m_PoolHead))
        return QueryByItems(x0, z0, x1, z1, xDown, zDown, ids, maxIds);
    for (int64_t zi = 0; zi <= z1 - z0; ++zi)
    {
        const int32_t z = int32_t(zDown ? z1 - zi : z0 + zi);
        for (int64_t xi = 0; xi <= x1 - x0; ++xi)
        {
            const int32_t x = int32_t(xDown ? x1 - xi : x0 + xi);
            for (uint16_t i = m_Buckets[Bucket(x, z)]; i != kEmpty; i = m_Pool[i].next)
            {
                const GridItem& item = m_Pool[i];
                if (item.x != x || item.z != z)
                    continue;
                bool seen = false;
                for (int k = 0; k < n && !seen; ++k)
                    seen = ids[k] == item.id;
                if (seen)
                    continue;
                ids[n++] = item.id;
                if (n >= maxIds)
                    return n;
            }
        }
    }
    return n;
}

// The same answer as the cell walk: the cells are visited row by row in the flags' order, the
// items of one cell in their bucket's order (the latest entered first), and each id is kept at its
// first visit until maxIds are found. The pool indices of the maxIds earliest distinct ids seen so
// far are kept in ids, sorted by that order, and turned into ids at the end.
int NeighbourGrid::QueryByItems(int64_t x0, int64_t z0, int64_t x1, int64_t z1, bool xDown, bool zDown, uint16_t* ids,
                                int maxIds) const
{
    const auto before = [&](int a, int b) {
        const GridItem& p = m_Pool[a];
        const GridItem& q = m_Pool[b];
        if (p.z != q.z)
            return zDown ? p.z > q.z : p.z < q.z;
        if (p.x != q.x)
            return xDown ? p.x > q.x : p.x < q.x;
        return a > b;
    };
    int n = 0;
    for (int i = 0; i < m_PoolHead; ++i)
    {
        const GridItem& item = m_Pool[i];
        if (item.x < x0 || item.x > x1 || item.z < z0 || item.z > z1)
            continue;
        int at = 0;
        while (at < n && m_Pool[ids[at]].id != item.id)
            ++at;
        if (at < n)
        {
            // Seen: the earlier of its two visits counts.
            if (!before(i, ids[at]))
                continue;
        }
        else if (n < maxIds)
            at = n++;
        else if (before(i, ids[n - 1]))
            at = n - 1;
        else
            continue;
        while (at > 0 && before(i, ids[at - 1]))
        {
            ids[at] = ids[at - 1];
            --at;
        }
        ids[at] = uint16_t(i);
    }
    for (int k = 0; k < n; ++k)
        ids[k] = m_Pool[ids[k]].id;
    return n;
}
