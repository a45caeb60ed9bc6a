// The body frame and set-up of a human on the support humanoid: the identity frame of a symmetric
// T-pose, segment centres and axes children that move with unmapped bones, the unnormalised
// orientation of raised arms, bone lengths, collapsed poses and refused frames.

#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace HumanFrameTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;
using namespace HumanoidTestSupport;

float4 Add(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, 0); }
float4 Scale(const float4& a, float k) { return float4(a.x * k, a.y * k, a.z * k, 0); }

const Axes& BoneAxes(SupportHumanoid& h, int32_t bone)
{
    return h.skeleton->m_AxesArray[h.skeleton->m_Node[BodyNode(bone)].m_AxesId];
}

TEST(KinemorHumanFrame, SymmetricTPoseGivesTheIdentityFrame)
{
    SupportHumanoid h;
    ASSERT_TRUE(h.complete());
    HumanAdjustMass(*h.human);
    ASSERT_TRUE(HumanSetupAxes(*h.human, *h.global));

    // The mass-weighted mean of the segment centres, summed here in double.
    double sum[3] = {0, 0, 0}, mass = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const float4 c = HumanSegmentCenter(*h.human, *h.global, bone);
        const double m = h.human->m_HumanBoneMass[bone];
        for (int k = 0; k < 3; ++k)
            sum[k] += m * c[k];
        mass += m;
    }
    const float4 expected(float(sum[0] / mass), float(sum[1] / mass), float(sum[2] / mass), 0);
    EXPECT_TRUE(Near(h.human->m_RootX.t, expected, 1e-6));
    EXPECT_TRUE(SameRotation(h.human->m_RootX.q, float4(0, 0, 0, 1), 1e-7));
    EXPECT_TRUE(Near(h.human->m_RootX.s, float4(1, 1, 1, 1), 0));
    EXPECT_EQ(h.human->m_Scale, h.human->m_RootX.t.y);
    EXPECT_GT(h.human->m_Scale, 1.0f);
    EXPECT_LT(h.human->m_Scale, 1.3f);

    // The local reference pose is the global pose relative to each parent.
    for (int32_t node = 1; node < kHumanoidNodeCount; ++node)
    {
        const int32_t parent = h.skeleton->m_Node[node].m_ParentId;
        const float4 offset(h.global->m_X[node].t.x - h.global->m_X[parent].t.x,
                            h.global->m_X[node].t.y - h.global->m_X[parent].t.y,
                            h.global->m_X[node].t.z - h.global->m_X[parent].t.z, 0);
        EXPECT_TRUE(Near(h.local->m_X[node].t, offset, 1e-6)) << node;
    }
}

