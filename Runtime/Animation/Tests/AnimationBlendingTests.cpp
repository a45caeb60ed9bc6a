// The legacy blender over a built hierarchy with states driven by hand: the layer weight rules,
// additive states, rotations, single-key curves, the per-curve path against the mask path, the
// cost guards (mask rebuilds, weight computations), the after-load step of animated fields,
// destroyed targets and mixing transforms.

#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
const Vector3f kA(1, 0, 0);
const Vector3f kB(0, 1, 0);

Quaternionf AboutY(float degrees)
{
    const float half = degrees * 3.14159265358979f / 360.0f;
    return Quaternionf(0, std::sin(half), 0, std::cos(half));
}

struct StateSetting
{
    int layer;
    float weight;
    int blendMode;
};

struct WeightCase
{
    const char* name;
    StateSetting a;      // weight 0: disabled
    StateSetting b;
    Vector3f arm;        // the value both animate
    Vector3f hand;       // animated by B alone
};

class AnimationBlendWeights : public AnimationComponentTest, public ::testing::WithParamInterface<WeightCase>
{
};

void Apply(AnimationState& state, const StateSetting& setting)
{
    state.SetLayer(setting.layer);
    state.SetBlendMode(setting.blendMode);
    state.SetEnabled(setting.weight != 0.0f);
    state.SetWeight(setting.weight);
}
} // namespace

TEST_P(AnimationBlendWeights, SharedValueFollowsTheLayerRules)
{
    const WeightCase& c = GetParam();
    AnimationClip& a = MakeClip("A");
    AddPosition(a, "Arm", kA, kA);
    AnimationClip& b = MakeClip("B");
    AddPosition(b, "Arm", kB, kB);
    AddPosition(b, "Arm/Hand", Vector3f(0, 0, 3), Vector3f(0, 0, 3));
    Attach({&a, &b});
    HandTransform().SetLocalPosition(Vector3f(9, 9, 9));

    Apply(*animation->GetState("A"), c.a);
    Apply(*animation->GetState("B"), c.b);
    animation->Sample();

    EXPECT_TRUE(Near(ArmTransform().GetLocalPosition(), c.arm));
    EXPECT_TRUE(Near(HandTransform().GetLocalPosition(), c.hand));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationBlendWeights,
    ::testing::Values(
        WeightCase{"HalfAndHalf", {0, 0.5f, 0}, {0, 0.5f, 0}, Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 3)},
        WeightCase{"OneAndOneScaleDown", {0, 1, 0}, {0, 1, 0}, Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 3)},
        WeightCase{"UpperLayerHidesLower", {1, 1, 0}, {0, 1, 0}, kA, Vector3f(0, 0, 3)},
        WeightCase{"UpperLayerQuarter", {1, 0.25f, 0}, {0, 1, 0}, Vector3f(0.25f, 0.75f, 0), Vector3f(0, 0, 3)},
        WeightCase{"LoneSmallWeightSetsFully", {0, 0.01f, 0}, {0, 0, 0}, kA, Vector3f(9, 9, 9)},
        // B adds its curves minus their first keys: constant curves add nothing, even at weight 2.
        WeightCase{"AdditiveConstantChangesNothing", {0, 1, 0}, {0, 2, 1}, kA, Vector3f(9, 9, 9)}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return std::string(info.param.name); });

struct RotationCase
{
    const char* name;
    Quaternionf a;
    Quaternionf b;         // B's constant value
    StateSetting bSetting;
    bool bAdditiveTurn;    // B is the identity-to-90°-about-y curve, sampled at its end
    Quaternionf expected;
};

class AnimationBlendRotations : public AnimationComponentTest, public ::testing::WithParamInterface<RotationCase>
{
};

