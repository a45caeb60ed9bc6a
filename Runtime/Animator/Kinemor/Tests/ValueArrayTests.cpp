// Value-array constants, value arrays and masks: slots per kind, initial values, copies (prefix,
// masked, mapped), the mask operations and refused allocations.

#include "Runtime/Animator/Kinemor/Tests/ValueTestSupport.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ValueArrayTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

TEST(KinemorValueArray, SlotsCountsAndInitialValues)
{
    TestValues v({1, 4, 1, 9, 7, 3, 8, 6, 1}, 1);
    const ValueConstant* records = v.constant->m_ValueArray.Get();
    ASSERT_EQ(v.constant->m_Count, 9u);
    const uint32_t expectedSlots[] = {0, 0, 1, 1, 0, 0, 0, 0, 2};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(records[i].m_Index, expectedSlots[i]) << "record " << i;
        EXPECT_EQ(records[i].m_ID, 0u);
        EXPECT_EQ(records[i].m_TypeID, 0u);
    }
    const ValueArray& a = v[0];
    EXPECT_EQ(a.m_BoolCount, 2u);
    EXPECT_EQ(a.m_IntCount, 1u);
    EXPECT_EQ(a.m_FloatCount, 3u);
    EXPECT_EQ(a.m_PositionCount, 1u);
    EXPECT_EQ(a.m_QuaternionCount, 1u);
    EXPECT_EQ(a.m_ScaleCount, 1u);
    EXPECT_FALSE(a.m_BoolValues[0] || a.m_BoolValues[1]);
    EXPECT_EQ(a.m_IntValues[0], 0);
    ExpectFloat4Near(a.m_PositionValues[0], float4(0, 0, 0, 0), 0);
    ExpectFloat4Near(a.m_QuaternionValues[0], float4(0, 0, 0, 1), 0);
    ExpectFloat4Near(a.m_ScaleValues[0], float4(1, 1, 1, 1), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.m_PositionValues.Get()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.m_ScaleValues.Get()) % 16, 0u);
}

class KinemorValueArrayNoStorage : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(KinemorValueArrayNoStorage, TypeKeepsIndexZeroAndCountsNothing)
{
    TestValues v({1, GetParam(), 1}, 1);
    const ValueConstant* records = v.constant->m_ValueArray.Get();
    EXPECT_EQ(records[1].m_Index, 0u);
    EXPECT_EQ(records[2].m_Index, 1u);
    const ValueArray& a = v[0];
    EXPECT_EQ(a.m_FloatCount, 2u);
    EXPECT_EQ(a.m_BoolCount + a.m_IntCount + a.m_PositionCount + a.m_QuaternionCount + a.m_ScaleCount, 0u);
    EXPECT_EQ(v.mask->m_FloatCount, 2u);
}

INSTANTIATE_TEST_SUITE_P(Types, KinemorValueArrayNoStorage, ::testing::Values(2u, 5u, 10u, 11u));

TEST(KinemorValueArray, FindValueIndexTakesTheFirstMatch)
{
    TestValues v({1, 1, 1}, 0);
    ValueConstant* records = v.constant->m_ValueArray.Get();
    records[0].m_ID = 7;
    records[1].m_ID = 9;
    records[2].m_ID = 9;
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(v.constant, 9), 1);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(v.constant, 7), 0);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(v.constant, 8), -1);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(nullptr, 7), -1);
}