TEST(KinemorHumanFrame, SegmentCentres)
{
    SupportHumanoid full;
    const auto p = [](int32_t bone) { return BodyPosition(bone); };
    const auto mid = [&](int32_t a, int32_t b) { return Scale(Add(p(a), p(b)), 0.5f); };
    const struct
    {
        int32_t bone;
        float4 centre;
    } rows[] = {
        {kHips, Scale(Add(Add(p(kLeftUpperLeg), p(kRightUpperLeg)), p(kSpine)), 1.0f / 3.0f)},
        {kRightLowerLeg, mid(kRightLowerLeg, kRightFoot)},
        {kLeftFoot, p(kLeftFoot)},
        {kSpine, mid(kSpine, kChest)},
        {kChest, Scale(Add(Add(p(kChest), p(kNeck)), Add(p(kLeftShoulder), p(kRightShoulder))), 0.25f)},
        {kNeck, mid(kNeck, kHead)},
        {kLeftShoulder, mid(kLeftShoulder, kLeftUpperArm)},
        {kLeftLowerArm, mid(kLeftUpperArm, kLeftHand)}, // from the upper arm, as measured everywhere
        {kRightLowerArm, mid(kRightLowerArm, kRightHand)},
        {kJaw, p(kJaw)},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(Near(HumanSegmentCenter(*full.human, *full.global, row.bone), row.centre, 1e-6)) << row.bone;
    EXPECT_TRUE(Near(HumanSegmentCenter(*full.human, *full.global, 24), float4(0, 0, 0, 0), 0));
    EXPECT_TRUE(Near(HumanSegmentCenter(*full.human, *full.global, -1), float4(0, 0, 0, 0), 0));

    // Without the chest the spine's segment reaches up to the shoulders; without the neck the
    // chest's takes the upper arms.
    SupportHumanoid noChest(HumanoidOptions().Unmap(kChest));
    const float4 spine = Add(Scale(p(kSpine), 0.1f), Scale(Add(p(kLeftUpperArm), p(kRightUpperArm)), 0.45f));
    EXPECT_TRUE(Near(HumanSegmentCenter(*noChest.human, *noChest.global, kSpine), spine, 1e-6));
    SupportHumanoid noNeck(HumanoidOptions().Unmap(kNeck));
    EXPECT_TRUE(Near(HumanSegmentCenter(*noNeck.human, *noNeck.global, kChest),
                     Scale(Add(Add(p(kChest), p(kLeftUpperArm)), p(kRightUpperArm)), 1.0f / 3.0f), 1e-6));
}

// Each body bone's Axes come out as a direct axes set-up towards the expected child at the expected
// length scale on an untouched copy of the humanoid.
struct ChildCase
{
    int32_t bone;
    std::vector<int32_t> unmapped;
    int32_t child; // body bone, -1 none
    float scale;   // NaN: minus the bone's height
};

class KinemorHumanSetupChild : public ::testing::TestWithParam<ChildCase>
{
};

TEST_P(KinemorHumanSetupChild, AxesPointAtTheChild)
{
    const ChildCase& c = GetParam();
    HumanoidOptions options;
    for (int32_t bone : c.unmapped)
        options.Unmap(bone);
    SupportHumanoid built(options), reference(options);
    int32_t failed = -2;
    ASSERT_TRUE(HumanSetupAxes(*built.human, *built.global, &failed));
    EXPECT_EQ(failed, -1);
    const float scale = std::isnan(c.scale) ? -BodyPosition(c.bone).y : c.scale;
    ASSERT_TRUE(BuildNodeAxes(*reference.skeleton, *reference.global, GetAxesDefault(c.bone), BodyNode(c.bone),
                              c.child < 0 ? -1 : BodyNode(c.child), true, scale));
    EXPECT_TRUE(SameAxes(BoneAxes(built, c.bone), BoneAxes(reference, c.bone)));
    for (int32_t bone : c.unmapped)
        EXPECT_TRUE(SameAxes(BoneAxes(built, bone), Axes())) << "unmapped bone " << bone << " kept its record";
}

const float kHeight = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, KinemorHumanSetupChild,
    ::testing::Values(ChildCase{kHips, {}, kSpine, 1}, ChildCase{kLeftUpperLeg, {}, kLeftLowerLeg, 1},
                      ChildCase{kRightLowerLeg, {}, kRightFoot, 1}, ChildCase{kLeftFoot, {}, -1, kHeight},
                      ChildCase{kRightFoot, {}, -1, kHeight}, ChildCase{kSpine, {}, kChest, 1},
                      ChildCase{kSpine, {kChest}, kNeck, 1}, ChildCase{kSpine, {kChest, kNeck}, kHead, 1},
                      ChildCase{kChest, {}, kNeck, 1}, ChildCase{kChest, {kNeck}, kHead, 1},
                      ChildCase{kNeck, {}, kHead, 1}, ChildCase{kHead, {}, kNeck, -1},
                      ChildCase{kHead, {kNeck}, kChest, -0.5f}, ChildCase{kHead, {kNeck, kChest}, kSpine, -0.25f},
                      ChildCase{kRightShoulder, {}, kRightUpperArm, 1}, ChildCase{kLeftUpperArm, {}, kLeftLowerArm, 1},
                      ChildCase{kRightLowerArm, {}, kRightHand, 1}, ChildCase{kLeftHand, {}, kLeftLowerArm, -0.5f},
                      ChildCase{kRightToes, {}, kRightFoot, 0.5f}, ChildCase{kLeftEye, {}, -1, 0.1f},
                      ChildCase{kJaw, {}, -1, 0.1f}));