TEST_P(AnimationBlendRotations, RotationsBlendSignAlignedAndNormalised)
{
    const RotationCase& c = GetParam();
    AnimationClip& a = MakeClip("A");
    AddRotation(a, "Arm", c.a, c.a);
    AnimationClip& b = MakeClip("B");
    if (c.bAdditiveTurn)
        AddRotation(b, "Arm", Quaternionf(0, 0, 0, 1), AboutY(90));
    else
        AddRotation(b, "Arm", c.b, c.b);
    Attach({&a, &b});
    ArmTransform().SetLocalRotation(AboutY(-30));

    Apply(*animation->GetState("A"), StateSetting{0, 0.5f, 0});
    AnimationState& stateB = *animation->GetState("B");
    Apply(stateB, c.bSetting);
    if (c.bAdditiveTurn)
        stateB.SetTime(1.0);
    animation->Sample();

    EXPECT_TRUE(SameRotation(ArmTransform().GetLocalRotation(), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationBlendRotations,
    ::testing::Values(
        RotationCase{"OppositeSignsAreTheSameRotation", AboutY(40), AboutY(40) * -1.0f, {0, 0.5f, 0}, false, AboutY(40)},
        RotationCase{"CancellingSumGivesTheIdentity", Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0), {0, 0.5f, 0}, false,
                     Quaternionf(0, 0, 0, 1)},
        RotationCase{"AdditiveHalfTurnOverTheBlend", AboutY(20), Quaternionf(), {0, 0.5f, 1}, true, AboutY(20) * AboutY(45)}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

TEST_F(AnimationComponentTest, ASingleKeyCurveIsBoundButNeverApplied)
{
    AnimationClip& clip = MakeMovingClip("Move");
    Vector3Curve single;
    single.path = "Arm/Hand";
    single.curve.AddKey(AnimationCurveVec3::Key(0.0f, Vector3f(5, 5, 5)));
    clip.GetPositionCurves().push_back(single);
    clip.ClipWasModified(false);
    Attach({&clip});
    HandTransform().SetLocalPosition(Vector3f(1, 2, 3));

    animation->Play("Move", Animation::kStopSameLayer);
    animation->Sample();

    ASSERT_EQ(animation->GetBoundCurves().size(), 2u);
    EXPECT_TRUE(Near(HandTransform().GetLocalPosition(), Vector3f(1, 2, 3)));
}

// Random state sets of at most 32 blended states: the per-curve path writes what the mask path
// writes, value for value.
TEST_F(AnimationComponentTest, PerCurvePathMatchesTheMaskPath)
{
    std::mt19937 random(175);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int config = 0; config < 20; ++config)
    {
        SCOPED_TRACE(config);
        const int count = 1 + int(random() % 32);
        std::vector<AnimationClip*> made;
        for (int s = 0; s < count; ++s)
        {
            AnimationClip& clip = MakeClip("S" + std::to_string(config) + "_" + std::to_string(s));
            const Vector3f p(value(random), value(random), value(random));
            if (random() % 4 != 0)
                AddPosition(clip, "Arm", p, p);
            if (random() % 2 != 0)
                AddPosition(clip, "Arm/Hand", p * 2.0f, p * 2.0f);
            if (random() % 2 != 0)
                AddRotation(clip, "Arm", AboutY(value(random) * 90), AboutY(value(random) * 90));
            if (random() % 3 == 0)
                AddFloat(clip, "", ClassID::OffMeshLink, "m_Speed", value(random), value(random));
            made.push_back(&clip);
        }
        // A hierarchy of its own: Top / Arm / Hand with the probe and the component on Top.
        GameObject* top = MakeGameObject("Top");
        Transform& armN = *MakeChild("Arm", *top->GetTransformPtr())->GetTransformPtr();
        Transform& handN = *MakeChild("Hand", armN)->GetTransformPtr();
        auto* probeN = static_cast<BindingTestClasses::OffMeshLink*>(AddComponentOfClass(*top, ClassID::OffMeshLink));
        Animation* component = AddAnimation(*top);
        Animation::Clips references;
        for (AnimationClip* clip : made)
            references.push_back(PPtr<AnimationClip>(clip));
        component->SetClips(references);
        for (int s = 0; s < component->GetStateCount(); ++s)
        {
            AnimationState& state = component->GetStateAtIndex(s);
            state.SetLayer(int(random() % 3));
            state.SetEnabled(random() % 5 != 0);
            state.SetWeight(random() % 7 == 0 ? 0.00005f : value(random) * 0.75f + 1.5f);
            state.SetTime(double(value(random)));
        }
        // Values no state feeds keep what they held before either pass.
        auto reset = [&] {
            armN.SetLocalPosition(Vector3f(7, 7, 7));
            handN.SetLocalPosition(Vector3f(7, 7, 7));
            armN.SetLocalRotation(AboutY(1));
            probeN->m_Speed = 77.0f;
        };
        reset();
        component->Sample();
        const Vector3f armByMasks = armN.GetLocalPosition();
        const Vector3f handByMasks = handN.GetLocalPosition();
        const Quaternionf turnByMasks = armN.GetLocalRotation();
        const float speedByMasks = probeN->m_Speed;

        reset();
        component->BlendAllStates();
        EXPECT_TRUE(Near(armN.GetLocalPosition(), armByMasks, 1e-3f));
        EXPECT_TRUE(Near(handN.GetLocalPosition(), handByMasks, 1e-3f));
        EXPECT_TRUE(SameRotation(armN.GetLocalRotation(), turnByMasks, 1e-3f));
        EXPECT_NEAR(probeN->m_Speed, speedByMasks, 1e-3f);
    }
}

// With 33 blended states the masks cannot hold the set: the per-curve path blends it, and a
// 33rd state below full layers adds nothing, as the mask path over the first 32 shows.
TEST_F(AnimationComponentTest, ThirtyThreeStatesBlendByTheSameRules)
{
    std::vector<AnimationClip*> made;
    for (int s = 0; s < 33; ++s)
    {
        AnimationClip& clip = MakeClip("State" + std::to_string(100 + s));
        const Vector3f p(float(s), float(s % 5), 1.0f);
        AddPosition(clip, "Arm", p, p);
        made.push_back(&clip);
    }
    Animation::Clips references;
    for (AnimationClip* clip : made)
        references.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(references);
    for (int s = 0; s < 33; ++s)
    {
        AnimationState& state = *animation->GetState("State" + std::to_string(100 + s));
        state.SetLayer(s == 32 ? 0 : 1 + s % 2);
        state.SetEnabled(true);
        state.SetWeight(0.1f + 0.01f * float(s));
    }
    const uint64_t rebuilds = Animation::GetMaskRebuildCount();
    animation->Sample();
    EXPECT_EQ(Animation::GetMaskRebuildCount(), rebuilds);
    const Vector3f all = ArmTransform().GetLocalPosition();

    animation->GetState("State132")->SetEnabled(false);
    ArmTransform().SetLocalPosition(Vector3f(0, 0, 0));
    animation->Sample();
    EXPECT_EQ(Animation::GetMaskRebuildCount(), rebuilds + 1);
    EXPECT_TRUE(Near(ArmTransform().GetLocalPosition(), all, 1e-4f));
    EXPECT_GT(all.x, 1.0f);
}

TEST_F(AnimationComponentTest, MasksAreRebuiltOnlyWhenTheActiveSetChanges)
{
    // A feeds Arm and Hand, B only Hand: two runs of masks, two weight computations a sample.
    AnimationClip& a = MakeMovingClip("A");
    AddPosition(a, "Arm/Hand", kA, kA);
    AnimationClip& b = MakeClip("B");
    AddPosition(b, "Arm/Hand", kB, kB);
    Attach({&a, &b});
    Apply(*animation->GetState("A"), StateSetting{0, 1, 0});
    Apply(*animation->GetState("B"), StateSetting{0, 1, 0});

    animation->Sample();
    const uint64_t rebuilds = Animation::GetMaskRebuildCount();
    const uint64_t weights = Animation::GetWeightComputationCount();
    animation->Sample();
    animation->GetState("B")->SetWeight(0.5f);
    animation->Sample();
    EXPECT_EQ(Animation::GetMaskRebuildCount(), rebuilds);
    EXPECT_EQ(Animation::GetWeightComputationCount(), weights + 4);

    animation->GetState("B")->SetEnabled(false);
    animation->Sample();
    EXPECT_EQ(Animation::GetMaskRebuildCount(), rebuilds + 1);
    // A alone: both bound curves have mask 1, one computation.
    EXPECT_EQ(Animation::GetWeightComputationCount(), weights + 5);
}

TEST_F(AnimationComponentTest, AnimatedFieldsGetOneAfterLoadPerRunOfTheirObject)
{
    AnimationClip& clip = MakeClip("Fields");
    AddFloat(clip, "", ClassID::OffMeshLink, "m_Speed", 0, 4);
    AddFloat(clip, "", ClassID::OffMeshLink, "m_Offset.x", 0, 2);
    Attach({&clip});
    animation->Play("Fields", Animation::kStopSameLayer);
    animation->GetState("Fields")->SetTime(0.5);
    probe->afterLoadModes.clear();

    animation->Sample();

    EXPECT_FLOAT_EQ(probe->m_Speed, 2.0f);
    EXPECT_FLOAT_EQ(probe->m_Offset.x, 1.0f);
    EXPECT_EQ(probe->afterLoadModes, std::vector<int>{0});
}

TEST_F(AnimationComponentTest, ADestroyedTargetMakesTheNextSampleRebind)
{
    AnimationClip& clip = MakeMovingClip("Move");
    AddPosition(clip, "Arm/Hand", Vector3f(0, 0, 0), Vector3f(0, 2, 0));
    Attach({&clip});
    animation->Play("Move", Animation::kStopSameLayer);
    animation->Sample();
    ASSERT_EQ(animation->GetBoundCurves().size(), 2u);

    DestroyObjectImmediateWithRules(hand, false);
    hand = nullptr;
    animation->GetState("Move")->SetTime(0.5);
    animation->Sample();

    EXPECT_EQ(animation->GetBoundCurves().size(), 1u);
    EXPECT_TRUE(Near(ArmTransform().GetLocalPosition(), Vector3f(0.5f, 0, 0)));
}

TEST_F(AnimationComponentTest, AMixingTransformLeavesTheOtherCurvesToOtherStates)
{
    AnimationClip& upper = MakeClip("Upper");
    AddPosition(upper, "", kA, kA);
    AddPosition(upper, "Arm", kA, kA);
    AnimationClip& lower = MakeClip("Lower");
    AddPosition(lower, "", kB, kB);
    AddPosition(lower, "Arm", kB, kB);
    Attach({&upper, &lower});
    AnimationState& upperState = *animation->GetState("Upper");
    upperState.AddMixingTransform(ArmTransform(), true);
    Apply(upperState, StateSetting{1, 1, 0});
    Apply(*animation->GetState("Lower"), StateSetting{0, 1, 0});

    animation->Sample();

    EXPECT_TRUE(Near(RootTransform().GetLocalPosition(), kB));
    EXPECT_TRUE(Near(ArmTransform().GetLocalPosition(), kA));
}
