#include "Runtime/Animator/Kinemor/HumanIK.h"

#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"

#include <cmath>

namespace Kinemor
{
const GoalLimb GoalLimbBones[kHumanGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

namespace
{
const float4 kIkIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const float4 kIkZeroMuscles(0.0f, 0.0f, 0.0f, 0.0f);
const float4 kIkHeadLookAxis(0.0f, 1.0f, 0.0f, 0.0f);
const float4 kIkEyeLookAxis(-1.0f, 0.0f, 0.0f, 0.0f);
// Below this sine of the angle between two directions they count as parallel: the cross product
// carries no usable axis.
const float kIkParallelSine = 1e-4f;

inline float IkClamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

inline float IkClampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

inline float4 IkXyz(const float4& v) { return float4(v.x, v.y, v.z, 0.0f); }

inline float4 IkScale(const float4& v, float k) { return mul(v, float4(k, k, k, k)); }

// |v| over the first three lanes; 0 when the square is 0.
inline float IkLength(const float4& v)
{
    const float d = dot(IkXyz(v), IkXyz(v));
    return d > 0.0f ? std::sqrt(d) : 0.0f;
}

inline int32_t IkParent(const Skeleton& skeleton, int32_t node) { return skeleton.m_Node[node].m_ParentId; }

inline const Axes* IkNodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id < 0 ? nullptr : &skeleton.m_AxesArray[id];
}

// Some unit vector perpendicular to v (v not zero).
float4 IkAnyPerpendicular(const float4& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const float4 other = ax <= ay && ax <= az ? float4(1, 0, 0, 0) : ay <= az ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0);
    return normalize(cross(v, other));
}

// The shortest-arc rotation from u to v, unnormalised: (u × v, u·v + |u|·|v|).
inline float4 IkShortestArc(const float4& u, const float4& v)
{
    const float uu = dot(u, u), vv = dot(v, v);
    const float p = uu * vv;
    const float m = p > 0.0f ? std::sqrt(p) : 0.0f;
    const float4 c = cross(u, v);
    return float4(c.x, c.y, c.z, m + dot(u, v));
}

// The bend axis of a limb in one line: the z axis of the middle node's muscle frame in global space
// (the hinge of a knee or an elbow). An axis along the lower segment would not bend it: then any
// axis perpendicular to the upper segment.
float4 IkHingeAxis(const Skeleton& skeleton, const SkeletonPose& global, int32_t middle, const float4& upper,
                   const float4& lower)
{
    const Axes* axes = IkNodeAxes(skeleton, middle);
    const float4 post = axes ? axes->m_PostQ : kIkIdentity;
    const float4 axis = IkXyz(rot(normalize(qmul(global.m_X[middle].q, post)), float4(0.0f, 0.0f, 1.0f, 0.0f)));
    const float lowerLength = IkLength(lower);
    const float4 c = cross(axis, lower);
    if (lowerLength > 0.0f && dot(c, c) > kIkParallelSine * kIkParallelSine * lowerLength * lowerLength)
        return axis;
    const float upperLength = IkLength(upper);
    return IkAnyPerpendicular(upperLength > 0.0f ? upper : (lowerLength > 0.0f ? lower : float4(1, 0, 0, 0)));
}

// The head's look origin: between the eyes when both are mapped (their reference translations,
// relative to the head), else the head's position.
float4 IkLookOrigin(const Human& human, const SkeletonPose& global)
{
    const xform& head = global.m_X[human.m_HumanBoneIndex[kHead]];
    const int32_t left = human.m_HumanBoneIndex[kLeftEye];
    const int32_t right = human.m_HumanBoneIndex[kRightEye];
    if (left < 0 || right < 0)
        return head.t;
    const xform* reference = human.m_SkeletonPose.Get()->m_X.Get();
    const float4 middle = IkScale(add(reference[left].t, reference[right].t), 0.5f);
    return add(head.t, rot(head.q, mul(head.s, IkXyz(middle))));
}

inline float4 IkHeadLookRotation(const Human& human, const SkeletonPose& global)
{
    const int32_t head = human.m_HumanBoneIndex[kHead];
    float4 r;
    RotationToAxesFrame(r, human, head, global.m_X[head].q);
    return r;
}

// node's global rotation corrected by delta (on the left), then its local rotation from it.
void IkTurnNode(const Skeleton& skeleton, int32_t node, const float4& delta, SkeletonPose& local, SkeletonPose& global)
{
    global.m_X[node].q = normalize(qmul(delta, global.m_X[node].q));
    ChainGlobalToLocalRotation(skeleton, global, local, node, node);
}
} // namespace

