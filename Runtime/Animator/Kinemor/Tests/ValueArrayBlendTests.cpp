// Value-array blending: the worked values of each kind's rule, the masks that protect entries, and
// nothing allocated while blending.

#include "Runtime/Animator/Kinemor/Tests/ValueTestSupport.h"
#include "Runtime/Animator/Kinemor/ValueArrayBlend.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace ValueArrayBlendTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

// One of each kind: float, int, position, quaternion, scale; arrays 0 and 1 inputs, 2 defaults or
// base, 3 output.
const std::vector<uint32_t> kTypes = {1, 3, 6, 7, 8};

class KinemorBlend : public ::testing::Test
{
protected:
    KinemorBlend() : v(kTypes, 4) {}
    TestValues v;
    const ValueArray* Inputs(int i) { return &v[i]; }
};

TEST_F(KinemorBlend, WeightedPositionsFloatsAndDefaults)
{
    v[0].m_PositionValues[0] = float4(1, 2, 3, 0);
    v[1].m_PositionValues[0] = float4(10, 10, 10, 0);
    v[2].m_PositionValues[0] = float4(100, 100, 100, 0);
    v[0].m_FloatValues[0] = 1;
    v[1].m_FloatValues[0] = 10;
    v[2].m_FloatValues[0] = 100;
    const ValueArray* inputs[] = {&v[0], &v[1]};
    const float weights[] = {0.3f, 0.4f};
    ValueArrayBlend(&v[2], v[3], inputs, weights, 2, *v.mask);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(34.3f, 34.6f, 34.9f, 0), 1e-4f);
    EXPECT_NEAR(v[3].m_FloatValues[0], 34.3f, 1e-4f);
    ValueArrayBlend(nullptr, v[3], inputs, weights, 2, *v.mask);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(4.3f, 4.6f, 4.9f, 0), 1e-5f);
    EXPECT_NEAR(v[3].m_FloatValues[0], 4.3f, 1e-5f);
}

TEST_F(KinemorBlend, ScalesTakeWeightedPowersAndTheLastSign)
{
    v[0].m_ScaleValues[0] = float4(2, 4, -8, 1);
    v[1].m_ScaleValues[0] = float4(4, -2, 2, 1);
    const ValueArray* inputs[] = {&v[0], &v[1]};
    const float weights[] = {0.3f, 0.4f};
    ValueArrayBlend(nullptr, v[3], inputs, weights, 2, *v.mask);
    ExpectFloat4Near(v[3].m_ScaleValues[0], float4(2.1435f, -2.0f, 2.4623f, 1), 1e-4f);
}

struct IntCase
{
    float w0, w1;
    int expected;
};

class KinemorBlendIntegers : public KinemorBlend, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(KinemorBlendIntegers, LargestWeightWins)
{
    v[0].m_IntValues[0] = 7;
    v[1].m_IntValues[0] = 9;
    const ValueArray* inputs[] = {&v[0], &v[1]};
    const float weights[] = {GetParam().w0, GetParam().w1};
    ValueArrayBlend(nullptr, v[3], inputs, weights, 2, *v.mask);
    EXPECT_EQ(v[3].m_IntValues[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KinemorBlendIntegers,
                         ::testing::Values(IntCase{0.3f, 0.4f, 9}, IntCase{0.4f, 0.3f, 7}, IntCase{0.5f, 0.5f, 7}));

TEST_F(KinemorBlend, OppositeQuaternionsFlipOntoTheFirst)
{
    const float s = std::sqrt(0.5f);
    v[0].m_QuaternionValues[0] = float4(0, s, 0, s);
    v[1].m_QuaternionValues[0] = float4(0, -s, 0, -s);
    const ValueArray* inputs[] = {&v[0], &v[1]};
    const float weights[] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, v[3], inputs, weights, 2, *v.mask);
    ExpectFloat4Near(v[3].m_QuaternionValues[0], float4(0, s, 0, s), 1e-6f);
}

TEST_F(KinemorBlend, LayerAdditiveAndOverride)
{
    ValueArrayMask* unwritten = CreateValueArrayMask(*v.constant, v.allocator);
    v[2].m_PositionValues[0] = float4(1, 2, 3, 0); // base
    v[1].m_PositionValues[0] = float4(10, 10, 10, 0); // layer
    v[3].m_PositionValues[0] = float4(20, 20, 20, 0); // output so far
    SetValueArrayMask(*unwritten, 1);
    ValueArrayBlendLayer(v[2], v[1], *v.mask, 0.3f, true, v[3], *unwritten);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(4, 5, 6, 0), 1e-5f);
    EXPECT_EQ(unwritten->m_PositionValues[0], 0);
    // Written now: the next layer adds to the output.
    ValueArrayBlendLayer(v[2], v[1], *v.mask, 0.3f, true, v[3], *unwritten);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(7, 8, 9, 0), 1e-5f);
    SetValueArrayMask(*unwritten, 1);
    ValueArrayBlendLayer(v[2], v[1], *v.mask, 0.3f, false, v[3], *unwritten);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(3.7f, 4.4f, 5.1f, 0), 1e-5f);
    DestroyValueArrayMask(unwritten, v.allocator);
}

