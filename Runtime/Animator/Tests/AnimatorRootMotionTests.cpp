// The root-motion node of a generic avatar re-expressed below the clip's motion, and the avatar
// transform integrating a frame's delta, over a hand-made chain Root -> Hips (-> Leg).
#include "Runtime/Animator/AnimatorRootMotion.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kinemor;
using namespace AnimatorBindings;

namespace
{
const float kNear = 1e-5f;
const float kHalf = 0.70710678f;

// Avatar nodes Root, Hips, Leg; the root-motion chain is Root -> Hips or Root -> Hips -> Leg.
class RootMotionChain
{
public:
    RootMotionChain(uint32_t chainLength, int32_t boneIndex) : m_Allocator(4096)
    {
        Skeleton* skeleton = NewSkeleton(3, 0, m_Allocator);
        for (uint32_t i = 0; i < 3; ++i)
            skeleton->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
        SkeletonPose* reference = NewSkeletonPose(*skeleton, m_Allocator);
        reference->m_X.Get()[1].t = float4(0.0f, 1.0f, 0.0f, 0.0f);
        reference->m_X.Get()[2].t = float4(0.0f, -0.5f, 0.0f, 0.0f);
        Skeleton* chain = NewSkeleton(chainLength, 0, m_Allocator);
        int32_t* indices = static_cast<int32_t*>(m_Allocator.Allocate(4 * chainLength, 4));
        for (uint32_t i = 0; i < chainLength; ++i)
        {
            chain->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
            indices[i] = int32_t(i);
        }
        avatar.m_AvatarSkeleton.Set(skeleton);
        avatar.m_AvatarSkeletonPose.Set(reference);
        avatar.m_RootMotionSkeleton.Set(chain);
        avatar.m_RootMotionSkeletonIndexCount = chainLength;
        avatar.m_RootMotionSkeletonIndexArray.Set(indices);
        avatar.m_RootMotionBoneIndex = boneIndex;
        local = NewSkeletonPose(*chain, m_Allocator);
        global = NewSkeletonPose(*chain, m_Allocator);

        // Values: Hips position 0, Leg position 1, Leg rotation 0; Hips has no rotation value.
        const uint32_t types[] = {kPositionType, kPositionType, kQuaternionType};
        ValueArrayConstant* constant = CreateValueArrayConstant(types, 3, m_Allocator);
        values = CreateValueArray(*constant, m_Allocator);
        bindings[1].m_PositionIndex = 0;
        bindings[2].m_PositionIndex = 1;
        bindings[2].m_RotationIndex = 0;
        evaluation.m_SkeletonBindingCount = 3;
        evaluation.m_SkeletonBindings = bindings;
        evaluation.m_Avatar = &avatar;
    }

