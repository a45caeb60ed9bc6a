// A clip slot's sampled curves as dynamic values: driven values and the clip mask, defaults for
// the rest, the object-reference selection checked against its table, and the start and stop
// values of the driven curves.
#include "Runtime/Animator/AnimatorClipValues.h"

#include "Runtime/Animator/Kinemor/MuscleClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Kinemor;

namespace
{
// Values: one position, one rotation, one scale, two floats, one integer; curves 0..10 sampled.
class ClipSlot
{
public:
    ClipSlot() : m_Allocator(4096)
    {
        const uint32_t types[] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kFloatType, kInt32Type};
        ValueArrayConstant* constant = CreateValueArrayConstant(types, 6, m_Allocator);
        defaults = CreateValueArray(*constant, m_Allocator);
        out = CreateValueArray(*constant, m_Allocator);
        start = CreateValueArray(*constant, m_Allocator);
        stop = CreateValueArray(*constant, m_Allocator);
        mask = CreateValueArrayMask(*constant, m_Allocator);
        defaults->m_FloatValues.Get()[1] = 5.0f;
        defaults->m_IntValues.Get()[0] = -77;
        sampled = CreateClipOutput(11, m_Allocator);
        for (uint32_t c = 0; c < 11; ++c)
            sampled->m_Values.Get()[c] = float(c) + 0.5f;
        slot.m_PositionBindings = positions;
        slot.m_RotationBindings = rotations;
        slot.m_ScaleBindings = scales;
        slot.m_FloatBindings = floats;
        slot.m_IntegerBindings = integers;
        slot.m_IntegerTable = table;
        slot.m_IntegerTableCount = 2;
    }

    void Evaluate() { ValuesFromClip(*defaults, *sampled, slot, 4, *out, *mask); }

    int32_t positions[1] = {0};
    int32_t rotations[1] = {3};
    int32_t scales[1] = {7};
    int32_t floats[2] = {10, -1};
    int32_t integers[1] = {10};
    int32_t table[2] = {1001, 1002};
    AnimationSetEntry slot;
    ValueArray *defaults = nullptr, *out = nullptr, *start = nullptr, *stop = nullptr;
    ValueArrayMask* mask = nullptr;
    ClipOutput* sampled = nullptr;

private:
    memory::ChainedAllocator m_Allocator;
};

TEST(ClipValues, DrivenValuesAreReadAndTheRestTakeTheirDefaults)
{
    ClipSlot s;
    s.sampled->m_Values.Get()[10] = 1.0f; // float 0, and integer selection 1
    s.Evaluate();
    const float4& p = s.out->m_PositionValues.Get()[0];
    EXPECT_EQ(p.x, 0.5f);
    EXPECT_EQ(p.z, 2.5f);
    EXPECT_EQ(p.w, 0.0f);
    EXPECT_EQ(s.out->m_QuaternionValues.Get()[0].w, 6.5f);
    EXPECT_EQ(s.out->m_ScaleValues.Get()[0].w, 1.0f);
    EXPECT_EQ(s.out->m_FloatValues.Get()[0], 1.0f);
    EXPECT_EQ(s.out->m_FloatValues.Get()[1], 5.0f) << "no curve: the default";
    EXPECT_EQ(s.mask->m_FloatValues.Get()[1], 0);
    EXPECT_EQ(s.out->m_IntValues.Get()[0], 1002) << "the integer value selects the mapping entry";
    EXPECT_EQ(s.mask->m_PositionValues.Get()[0], 1);
    EXPECT_EQ(s.mask->m_IntValues.Get()[0], 1);
}

struct SelectorCase
{
    const char* name;
    float selector;
};

class ObjectReferenceSelection : public ::testing::TestWithParam<SelectorCase>
{
};

TEST_P(ObjectReferenceSelection, ASelectionOutsideTheTableKeepsTheDefault)
{
    ClipSlot s;
    s.sampled->m_Values.Get()[10] = GetParam().selector;
    s.out->m_IntValues.Get()[0] = 3;
    s.Evaluate();
    EXPECT_EQ(s.out->m_IntValues.Get()[0], -77);
    EXPECT_EQ(s.mask->m_IntValues.Get()[0], 0);
}

INSTANTIATE_TEST_SUITE_P(BadSelectors, ObjectReferenceSelection,
                         ::testing::Values(SelectorCase{"Huge", 1e9f}, SelectorCase{"Negative", -3.0f},
                                           SelectorCase{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                           SelectorCase{"Infinite", std::numeric_limits<float>::infinity()},
                                           SelectorCase{"PastTheEnd", 2.0f}),
                         [](const ::testing::TestParamInfo<SelectorCase>& info) { return std::string(info.param.name); });

TEST(ClipValues, CurvesBeyondTheSampledValuesAreNotRead)
{
    ClipSlot s;
    s.positions[0] = 9; // needs curves 9..11 of 11
    s.rotations[0] = -1;
    s.Evaluate();
    EXPECT_EQ(s.mask->m_PositionValues.Get()[0], 0);
    EXPECT_EQ(s.mask->m_QuaternionValues.Get()[0], 0);
    EXPECT_EQ(s.out->m_QuaternionValues.Get()[0].w, s.defaults->m_QuaternionValues.Get()[0].w);
}

TEST(ClipValues, DeltasOfTheDrivenCurvesAndZeroPastTheStoredOnes)
{
    ClipSlot s;
    s.Evaluate();
    ClipMuscleConstant clip;
    ValueDelta deltas[9];
    for (uint32_t c = 0; c < 9; ++c)
        deltas[c] = ValueDelta{float(c), float(c) + 100.0f};
    clip.m_ValueArrayDelta.Set(deltas);
    clip.m_ValueArrayDeltaCount = 9; // the scale's curves 7..9 run one past, the float's 10 is past
    s.stop->m_FloatValues.Get()[1] = 42.0f;
    ValueDeltasFromClip(clip, s.slot, *s.mask, *s.start, *s.stop);
    EXPECT_EQ(s.start->m_PositionValues.Get()[0].y, 1.0f);
    EXPECT_EQ(s.stop->m_PositionValues.Get()[0].y, 101.0f);
    EXPECT_EQ(s.stop->m_QuaternionValues.Get()[0].w, 106.0f);
    EXPECT_EQ(s.stop->m_ScaleValues.Get()[0].y, 108.0f);
    EXPECT_EQ(s.stop->m_ScaleValues.Get()[0].z, 0.0f) << "a curve past the deltas reads (0, 0)";
    EXPECT_EQ(s.stop->m_FloatValues.Get()[0], 0.0f);
    EXPECT_EQ(s.stop->m_FloatValues.Get()[1], 42.0f) << "not driven: untouched";
}
} // namespace