class KinemorBlendFullLayer : public KinemorBlend, public ::testing::WithParamInterface<float>
{
};

TEST_P(KinemorBlendFullLayer, OverrideAtWeightOneCopiesTheLayer)
{
    ValueArrayMask* unwritten = CreateValueArrayMask(*v.constant, v.allocator);
    SetValueArrayMask(*unwritten, 1);
    v[2].m_ScaleValues[0] = float4(-3, 5, 7, 1);
    v[1].m_FloatValues[0] = 4;
    v[1].m_IntValues[0] = 6;
    v[1].m_PositionValues[0] = float4(1, 2, 3, 4);
    v[1].m_QuaternionValues[0] = float4(0.6f, 0, 0, -0.8f);
    v[1].m_ScaleValues[0] = float4(2, -2, 0.5f, 1);
    ValueArrayBlendLayer(v[2], v[1], *v.mask, GetParam(), false, v[3], *unwritten);
    EXPECT_EQ(v[3].m_FloatValues[0], 4);
    EXPECT_EQ(v[3].m_IntValues[0], 6);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(1, 2, 3, 4), 0);
    ExpectFloat4Near(v[3].m_QuaternionValues[0], float4(0.6f, 0, 0, -0.8f), 0);
    ExpectFloat4Near(v[3].m_ScaleValues[0], float4(2, -2, 0.5f, 1), 0);
    DestroyValueArrayMask(unwritten, v.allocator);
}

INSTANTIATE_TEST_SUITE_P(Weights, KinemorBlendFullLayer, ::testing::Values(1.0f, 1.5f, 100.0f));

TEST_F(KinemorBlend, SubtractReference)
{
    v[2].m_ScaleValues[0] = float4(2, 4, -8, 1);
    v[3].m_ScaleValues[0] = float4(4, 2, 2, 1);
    v[2].m_PositionValues[0] = float4(1, 1, 1, 1);
    v[3].m_PositionValues[0] = float4(3, 2, 1, 0);
    const float s = std::sqrt(0.5f);
    v[2].m_QuaternionValues[0] = float4(0, 0, s, s);
    v[3].m_QuaternionValues[0] = float4(0, 0, 1, 0);
    v[3].m_IntValues[0] = 5;
    v[2].m_IntValues[0] = 2;
    ValueArraySub(v[2], v[3], *v.mask);
    ExpectFloat4Near(v[3].m_ScaleValues[0], float4(2, 0.5f, -0.25f, 1), 1e-6f);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(2, 1, 0, -1), 0);
    ExpectFloat4Near(v[3].m_QuaternionValues[0], float4(0, 0, s, s), 1e-6f);
    EXPECT_EQ(v[3].m_IntValues[0], 5);
}