TEST(KinemorHumanFrame, BoneLengths)
{
    // A foot 0.1 above or below the ground plane is 0.1 long; hands half the forearm, toes half the
    // foot, eyes and jaw 0.1.
    for (float y : {0.1f, -0.1f})
    {
        SupportHumanoid h;
        h.global->m_X[BodyNode(kLeftFoot)].t.y = y;
        ASSERT_TRUE(HumanSetupAxes(*h.human, *h.global));
        EXPECT_FLOAT_EQ(BoneAxes(h, kLeftFoot).m_Length, 0.1f) << y;
        EXPECT_FLOAT_EQ(HumanGetFootHeight(*h.human, true), 0.1f) << y;
    }
    SupportHumanoid h;
    ASSERT_TRUE(HumanSetupAxes(*h.human, *h.global));
    const auto distance = [](int32_t a, int32_t b) {
        const float4 d = Add(BodyPosition(a), Scale(BodyPosition(b), -1));
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    EXPECT_FLOAT_EQ(BoneAxes(h, kRightHand).m_Length, 0.5f * distance(kRightHand, kRightLowerArm));
    EXPECT_FLOAT_EQ(BoneAxes(h, kLeftToes).m_Length, 0.5f * distance(kLeftToes, kLeftFoot));
    EXPECT_FLOAT_EQ(BoneAxes(h, kLeftUpperLeg).m_Length, distance(kLeftUpperLeg, kLeftLowerLeg));
    for (int32_t bone : {kLeftEye, kRightEye, kJaw})
        EXPECT_FLOAT_EQ(BoneAxes(h, bone).m_Length, 0.1f) << bone;
}

// The rotation of the orthonormal frame (r, u, r × u) made by Gram-Schmidt from the same vectors,
// in double.
float4 OrthonormalFrame(const float4& rs, const float4& us)
{
    double r[3] = {rs.x, rs.y, rs.z}, u[3] = {us.x, us.y, us.z};
    const auto normalise = [](double* v) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k)
            v[k] /= n;
    };
    normalise(u);
    const double ru = r[0] * u[0] + r[1] * u[1] + r[2] * u[2];
    for (int k = 0; k < 3; ++k)
        r[k] -= ru * u[k];
    normalise(r);
    const double z[3] = {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2], r[0] * u[1] - r[1] * u[0]};
    // Columns r, u, z; trace form is safe for the small rotations of this test.
    const double w = std::sqrt(1.0 + r[0] + u[1] + z[2]) / 2.0;
    return float4(float((u[2] - z[1]) / (4 * w)), float((z[0] - r[2]) / (4 * w)), float((r[1] - u[0]) / (4 * w)),
                  float(w));
}