TEST(KinemorValueArray, ConstantOfTypeAndCopy)
{
    CountingAllocator allocator;
    ValueArrayConstant* ofType = CreateValueArrayConstantOfType(kFloatType, 4, allocator);
    ASSERT_NE(ofType, nullptr);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ofType->m_ValueArray[i].m_Type, uint32_t(kFloatType));
        EXPECT_EQ(ofType->m_ValueArray[i].m_Index, i);
        ofType->m_ValueArray[i].m_ID = 100 + i;
    }
    ValueArrayConstant* prefix = CopyValueArrayConstant(*ofType, 2, allocator);
    ASSERT_NE(prefix, nullptr);
    ASSERT_EQ(prefix->m_Count, 2u);
    EXPECT_EQ(std::memcmp(prefix->m_ValueArray.Get(), ofType->m_ValueArray.Get(), 2 * sizeof(ValueConstant)), 0);
    ValueArrayConstant* empty = CopyValueArrayConstant(*ofType, 0, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Count, 0u);
    EXPECT_TRUE(empty->m_ValueArray.IsNull());
    ValueConstant* fresh = AllocateValueConstantArray(allocator, 3, 16);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % 16, 0u);
    EXPECT_EQ(fresh[2].m_Type, 10u);
    EXPECT_EQ(AllocateValueConstantArray(allocator, 0, 4), nullptr);
    allocator.Deallocate(fresh);
    DestroyValueArrayConstant(empty, allocator);
    DestroyValueArrayConstant(prefix, allocator);
    DestroyValueArrayConstant(ofType, allocator);
    DestroyValueArrayConstant(nullptr, allocator);
}

TEST(KinemorValueArray, CopyBetweenSizesCopiesTheCommonPrefix)
{
    TestValues small({1, 1, 3, 6}, 1);
    TestValues large({1, 1, 1, 3, 3, 6, 6}, 1);
    ValueArray& s = small[0];
    ValueArray& l = large[0];
    s.m_FloatValues[0] = 1;
    s.m_FloatValues[1] = 2;
    s.m_IntValues[0] = 5;
    s.m_PositionValues[0] = float4(1, 2, 3, 4);
    l.m_FloatValues[2] = 9;
    l.m_IntValues[1] = 8;
    l.m_PositionValues[1] = float4(7, 7, 7, 7);
    ValueArrayCopy(s, l);
    EXPECT_EQ(l.m_FloatValues[0], 1);
    EXPECT_EQ(l.m_FloatValues[1], 2);
    EXPECT_EQ(l.m_FloatValues[2], 9);
    EXPECT_EQ(l.m_IntValues[0], 5);
    EXPECT_EQ(l.m_IntValues[1], 8);
    ExpectFloat4Near(l.m_PositionValues[0], float4(1, 2, 3, 4), 0);
    ExpectFloat4Near(l.m_PositionValues[1], float4(7, 7, 7, 7), 0);
    // The other way only the small array's slots change.
    l.m_FloatValues[0] = 30;
    ValueArrayCopy(l, s);
    EXPECT_EQ(s.m_FloatValues[0], 30);
    EXPECT_EQ(s.m_FloatValues[1], 2);
}

TEST(KinemorValueArray, MappedCopiesMatchTypesExactly)
{
    // Source: bool, trigger, float, quaternion. Destination: trigger, bool, quaternion, float, int.
    TestValues src({4, 9, 1, 7}, 1);
    TestValues dst({9, 4, 7, 1, 3}, 1);
    ValueArray& s = src[0];
    ValueArray& d = dst[0];
    s.m_BoolValues[0] = true; // the boolean
    s.m_BoolValues[1] = true; // the trigger
    s.m_FloatValues[0] = 2.5f;
    s.m_QuaternionValues[0] = float4(0, 1, 0, 0);
    // Destination records 0 (trigger) <- source 0 (bool): types differ; 1 (bool) <- source 1 (trigger):
    // differ; 2 <- 3, 3 <- 2; 4 unmapped.
    const int32_t fromMap[] = {0, 1, 3, 2, -1};
    ValueArrayCopyFromMap(*src.constant, s, *dst.constant, d, fromMap);
    EXPECT_FALSE(d.m_BoolValues[0]);
    EXPECT_FALSE(d.m_BoolValues[1]);
    ExpectFloat4Near(d.m_QuaternionValues[0], float4(0, 1, 0, 0), 0);
    EXPECT_EQ(d.m_FloatValues[0], 2.5f);

    // The same from the source side; the trigger finds the trigger this time.
    TestValues dst2({9, 4, 7, 1, 3}, 1);
    const int32_t toMap[] = {1, 0, 3, 2};
    ValueArrayCopyToMap(*src.constant, s, *dst2.constant, dst2[0], toMap);
    EXPECT_TRUE(dst2[0].m_BoolValues[0]);
    EXPECT_TRUE(dst2[0].m_BoolValues[1]);
    EXPECT_EQ(dst2[0].m_FloatValues[0], 2.5f);
    ExpectFloat4Near(dst2[0].m_QuaternionValues[0], float4(0, 1, 0, 0), 0);
}