TEST_F(KinemorBlend, AddWeightedDelta)
{
    v[0].m_PositionValues[0] = float4(4, 4, 4, 0); // a (stop)
    v[1].m_PositionValues[0] = float4(2, 0, 4, 0); // b (start)
    v[3].m_PositionValues[0] = float4(1, 1, 1, 1);
    v[0].m_ScaleValues[0] = float4(4, -2, 1, 1);
    v[1].m_ScaleValues[0] = float4(1, 2, 1, 1);
    v[3].m_ScaleValues[0] = float4(1, 1, 3, 1);
    // a is a quarter turn about z from b = identity: the weighted delta is normalize(0, 0, s/2, s).
    v[0].m_QuaternionValues[0] = float4(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    v[3].m_IntValues[0] = 5;
    ValueArrayAddWeightedDelta(v[0], v[1], v[3], 0.5f, *v.mask);
    ExpectFloat4Near(v[3].m_PositionValues[0], float4(2, 3, 1, 1), 1e-6f);
    ExpectFloat4Near(v[3].m_ScaleValues[0], float4(2, -1, 3, 1), 1e-5f);
    ExpectFloat4Near(v[3].m_QuaternionValues[0], float4(0, 0, std::sqrt(0.2f), std::sqrt(0.8f)), 1e-6f);
    EXPECT_EQ(v[3].m_IntValues[0], 5);
}

// Every operation leaves unselected entries exactly as they were.
TEST_F(KinemorBlend, UnmaskedEntriesKeepTheirValues)
{
    for (int i = 0; i < 4; ++i)
    {
        v[i].m_FloatValues[0] = 1.0f + i;
        v[i].m_IntValues[0] = 10 + i;
        v[i].m_PositionValues[0] = float4(1.0f + i, 2, 3, 4);
        v[i].m_QuaternionValues[0] = float4(0, 0.6f, 0, 0.8f);
        v[i].m_ScaleValues[0] = float4(2.0f + i, 2, 2, 2);
    }
    SetValueArrayMask(*v.mask, 0);
    ValueArrayMask* unwritten = CreateValueArrayMask(*v.constant, v.allocator);
    SetValueArrayMask(*unwritten, 1);
    const ValueArray* inputs[] = {&v[0], &v[1]};
    const float weights[] = {0.3f, 0.4f};
    auto snapshot = [this] {
        const ValueArray& o = v[3];
        return std::array<float, 15>{o.m_FloatValues[0], float(o.m_IntValues[0]), o.m_PositionValues[0].x,
                                     o.m_PositionValues[0].y, o.m_PositionValues[0].z, o.m_PositionValues[0].w,
                                     o.m_QuaternionValues[0].x, o.m_QuaternionValues[0].y,
                                     o.m_QuaternionValues[0].z, o.m_QuaternionValues[0].w, o.m_ScaleValues[0].x,
                                     o.m_ScaleValues[0].y, o.m_ScaleValues[0].z, o.m_ScaleValues[0].w, 0};
    };
    const auto original = snapshot();
    ValueArrayBlend(&v[2], v[3], inputs, weights, 2, *v.mask);
    EXPECT_EQ(snapshot(), original);
    ValueArrayBlendLayer(v[2], v[1], *v.mask, 0.5f, false, v[3], *unwritten);
    ValueArrayBlendLayer(v[2], v[1], *v.mask, 0.5f, true, v[3], *unwritten);
    EXPECT_EQ(snapshot(), original);
    EXPECT_EQ(unwritten->m_FloatValues[0], 1);
    ValueArraySub(v[2], v[3], *v.mask);
    ValueArrayAddWeightedDelta(v[0], v[1], v[3], 0.5f, *v.mask);
    EXPECT_EQ(snapshot(), original);
    DestroyValueArrayMask(unwritten, v.allocator);
}

TEST_F(KinemorBlend, BlendingAllocatesNothing)
{
    ValueArrayMask* unwritten = CreateValueArrayMask(*v.constant, v.allocator);
    const int allocationsBefore = v.allocator.allocations;
    GetMemoryManager().SetLiveAllocationCounting(true);
    std::array<int64_t, kMemLabelCount + 1> before;
    for (int label = 0; label <= kMemLabelCount; ++label)
        before[label] = GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label));
    const ValueArray* inputs[] = {&v[0], &v[1]};
    const float weights[] = {0.3f, 0.4f};
    ValueArrayBlend(&v[2], v[3], inputs, weights, 2, *v.mask);
    ValueArrayBlendLayer(v[2], v[1], *v.mask, 0.5f, false, v[3], *unwritten);
    ValueArraySub(v[2], v[3], *v.mask);
    ValueArrayAddWeightedDelta(v[0], v[1], v[3], 0.5f, *v.mask);
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label)), before[label]) << label;
    GetMemoryManager().SetLiveAllocationCounting(false);
    EXPECT_EQ(v.allocator.allocations, allocationsBefore);
    DestroyValueArrayMask(unwritten, v.allocator);
}
} // namespace ValueArrayBlendTests