void TransferEndTwist(const Human& human, SkeletonPose& local, SkeletonPose& work, int32_t lowerBone, int32_t endBone)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t lower = human.m_HumanBoneIndex[lowerBone];
    const int32_t end = human.m_HumanBoneIndex[endBone];
    if (lower < 0 || end < 0)
        return; // a limb without one of its bones has no twist to hand on
    const int32_t parent = IkParent(skeleton, lower);

    // The rotations of lower to end relative to lower's parent.
    if (parent >= 0)
        work.m_X[parent].q = kIkIdentity;
    ChainLocalToGlobalRotation(skeleton, local, work, end, lower);
    const float4 oldLower = local.m_X[lower].q;
    const float4 oldEnd = work.m_X[end].q;

    // Where the end would point with both bones at their zero-muscle rotations.
    MusclesToNodeRotation(skeleton, local, kIkZeroMuscles, lower);
    const float4 lowerZero = local.m_X[lower].q;
    MusclesToNodeRotation(skeleton, local, kIkZeroMuscles, end);
    ChainLocalToGlobalRotation(skeleton, local, work, end, lower);
    const float4 newEnd = work.m_X[end].q;

    // The lower bone's rotation that brings the zero-muscle end to its old orientation; only its
    // twist is taken, the old swing stays.
    float4 turned = normalize(qmul(qmul(oldEnd, conj(newEnd)), lowerZero));
    SwingWithTwistOf(skeleton, oldLower, turned, lower);
    local.m_X[lower].q = turned;

    // The end keeps its orientation under the new lower bone.
    ChainLocalToGlobalRotation(skeleton, local, work, end, lower);
    work.m_X[end].q = oldEnd;
    ChainGlobalToLocalRotation(skeleton, work, local, end, end);
}

void ScaleSegmentTwist(const Human& human, SkeletonPose& local, SkeletonPose& work, int32_t upperBone,
                       int32_t lowerBone, const float4& weight)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t upper = human.m_HumanBoneIndex[upperBone];
    const int32_t lower = human.m_HumanBoneIndex[lowerBone];
    if (upper < 0 || lower < 0)
        return; // a segment without one of its bones is left as it is
    const int32_t parent = IkParent(skeleton, upper);

    if (parent >= 0)
        work.m_X[parent].q = kIkIdentity;
    ChainLocalToGlobalRotation(skeleton, local, work, lower, upper);
    const float4 oldLower = work.m_X[lower].q;
    const float4 oldUpper = local.m_X[upper].q;

    // The twist muscle scaled, the swing taken from the old rotation.
    float4 muscles;
    NodeRotationToMuscles(muscles, skeleton, local, upper);
    muscles.x *= weight.x;
    MusclesToNodeRotation(skeleton, local, muscles, upper);
    float4 rebuilt = local.m_X[upper].q;
    SwingWithTwistOf(skeleton, oldUpper, rebuilt, upper);
    local.m_X[upper].q = rebuilt;

    // The lower bone absorbs the twist the upper one gave up.
    ChainLocalToGlobalRotation(skeleton, local, work, lower, upper);
    work.m_X[lower].q = oldLower;
    ChainGlobalToLocalRotation(skeleton, work, local, lower, lower);
}

void ApplyLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& work)
{
    struct Segment
    {
        int32_t upper, lower;
        float Human::*setting;
    };
    static const Segment kSegments[8] = {
        {kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist},    {kLeftUpperArm, kLeftLowerArm, &Human::m_ArmTwist},
        {kRightLowerArm, kRightHand, &Human::m_ForeArmTwist},  {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist},        {kLeftUpperLeg, kLeftLowerLeg, &Human::m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, &Human::m_LegTwist},      {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist},
    };
    for (const Segment& segment : kSegments)
    {
        const float w = human.*segment.setting;
        ScaleSegmentTwist(human, local, work, segment.upper, segment.lower, float4(w, w, w, w));
    }
}

void StretchLimb(int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& stretch,
                 SkeletonPose& local, const SkeletonPose& global)
{
    const float s = stretch.x;
    if (!(s > 0.0f))
        return;
    const float4 a = global.m_X[top].t;
    const float4 b = global.m_X[middle].t;
    const float4 c = global.m_X[end].t;
    const float length = IkLength(sub(b, a)) + IkLength(sub(c, b));
    if (!(length > 0.0f))
        return;
    const float r = IkLength(sub(goal, a)) / length;
    if (!(r > 1.0f - s))
        return;
    const float x = IkClamp01((r - (1.0f - s)) / (2.0f * s));
    const float f = 1.0f + s * x * x;
    const float4 factor(f, f, f, f);
    local.m_X[middle].t = mul(local.m_X[middle].t, factor);
    local.m_X[end].t = mul(local.m_X[end].t, factor);
}

void SolveLimbIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global)
{
    const float4 topAnimated = local.m_X[top].q;
    const float4 middleAnimated = local.m_X[middle].q;

    // Pre-shape the middle joint: keep its twist and most of its bend, drop the side swing.
    float4 m;
    NodeRotationToMuscles(m, skeleton, local, middle);
    MusclesToNodeRotation(skeleton, local, float4(m.x, 0.0f, 0.9f * m.z, 0.0f), middle);
    ChainLocalToGlobal(skeleton, local, global, end, middle);

    // Bend: the inner angle at the middle node that puts the end at the goal's distance.
    const float4 t = IkXyz(goal);
    {
        const float4 A = IkXyz(global.m_X[top].t);
        const float4 B = IkXyz(global.m_X[middle].t);
        const float4 C = IkXyz(global.m_X[end].t);
        const float4 upper = sub(B, A), lower = sub(C, B);
        const float a = IkLength(upper), b = IkLength(lower), c = IkLength(sub(C, A)), g = IkLength(sub(t, A));
        if (a > 0.0f && b > 0.0f)
        {
            const float ab2 = 2.0f * a * b;
            const float beta0 = std::acos(IkClampUnit((a * a + b * b - c * c) / ab2));
            const float betaT = std::acos(IkClampUnit((a * a + b * b - g * g) / ab2));
            const float h = (beta0 - betaT) * 0.5f;
            const float4 n0 = cross(upper, lower);
            const float4 n = dot(n0, n0) > kIkParallelSine * kIkParallelSine * a * a * b * b
                                 ? normalize(n0)
                                 : IkHingeAxis(skeleton, global, middle, upper, lower);
            const float sh = std::sin(h);
            global.m_X[middle].q = normalize(qmul(float4(n.x * sh, n.y * sh, n.z * sh, std::cos(h)), global.m_X[middle].q));
            ChainGlobalToLocal(skeleton, global, local, middle, middle);
        }
    }

    // Blend the middle node with its animated rotation.
    {
        float4 q = local.m_X[middle].q;
        if (dot(q, middleAnimated) < 0.0f)
            q = IkScale(q, -1.0f);
        local.m_X[middle].q = normalize(add(middleAnimated, IkScale(sub(q, middleAnimated), weight)));
    }
    ChainLocalToGlobal(skeleton, local, global, end, middle);

    // Aim: the shortest rotation of the top node that takes the end onto the line to the goal.
    {
        const float4 A = IkXyz(global.m_X[top].t);
        const float4 u = sub(IkXyz(global.m_X[end].t), A);
        const float4 v = sub(t, A);
        const float uu = dot(u, u), vv = dot(v, v);
        if (uu > 0.0f && vv > 0.0f)
        {
            float4 arc = IkShortestArc(u, v);
            const float p = std::sqrt(uu * vv);
            if (!(arc.w > kIkParallelSine * kIkParallelSine * p) && dot(IkXyz(arc), IkXyz(arc)) <= kIkParallelSine * kIkParallelSine * p * p)
            {
                // Opposite: half a turn about the limb's bend axis (perpendicular to u by construction),
                // or any axis perpendicular to u.
                const float4 B = IkXyz(global.m_X[middle].t);
                float4 axis = cross(sub(B, A), sub(IkXyz(global.m_X[end].t), B));
                axis = sub(axis, IkScale(u, dot(axis, u) / uu));
                axis = dot(axis, axis) > 0.0f ? normalize(axis) : IkAnyPerpendicular(u);
                arc = float4(axis.x, axis.y, axis.z, 0.0f);
            }
            global.m_X[top].q = normalize(qmul(normalize(arc), global.m_X[top].q));
            ChainGlobalToLocal(skeleton, global, local, top, top);
        }
    }

    // Blend the top node back towards its animated rotation by (1 - w)^4.
    {
        const float4 q = local.m_X[top].q;
        const float4 animated = dot(q, topAnimated) < 0.0f ? IkScale(topAnimated, -1.0f) : topAnimated;
        const float k = std::pow(1.0f - weight, 4.0f);
        local.m_X[top].q = normalize(add(q, IkScale(sub(animated, q), k)));
    }
}

