#pragma once

// A hashed uniform grid on the horizontal plane: every agent and obstacle is entered each frame
// with the box it may sweep, and neighbour searches look only at the ids in the cells they cover.
// The pool is sized at Init and never grows.

#include <cstdint>

struct GridItem
{
    uint16_t id;
    uint16_t next;
    // 32-bit so that the cells of a large world do not wrap onto each other.
    int32_t x;
    int32_t z;
};

class NeighbourGrid
{
public:
    enum { kMaxItems = 65535, kEmpty = 0xFFFF, kBoundMax = 65535 };

    NeighbourGrid() = default;
    ~NeighbourGrid();
    NeighbourGrid(const NeighbourGrid&) = delete;
    NeighbourGrid& operator=(const NeighbourGrid&) = delete;

    bool Init(int maxItems);
    void Clear(float cellWidth, float cellDepth);
    void AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ);
    // Order flag bit 0 visits x descending, bit 1 z descending.
    int QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds, int orderFlags) const;

    int GetPoolHead() const { return m_PoolHead; }
    int GetPoolSize() const { return m_PoolSize; }
    int GetBucketCount() const { return m_BucketCount; }

private:
    void Release();
    void ResetBounds();
    bool ToCells(float minX, float minZ, float maxX, float maxZ, int64_t* cells) const;
    int Bucket(int32_t x, int32_t z) const;
    int QueryByItems(int64_t x0, int64_t z0, int64_t x1, int64_t z1, bool xDown, bool zDown, uint16_t* ids,
                     int maxIds) const;

    float m_InverseCellWidth = 1.0f;
    float m_InverseCellDepth = 1.0f;
    GridItem* m_Pool = nullptr;
    int32_t m_PoolHead = 0;
    int32_t m_PoolSize = 0;
    uint16_t* m_Buckets = nullptr;
    int32_t m_BucketCount = 0;
    int32_t m_Bounds[4] = {kBoundMax, kBoundMax, -kBoundMax, -kBoundMax};
};
