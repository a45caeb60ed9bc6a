// Human colliders and the avatar builder's whole sequence on the support humanoid: the collider of
// every body bone against its shape rule, collider indices with unmapped bones, the bone axes
// query, finite results of the sequence, a human copied as one blob, and mirrored hands.

#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace HumanColliderTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;
using namespace HumanoidTestSupport;

float Distance(const float4& a, const float4& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

float4 Scale(const float4& v, float k) { return float4(v.x * k, v.y * k, v.z * k, v.w * k); }

// A lane as l·ℓ + a·A + h·H, or the created value when keep is set.
struct Lane
{
    float l, a, h;
    bool keep;
};
const Lane kKeep{0, 0, 0, true};
Lane L(float k) { return {k, 0, 0, false}; }
Lane A(float k) { return {0, k, 0, false}; }
Lane H(float k) { return {0, 0, k, false}; }

struct ColliderCase
{
    std::vector<int32_t> bones;
    uint32_t type, motion[3];
    Lane tx, ty;
    Lane scale[3];
    bool limited;
    float limits[4]; // min X, max X, max Y, max Z
};

void PrintTo(const ColliderCase& c, std::ostream* os) { *os << "bone " << c.bones[0]; }

class KinemorHumanCollider : public ::testing::TestWithParam<ColliderCase>
{
};

TEST_P(KinemorHumanCollider, ShapeOfTheBone)
{
    const ColliderCase& c = GetParam();
    SupportHumanoid h;
    std::string error;
    ASSERT_TRUE(h.RunBuilderSequence(&error)) << error;
    const float shoulders = Distance(BodyPosition(kLeftUpperArm), BodyPosition(kRightUpperArm));
    const float hips = Distance(BodyPosition(kLeftUpperLeg), BodyPosition(kRightUpperLeg));
    const Collider created;
    for (int32_t bone : c.bones)
    {
        Axes axes;
        GetHumanBoneAxes(axes, *h.human, bone);
        const float length = axes.m_Length;
        ASSERT_EQ(h.human->m_ColliderIndex[bone], bone) << "every bone mapped: collider i is bone i";
        const Collider& x = h.human->m_ColliderArray[bone];
        const auto value = [&](const Lane& lane, float createdValue) {
            return lane.keep ? createdValue : lane.l * length + lane.a * shoulders + lane.h * hips;
        };
        EXPECT_EQ(x.m_Type, c.type) << bone;
        EXPECT_EQ(x.m_XMotionType, c.motion[0]) << bone;
        EXPECT_EQ(x.m_YMotionType, c.motion[1]) << bone;
        EXPECT_EQ(x.m_ZMotionType, c.motion[2]) << bone;
        EXPECT_TRUE(Near(x.m_X.t, float4(value(c.tx, 0), value(c.ty, 0), 0, 0), 1e-6)) << bone;
        EXPECT_TRUE(Near(x.m_X.s, float4(value(c.scale[0], 1), value(c.scale[1], 1), value(c.scale[2], 1), 1), 1e-6))
            << bone;
        EXPECT_TRUE(BitwiseEqual(xform(float4(0, 0, 0, 0), x.m_X.q, float4(1, 1, 1, 1)),
                                 xform(float4(0, 0, 0, 0), created.m_X.q, float4(1, 1, 1, 1))))
            << bone << ": rotation written";
        const float limits[4] = {x.m_MinLimitX, x.m_MaxLimitX, x.m_MaxLimitY, x.m_MaxLimitZ};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(limits[k], c.limited ? c.limits[k] : 0.0f) << bone << " limit " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KinemorHumanCollider,
    ::testing::Values(
        ColliderCase{{kHips}, 1, {0, 0, 0}, L(0), kKeep, {L(1), H(1), H(1.5f)}, false, {}},
        ColliderCase{{kLeftUpperLeg, kRightUpperLeg}, 4, {2, 2, 2}, L(0.5f), kKeep, {L(1), L(0.175f), L(0.175f)}, true,
                     {-70, 10, 45, 60}},
        ColliderCase{{kLeftLowerLeg, kRightLowerLeg}, 4, {2, 1, 2}, L(0.5f), kKeep, {L(1), L(0.175f), L(0.175f)}, true,
                     {0, 130, 0, 10}},
        ColliderCase{{kLeftFoot, kRightFoot}, 1, {2, 2, 2}, L(0.5f), A(-0.25f * 0.85f), {L(1), A(0.85f), A(0.4f)}, true,
                     {-45, 20, 30, 50}},
        ColliderCase{{kSpine}, 2, {2, 2, 2}, L(0.5f), kKeep, {L(1), H(0.8f), H(1.2f)}, true, {-7, 7, 7, 7}},
        ColliderCase{{kChest}, 1, {2, 2, 2}, L(0.5f), kKeep, {L(1), A(0.6f), A(1)}, true, {-11, 11, 11, 11}},
        ColliderCase{{kNeck}, 2, {2, 2, 2}, L(0.5f), L(0.1f), {L(1), L(0.33f), L(0.33f)}, true, {-10, 10, 20, 5}},
        ColliderCase{{kHead}, 2, {2, 2, 2}, L(0.5f), A(0.2f * 0.6f), {A(0.6f), A(0.45f), A(0.4f)}, true,
                     {-5, 8, 20, 10}},
        ColliderCase{{kLeftShoulder, kRightShoulder}, 0, {0, 0, 0}, L(0.5f), kKeep, {L(1), A(0.2f), A(0.1f)}, false,
                     {}},
        ColliderCase{{kLeftUpperArm, kRightUpperArm}, 4, {2, 2, 2}, L(0.5f), kKeep, {L(1), L(0.25f), L(0.25f)}, true,
                     {-100, 100, 20, 45}},
        ColliderCase{{kLeftLowerArm}, 4, {2, 1, 2}, L(0.5f), kKeep, {L(1), L(0.25f), L(0.25f)}, true, {-130, 0, 5, 20}},
        ColliderCase{{kRightLowerArm}, 4, {2, 1, 2}, L(0.5f), kKeep, {L(1), L(0.25f), L(0.25f)}, true, {0, 130, 5, 20}},
        ColliderCase{{kLeftHand, kRightHand}, 1, {2, 2, 2}, L(0.5f), kKeep, {L(1), L(0.2f), L(0.5f)}, true,
                     {-30, 30, 40, 25}},
        ColliderCase{{kLeftToes, kRightToes}, 0, {0, 0, 0}, L(0.5f), A(-0.1f), {L(1), A(0.2f), A(0.4f)}, false, {}},
        ColliderCase{{kLeftEye, kRightEye, kJaw}, 0, {0, 0, 0}, L(0.5f), kKeep, {L(1), kKeep, kKeep}, false, {}}));

TEST(KinemorHumanColliders, IndicesFollowTheMappedBones)
{
    // Only the required bones: colliders 0-14 in bone order.
    SupportHumanoid required(HumanoidOptions::RequiredOnly());
    ASSERT_TRUE(required.RunBuilderSequence());
    int32_t next = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        EXPECT_EQ(required.human->m_ColliderIndex[bone], RequiredBone(bone) ? next++ : -1) << bone;
    EXPECT_EQ(next, kHumanRequiredBoneCount);

    SupportHumanoid full, noNeck(HumanoidOptions().Unmap(kNeck));
    ASSERT_TRUE(full.RunBuilderSequence());
    ASSERT_TRUE(noNeck.RunBuilderSequence());
    EXPECT_EQ(noNeck.human->m_ColliderIndex[kNeck], -1);
    EXPECT_EQ(noNeck.human->m_ColliderIndex[kHead], full.human->m_ColliderIndex[kHead] - 1);
    EXPECT_EQ(noNeck.human->m_ColliderIndex[kChest], full.human->m_ColliderIndex[kChest]);

    // Too few records: the bones past the array keep -1, and the set-up says so.
    SupportHumanoid small;
    small.human->m_ColliderCount = 10;
    ASSERT_TRUE(HumanSetupAxes(*small.human, *small.global));
    EXPECT_FALSE(HumanSetupCollider(*small.human, *small.global));
    EXPECT_EQ(small.human->m_ColliderIndex[9], 9);
    EXPECT_EQ(small.human->m_ColliderIndex[10], -1);
    EXPECT_EQ(small.human->m_ColliderIndex[23], -1);
}

TEST(KinemorHumanColliders, HeadSizeComesFromTheShoulders)
{
    SupportHumanoid h;
    ASSERT_TRUE(h.RunBuilderSequence());
    const Collider head = h.human->m_ColliderArray[h.human->m_ColliderIndex[kHead]];
    Axes& axes = h.skeleton->m_AxesArray[h.skeleton->m_Node[BodyNode(kHead)].m_AxesId];
    axes.m_Length *= 3.0f;
    ASSERT_TRUE(HumanSetupCollider(*h.human, *h.global));
    const Collider& longer = h.human->m_ColliderArray[h.human->m_ColliderIndex[kHead]];
    EXPECT_TRUE(Near(longer.m_X.s, head.m_X.s, 0));
    EXPECT_FLOAT_EQ(longer.m_X.t.x, 3.0f * head.m_X.t.x);
    EXPECT_EQ(h.human->m_ColliderArray[h.human->m_ColliderIndex[kHips]].m_X.t.x, 0.0f);
}

TEST(KinemorHumanColliders, BoneAxesQuery)
{
    SupportHumanoid h(HumanoidOptions().Unmap(kChest));
    ASSERT_TRUE(h.RunBuilderSequence());
    Axes out;
    GetHumanBoneAxes(out, *h.human, kSpine);
    EXPECT_TRUE(SameAxes(out, h.skeleton->m_AxesArray[h.skeleton->m_Node[BodyNode(kSpine)].m_AxesId]));
    // Unmapped, outside the table, or a node without Axes: the default record.
    h.skeleton->m_Node[BodyNode(kLeftHand)].m_AxesId = -1;
    for (int32_t bone : {int32_t(kChest), 24, -1, int32_t(kLeftHand)})
    {
        out.m_Type = 0;
        out.m_Length = 7.0f;
        GetHumanBoneAxes(out, *h.human, bone);
        EXPECT_EQ(out.m_Type, 3) << bone;
        EXPECT_EQ(out.m_Length, 1.0f) << bone;
        EXPECT_GT(out.m_Limit.m_Min.x, out.m_Limit.m_Max.x) << bone;
        EXPECT_TRUE(Near(out.m_PreQ, float4(0, 0, 0, 1), 0)) << bone;
        EXPECT_TRUE(Near(out.m_PostQ, float4(0, 0, 0, 1), 0)) << bone;
        EXPECT_TRUE(Near(out.m_Sgn, float4(1, 1, 1, 1), 0)) << bone;
    }
}

bool Finite(const float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
bool Finite(const xform& x) { return Finite(x.t) && Finite(x.q) && Finite(x.s); }

TEST(KinemorHumanBuilderSequence, FiniteAndRelocatable)
{
    SupportHumanoid h;
    std::string error;
    ASSERT_TRUE(h.RunBuilderSequence(&error)) << error;
    const Human& human = *h.human;

    EXPECT_TRUE(Finite(human.m_RootX));
    EXPECT_TRUE(std::isfinite(human.m_Scale));
    float total = 0.0f;
    for (float mass : human.m_HumanBoneMass)
    {
        EXPECT_TRUE(std::isfinite(mass));
        total += mass;
    }
    EXPECT_NEAR(total, 1.0f, 1e-6f);
    for (uint32_t i = 0; i < h.skeleton->m_AxesCount; ++i)
    {
        const Axes& a = h.skeleton->m_AxesArray[i];
        EXPECT_TRUE(Finite(a.m_PreQ) && Finite(a.m_PostQ) && Finite(a.m_Sgn) && Finite(a.m_Limit.m_Min) &&
                    Finite(a.m_Limit.m_Max) && std::isfinite(a.m_Length))
            << "axes " << i;
        EXPECT_NE(a.m_Type, 3) << "axes " << i << " was not set up"; // every node here is a mapped bone
    }
    for (uint32_t i = 0; i < h.local->m_Count; ++i)
        EXPECT_TRUE(Finite(h.local->m_X[i])) << "local " << i;
    for (uint32_t i = 0; i < human.m_ColliderCount; ++i)
    {
        const Collider& c = human.m_ColliderArray[i];
        EXPECT_TRUE(Finite(c.m_X) && std::isfinite(c.m_MinLimitX) && std::isfinite(c.m_MaxLimitX) &&
                    std::isfinite(c.m_MaxLimitY) && std::isfinite(c.m_MaxLimitZ))
            << "collider " << i;
    }

    // The whole character copied as one block far away answers the same.
    std::vector<xform> distant((8u << 20) / sizeof(xform));
    uint8_t* base = reinterpret_cast<uint8_t*>(distant.data()) + (distant.size() * sizeof(xform) - h.used() - 4096);
    base -= reinterpret_cast<uintptr_t>(base) % 16;
    std::memcpy(base, h.data(), h.used());
    const auto moved = [&](const void* p) { return base + (static_cast<const uint8_t*>(p) - h.data()); };
    const Human& copy = *reinterpret_cast<const Human*>(moved(h.human));
    const SkeletonPose& copyGlobal = *reinterpret_cast<const SkeletonPose*>(moved(h.global));
    const auto inside = [&](const void* p) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return b >= base && b < base + h.used();
    };
    ASSERT_TRUE(inside(copy.m_Skeleton.Get()) && inside(copy.m_SkeletonPose.Get()) && inside(copy.m_LeftHand.Get()) &&
                inside(copy.m_RightHand.Get()) && inside(copy.m_ColliderArray.Get()) &&
                inside(copy.m_Skeleton->m_AxesArray.Get()) && inside(copyGlobal.m_X.Get()));
    EXPECT_EQ(copy.m_Handles.Get(), nullptr);
    const float4 centre = HumanComputeMassCenter(human, *h.global);
    const float4 copyCentre = HumanComputeMassCenter(copy, copyGlobal);
    EXPECT_EQ(std::memcmp(&centre, &copyCentre, sizeof(float4)), 0);
    const float4 q = HumanComputeOrientation(human, *h.global), copyQ = HumanComputeOrientation(copy, copyGlobal);
    EXPECT_EQ(std::memcmp(&q, &copyQ, sizeof(float4)), 0);
    EXPECT_EQ(HumanGetFootHeight(copy, true), HumanGetFootHeight(human, true));
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        Axes a, b;
        GetHumanBoneAxes(a, human, bone);
        GetHumanBoneAxes(b, copy, bone);
        EXPECT_TRUE(SameAxes(a, b)) << bone;
        EXPECT_EQ(std::memcmp(&human.m_ColliderArray[human.m_ColliderIndex[bone]],
                              &copy.m_ColliderArray[copy.m_ColliderIndex[bone]], sizeof(Collider)),
                  0)
            << bone;
    }
    EXPECT_EQ(std::memcmp(copy.m_RightHand->m_HandBoneIndex, h.rightHand->m_HandBoneIndex, sizeof(Hand)), 0);
}

TEST(KinemorHumanBuilderSequence, HandsAreMirrored)
{
    // The right hand mirrors the left in x = 0 and is set up with the sides flipped: each frame is
    // the left one reflected (bone axis and third axis reflected, the second axis reflected and
    // turned so that the frame stays right-handed), with the same length and limits.
    SupportHumanoid h;
    ASSERT_TRUE(h.RunBuilderSequence());
    const auto reflect = [](const float4& v) { return float4(-v.x, v.y, v.z, 0); };
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
    {
        const Axes& left = h.skeleton->m_AxesArray[h.skeleton->m_Node[FingerNode(true, bone)].m_AxesId];
        const Axes& right = h.skeleton->m_AxesArray[h.skeleton->m_Node[FingerNode(false, bone)].m_AxesId];
        const float4 lq = qmul(h.global->m_X[FingerNode(true, bone)].q, left.m_PostQ);
        const float4 rq = qmul(h.global->m_X[FingerNode(false, bone)].q, right.m_PostQ);
        const float4 ex(1, 0, 0, 0), ey(0, 1, 0, 0), ez(0, 0, 1, 0);
        EXPECT_TRUE(Near(rot(rq, ex), reflect(rot(lq, ex)), 1e-5)) << bone;
        EXPECT_TRUE(Near(rot(rq, ey), Scale(reflect(rot(lq, ey)), -1), 1e-5)) << bone;
        EXPECT_TRUE(Near(rot(rq, ez), reflect(rot(lq, ez)), 1e-5)) << bone;
        EXPECT_NEAR(right.m_Length, left.m_Length, 1e-6) << bone;
        EXPECT_TRUE(Near(right.m_Limit.m_Min, left.m_Limit.m_Min, 0)) << bone;
        EXPECT_TRUE(Near(right.m_Sgn, float4(-left.m_Sgn.x, left.m_Sgn.y, -left.m_Sgn.z, -left.m_Sgn.w), 0)) << bone;
    }
}
} // namespace HumanColliderTests