void LookAtDeltaRotation(float4& out, const float4& pivot, const float4& origin, const float4& lookRotation,
                         const float4& axis, const float4& target, const float4& weight)
{
    const float4 toTarget = IkXyz(sub(target, origin));
    const float len = IkLength(toTarget);
    const float4 lookPoint = sub(IkXyz(origin), IkScale(rot(lookRotation, IkXyz(axis)), len));
    const float4 u = sub(lookPoint, IkXyz(pivot));
    const float4 v = sub(IkXyz(target), IkXyz(pivot));
    if (!(dot(u, u) > 0.0f) || !(dot(v, v) > 0.0f))
    {
        out = kIkIdentity;
        return;
    }
    const float4 q = normalize(IkShortestArc(u, v));
    const float k = weight.z;
    out = normalize(float4(k * q.x, k * q.y, k * q.z, q.w));
}

void SetGoalEndRotation(const Human& human, const float4& q, int32_t goal, SkeletonPose& local,
                        const SkeletonPose& global, SkeletonPose& work)
{
    const GoalLimb& limb = GoalLimbBones[goal];
    const int32_t node = human.m_HumanBoneIndex[limb.goal];
    if (node < 0)
        return;
    const int32_t parent = IkParent(*human.m_Skeleton.Get(), node);
    if (parent < 0)
        return;
    local.m_X[node].q = normalize(qmul(conj(global.m_X[parent].q), q));
    TransferEndTwist(human, local, work, limb.lower, limb.end);
}

float4 HumanClampLookAtTarget(const Human& human, const HumanPose& pose, const SkeletonPose& global)
{
    const float4 target = pose.m_LookAtPosition;
    const float clamp = IkClamp01(pose.m_LookAtWeight.x);
    if (!(clamp > 0.0f))
        return target;
    const float4 e = IkLookOrigin(human, global);
    const float4 toTarget = IkXyz(sub(target, e));
    const float d = IkLength(toTarget);
    const float4 forward = rot(IkHeadLookRotation(human, global), float4(0.0f, -d, 0.0f, 0.0f));
    float4 q = normalize(normalize(IkShortestArc(forward, toTarget)));
    const float c = std::cos((1.0f - clamp) * 180.0f * 0.017453292f * 0.5f);
    const float w = std::fabs(q.w);
    if (c > w)
    {
        const float k = (c - w) / c;
        q = float4(q.x * (1.0f - k), q.y * (1.0f - k), q.z * (1.0f - k), c + (1.0f - c) * k);
    }
    // The rotation in its unit-quaternion form, applied to q as it is (not renormalised).
    const float4 qv = IkXyz(q);
    const float4 turned = add(add(IkScale(qv, 2.0f * dot(qv, forward)), IkScale(forward, 2.0f * q.w * q.w - 1.0f)),
                              IkScale(cross(qv, forward), 2.0f * q.w));
    float4 result = add(e, IkXyz(turned));
    result.w = e.w + forward.w;
    return result;
}

