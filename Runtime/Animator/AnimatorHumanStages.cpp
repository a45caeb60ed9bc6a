#include "Runtime/Animator/AnimatorHumanStages.h"

#include "Runtime/Animator/AvatarConstant.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <algorithm>
#include <cmath>

using namespace Kinemor;

namespace
{
const float kStageFloatMax = 3.40282347e+38f;
// Foot drift allowances: below these speeds the foot holds still; up to the second, it may drift
// as fast as the avatar moves; above, twice as fast.
const float kStillSpeed = 0.1f;
const float kWalkSpeed = 1.0f;
const float kStillTurn = 0.17453292f; // 10 degrees a second
const float kWalkTurn = 1.7453293f;   // 100 degrees a second
const float kHalfAngleMin = -1.5707954f;
const float kHalfAngleMax = 1.5707973f;

const Human* HumanOf(const AvatarConstant& avatar)
{
    const Human* human = avatar.m_Human.Get();
    if (!human || !human->m_Skeleton.Get() || human->m_Skeleton.Get()->m_Count == 0)
        return nullptr;
    return human;
}

float Length3(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float RefinedReciprocal(float d)
{
    if (d == 0.0f)
        return 0.0f;
    float r = 1.0f / d;
    r = std::min(std::max(r, -kStageFloatMax), kStageFloatMax);
    r = r * (2.0f - d * r);
    r = r * (2.0f - d * r);
    return std::min(std::max(r, -kStageFloatMax), kStageFloatMax);
}

xform Inverse(const xform& x)
{
    xform r;
    r.q = conj(x.q);
    const float4 s = rcp(x.s);
    r.s = float4(s.x, s.y, s.z, 1.0f);
    r.t = mul(r.s, rot(r.q, float4(-x.t.x, -x.t.y, -x.t.z, 0.0f)));
    r.t.w = 0.0f;
    return r;
}
} // namespace

float4 RotationVector(const float4& q)
{
    const float w = q.w == 0.0f ? 1e-6f : q.w;
    return float4(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f);
}

float RationalTangent(float x)
{
    const float x2 = x * x;
    return (x - 0.095782302f * x2 * x) * RefinedReciprocal(1.0f - 0.42911619f * x2 + 0.0097099366f * x2 * x2);
}

float AllowedFootSpeed(float v) { return v <= kStillSpeed ? 0.0f : (v <= kWalkSpeed ? v : 2.0f * v); }

float AllowedFootTurnSpeed(float w) { return w <= kStillTurn ? 0.0f : (w <= kWalkTurn ? w : 2.0f * w); }

void EvaluateHumanSkeletonPose(const AvatarConstant& avatar, const AnimatorInput& input, AnimatorOutput& output,
                               AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant* controller)
{
    const Human* human = HumanOf(avatar);
    if (!controller || !human || !output.m_HumanPose || !output.m_BodyHumanPose || !scratch.m_HumanLocalPose ||
        !scratch.m_HumanGlobalPose)
        return;
    const xform avatarX = memory.m_AvatarX;
    HumanPose local;
    HumanPose& copy = scratch.m_HumanPose ? *scratch.m_HumanPose : local;
    const HumanPose* second = nullptr;
    if (input.m_LayersAffectMassCenter)
        HumanPoseCopy(*output.m_BodyHumanPose, *output.m_HumanPose);
    else if (controller->m_LayerCount >= 2)
    {
        HumanPoseCopy(copy, *output.m_HumanPose);
        second = &copy;
    }
    RetargetHumanPoseToSkeleton(*human, *output.m_BodyHumanPose, second, avatarX, *output.m_HumanPose,
                                *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose);
    if (scratch.m_IKOnFeet)
    {
        ApplyFootGoal(true, avatar, input, memory, scratch, output);
        ApplyFootGoal(false, avatar, input, memory, scratch, output);
    }
}

void ApplyFootGoal(bool left, const AvatarConstant& avatar, const AnimatorInput& input, AnimatorMemory& memory,
                   AnimatorScratch& scratch, AnimatorOutput& output)
{
    const Human* human = HumanOf(avatar);
    if (!human || !output.m_HumanPose)
        return;
    HumanGoal& goal = output.m_HumanPose->m_GoalArray[left ? 0 : 1];
    xform& foot = left ? memory.m_LeftFootX : memory.m_RightFootX;
    const float dt = input.m_DeltaTime;
    const xform d = mul(Inverse(memory.m_AvatarX), scratch.m_NextAvatarX);
    const float linear = dt > 0.0f ? Length3(d.t) / dt : 0.0f;
    const float angular = dt > 0.0f ? Length3(RotationVector(d.q)) / dt : 0.0f;
    const float footLinear = left ? scratch.m_FeetSpeeds.x : scratch.m_FeetSpeeds.z;
    const float footAngular = left ? scratch.m_FeetSpeeds.y : scratch.m_FeetSpeeds.w;

    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        // Without time passing the foot may not move at all.
        const float4 drift = rot(conj(foot.q), sub(goal.m_X.t, foot.t));
        const float distance = Length3(drift);
        xform kept = foot;
        if (distance > 0.0f)
        {
            const float allowed = AllowedFootSpeed(linear + footLinear);
            const float actual = dt > 0.0f ? distance / dt : 0.0f;
            const float ratio = actual > 0.0f ? std::min(actual, allowed) / actual : 0.0f;
            kept.t = add(foot.t, rot(foot.q, float4(ratio * drift.x, ratio * drift.y, ratio * drift.z, 0.0f)));
            kept.t.w = 0.0f;
        }
        const float4 turn = normalize(qmul(conj(foot.q), goal.m_X.q));
        const float4 v = RotationVector(turn);
        const float angle = Length3(v);
        if (angle > 0.0f)
        {
            const float allowed = AllowedFootTurnSpeed(angular + footAngular);
            const float actual = dt > 0.0f ? angle / dt : 0.0f;
            const float ratio = actual > 0.0f ? std::min(actual, allowed) / actual : 0.0f;
            float h[3] = {ratio * v.x / 2.0f, ratio * v.y / 2.0f, ratio * v.z / 2.0f};
            for (float& c : h)
                c = std::min(std::max(c, kHalfAngleMin), kHalfAngleMax);
            const float4 keptTurn =
                normalize(float4(RationalTangent(h[0]), RationalTangent(h[1]), RationalTangent(h[2]), 1.0f));
            kept.q = normalize(qmul(foot.q, keptTurn));
        }
        else
            kept.q = foot.q;
        foot.t = kept.t;
        foot.q = kept.q;
        goal.m_X.t = foot.t;
        goal.m_X.q = foot.q;
    }
    const float sign = left ? -1.0f : 1.0f;
    float4 side = rot(goal.m_X.q, float4(0.0f, 0.0f, sign * human->m_Scale * human->m_FeetSpacing, 0.0f));
    side.y = 0.0f;
    side.w = 0.0f;
    goal.m_X.t = add(goal.m_X.t, mul(memory.m_AvatarX.s, side));
    goal.m_X.t.w = 0.0f;
}