    AvatarConstant avatar;
    EvaluationConstant evaluation;
    SkeletonBinding bindings[3];
    ValueArray* values = nullptr;
    SkeletonPose *local = nullptr, *global = nullptr;

private:
    memory::ChainedAllocator m_Allocator;
};

struct NodeCase
{
    const char* name;
    uint32_t chainLength;
    int32_t boneIndex;
};

class RootMotionNode : public ::testing::TestWithParam<NodeCase>
{
};

TEST_P(RootMotionNode, TheNodeKeepsItsWorldPlacementBelowTheMovedRoot)
{
    const NodeCase& c = GetParam();
    RootMotionChain chain(c.chainLength, c.boneIndex);
    chain.values->m_PositionValues.Get()[0] = float4(1.0f, 0.0f, 0.0f, 0.0f); // Hips
    chain.values->m_PositionValues.Get()[1] = float4(0.0f, -0.5f, 2.0f, 0.0f); // Leg
    chain.values->m_QuaternionValues.Get()[0] = float4(0.0f, 0.0f, 0.0f, 1.0f);
    // The motion: half a unit along x, a quarter turn about y.
    const xform motion(float4(0.5f, 0.0f, 0.0f, 0.0f), float4(0.0f, kHalf, 0.0f, kHalf), float4(1.0f, 1.0f, 1.0f, 1.0f));
    RemoveRootMotionFromNode(chain.evaluation, motion, *chain.values, *chain.local, *chain.global);

    if (c.chainLength == 2)
    {
        // Hips at (1, 0, 0) in the world; from the turned root at (0.5, 0, 0) that is (0, 0, 0.5).
        const float4& hips = chain.values->m_PositionValues.Get()[0];
        EXPECT_NEAR(hips.x, 0.0f, kNear);
        EXPECT_NEAR(hips.z, 0.5f, kNear);
        EXPECT_EQ(chain.values->m_PositionValues.Get()[1].z, 2.0f) << "past the chain: untouched";
    }
    else
    {
        // The leg's world place (1, -0.5, 2) seen from the hips, which now sit below the moved root.
        const xform hipsGlobal = mul(motion, xform(float4(1.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 1.0f),
                                                   float4(1.0f, 1.0f, 1.0f, 1.0f)));
        const float4 expected = rot(conj(hipsGlobal.q), sub(float4(1.0f, -0.5f, 2.0f, 0.0f), hipsGlobal.t));
        const float4& leg = chain.values->m_PositionValues.Get()[1];
        EXPECT_NEAR(leg.x, expected.x, kNear);
        EXPECT_NEAR(leg.y, expected.y, kNear);
        EXPECT_NEAR(leg.z, expected.z, kNear);
        EXPECT_EQ(chain.values->m_PositionValues.Get()[0].x, 1.0f) << "the hips' own values stay";
    }
    EXPECT_EQ(chain.local->m_X.Get()[0].t.x, 0.0f) << "the chain root is left the identity";
    EXPECT_EQ(chain.local->m_X.Get()[0].q.w, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Chains, RootMotionNode,
                         ::testing::Values(NodeCase{"TwoNodesBoneZero", 2, 0}, NodeCase{"TwoNodesBoneOne", 2, 1},
                                           NodeCase{"ThreeNodes", 3, 2}),
                         [](const ::testing::TestParamInfo<NodeCase>& info) { return std::string(info.param.name); });

TEST(RootMotionNodeValues, AChannelWithoutValueUsesTheReferencePoseAndStaysUntouched)
{
    RootMotionChain chain(2, 1);
    chain.bindings[1].m_PositionIndex = -1; // the reference (0, 1, 0) then
    chain.values->m_PositionValues.Get()[0] = float4(9.0f, 9.0f, 9.0f, 0.0f);
    chain.bindings[1].m_RotationIndex = 0;
    const xform motion(float4(0.0f, 1.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 1.0f), float4(1.0f, 1.0f, 1.0f, 1.0f));
    RemoveRootMotionFromNode(chain.evaluation, motion, *chain.values, *chain.local, *chain.global);
    EXPECT_EQ(chain.values->m_PositionValues.Get()[0].x, 9.0f);
    EXPECT_NEAR(chain.local->m_X.Get()[1].t.y, 0.0f, kNear) << "the reference height less the motion's";
    EXPECT_NEAR(chain.values->m_QuaternionValues.Get()[0].w, 1.0f, kNear);
}

TEST(AvatarTransform, IntegrateAvatarXAddsTheDelta)
{
    memory::ChainedAllocator allocator(4096);
    AvatarConstant avatar;
    avatar.m_RootMotionBoneIndex = 1;
    RootMotionRecord motion;
    AnimatorOutput output;
    output.m_Motion = &motion;
    AnimatorInput input;
    AnimatorMemory memory;
    memory.m_AvatarX = xform(float4(1.0f, 2.0f, 3.0f, 0.0f), float4(0.0f, kHalf, 0.0f, kHalf),
                             float4(1.0f, 1.0f, 1.5f, 1.0f));
    IntegrateAvatarX(avatar, input, output, memory);
    EXPECT_NEAR(memory.m_AvatarX.t.x, 1.0f, kNear) << "an identity delta";
    EXPECT_NEAR(memory.m_AvatarX.q.y, kHalf, kNear);

    // A human of scale 2: (0, 0, 1) is 2 along the avatar's z, scaled by 1.5, turned onto x.
    Human* human = memory::New<Human>(allocator);
    human->m_Skeleton.Set(NewSkeleton(1, 0, allocator));
    human->m_Scale = 2.0f;
    avatar.m_Human.Set(human);
    avatar.m_RootMotionBoneIndex = -1;
    motion.m_DX.t = float4(0.0f, 0.0f, 1.0f, 0.0f);
    IntegrateAvatarX(avatar, input, output, memory);
    EXPECT_NEAR(memory.m_AvatarX.t.x, 4.0f, kNear);
    EXPECT_NEAR(memory.m_AvatarX.t.z, 3.0f, kNear);

    // Neither human nor with a root-motion node: nothing moves.
    avatar.m_Human.Set(nullptr);
    IntegrateAvatarX(avatar, input, output, memory);
    EXPECT_NEAR(memory.m_AvatarX.t.x, 4.0f, kNear);
}
} // namespace