void HumanLookAtBody(const Human& human, const float4& target, float weight, SkeletonPose& local, SkeletonPose& global)
{
    const float w = IkClamp01(weight);
    if (!(w > 0.0f))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t spine = human.m_HumanBoneIndex[kSpine];
    const int32_t chest = human.m_HumanBoneIndex[kChest];
    const int32_t head = human.m_HumanBoneIndex[kHead];
    const float spineWeight = chest >= 0 ? w * 0.5f : w;
    float4 delta;
    LookAtDeltaRotation(delta, global.m_X[spine].t, global.m_X[head].t, IkHeadLookRotation(human, global), kIkHeadLookAxis,
                        target, float4(spineWeight, spineWeight, spineWeight, spineWeight));
    IkTurnNode(skeleton, spine, delta, local, global);
    if (chest < 0)
        return;
    ChainLocalToGlobal(skeleton, local, global, head, spine);
    LookAtDeltaRotation(delta, global.m_X[chest].t, global.m_X[head].t, IkHeadLookRotation(human, global), kIkHeadLookAxis,
                        target, float4(w, w, w, w));
    IkTurnNode(skeleton, chest, delta, local, global);
    // The chain read above follows the chest again.
    ChainLocalToGlobal(skeleton, local, global, head, chest);
}

void HumanLookAtHead(const Human& human, const float4& target, float weight, SkeletonPose& local, SkeletonPose& global)
{
    const float w = IkClamp01(weight);
    if (!(w > 0.0f))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t spine = human.m_HumanBoneIndex[kSpine];
    const int32_t neck = human.m_HumanBoneIndex[kNeck];
    const int32_t head = human.m_HumanBoneIndex[kHead];
    ChainLocalToGlobal(skeleton, local, global, head, spine);
    float4 delta;
    if (neck >= 0)
    {
        const float k = w * 0.5f;
        LookAtDeltaRotation(delta, global.m_X[neck].t, IkLookOrigin(human, global), IkHeadLookRotation(human, global),
                            kIkHeadLookAxis, target, float4(k, k, k, k));
        IkTurnNode(skeleton, neck, delta, local, global);
        // The neck moved the head: its position and look line are read next.
        ChainLocalToGlobal(skeleton, local, global, head, head);
    }
    const float k = w * w;
    for (int step = 0; step < 3; ++step)
    {
        LookAtDeltaRotation(delta, global.m_X[head].t, IkLookOrigin(human, global), IkHeadLookRotation(human, global),
                            kIkHeadLookAxis, target, float4(k, k, k, k));
        IkTurnNode(skeleton, head, delta, local, global);
        ChainLocalToGlobal(skeleton, local, global, head, head);
    }
}

void HumanLookAtEyes(const Human& human, const float4& target, float weight, SkeletonPose& local, SkeletonPose& global)
{
    const float w = IkClamp01(weight);
    if (!(w > 0.0f))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t spine = human.m_HumanBoneIndex[kSpine];
    const int32_t eyes[2] = {human.m_HumanBoneIndex[kLeftEye], human.m_HumanBoneIndex[kRightEye]};
    for (int32_t eye : eyes)
    {
        if (eye < 0)
            continue;
        ChainLocalToGlobal(skeleton, local, global, eye, spine);
        float4 look;
        RotationToAxesFrame(look, human, eye, global.m_X[eye].q);
        float4 delta;
        LookAtDeltaRotation(delta, global.m_X[eye].t, global.m_X[eye].t, look, kIkEyeLookAxis, target, float4(w, w, w, w));
        IkTurnNode(skeleton, eye, delta, local, global);
    }
}

