// The controller's set bindings from hand-made clips: constant and animated transforms, the merge
// order, parameter curves, the per-clip curve maps and bound counts, the dynamic values constant with
// its layer masks and gravity index, missing clips, damaged clips (more curves named than held,
// more than 16 bits of curve numbers) and refused allocations.

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace
{
using namespace Kinemor;
using KinemorTestSupport::CountingAllocator;


GenericBinding Binding(uint16_t classID, uint32_t path, uint32_t attribute, int script = 0, uint8_t customType = 0,
                       uint8_t pptr = 0)
{
    GenericBinding b;
    b.classID = classID;
    b.path = path;
    b.attribute = attribute;
    b.script = PPtr<Object>(script);
    b.customType = customType;
    b.isPPtrCurve = pptr;
    return b;
}

GenericBinding Position(uint32_t path) { return Binding(4, path, 1); }
GenericBinding Rotation(uint32_t path) { return Binding(4, path, 2); }
GenericBinding Scale(uint32_t path) { return Binding(4, path, 3); }
GenericBinding Float(uint32_t attribute, uint32_t path = 0, uint16_t classID = 95) { return Binding(classID, path, attribute); }

// An animator clip: streamed and dense curve counts, then the constant values (the constant curves).
class HandClip
{
public:
    HandClip(std::vector<GenericBinding> bindings, uint32_t streamed, uint32_t dense, std::vector<float> constants)
    {
        m_Clip->SetName("Hand");
        ClipMuscleConstant* muscle = m_Clip->EnsureMuscleClip();
        m_Clip->SetMuscleClipSize(uint32_t(sizeof(ClipMuscleConstant)));
        memory::Allocator& allocator = m_Clip->GetClipAllocator();
        Clip* clip = memory::New<Clip>(allocator);
        clip->m_StreamedClip.curveCount = streamed;
        clip->m_DenseClip.m_CurveCount = dense;
        clip->m_ConstantClip.dataCount = uint32_t(constants.size());
        float* data = memory::NewArray<float>(allocator, constants.size());
        std::copy(constants.begin(), constants.end(), data);
        clip->m_ConstantClip.data.Set(data);
        muscle->m_Clip.Set(clip);
        muscle->m_StopTime = 2.0f;
        m_Clip->GetBindingConstant().genericBindings = bindings;
    }

    PPtr<AnimationClip> Reference() const { return PPtr<AnimationClip>(m_Clip.get()); }
    AnimationClip& operator*() const { return *m_Clip; }
    ClipMuscleConstant& Muscle() const { return *m_Clip->GetMuscleClip(); }
    void Destroy() { m_Clip.Release(); }

private:
    ScopedObject<AnimationClip> m_Clip;
};

// One layer of a machine whose single state blends the clips as leaves of a 1D node.
class Fixture
{
public:
    explicit Fixture(uint32_t clips, SkeletonMask* mask = nullptr)
    {
        std::vector<TreeNode> nodes;
        if (clips == 1)
            nodes = Leaf(0);
        else
        {
            nodes.push_back(TreeNode{kBlend1d, {}, kNone});
            for (uint32_t c = 0; c < clips; ++c)
            {
                nodes[0].children.push_back(c + 1);
                nodes.push_back(TreeNode{kBlend1d, {}, c});
            }
        }
        controller.reset(new HandController({nodes}, {{0, 0, 1.0f, false}, {0, 0, 0.5f, false}}));
        if (mask)
            controller->constant->m_LayerArray.Get()[1].Get()->m_SkeletonMask.Set(mask);
    }

    AnimationSetBindings* Create(const std::vector<HandClip*>& clips)
    {
        std::vector<PPtr<AnimationClip>> references;
        for (HandClip* clip : clips)
            references.push_back(clip ? clip->Reference() : PPtr<AnimationClip>());
        return AnimationSetBindings::Create(controller->constant, references, allocator);
    }

    std::unique_ptr<HandController> controller;
    CountingAllocator allocator;
};

std::vector<float> Constants(const AnimationSetBindings& b)
{
    return std::vector<float>(b.m_ConstantValues, b.m_ConstantValues + b.m_ConstantValueCount);
}

// ------------------------------------------------------------------------------ constant transforms

struct ConstancyCase
{
    const char* name;
    uint32_t secondStreamed, secondDense;
    float secondY;
    bool constant;
};

class SetBindingsConstancy : public ::testing::TestWithParam<ConstancyCase>
{
};

TEST_P(SetBindingsConstancy, APositionIsConstantOnlyWhenEveryClipHoldsTheSameConstant)
{
    const ConstancyCase& c = GetParam();
    HandClip first({Position(7)}, 0, 0, {1.0f, 2.0f, 3.0f});
    std::vector<float> second = {1.0f, c.secondY, 3.0f};
    HandClip other({Position(7)}, c.secondStreamed, c.secondDense,
                   c.secondStreamed + c.secondDense ? std::vector<float>() : second);
    Fixture fixture(2);
    AnimationSetBindings* b = fixture.Create({&first, &other});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->m_TransformBindingCount, 1u);
    EXPECT_EQ(b->m_AnimatedTransformCount, c.constant ? 0u : 1u);
    EXPECT_EQ(Constants(*b), c.constant ? std::vector<float>({1.0f, 2.0f, 3.0f}) : std::vector<float>());
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

INSTANTIATE_TEST_SUITE_P(Table, SetBindingsConstancy,
                         ::testing::Values(ConstancyCase{"Same", 0, 0, 2.0f, true},
                                           ConstancyCase{"Different", 0, 0, 2.5f, false},
                                           ConstancyCase{"Streamed", 3, 0, 2.0f, false},
                                           ConstancyCase{"Dense", 0, 3, 2.0f, false}),
                         [](const ::testing::TestParamInfo<ConstancyCase>& info) { return std::string(info.param.name); });

TEST(SetBindings, ConstantTransformsFollowTheAnimatedOnes)
{
    // A constant position (before rotations in the set's order) and a streamed rotation.
    HandClip clip({Position(5), Rotation(9), Scale(5)}, 0, 0, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
    Fixture fixture(1);
    AnimationSetBindings* b = fixture.Create({&clip});
    ASSERT_EQ(b->m_TransformBindingCount, 3u);
    EXPECT_EQ(b->m_AnimatedTransformCount, 0u);
    HandClip animated({Rotation(9), Position(5), Scale(5)}, 4, 0, {0, 0, 0, 1, 1, 1});
    AnimationSetBindings* mixed = fixture.Create({&animated});
    ASSERT_EQ(mixed->m_TransformBindingCount, 3u);
    EXPECT_EQ(mixed->m_AnimatedTransformCount, 1u);
    EXPECT_EQ(mixed->m_TransformBindings[0].m_Attribute, 2u); // the animated rotation first
    EXPECT_EQ(mixed->m_TransformBindings[1].m_Attribute, 1u);
    EXPECT_EQ(mixed->m_TransformBindings[2].m_Attribute, 3u);
    EXPECT_EQ(Constants(*mixed), (std::vector<float>{0, 0, 0, 1, 1, 1}));
    AnimationSetBindings::Destroy(b, fixture.allocator);
    AnimationSetBindings::Destroy(mixed, fixture.allocator);
}

// ------------------------------------------------------------------------------ order

TEST(SetBindings, TheOrderDoesNotDependOnTheClipsOrder)
{
    std::vector<GenericBinding> bindings = {
        Scale(3),          Position(9),        Position(2),          Rotation(1),
        Float(50, 0, 114), Binding(114, 0, 40, 12), Binding(114, 0, 40, -3), Float(60, 8, 23),
        Float(60, 2, 23),  Binding(212, 1, 5, 0, 0, 1), Binding(212, 1, 4, 0, 0, 1), Float(70)};
    std::vector<GenericBinding> shuffled = bindings;
    std::mt19937 rng(7);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const uint32_t curves = 3 + 3 + 3 + 4 + 8;
    HandClip first(bindings, curves, 0, {});
    HandClip second(shuffled, curves, 0, {});
    Fixture fixture(1);
    AnimationSetBindings* a = fixture.Create({&first});
    AnimationSetBindings* b = fixture.Create({&second});
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->m_TransformBindingCount, 4u);
    const uint32_t expectedTransforms[][2] = {{2, 1}, {9, 1}, {1, 2}, {3, 3}}; // (path, attribute)
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a->m_TransformBindings[i].m_Path, expectedTransforms[i][0]) << i;
        EXPECT_EQ(a->m_TransformBindings[i].m_Attribute, expectedTransforms[i][1]) << i;
        EXPECT_EQ(b->m_TransformBindings[i].m_Path, a->m_TransformBindings[i].m_Path);
    }
    // Floats: class 23 (paths 2, 8), class 95, class 114 (script -3, 0, 12 by path then script).
    ASSERT_EQ(a->m_FloatBindingCount, 6u);
    const uint32_t expectedFloats[][3] = {{23, 2, 60}, {23, 8, 60}, {95, 0, 70}, {114, 0, 40}, {114, 0, 50}, {114, 0, 40}};
    const int expectedScripts[] = {0, 0, 0, -3, 0, 12};
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(a->m_FloatBindings[i].classID, expectedFloats[i][0]) << i;
        EXPECT_EQ(a->m_FloatBindings[i].path, expectedFloats[i][1]) << i;
        EXPECT_EQ(a->m_FloatBindings[i].attribute, expectedFloats[i][2]) << i;
        EXPECT_EQ(a->m_FloatBindings[i].script.GetInstanceID(), expectedScripts[i]) << i;
        EXPECT_EQ(std::memcmp(&a->m_FloatBindings[i], &b->m_FloatBindings[i], sizeof(GenericBinding)), 0) << i;
    }
    ASSERT_EQ(a->m_IntegerBindingCount, 2u);
    EXPECT_EQ(a->m_IntegerBindings[0].attribute, 4u);
    EXPECT_EQ(a->m_IntegerBindings[1].attribute, 5u);
    AnimationSetBindings::Destroy(a, fixture.allocator);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

