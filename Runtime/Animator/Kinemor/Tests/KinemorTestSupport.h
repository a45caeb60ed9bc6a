#pragma once

// Small skeletons and poses for the animator maths tests, owned by the test: the records keep
// their arrays in vectors and point at them through their OffsetPtr fields, so an owner must not
// move (they are neither copyable nor movable). Random skeletons come from a seeded generator.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace KinemorTestSupport
{
using Kinemor::Axes;
using Kinemor::float4;
using Kinemor::Node;
using Kinemor::Skeleton;
using Kinemor::SkeletonPose;
using Kinemor::xform;

class TestSkeleton
{
public:
    // ids default to 100 + node index; axes[i] gives node i's m_AxesId (default: none).
    explicit TestSkeleton(const std::vector<int32_t>& parents, std::vector<uint32_t> ids = {},
                          const std::vector<int32_t>& axesIds = {}, uint32_t axesCount = 0)
        : m_Nodes(parents.size()), m_Ids(std::move(ids)), m_Axes(axesCount)
    {
        if (m_Ids.empty())
        {
            for (size_t i = 0; i < parents.size(); ++i)
                m_Ids.push_back(static_cast<uint32_t>(100 + i));
        }
        for (size_t i = 0; i < parents.size(); ++i)
        {
            m_Nodes[i].m_ParentId = parents[i];
            m_Nodes[i].m_AxesId = i < axesIds.size() ? axesIds[i] : -1;
        }
        skeleton.m_Count = static_cast<uint32_t>(parents.size());
        skeleton.m_Node.Set(m_Nodes.empty() ? nullptr : m_Nodes.data());
        skeleton.m_ID.Set(m_Ids.empty() ? nullptr : m_Ids.data());
        skeleton.m_AxesCount = axesCount;
        skeleton.m_AxesArray.Set(m_Axes.empty() ? nullptr : m_Axes.data());
    }
    TestSkeleton(const TestSkeleton&) = delete;
    TestSkeleton& operator=(const TestSkeleton&) = delete;

    Axes& axes(size_t i) { return m_Axes[i]; }
    operator const Skeleton&() const { return skeleton; }
    operator Skeleton&() { return skeleton; }

    Skeleton skeleton;

private:
    std::vector<Node> m_Nodes;
    std::vector<uint32_t> m_Ids;
    std::vector<Axes> m_Axes;
};

class TestPose
{
public:
    explicit TestPose(size_t count) : m_X(count)
    {
        pose.m_Count = static_cast<uint32_t>(count);
        pose.m_X.Set(m_X.empty() ? nullptr : m_X.data());
    }
    TestPose(const TestPose&) = delete;
    TestPose& operator=(const TestPose&) = delete;

    xform& operator[](size_t i) { return m_X[i]; }
    const xform& operator[](size_t i) const { return m_X[i]; }
    operator const SkeletonPose&() const { return pose; }
    operator SkeletonPose&() { return pose; }
    size_t size() const { return m_X.size(); }

    SkeletonPose pose;

private:
    std::vector<xform> m_X;
};

// Engine allocations under "Animation", counted; refuses every request from the failAt-th on
// (counting from 0; -1 never).
class CountingAllocator final : public Kinemor::memory::Allocator
{
public:
    explicit CountingAllocator(int failAt = -1) : m_Heap(kMemAnimation), m_FailAt(failAt) {}
    ~CountingAllocator() { EXPECT_EQ(live, 0) << "blocks not given back"; }

    void* Allocate(size_t size, size_t align) override
    {
        const int call = allocations++;
        if (m_FailAt >= 0 && call >= m_FailAt)
            return nullptr;
        void* block = m_Heap.Allocate(size, align);
        if (block)
            ++live;
        return block;
    }
    void Deallocate(void* block) override
    {
        ++deallocations;
        if (block)
        {
            --live;
            m_Heap.Deallocate(block);
        }
    }
    int calls() const { return allocations + deallocations; }

    int allocations = 0;
    int deallocations = 0;
    int live = 0;

private:
    Kinemor::memory::KinemorAllocator m_Heap;
    int m_FailAt;
};

inline float Length(const float4& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

inline float4 RandomUnitQuaternion(std::mt19937& rng)
{
    std::uniform_real_distribution<float> lane(-1.0f, 1.0f);
    for (;;)
    {
        float4 q(lane(rng), lane(rng), lane(rng), lane(rng));
        const float n = Length(q);
        if (n > 0.2f && n <= 1.0f)
            return float4(q.x / n, q.y / n, q.z / n, q.w / n);
    }
}

// A random skeleton of count nodes, half of them children of the node before them (deep chains).
inline std::vector<int32_t> RandomParents(std::mt19937& rng, size_t count)
{
    std::vector<int32_t> parents(count, -1);
    for (size_t i = 1; i < count; ++i)
    {
        std::uniform_int_distribution<int32_t> pick(0, static_cast<int32_t>(i) - 1);
        parents[i] = (rng() & 1) ? static_cast<int32_t>(i) - 1 : pick(rng);
    }
    return parents;
}

// Translations in [-1, 1], random rotations (non-unit below the root), scales in [0.8, 1.25].
inline void FillRandomPose(std::mt19937& rng, TestPose& pose)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> length(0.5f, 2.0f);
    std::uniform_real_distribution<float> scale(0.8f, 1.25f);
    for (size_t i = 0; i < pose.size(); ++i)
    {
        xform& x = pose[i];
        x.t = float4(unit(rng), unit(rng), unit(rng), 0.0f);
        float4 q = RandomUnitQuaternion(rng);
        const float k = i == 0 ? 1.0f : length(rng);
        x.q = float4(q.x * k, q.y * k, q.z * k, q.w * k);
        x.s = float4(scale(rng), scale(rng), scale(rng), 1.0f);
    }
}

// |a - b| within tolerance relative to max(1, |b|), lane by lane over the first n lanes.
inline ::testing::AssertionResult Near(const float4& a, const float4& b, double tolerance, int n = 4)
{
    for (int i = 0; i < n; ++i)
    {
        const double scale = std::fabs(b[i]) > 1.0 ? std::fabs(b[i]) : 1.0;
        if (!(std::fabs(static_cast<double>(a[i]) - b[i]) <= tolerance * scale))
            return ::testing::AssertionFailure() << "lane " << i << ": (" << a.x << ", " << a.y << ", " << a.z
                                                 << ", " << a.w << ") against (" << b.x << ", " << b.y << ", "
                                                 << b.z << ", " << b.w << ")";
    }
    return ::testing::AssertionSuccess();
}

// The same rotation (q or -q) within tolerance.
inline ::testing::AssertionResult SameRotation(const float4& a, const float4& b, double tolerance)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float4 aligned = dot < 0.0f ? float4(-a.x, -a.y, -a.z, -a.w) : a;
    return Near(aligned, b, tolerance);
}

inline ::testing::AssertionResult NearXform(const xform& a, const xform& b, double tolerance)
{
    ::testing::AssertionResult t = Near(a.t, b.t, tolerance);
    if (!t)
        return t << " (translation)";
    ::testing::AssertionResult q = SameRotation(a.q, b.q, tolerance);
    if (!q)
        return q << " (rotation)";
    ::testing::AssertionResult s = Near(a.s, b.s, tolerance);
    if (!s)
        return s << " (scale)";
    return ::testing::AssertionSuccess();
}

inline bool BitwiseEqual(const xform& a, const xform& b) { return std::memcmp(&a, &b, sizeof(xform)) == 0; }
} // namespace KinemorTestSupport