void HumanApplyGoalPosition(const Human& human, const HumanPose& pose, int32_t goal, SkeletonPose& local,
                            SkeletonPose& global)
{
    const HumanGoal& g = pose.m_GoalArray[goal];
    if (!(g.m_WeightT > 0.0f))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const GoalLimb& limb = GoalLimbBones[goal];
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const int32_t top = human.m_HumanBoneIndex[limb.upper];
    const int32_t middle = human.m_HumanBoneIndex[limb.lower];
    const int32_t end = human.m_HumanBoneIndex[limb.end];
    if (hips < 0 || top < 0 || middle < 0 || end < 0)
        return; // a limb missing a bone takes no goal
    ChainLocalToGlobal(skeleton, local, global, end, hips);
    const float w = IkClamp01(g.m_WeightT);
    const float4 endT = global.m_X[end].t;
    const float4 target = add(endT, IkScale(sub(g.m_X.t, endT), w));
    const float s = (goal < 2 ? human.m_LegStretch : human.m_ArmStretch) * w;
    StretchLimb(top, middle, end, target, float4(s, s, s, s), local, global);
    ChainLocalToGlobal(skeleton, local, global, end, top);
    SolveLimbIK(skeleton, top, middle, end, g.m_X.t, w, local, global);
    // The solver leaves the limb's globals unblended: bring them back in line with the local pose.
    ChainLocalToGlobal(skeleton, local, global, end, top);
}

void HumanApplyGoalRotation(const Human& human, const HumanPose& pose, int32_t goal, SkeletonPose& local,
                            SkeletonPose& global, SkeletonPose& work)
{
    const HumanGoal& g = pose.m_GoalArray[goal];
    if (!(g.m_WeightR > 0.0f))
        return;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const GoalLimb& limb = GoalLimbBones[goal];
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    const int32_t lower = human.m_HumanBoneIndex[limb.lower];
    const int32_t end = human.m_HumanBoneIndex[limb.end];
    if (hips < 0 || human.m_HumanBoneIndex[limb.upper] < 0 || lower < 0 || end < 0)
        return; // a limb missing a bone takes no goal
    ChainLocalToGlobal(skeleton, local, global, end, hips);
    float4 current;
    RotationToAxesFrame(current, human, end, global.m_X[end].q);
    float4 wanted = g.m_X.q;
    // Into the current rotation's hemisphere; a dot product of -0 flips too.
    if (std::signbit(dot(current, wanted)))
        wanted = IkScale(wanted, -1.0f);
    const float w = IkClamp01(g.m_WeightR);
    float4 q;
    RotationFromAxesFrame(q, human, end, normalize(add(current, IkScale(sub(wanted, current), w))));
    SetGoalEndRotation(human, q, goal, local, global, work);
    ChainLocalToGlobal(skeleton, local, global, end, lower);
}

void HumanApplyLookAtAndGoals(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                              SkeletonPose& work)
{
    const float4& weights = pose.m_LookAtWeight;
    const float4 target = HumanClampLookAtTarget(human, pose, global);
    HumanLookAtBody(human, target, weights.y, local, global);
    HumanLookAtHead(human, target, weights.z, local, global);
    HumanLookAtEyes(human, target, weights.w, local, global);
    for (int32_t goal = 0; goal < static_cast<int32_t>(kHumanGoalCount); ++goal)
        HumanApplyGoalPosition(human, pose, goal, local, global);
    for (int32_t goal = 0; goal < static_cast<int32_t>(kHumanGoalCount); ++goal)
        HumanApplyGoalRotation(human, pose, goal, local, global, work);
}
} // namespace Kinemor