void EvaluateHumanGoals(const AvatarConstant& avatar, const AnimatorInput&, AnimatorOutput& output,
                        AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant* controller)
{
    const Human* human = HumanOf(avatar);
    if (!controller || !human || !output.m_HumanPose || !scratch.m_HumanLocalPose || !scratch.m_HumanGlobalPose ||
        !scratch.m_IKWorkPose)
        return;
    HumanPose& pose = *output.m_HumanPose;
    bool active = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                  pose.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        active = active || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f;
    scratch.m_HumanLocalPose->m_X[0] = pose.m_RootX;
    if (active)
    {
        PoseLocalToGlobal(*human->m_Skeleton.Get(), *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose);
        HumanApplyLookAtAndGoals(*human, pose, *scratch.m_HumanLocalPose, *scratch.m_HumanGlobalPose,
                                 *scratch.m_IKWorkPose);
    }
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0.0f;
}

void HumanPoseToAvatarPose(const AvatarConstant& avatar, const AnimatorInput&, AnimatorOutput& output,
                           AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant*)
{
    const Human* human = HumanOf(avatar);
    const Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* reference = avatar.m_AvatarSkeletonPose.Get();
    const int32_t* map = avatar.m_HumanSkeletonIndexArray.Get();
    if (!human || !avatarSkeleton || !reference || !map || avatar.m_HumanSkeletonIndexCount == 0 ||
        !output.m_SkeletonPose || !scratch.m_HumanLocalPose || !scratch.m_HumanGlobalPose || !scratch.m_IKWorkPose)
        return;
    const int32_t h = map[0];
    if (h < 0 || uint32_t(h) >= avatarSkeleton->m_Count)
        return;
    const Skeleton& humanSkeleton = *human->m_Skeleton.Get();
    SkeletonPose& global = *scratch.m_HumanGlobalPose;
    SkeletonPose& out = *output.m_SkeletonPose;
    // The human local pose with the limb twists spread over their segments.
    CopySkeletonPose(*scratch.m_HumanLocalPose, global);
    ApplyLimbTwists(*human, global, *scratch.m_IKWorkPose);

    CopySkeletonPose(*reference, out);
    out.m_X[0] = memory.m_AvatarX;
    // The hips re-expressed under the avatar's node of the human root.
    ChainLocalToGlobal(*avatarSkeleton, out, out, h, 0);
    if (humanSkeleton.m_Count > 1)
        ChainLocalToGlobal(humanSkeleton, global, global, 1, 1);
    global.m_X[0] = out.m_X[h];
    ChainGlobalToLocal(*avatarSkeleton, out, out, h, 0);
    if (humanSkeleton.m_Count > 1)
        ChainGlobalToLocal(humanSkeleton, global, global, 1, 1);
    global.m_X[0] = out.m_X[h];
    HumanSkeletonPoseToAvatarPose(global, out, std::min(avatar.m_HumanSkeletonIndexCount, global.m_Count), map);
}

void HumanSkeletonPoseToAvatarPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                                   const int32_t* map)
{
    const uint32_t n = std::min(count, source.m_Count);
    for (uint32_t i = 0; i < n; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < destination.m_Count)
            destination.m_X[map[i]] = source.m_X[i];
}