TEST(KinemorHumanFrame, RaisedArmsUseTheUnnormalisedColumns)
{
    // The right arm raised and both arms forward: the lateral and up directions are no longer
    // perpendicular (their cosine is about 0.6).
    SupportHumanoid h;
    h.global->m_X[BodyNode(kRightUpperArm)].t = float4(0.1f, 1.9f, 0.3f, 0);
    h.global->m_X[BodyNode(kLeftUpperArm)].t = float4(-0.17f, 1.45f, 0.3f, 0);
    const float4 l = h.global->m_X[BodyNode(kLeftUpperLeg)].t, r = h.global->m_X[BodyNode(kRightUpperLeg)].t;
    const float4 la = h.global->m_X[BodyNode(kLeftUpperArm)].t, ra = h.global->m_X[BodyNode(kRightUpperArm)].t;
    const float4 lateral = Add(Add(r, Scale(l, -1)), Add(ra, Scale(la, -1)));
    const float4 up = Add(Scale(Add(la, ra), 0.5f), Scale(Add(l, r), -0.5f));

    const float4 q = HumanComputeOrientation(*h.human, *h.global);
    const float4 exact = OrthonormalFrame(lateral, up);
    const float d = std::fabs(q.x * exact.x + q.y * exact.y + q.z * exact.z + q.w * exact.w);
    EXPECT_LT(d, 0.9999f) << "the orientation should differ from the orthonormal frame's";
    EXPECT_GT(d, 0.99f);

    ASSERT_TRUE(HumanSetupAxes(*h.human, *h.global));
    EXPECT_TRUE(SameRotation(h.human->m_RootX.q, q, 1e-6));
    // Measured again relative to the new root, the reference pose has no rotation.
    EXPECT_TRUE(SameRotation(HumanComputeOrientation(*h.human, *h.global), float4(0, 0, 0, 1), 1e-6));
    // A turned symmetric pose is measured against its set-up root: the turn itself.
    SupportHumanoid symmetric;
    ASSERT_TRUE(HumanSetupAxes(*symmetric.human, *symmetric.global));
    const float4 turn = normalize(float4(0, 0.3f, 0, 1));
    for (int32_t node = 0; node < kHumanoidNodeCount; ++node)
        symmetric.global->m_X[node].t = rot(turn, symmetric.global->m_X[node].t);
    EXPECT_TRUE(SameRotation(HumanComputeOrientation(*symmetric.human, *symmetric.global), turn, 1e-6));
}

struct CollapseCase
{
    const char* name;
    float4 leftLeg, rightLeg, leftArm, rightArm;
};

class KinemorHumanCollapsedPose : public ::testing::TestWithParam<CollapseCase>
{
};

TEST_P(KinemorHumanCollapsedPose, OrientationIsTheIdentity)
{
    const CollapseCase& c = GetParam();
    SupportHumanoid h;
    h.human->m_RootX.q = normalize(float4(0.2f, 0.1f, 0, 1));
    h.global->m_X[BodyNode(kLeftUpperLeg)].t = c.leftLeg;
    h.global->m_X[BodyNode(kRightUpperLeg)].t = c.rightLeg;
    h.global->m_X[BodyNode(kLeftUpperArm)].t = c.leftArm;
    h.global->m_X[BodyNode(kRightUpperArm)].t = c.rightArm;
    const float4 q = HumanComputeOrientation(*h.human, *h.global);
    EXPECT_TRUE(Near(q, float4(0, 0, 0, 1), 0)) << c.name;
}

const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, KinemorHumanCollapsedPose,
    ::testing::Values(
        CollapseCase{"all on one point", float4(0, 1, 0, 0), float4(0, 1, 0, 0), float4(0, 1, 0, 0),
                     float4(0, 1, 0, 0)},
        CollapseCase{"arms crossed over the legs", float4(-0.1f, 1, 0, 0), float4(0.1f, 1, 0, 0),
                     float4(0.1f, 1.5f, 0, 0), float4(-0.1f, 1.5f, 0, 0)},
        CollapseCase{"shoulders at hip height", float4(-0.1f, 1, 0, 0), float4(0.1f, 1, 0, 0),
                     float4(-0.2f, 1, 0, 0), float4(0.2f, 1, 0, 0)},
        CollapseCase{"an infinite arm", float4(-0.1f, 1, 0, 0), float4(0.1f, 1, 0, 0), float4(-0.2f, kInf, 0, 0),
                     float4(0.2f, 1.5f, 0, 0)}),
    [](const ::testing::TestParamInfo<CollapseCase>& info) { return std::to_string(info.index); });