TEST(KinemorValueArray, MaskHasNoBoolPartAndSelectsEveryOtherKind)
{
    TestValues v({4, 9, 1, 3, 6, 7, 8, 1}, 0);
    ValueArrayMask& m = *v.mask;
    EXPECT_EQ(m.m_BoolCount, 0u);
    EXPECT_TRUE(m.m_BoolValues.IsNull());
    EXPECT_EQ(m.m_IntCount, 1u);
    EXPECT_EQ(m.m_FloatCount, 2u);
    EXPECT_EQ(m.m_PositionCount, 1u);
    EXPECT_EQ(m.m_QuaternionCount, 1u);
    EXPECT_EQ(m.m_ScaleCount, 1u);
    // The fixture set every byte to 1.
    EXPECT_EQ(m.m_IntValues[0] & m.m_FloatValues[0] & m.m_FloatValues[1] & m.m_PositionValues[0] &
                  m.m_QuaternionValues[0] & m.m_ScaleValues[0],
              1);
    ValueArrayMask* fresh = CreateValueArrayMask(*v.constant, v.allocator);
    EXPECT_EQ(fresh->m_FloatValues[0] | fresh->m_FloatValues[1] | fresh->m_ScaleValues[0], 0);
    DestroyValueArrayMask(fresh, v.allocator);
}

// The bytes of the five parts of a mask, in part order.
std::vector<uint8_t> Bytes(const ValueArrayMask& m)
{
    std::vector<uint8_t> out;
    auto add = [&out](uint32_t n, const OffsetPtr<uint8_t>& p) {
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(p[i]);
    };
    add(m.m_IntCount, m.m_IntValues);
    add(m.m_FloatCount, m.m_FloatValues);
    add(m.m_PositionCount, m.m_PositionValues);
    add(m.m_QuaternionCount, m.m_QuaternionValues);
    add(m.m_ScaleCount, m.m_ScaleValues);
    return out;
}

void SetBytes(ValueArrayMask& m, const std::vector<uint8_t>& bytes)
{
    size_t k = 0;
    auto put = [&](uint32_t n, OffsetPtr<uint8_t>& p) {
        for (uint32_t i = 0; i < n; ++i)
            p[i] = bytes[k++];
    };
    put(m.m_IntCount, m.m_IntValues);
    put(m.m_FloatCount, m.m_FloatValues);
    put(m.m_PositionCount, m.m_PositionValues);
    put(m.m_QuaternionCount, m.m_QuaternionValues);
    put(m.m_ScaleCount, m.m_ScaleValues);
}