namespace ValueArrayBlendTests
{
// A constant with its arrays and masks laid out in one buffer, copied as one block 16 MiB away,
// blends to the same bytes as the original.
TEST(KinemorBlendRelocation, CopiedBlockBlendsBitwiseEqual)
{
    struct Block
    {
        ValueArrayConstant* constant;
        ValueArray* arrays[4];
        ValueArrayMask* mask;
        ValueArrayMask* unwritten;
    };
    std::vector<uint8_t> buffer(1 << 14);
    memory::InPlaceAllocator allocator(buffer.data(), buffer.size());
    const uint32_t types[] = {1, 1, 3, 6, 6, 7, 7, 8, 8, 4};
    Block* block = memory::New<Block>(allocator);
    block->constant = CreateValueArrayConstant(types, 10, allocator);
    std::mt19937 rng(17802);
    std::uniform_real_distribution<float> lane(-2.0f, 2.0f);
    for (ValueArray*& a : block->arrays)
    {
        a = CreateValueArray(*block->constant, allocator);
        for (uint32_t i = 0; i < a->m_FloatCount; ++i)
            a->m_FloatValues[i] = lane(rng);
        for (uint32_t i = 0; i < 2; ++i)
        {
            a->m_PositionValues[i] = float4(lane(rng), lane(rng), lane(rng), lane(rng));
            a->m_QuaternionValues[i] = float4(lane(rng), lane(rng), lane(rng), lane(rng));
            a->m_ScaleValues[i] = float4(lane(rng), lane(rng), lane(rng), 1.0f);
        }
    }
    block->mask = CreateValueArrayMask(*block->constant, allocator);
    block->unwritten = CreateValueArrayMask(*block->constant, allocator);
    SetValueArrayMask(*block->mask, 1);
    ASSERT_NE(block->unwritten, nullptr);
    // The records refer to each other by address only through this root; the blends take them
    // from it, and the copy's root is rebuilt by the same offsets.
    std::vector<uint8_t> distant(buffer.size() + (1u << 24) + 16);
    uint8_t* copy = distant.data() + (1u << 24);
    copy += (16 - (reinterpret_cast<uintptr_t>(copy) - reinterpret_cast<uintptr_t>(buffer.data())) % 16) % 16;
    std::memcpy(copy, buffer.data(), buffer.size());
    auto moved = [&](void* p) {
        return reinterpret_cast<void*>(copy + (static_cast<uint8_t*>(p) - buffer.data()));
    };
    Block other;
    other.constant = static_cast<ValueArrayConstant*>(moved(block->constant));
    for (int i = 0; i < 4; ++i)
        other.arrays[i] = static_cast<ValueArray*>(moved(block->arrays[i]));
    other.mask = static_cast<ValueArrayMask*>(moved(block->mask));
    other.unwritten = static_cast<ValueArrayMask*>(moved(block->unwritten));
    const float weights[] = {0.2f, 0.3f, 0.1f};
    for (Block* b : {block, &other})
    {
        ValueArrayBlend(b->arrays[2], *b->arrays[3], b->arrays, weights, 2, *b->mask);
        SetValueArrayMask(*b->unwritten, 1);
        ValueArrayBlendLayer(*b->arrays[0], *b->arrays[1], *b->mask, 0.4f, false, *b->arrays[3], *b->unwritten);
        ValueArraySub(*b->arrays[0], *b->arrays[3], *b->mask);
        ValueArrayAddWeightedDelta(*b->arrays[0], *b->arrays[1], *b->arrays[3], 0.7f, *b->mask);
    }
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(other.constant, 0), 0);
    EXPECT_EQ(std::memcmp(copy, buffer.data(), allocator.GetUsed()), 0);
}
} // namespace ValueArrayBlendTests
