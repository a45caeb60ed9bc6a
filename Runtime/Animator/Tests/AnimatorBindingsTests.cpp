// The animator's binding sets over a small scene Root / Hips / Spine (with a second sibling
// "Hips"), against the generic three-node avatar and a hand-made set of transform bindings:
// avatar bindings, the constant transforms kept or dropped, root indices and changed masks,
// root-motion layer flags, the writers, destroy listeners, the avatar root search and the
// skeleton pose conversions.
#include "Runtime/Animator/AnimatorBindings.h"

#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Animator/Tests/SceneTreeSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace AnimatorBindings;
using namespace Kinemor;

namespace
{
// A set of transform bindings (animated first, then constant with their stored values) and the
// controller with one layer per root-motion mask weight (negative: an empty mask).
class SetFixture
{
public:
    SetFixture() : m_Allocator(4096) {}

    void AddTransform(uint32_t path, uint32_t attribute, bool animated, std::vector<float> constant = {})
    {
        (animated ? m_Animated : m_Constant).push_back(TransformBinding{path, attribute});
        m_Values.insert(m_Values.end(), constant.begin(), constant.end());
    }

    const AnimationSetBindings& Set()
    {
        std::vector<TransformBinding> all = m_Animated;
        all.insert(all.end(), m_Constant.begin(), m_Constant.end());
        m_Bindings = all;
        m_Set.m_AnimatedTransformCount = uint32_t(m_Animated.size());
        m_Set.m_TransformBindingCount = uint32_t(all.size());
        m_Set.m_TransformBindings = m_Bindings.data();
        m_Set.m_ConstantValueCount = uint32_t(m_Values.size());
        m_Set.m_ConstantValues = m_Values.data();
        std::vector<uint32_t> types;
        for (const TransformBinding& b : all)
            types.push_back(b.m_Attribute == 1 ? kPositionType : b.m_Attribute == 2 ? kQuaternionType : kScaleType);
        m_AnimationSet.m_DynamicValuesConstant =
            types.empty() ? nullptr : CreateValueArrayConstant(types.data(), uint32_t(types.size()), m_Allocator);
        m_Set.m_AnimationSet = &m_AnimationSet;
        return m_Set;
    }

    const ControllerConstant& Controller(const std::vector<float>& maskWeights, uint32_t hashedNode)
    {
        m_Controller.m_LayerCount = uint32_t(maskWeights.size());
        OffsetPtr<LayerConstant>* layers = static_cast<OffsetPtr<LayerConstant>*>(
            m_Allocator.Allocate(sizeof(OffsetPtr<LayerConstant>) * (maskWeights.size() + 1), 16));
        for (size_t l = 0; l < maskWeights.size(); ++l)
        {
            LayerConstant* layer = new (m_Allocator.Allocate(sizeof(LayerConstant), 16)) LayerConstant();
            SkeletonMask* mask = new (m_Allocator.Allocate(sizeof(SkeletonMask), 16)) SkeletonMask();
            if (maskWeights[l] >= 0.0f)
            {
                SkeletonMaskElement* data =
                    new (m_Allocator.Allocate(sizeof(SkeletonMaskElement) * 2, 16)) SkeletonMaskElement[2];
                data[0] = SkeletonMaskElement{12345u, 1.0f};
                data[1] = SkeletonMaskElement{hashedNode, maskWeights[l]};
                mask->m_Count = 2;
                mask->m_Data.Set(data);
            }
            layer->m_SkeletonMask.Set(mask);
            new (&layers[l]) OffsetPtr<LayerConstant>();
            layers[l].Set(layer);
        }
        m_Controller.m_LayerArray.Set(layers);
        return m_Controller;
    }

private:
    memory::ChainedAllocator m_Allocator;
    std::vector<TransformBinding> m_Animated, m_Constant, m_Bindings;
    std::vector<float> m_Values;
    AnimationSet m_AnimationSet;
    AnimationSetBindings m_Set;
    ControllerConstant m_Controller;
};

class AnimatorBindingSets : public ::testing::Test
{
public:
    void SetUp() override
    {
        root = Make("Root", nullptr);
        hips = Make("Hips", root);
        spine = Make("Spine", hips);
        twin = Make("Hips", root);
        hips->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
        twin->GetTransformPtr()->SetLocalPosition(Vector3f(5.0f, 5.0f, 5.0f));
    }
    void TearDown() override
    {
        DestroyControllerBindings(controllerBindings, allocator);
        DestroyAvatarBindings(avatarBindings, allocator);
        if (root)
            DestroyTree(root);
    }