TEST(KinemorValueArray, MaskOperations)
{
    TestValues v({3, 1, 1, 6, 7, 8}, 0);
    ValueArrayMask* a = v.mask;
    ValueArrayMask* b = CreateValueArrayMask(*v.constant, v.allocator);
    const std::vector<uint8_t> bitsA = {1, 0, 1, 1, 0, 0};
    const std::vector<uint8_t> bitsB = {1, 1, 0, 1, 0, 1};
    SetBytes(*a, bitsA);
    SetBytes(*b, bitsB);
    InvertValueArrayMask(*a);
    EXPECT_EQ(Bytes(*a), (std::vector<uint8_t>{0, 1, 0, 0, 1, 1}));
    InvertValueArrayMask(*a);
    EXPECT_EQ(Bytes(*a), bitsA);
    OrValueArrayMask(*a, *b);
    EXPECT_EQ(Bytes(*a), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
    SetBytes(*a, bitsA);
    AndValueArrayMask(*a, *b);
    EXPECT_EQ(Bytes(*a), (std::vector<uint8_t>{1, 0, 0, 1, 0, 0}));
    CopyValueArrayMask(*a, *b);
    EXPECT_EQ(Bytes(*a), bitsB);
    SetValueArrayMask(*a, 0);
    EXPECT_EQ(Bytes(*a), std::vector<uint8_t>(6, 0));
    DestroyValueArrayMask(b, v.allocator);
}

TEST(KinemorValueArray, MaskedCopyLeavesBooleansAndUnselectedValues)
{
    TestValues v({4, 9, 1, 1, 3, 6, 7, 8}, 2);
    ValueArray& s = v[0];
    ValueArray& d = v[1];
    s.m_BoolValues[0] = s.m_BoolValues[1] = true;
    s.m_FloatValues[0] = 1;
    s.m_FloatValues[1] = 2;
    s.m_IntValues[0] = 3;
    s.m_PositionValues[0] = float4(4, 4, 4, 4);
    s.m_QuaternionValues[0] = float4(1, 0, 0, 0);
    s.m_ScaleValues[0] = float4(2, 2, 2, 2);
    v.mask->m_FloatValues[1] = 0;
    v.mask->m_ScaleValues[0] = 0;
    ValueArrayCopyMasked(s, d, *v.mask);
    EXPECT_FALSE(d.m_BoolValues[0] || d.m_BoolValues[1]);
    EXPECT_EQ(d.m_FloatValues[0], 1);
    EXPECT_EQ(d.m_FloatValues[1], 0);
    EXPECT_EQ(d.m_IntValues[0], 3);
    ExpectFloat4Near(d.m_PositionValues[0], float4(4, 4, 4, 4), 0);
    ExpectFloat4Near(d.m_QuaternionValues[0], float4(1, 0, 0, 0), 0);
    ExpectFloat4Near(d.m_ScaleValues[0], float4(1, 1, 1, 1), 0);
}

// Every creator, refused at each of its allocations in turn, answers null and gives back all it
// took (the counting allocator checks that nothing stays live).
TEST(KinemorValueArray, RefusedAllocationsGiveNullAndKeepNothing)
{
    const std::vector<uint32_t> types = {4, 3, 1, 6, 7, 8};
    TestValues v(types, 0);
    for (int failAt = 0; failAt < 7; ++failAt)
    {
        {
            CountingAllocator allocator(failAt);
            ValueArray* values = CreateValueArray(*v.constant, allocator);
            EXPECT_EQ(values == nullptr, failAt < 7) << failAt;
            DestroyValueArray(values, allocator);
        }
        {
            CountingAllocator allocator(failAt);
            ValueArrayMask* mask = CreateValueArrayMask(*v.constant, allocator);
            EXPECT_EQ(mask == nullptr, failAt < 6) << failAt;
            DestroyValueArrayMask(mask, allocator);
        }
        {
            CountingAllocator allocator(failAt);
            ValueArrayConstant* constant = CreateValueArrayConstant(types.data(), 6, allocator);
            EXPECT_EQ(constant == nullptr, failAt < 2) << failAt;
            DestroyValueArrayConstant(constant, allocator);
            constant = CreateValueArrayConstantOfType(kFloatType, 3, allocator);
            DestroyValueArrayConstant(constant, allocator);
            constant = CopyValueArrayConstant(*v.constant, 3, allocator);
            DestroyValueArrayConstant(constant, allocator);
        }
    }
}
} // namespace ValueArrayTests