TEST(KinemorHumanFrame, MassCentreWithoutMassIsTheOrigin)
{
    SupportHumanoid h;
    for (float& mass : h.human->m_HumanBoneMass)
        mass = 0.0f;
    EXPECT_TRUE(Near(HumanComputeMassCenter(*h.human, *h.global), float4(0, 0, 0, 0), 0));
    // Only the hips carry mass: their segment centre.
    h.human->m_HumanBoneMass[kHips] = 0.25f;
    EXPECT_TRUE(
        Near(HumanComputeMassCenter(*h.human, *h.global), HumanSegmentCenter(*h.human, *h.global, kHips), 1e-6));
    // Unmapped bones do not count, whatever their share.
    SupportHumanoid noChest(HumanoidOptions().Unmap(kChest));
    SupportHumanoid chestless(HumanoidOptions().Unmap(kChest));
    chestless.human->m_HumanBoneMass[kChest] = 100.0f;
    EXPECT_TRUE(Near(HumanComputeMassCenter(*chestless.human, *chestless.global),
                     HumanComputeMassCenter(*noChest.human, *noChest.global), 0));
}

TEST(KinemorHumanFrame, UnmappedRequiredBonesReadAsTheOrigin)
{
    // A human the builder would refuse still reads nothing outside the pose: a missing required
    // bone is a massless bone at the origin.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!RequiredBone(bone))
            continue;
        SupportHumanoid missing, massless;
        missing.human->m_HumanBoneIndex[bone] = -1;
        massless.human->m_HumanBoneMass[bone] = 0.0f;
        massless.global->m_X[BodyNode(bone)].t = float4(0, 0, 0, 0);
        EXPECT_TRUE(Near(HumanComputeMassCenter(*missing.human, *missing.global),
                         HumanComputeMassCenter(*massless.human, *massless.global), 0))
            << bone;
        EXPECT_TRUE(Near(HumanComputeOrientation(*missing.human, *missing.global),
                         HumanComputeOrientation(*massless.human, *massless.global), 0))
            << bone;
    }
    // A node past the pose reads as the origin too.
    SupportHumanoid outside, origin;
    outside.human->m_HumanBoneIndex[kHead] = kHumanoidNodeCount + 5;
    origin.global->m_X[BodyNode(kHead)].t = float4(0, 0, 0, 0);
    EXPECT_TRUE(Near(HumanComputeMassCenter(*outside.human, *outside.global),
                     HumanComputeMassCenter(*origin.human, *origin.global), 0));
}

TEST(KinemorHumanFrame, RefusedSetUpNamesTheBone)
{
    // The left lower leg on top of the foot: its axis is zero.
    SupportHumanoid h;
    h.global->m_X[BodyNode(kLeftFoot)].t = h.global->m_X[BodyNode(kLeftLowerLeg)].t;
    int32_t failed = -2;
    EXPECT_FALSE(HumanSetupAxes(*h.human, *h.global, &failed));
    EXPECT_EQ(failed, kLeftLowerLeg);
    EXPECT_TRUE(SameAxes(BoneAxes(h, kLeftLowerLeg), Axes()));
    EXPECT_FALSE(SameAxes(BoneAxes(h, kLeftUpperLeg), Axes())); // set up before the refusal

    // A node past the skeleton is refused, not read.
    SupportHumanoid outside;
    outside.human->m_HumanBoneIndex[kJaw] = kHumanoidNodeCount;
    EXPECT_FALSE(HumanSetupAxes(*outside.human, *outside.global, &failed));
    EXPECT_EQ(failed, kJaw);

    // No skeleton, or a pose shorter than the skeleton: nothing to set up.
    SupportHumanoid bare;
    bare.human->m_Skeleton.Set(nullptr);
    EXPECT_FALSE(HumanSetupAxes(*bare.human, *bare.global, &failed));
    EXPECT_EQ(failed, -1);
    SupportHumanoid shortPose;
    SkeletonPose shortened;
    shortened.m_Count = kHumanoidNodeCount - 1;
    shortened.m_X.Set(shortPose.global->m_X.Get());
    EXPECT_FALSE(HumanSetupAxes(*shortPose.human, shortened, &failed));
    EXPECT_EQ(failed, -1);
}
} // namespace HumanFrameTests