    GameObject* Make(const char* name, GameObject* parent)
    {
        GameObject* object = GameObject::Internal_CreateGameObject(name);
        if (parent)
            object->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
        return object;
    }
    Transform& T(GameObject* object) { return *object->GetTransformPtr(); }
    ControllerBindings* Bind(const std::vector<float>& layers = {1.0f})
    {
        const ControllerConstant& controller = fixture.Controller(layers, ComputeBindingHash(std::string("Hips")));
        controllerBindings =
            CreateControllerBindingsWithHierarchy(fixture.Set(), T(root), *avatar.constant, controller, allocator);
        return controllerBindings;
    }

    AvatarSource avatar{AvatarKind::kGeneric};
    SetFixture fixture;
    memory::KinemorAllocator allocator{kMemAnimation};
    GameObject *root = nullptr, *hips = nullptr, *spine = nullptr, *twin = nullptr;
    ControllerBindings* controllerBindings = nullptr;
    AvatarBindings* avatarBindings = nullptr;
};

const uint32_t kHips = ComputeBindingHash(std::string("Hips"));
const uint32_t kSpine = ComputeBindingHash(std::string("Hips/Spine"));

TEST_F(AnimatorBindingSets, AGenericAvatarBindsNoNodes)
{
    avatarBindings = CreateAvatarBindingsWithHierarchy(T(root), *avatar.constant, allocator);
    ASSERT_NE(avatarBindings, nullptr);
    EXPECT_EQ(avatarBindings->m_TransformCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(avatarBindings->m_Transforms[i], nullptr);
    EXPECT_EQ(avatarBindings->m_ChangedMask, 0u);
}

TEST_F(AnimatorBindingSets, SiblingsOfOneNameBindTheFirstInPreOrder)
{
    fixture.AddTransform(kHips, 1, true);
    ASSERT_NE(Bind(), nullptr);
    ASSERT_EQ(controllerBindings->m_TransformCurveCount, 1u);
    EXPECT_EQ(controllerBindings->m_TransformCurves[0].targetObject, &T(hips));
    // The defaults are the scene's own values.
    EXPECT_EQ(controllerBindings->m_EvaluationConstant->m_DynamicValuesDefault->m_PositionValues.Get()[0].y, 1.0f);
}

struct ConstantCase
{
    const char* name;
    float delta;
    uint32_t curves;
    bool allAnimated;
};

class ConstantTransforms : public AnimatorBindingSets, public ::testing::WithParamInterface<ConstantCase>
{
};

TEST_P(ConstantTransforms, AConstantEqualToTheSceneIsDroppedWithTheTail)
{
    const ConstantCase& c = GetParam();
    fixture.AddTransform(kSpine, 2, true);
    fixture.AddTransform(kHips, 1, false, {0.0f, 1.0f + c.delta, 0.0f});
    fixture.AddTransform(kSpine, 1, false, {0.0f, 0.0f, 0.0f}); // equals the scene
    ASSERT_NE(Bind(), nullptr);
    EXPECT_EQ(controllerBindings->m_TransformCurveCount, c.curves);
    EXPECT_EQ(controllerBindings->m_AllTransformsAnimated, c.allAnimated);
    EXPECT_EQ(controllerBindings->m_EvaluationConstant->m_DynamicValuesConstant->m_Count, c.curves);
    // One bound rotation (3) and, when kept, one position (3).
    EXPECT_EQ(controllerBindings->m_ChangedMask, 3u);
}

INSTANTIATE_TEST_SUITE_P(Tolerance, ConstantTransforms,
                         ::testing::Values(ConstantCase{"Differs", 1e-5f, 2, false},
                                           ConstantCase{"Close", 0.9e-5f, 1, true},
                                           ConstantCase{"Far", 0.5f, 2, false}),
                         [](const ::testing::TestParamInfo<ConstantCase>& info) { return std::string(info.param.name); });

TEST_F(AnimatorBindingSets, TheRootsOwnCurvesAndTheChangedMask)
{
    fixture.AddTransform(kHips, 1, true);
    fixture.AddTransform(0u, 1, true);
    fixture.AddTransform(0u, 3, true);
    fixture.AddTransform(12345u, 2, true); // names nothing
    ASSERT_NE(Bind(), nullptr);
    EXPECT_EQ(controllerBindings->m_RootTransform.m_PositionIndex, 1);
    EXPECT_EQ(controllerBindings->m_RootTransform.m_RotationIndex, -1);
    EXPECT_EQ(controllerBindings->m_RootTransform.m_ScaleIndex, 0);
    EXPECT_TRUE(controllerBindings->m_RootTransform.HasBoundCurves());
    EXPECT_EQ(controllerBindings->m_ChangedMask, 11u);
    EXPECT_EQ(controllerBindings->m_TransformCurves[3].targetObject, nullptr);
    // The node table: Hips' position is position value 0.
    const SkeletonBinding& hipsNode = controllerBindings->m_EvaluationConstant->m_SkeletonBindings[1];
    EXPECT_EQ(hipsNode.m_PositionIndex, 0);
    EXPECT_EQ(hipsNode.m_RotationIndex, -1);
    EXPECT_EQ(controllerBindings->m_EvaluationConstant->m_SkeletonBindings[0].m_PositionIndex, 1);
}

TEST_F(AnimatorBindingSets, RootMotionLayerFlagsFollowTheMaskOfTheRootMotionNode)
{
    fixture.AddTransform(kHips, 1, true);
    ASSERT_NE(Bind({1.0f, 0.0f, -1.0f, 0.25f}), nullptr);
    const EvaluationConstant& constant = *controllerBindings->m_EvaluationConstant;
    ASSERT_EQ(constant.m_LayerCount, 4u);
    EXPECT_TRUE(constant.m_RootMotionLayerMask[0]);
    EXPECT_FALSE(constant.m_RootMotionLayerMask[1]) << "weight 0";
    EXPECT_FALSE(constant.m_RootMotionLayerMask[2]) << "empty mask";
    EXPECT_TRUE(constant.m_RootMotionLayerMask[3]);
}

TEST_F(AnimatorBindingSets, SetTransformValuesNormalisesAndSkipsTheExcluded)
{
    fixture.AddTransform(kHips, 1, true);
    fixture.AddTransform(kHips, 2, true);
    fixture.AddTransform(kSpine, 2, true);
    fixture.AddTransform(kSpine, 3, true);
    fixture.AddTransform(0u, 1, true);
    ASSERT_NE(Bind(), nullptr);
    ValueArray& values = *controllerBindings->m_EvaluationConstant->m_DynamicValuesDefault;
    values.m_PositionValues.Get()[0] = float4(1.0f, 2.0f, 3.0f, 0.0f);
    values.m_PositionValues.Get()[1] = float4(9.0f, 9.0f, 9.0f, 0.0f);
    values.m_QuaternionValues.Get()[0] = float4(0.0f, 0.0f, 0.0f, 2.0f);
    values.m_QuaternionValues.Get()[1] = float4(0.0f, 0.0f, 0.0f, 0.0f); // zero length
    values.m_ScaleValues.Get()[0] = float4(-1.0f, 1.0f, 1.0f, 0.0f);
    SetTransformValues(controllerBindings->m_TransformCurves, controllerBindings->m_TransformCurveCount, values,
                       &T(root));
    EXPECT_EQ(T(hips).GetLocalPosition().x, 1.0f);
    EXPECT_EQ(T(hips).GetLocalPosition().z, 3.0f);
    EXPECT_EQ(T(hips).GetLocalRotation().w, 1.0f);
    EXPECT_EQ(T(spine).GetLocalRotation().w, 1.0f) << "the identity, not NaN";
    EXPECT_FALSE(std::isnan(T(spine).GetLocalRotation().x));
    EXPECT_EQ(T(spine).GetLocalScale().x, -1.0f);
    EXPECT_NE(T(spine).GetLocalScaleType(), 0) << "the scale type follows a negative scale";
    EXPECT_EQ(T(root).GetLocalPosition().x, 0.0f) << "the excluded root";

    SetRootTransformValues(controllerBindings->m_RootTransform, values, T(root));
    EXPECT_EQ(T(root).GetLocalPosition().x, 9.0f);
}

TEST_F(AnimatorBindingSets, ADestroyedTransformIsUnboundAndItsListenersGoWithTheSet)
{
    fixture.AddTransform(kSpine, 1, true);
    fixture.AddTransform(kHips, 1, true);
    ASSERT_NE(Bind(), nullptr);
    ASSERT_EQ(controllerBindings->m_TransformCurves[0].targetObject, &T(spine));
    DestroyTree(spine);
    spine = nullptr;
    EXPECT_EQ(controllerBindings->m_TransformCurves[0].targetObject, nullptr);
    EXPECT_EQ(controllerBindings->m_TransformCurves[0].kind, 0);
    EXPECT_EQ(controllerBindings->m_TransformCurves[1].targetObject, &T(hips));
    // The next frame skips it.
    SetTransformValues(controllerBindings->m_TransformCurves, 2,
                       *controllerBindings->m_EvaluationConstant->m_DynamicValuesDefault, nullptr);
    // Destroying the set removes its listener from Hips; destroying Hips later touches nothing.
    DestroyControllerBindings(controllerBindings, allocator);
    controllerBindings = nullptr;
    DestroyTree(hips);
    hips = nullptr;
}

TEST_F(AnimatorBindingSets, WithoutAHierarchyDirectChildrenAreExposedAndThePoseDrivesTheValues)
{
    avatarBindings = CreateAvatarBindingsWithoutHierarchy(T(root), *avatar.constant, allocator);
    ASSERT_NE(avatarBindings, nullptr);
    EXPECT_EQ(avatarBindings->m_TransformCount, 0u);
    ASSERT_EQ(avatarBindings->m_ExposedCount, 2u) << "both children named Hips; Spine is no direct child";
    EXPECT_EQ(avatarBindings->m_Exposed[0].m_Transform, &T(hips));
    EXPECT_EQ(avatarBindings->m_Exposed[0].m_PoseIndex, 1);
    EXPECT_EQ(avatarBindings->m_Exposed[1].m_Transform, &T(twin));

    // The reference pose puts Hips at y = 0.1: a constant of 0.1 matches it, 0.2 does not.
    fixture.AddTransform(kSpine, 2, true);
    fixture.AddTransform(kHips, 1, false, {0.0f, 0.2f, 0.0f});
    const ControllerConstant& controller = fixture.Controller({1.0f}, kHips);
    controllerBindings =
        CreateControllerBindingsWithoutHierarchy(fixture.Set(), T(root), *avatar.constant, controller, allocator);
    ASSERT_NE(controllerBindings, nullptr);
    EXPECT_EQ(controllerBindings->m_TransformCurveCount, 0u);
    EXPECT_FALSE(controllerBindings->m_AllTransformsAnimated);
    const EvaluationConstant& constant = *controllerBindings->m_EvaluationConstant;
    EXPECT_EQ(constant.m_DynamicValuesConstant->m_Count, 2u);
    EXPECT_EQ(constant.m_SkeletonBindings[1].m_PositionIndex, 0);
    EXPECT_EQ(constant.m_SkeletonBindings[2].m_RotationIndex, 0);
    EXPECT_NEAR(constant.m_DynamicValuesDefault->m_PositionValues.Get()[0].y, 0.1f, 1e-6f)
        << "defaults from the avatar's reference pose";

    // Placing the exposed children from a global pose.
    memory::ChainedAllocator poses(1024);
    SkeletonPose* pose = NewSkeletonPose(*avatar.constant->m_AvatarSkeleton.Get(), poses);
    pose->m_X.Get()[1].t = float4(3.0f, 4.0f, 5.0f, 0.0f);
    pose->m_X.Get()[1].q = float4(0.0f, 0.0f, 0.0f, 2.0f);
    SetExposedTransformsFromGlobalPose(*avatarBindings, *pose);
    EXPECT_EQ(T(twin).GetPosition().y, 4.0f);
    EXPECT_NEAR(T(hips).GetLocalRotation().w, 1.0f, 1e-6f);
}

TEST_F(AnimatorBindingSets, FindAvatarRootTakesTheBestCandidateOrNone)
{
    const Skeleton& skeleton = *avatar.constant->m_AvatarSkeleton.Get();
    const uint32_t* names = avatar.constant->m_SkeletonNameIDArray.Get();
    const uint32_t count = avatar.constant->m_SkeletonNameIDCount;
    EXPECT_EQ(FindAvatarRoot(skeleton, names, count, T(root), true), &T(root));
    EXPECT_EQ(FindAvatarRoot(skeleton, names, count, T(spine), true), nullptr) << "nothing matches";

    // The rig one level below an animator.
    GameObject* animator = Make("Animator", nullptr);
    T(root).SetParent(&T(animator), 0);
    EXPECT_EQ(FindAvatarRoot(skeleton, names, count, T(animator), true), &T(root));
    EXPECT_EQ(FindAvatarRoot(skeleton, names, count, T(animator), false), &T(root)) << "children's names";
    T(root).SetParent(nullptr, 0);
    DestroyTree(animator);
}

TEST(SkeletonPoseValues, ConversionsFollowTheBindingTable)
{
    AvatarSource avatar(AvatarKind::kGeneric);
    const Skeleton& skeleton = *avatar.constant->m_AvatarSkeleton.Get();
    const SkeletonPose& defaults = *avatar.constant->m_AvatarSkeletonPose.Get();
    memory::ChainedAllocator allocator(4096);
    const uint32_t types[] = {kPositionType, kQuaternionType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 2, allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    values->m_PositionValues.Get()[0] = float4(7.0f, 7.0f, 7.0f, 0.0f);
    SkeletonBinding table[3];
    table[2].m_PositionIndex = 0;
    table[1].m_RotationIndex = 0;
    SkeletonPose* out = NewSkeletonPose(skeleton, allocator);
    for (uint32_t n = 0; n < 3; ++n)
        out->m_X.Get()[n].t = float4(-1.0f, -1.0f, -1.0f, 0.0f);

    SkeletonPoseFromValues(skeleton, defaults, *values, table, *out, nullptr, 1);
    EXPECT_EQ(out->m_X.Get()[0].t.x, -1.0f) << "before the first node";
    EXPECT_EQ(out->m_X.Get()[1].t.y, defaults.m_X.Get()[1].t.y) << "no value: the default pose";
    EXPECT_EQ(out->m_X.Get()[2].t.x, 7.0f);

    const int32_t reverse[] = {-1, -1, 4};
    out->m_X.Get()[2].t = float4(-1.0f, -1.0f, -1.0f, 0.0f);
    SkeletonPoseFromValues(skeleton, defaults, *values, table, *out, reverse, 0);
    EXPECT_EQ(out->m_X.Get()[2].t.x, -1.0f) << "a human bone is left alone";
    EXPECT_EQ(out->m_X.Get()[0].t.y, defaults.m_X.Get()[0].t.y);

    out->m_X.Get()[2].t = float4(3.0f, 4.0f, 5.0f, 0.0f);
    values->m_QuaternionValues.Get()[0] = float4(9.0f, 9.0f, 9.0f, 9.0f);
    ValuesFromSkeletonPose(skeleton, *out, table, *values);
    EXPECT_EQ(values->m_PositionValues.Get()[0].y, 4.0f);
    EXPECT_EQ(values->m_QuaternionValues.Get()[0].w, out->m_X.Get()[1].q.w);
}
} // namespace