// ------------------------------------------------------------------------------ parameters

TEST(SetBindings, AnimatorCurvesDriveTheParameterOfTheirHash)
{
    const uint32_t speed = ComputeCRC32("Speed");
    HandClip clip({Float(speed), Float(ComputeCRC32("Nothing")), Binding(95, 0, speed, 0, 8)}, 3, 0, {});
    Fixture fixture(1);
    AnimationSetBindings* b = fixture.Create({&clip});
    ASSERT_NE(b, nullptr);
    // The custom-type 8 binding is dropped: two floats remain.
    ASSERT_EQ(b->m_FloatBindingCount, 2u);
    const AnimationSet& set = *b->m_AnimationSet;
    ASSERT_EQ(set.m_ParameterCount, 1u);
    const int32_t remap = set.m_ParameterRemap[0];
    ASSERT_GE(remap, 0);
    EXPECT_EQ(b->m_FloatBindings[remap].attribute, speed);
    EXPECT_EQ(set.m_DynamicValuesConstant->m_Count, 2u);
    EXPECT_EQ(set.m_IntegerStride, 4);
    AnimationSetBindings::Destroy(b, fixture.allocator);

    HandClip unnamed({Float(ComputeCRC32("Nothing"))}, 1, 0, {});
    b = fixture.Create({&unnamed});
    EXPECT_EQ(b->m_AnimationSet->m_ParameterRemap[0], -1);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

// ------------------------------------------------------------------------------ clip maps

TEST(SetBindings, EachClipMapsEveryValueToItsCurveNumberOrMinusOne)
{
    HandClip first({Position(1), Float(11, 0, 23)}, 4, 0, {});
    // Six bound curves and four more constant ones that only the humanoid values use.
    HandClip second({Float(11, 0, 23), Rotation(2), Binding(212, 0, 3, 0, 0, 1)}, 6, 0, {0, 0, 0, 0});
    second.Muscle().m_IndexArray[5] = 9; // a humanoid value reaches curve 9
    Fixture fixture(2);
    AnimationSetBindings* b = fixture.Create({&first, &second});
    ASSERT_NE(b, nullptr);
    const AnimationSetEntry* slots = b->m_AnimationSet->m_ClipArray[0];
    ASSERT_EQ(b->m_AnimationSet->m_ClipCount[0], 2u);
    EXPECT_EQ(slots[0].m_ClipIndex, 0);
    EXPECT_EQ(slots[1].m_ClipIndex, 1);
    EXPECT_EQ(slots[0].m_Clip, &first.Muscle());
    EXPECT_EQ(slots[0].m_PositionBindings[0], 0);
    EXPECT_EQ(slots[0].m_FloatBindings[0], 3);
    EXPECT_EQ(slots[0].m_RotationBindings[0], -1);
    EXPECT_EQ(slots[0].m_IntegerBindings[0], -1);
    EXPECT_EQ(slots[0].m_ScaleBindings, nullptr); // no scale values at all
    EXPECT_EQ(slots[1].m_PositionBindings[0], -1);
    EXPECT_EQ(slots[1].m_FloatBindings[0], 0);
    EXPECT_EQ(slots[1].m_RotationBindings[0], 1);
    EXPECT_EQ(slots[1].m_IntegerBindings[0], 5);
    EXPECT_EQ(slots[0].m_BoundCurveCount, 4u);
    EXPECT_EQ(slots[1].m_BoundCurveCount, 10u);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

TEST(SetBindings, ABoundCurveCountNeverExceedsTheClipsCurves)
{
    // A damaged index array naming curve 2^30 of a clip of four curves.
    HandClip clip({Position(1)}, 4, 0, {});
    clip.Muscle().m_IndexArray[5] = 1 << 30;
    Fixture fixture(1);
    AnimationSetBindings* b = fixture.Create({&clip});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_AnimationSet->m_ClipArray[0][0].m_BoundCurveCount, 4u);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

TEST(SetBindings, TrailingConstantCurvesAreNotBound)
{
    HandClip clip({Float(11, 0, 23), Position(3)}, 1, 0, {0.5f, 0.5f, 0.5f});
    Fixture fixture(1);
    AnimationSetBindings* b = fixture.Create({&clip});
    EXPECT_EQ(b->m_AnimationSet->m_ClipArray[0][0].m_BoundCurveCount, 1u);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

// ------------------------------------------------------------------------------ values constant

TEST(SetBindings, TheValuesConstantListsFloatsIntegersThenTransforms)
{
    const uint32_t gravity = ComputeCRC32("GravityWeight");
    ASSERT_EQ(gravity, 0x7D7FBE84u);
    SkeletonMaskElement elements[] = {{20, 1.0f}, {30, 0.0f}};
    SkeletonMask mask;
    mask.m_Count = 2;
    Fixture fixture(1, &mask);
    mask.m_Data.Set(elements);
    HandClip clip({Rotation(30), Position(20), Position(30), Binding(212, 0, 3, 0, 0, 1), Float(gravity, 0, 95),
                   Float(11, 0, 23)},
                  13, 0, {});
    AnimationSetBindings* b = fixture.Create({&clip});
    ASSERT_NE(b, nullptr);
    const AnimationSet& set = *b->m_AnimationSet;
    const ValueArrayConstant& values = *set.m_DynamicValuesConstant;
    ASSERT_EQ(values.m_Count, 6u);
    struct Expected
    {
        uint32_t id, type, index;
    } expected[] = {{11, kFloatType, 0}, {gravity, kFloatType, 1}, {3, kInt32Type, 0},
                    {20, kPositionType, 0}, {30, kPositionType, 1}, {30, kQuaternionType, 0}};
    for (uint32_t i = 0; i < 6; ++i)
    {
        const ValueConstant& v = values.m_ValueArray.Get()[i];
        EXPECT_EQ(v.m_ID, expected[i].id) << i;
        EXPECT_EQ(v.m_Type, expected[i].type) << i;
        EXPECT_EQ(v.m_Index, expected[i].index) << i;
    }
    EXPECT_EQ(set.m_GravityWeightIndex, 1);
    // Layer 0 has no skeleton mask: everything; layer 1: floats and path 20 only.
    const ValueArrayMask& all = *set.m_LayerValueMasks[0];
    const ValueArrayMask& masked = *set.m_LayerValueMasks[1];
    EXPECT_EQ(all.m_PositionValues.Get()[1] + all.m_QuaternionValues.Get()[0] + all.m_IntValues.Get()[0], 3);
    EXPECT_EQ(masked.m_FloatValues.Get()[0] + masked.m_FloatValues.Get()[1], 2);
    EXPECT_EQ(masked.m_PositionValues.Get()[0], 1);
    EXPECT_EQ(masked.m_PositionValues.Get()[1], 0); // weight 0
    EXPECT_EQ(masked.m_QuaternionValues.Get()[0], 0);
    EXPECT_EQ(masked.m_IntValues.Get()[0], 0);
    AnimationSetBindings::Destroy(b, fixture.allocator);

    HandClip plain({Float(11, 0, 23)}, 1, 0, {});
    b = fixture.Create({&plain});
    EXPECT_EQ(b->m_AnimationSet->m_GravityWeightIndex, -1);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

// ------------------------------------------------------------------------------ missing and damaged

TEST(SetBindings, AControllerWithoutLeavesGivesEmptyLists)
{
    HandController controller({}, {{kNoStateMachine, 0, 1.0f, false}});
    CountingAllocator allocator;
    AnimationSetBindings* b = AnimationSetBindings::Create(controller.constant, {}, allocator);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_FloatBindingCount + b->m_IntegerBindingCount + b->m_TransformBindingCount, 0u);
    EXPECT_EQ(b->m_AnimationSet->m_DynamicValuesConstant->m_Count, 0u);
    EXPECT_EQ(b->m_AnimationSet->m_ClipArray[0], nullptr);
    AnimationSetBindings::Destroy(b, allocator);
    EXPECT_EQ(AnimationSetBindings::Create(nullptr, {}, allocator), nullptr);
}

TEST(SetBindings, MissingClipsKeepTheirSlotsWithoutCurves)
{
    HandClip clip({Float(11, 0, 23)}, 1, 0, {});
    Fixture fixture(3);
    // The second reference resolves to nothing; the list is one short of the three leaves.
    AnimationSetBindings* b = fixture.Create({&clip, nullptr});
    ASSERT_NE(b, nullptr);
    const AnimationSetEntry* slots = b->m_AnimationSet->m_ClipArray[0];
    EXPECT_NE(slots[0].m_FloatBindings, nullptr);
    for (uint32_t s = 1; s < 3; ++s)
    {
        EXPECT_EQ(slots[s].m_Clip, nullptr) << s;
        EXPECT_EQ(slots[s].m_ClipIndex, int32_t(s)) << s;
        EXPECT_EQ(slots[s].m_FloatBindings, nullptr) << s;
        EXPECT_EQ(slots[s].m_BoundCurveCount, 0u) << s;
    }
    EXPECT_EQ(b->m_FloatBindingCount, 1u);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

TEST(SetBindings, CurveNumbersBeyondSixteenBitsStayExact)
{
    std::vector<GenericBinding> bindings;
    for (uint32_t i = 0; i < 40000; ++i)
        bindings.push_back(Float(1000 + i, 0, 23));
    HandClip clip(bindings, 0, 40000, {});
    Fixture fixture(1);
    AnimationSetBindings* b = fixture.Create({&clip});
    ASSERT_NE(b, nullptr);
    const AnimationSetEntry& slot = b->m_AnimationSet->m_ClipArray[0][0];
    EXPECT_EQ(slot.m_FloatBindings[39999], 39999);
    EXPECT_EQ(slot.m_FloatBindings[32768], 32768);
    EXPECT_EQ(slot.m_BoundCurveCount, 40000u);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

struct DamageCase
{
    const char* name;
    std::vector<GenericBinding> bindings;
    uint32_t streamed;
    std::vector<float> constants;
    uint32_t heldFloats, heldTransforms;
};

class SetBindingsDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(SetBindingsDamage, AClipTakesPartOnlyWithTheCurvesItHolds)
{
    const DamageCase& c = GetParam();
    HandClip clip(c.bindings, c.streamed, 0, c.constants);
    Fixture fixture(1);
    LogRecorder log;
    AnimationSetBindings* b = fixture.Create({&clip});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_EQ(b->m_FloatBindingCount, c.heldFloats);
    EXPECT_EQ(b->m_TransformBindingCount, c.heldTransforms);
    const uint32_t total = b->m_AnimationSet->m_DynamicValuesConstant->m_Count;
    EXPECT_EQ(total, c.heldFloats + c.heldTransforms);
    AnimationSetBindings::Destroy(b, fixture.allocator);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetBindingsDamage,
    ::testing::Values(DamageCase{"MoreBindingsThanCurves", {Float(1, 0, 23), Float(2, 0, 23), Float(3, 0, 23)}, 2, {}, 2, 0},
                      // The position's constant curves would end past the clip's constant list.
                      DamageCase{"ConstantBeyondTheList", {Float(1, 0, 23), Position(4)}, 1, {0.5f, 0.5f}, 1, 0},
                      DamageCase{"NoCurvesAtAll", {Rotation(4)}, 0, {}, 0, 0}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(SetBindings, ARefusedAllocationLeavesNothingBehind)
{
    HandClip first({Position(1), Float(ComputeCRC32("Speed")), Binding(212, 0, 3, 0, 0, 1)}, 0, 2, {1, 2, 3});
    HandClip second({Rotation(2), Float(11, 0, 23)}, 5, 0, {});
    Fixture fixture(2);
    CountingAllocator whole;
    const std::vector<PPtr<AnimationClip>> clips = {first.Reference(), second.Reference()};
    AnimationSetBindings* b = AnimationSetBindings::Create(fixture.controller->constant, clips, whole);
    ASSERT_NE(b, nullptr);
    AnimationSetBindings::Destroy(b, whole);
    for (int failAt = 0; failAt < whole.allocations; ++failAt)
    {
        CountingAllocator failing(failAt);
        EXPECT_EQ(AnimationSetBindings::Create(fixture.controller->constant, clips, failing), nullptr) << failAt;
        EXPECT_EQ(failing.live, 0) << failAt;
    }
}
} // namespace
