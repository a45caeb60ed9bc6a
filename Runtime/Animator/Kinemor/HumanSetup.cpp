#include "Runtime/Animator/Kinemor/HumanSetup.h"

#include "Runtime/Animator/Kinemor/AxesSetup.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cmath>

namespace Kinemor
{
namespace
{
const float kThird = 0.33333334f;

// The body bone positions of one pose. Checked reads give the origin for an unmapped bone or a
// node past the pose; raw reads serve a human whose required bones are all mapped inside the pose
// (every formula reads only required bones and the optional bones it has checked are mapped).
struct CheckedPositions
{
    const int32_t* map;
    const xform* x;
    uint32_t count;

    CheckedPositions(const Human& h, const SkeletonPose& pose)
        : map(h.m_HumanBoneIndex), x(pose.m_X.Get()), count(pose.m_Count)
    {
    }

    bool Mapped(int32_t bone) const { return map[bone] != -1; }
    float4 operator[](int32_t bone) const
    {
        const int32_t node = map[bone];
        return node >= 0 && static_cast<uint32_t>(node) < count ? x[node].t : float4(0.0f, 0.0f, 0.0f, 0.0f);
    }
};

struct RawPositions
{
    const int32_t* map;
    const xform* x;

    bool Mapped(int32_t bone) const { return map[bone] != -1; }
    float4 operator[](int32_t bone) const { return x[map[bone]].t; }
};

// Whether raw reads are safe: every required bone mapped, every mapped node inside the pose.
bool RawReadable(const Human& human, const SkeletonPose& pose)
{
    if (!pose.m_X.Get())
        return false;
    // Bit b set: body bone b may be unmapped (the optional bones; a test unmaps each required bone).
    const uint32_t optional = (1u << kChest) | (1u << kNeck) | (1u << kLeftShoulder) | (1u << kRightShoulder) |
                              (1u << kLeftToes) | (1u << kRightToes) | (1u << kLeftEye) | (1u << kRightEye) |
                              (1u << kJaw);
    uint32_t bad = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        const bool absent = node == -1 && ((optional >> bone) & 1u);
        bad |= static_cast<uint32_t>(!absent && static_cast<uint32_t>(node) >= pose.m_Count);
    }
    return bad == 0;
}

inline float4 Splat(float v) { return float4(v, v, v, v); }

inline float4 Mid(const float4& a, const float4& b) { return mul(add(a, b), Splat(0.5f)); }

// The centre of one body segment.
template<class Positions>
inline float4 SegmentCenter(const Positions& p, int32_t bone)
{
    switch (bone)
    {
    case kHips: return mul(add(add(p[kLeftUpperLeg], p[kRightUpperLeg]), p[kSpine]), Splat(kThird));
    case kLeftUpperLeg: return Mid(p[kLeftUpperLeg], p[kLeftLowerLeg]);
    case kRightUpperLeg: return Mid(p[kRightUpperLeg], p[kRightLowerLeg]);
    case kLeftLowerLeg: return Mid(p[kLeftLowerLeg], p[kLeftFoot]);
    case kRightLowerLeg: return Mid(p[kRightLowerLeg], p[kRightFoot]);
    case kSpine:
        if (p.Mapped(kChest))
            return Mid(p[kSpine], p[kChest]);
        return add(mul(p[kSpine], Splat(0.1f)), mul(add(p[kLeftUpperArm], p[kRightUpperArm]), Splat(0.45f)));
    case kChest:
        if (p.Mapped(kNeck) && p.Mapped(kLeftShoulder) && p.Mapped(kRightShoulder))
            return mul(add(add(add(p[kChest], p[kNeck]), p[kLeftShoulder]), p[kRightShoulder]), Splat(0.25f));
        return mul(add(add(p[kChest], p[kLeftUpperArm]), p[kRightUpperArm]), Splat(kThird));
    case kNeck: return Mid(p[kNeck], p[kHead]);
    case kLeftShoulder: return Mid(p[kLeftShoulder], p[kLeftUpperArm]);
    case kRightShoulder: return Mid(p[kRightShoulder], p[kRightUpperArm]);
    case kLeftUpperArm: return Mid(p[kLeftUpperArm], p[kLeftLowerArm]);
    case kRightUpperArm: return Mid(p[kRightUpperArm], p[kRightLowerArm]);
    // The left forearm's centre is taken from the upper arm: the reference roots of every built
    // avatar and the retargeting of every clip were measured this way.
    case kLeftLowerArm: return Mid(p[kLeftUpperArm], p[kLeftHand]);
    case kRightLowerArm: return Mid(p[kRightLowerArm], p[kRightHand]);
    default: return p[bone]; // feet, head, hands, toes, eyes, jaw
    }
}

inline float4 Xyz(const float4& v) { return float4(v.x, v.y, v.z, 0.0f); }

// The child bone and length scale of each body bone's axes (-1: no child).
void BodyChild(const Human& human, const SkeletonPose& pose, int32_t bone, int32_t& child, float& lengthScale)
{
    const int32_t* mapped = human.m_HumanBoneIndex;
    lengthScale = 1.0f;
    switch (bone)
    {
    case kHips: child = kSpine; break;
    case kLeftUpperLeg: child = kLeftLowerLeg; break;
    case kRightUpperLeg: child = kRightLowerLeg; break;
    case kLeftLowerLeg: child = kLeftFoot; break;
    case kRightLowerLeg: child = kRightFoot; break;
    case kLeftFoot:
    case kRightFoot:
        // No child: the length is the foot's height above the ground plane.
        child = -1;
        lengthScale = -CheckedPositions(human, pose)[bone].y;
        break;
    case kSpine: child = mapped[kChest] != -1 ? kChest : mapped[kNeck] != -1 ? kNeck : kHead; break;
    case kChest: child = mapped[kNeck] != -1 ? kNeck : kHead; break;
    case kNeck: child = kHead; break;
    case kHead:
        if (mapped[kNeck] != -1)
            child = kNeck, lengthScale = -1.0f;
        else if (mapped[kChest] != -1)
            child = kChest, lengthScale = -0.5f;
        else
            child = kSpine, lengthScale = -0.25f;
        break;
    case kLeftShoulder: child = kLeftUpperArm; break;
    case kRightShoulder: child = kRightUpperArm; break;
    case kLeftUpperArm: child = kLeftLowerArm; break;
    case kRightUpperArm: child = kRightLowerArm; break;
    case kLeftLowerArm: child = kLeftHand; break;
    case kRightLowerArm: child = kRightHand; break;
    case kLeftHand: child = kLeftLowerArm, lengthScale = -0.5f; break;
    case kRightHand: child = kRightLowerArm, lengthScale = -0.5f; break;
    case kLeftToes: child = kLeftFoot, lengthScale = 0.5f; break;
    case kRightToes: child = kRightFoot, lengthScale = 0.5f; break;
    default: child = -1, lengthScale = 0.1f; break; // eyes and jaw
    }
}

inline float Distance(const float4& a, const float4& b)
{
    const float4 d = Xyz(sub(a, b));
    const float square = dot(d, d);
    return square > 0.0f ? std::sqrt(square) : 0.0f;
}

// One collider row: type, motion types per axis and, for jointed bones, the limits in degrees.
void SetJoint(Collider& c, uint32_t type, uint32_t motionX, uint32_t motionY, uint32_t motionZ)
{
    c.m_Type = type;
    c.m_XMotionType = motionX;
    c.m_YMotionType = motionY;
    c.m_ZMotionType = motionZ;
}

void SetLimits(Collider& c, float minX, float maxX, float maxY, float maxZ)
{
    c.m_MinLimitX = minX;
    c.m_MaxLimitX = maxX;
    c.m_MaxLimitY = maxY;
    c.m_MaxLimitZ = maxZ;
}

void SetScale(Collider& c, float x, float y, float z)
{
    c.m_X.s.x = x;
    c.m_X.s.y = y;
    c.m_X.s.z = z;
}

// The shape of one bone's collider along its axes frame (x along the bone), of length l, with
// shoulder width a and hip width h. Lanes a row does not name keep their created values.
void WriteCollider(Collider& c, int32_t bone, float l, float a, float h)
{
    c.m_X.t.x = 0.5f * l;
    switch (bone)
    {
    case kHips:
        SetJoint(c, 1, 0, 0, 0);
        c.m_X.t.x = 0.0f;
        SetScale(c, l, h, 1.5f * h);
        break;
    case kLeftUpperLeg:
    case kRightUpperLeg:
        SetJoint(c, 4, 2, 2, 2);
        SetScale(c, l, 0.175f * l, 0.175f * l);
        SetLimits(c, -70.0f, 10.0f, 45.0f, 60.0f);
        break;
    case kLeftLowerLeg:
    case kRightLowerLeg:
        SetJoint(c, 4, 2, 1, 2);
        SetScale(c, l, 0.175f * l, 0.175f * l);
        SetLimits(c, 0.0f, 130.0f, 0.0f, 10.0f);
        break;
    case kLeftFoot:
    case kRightFoot:
        SetJoint(c, 1, 2, 2, 2);
        c.m_X.t.y = -0.25f * (0.85f * a);
        SetScale(c, l, 0.85f * a, 0.4f * a);
        SetLimits(c, -45.0f, 20.0f, 30.0f, 50.0f);
        break;
    case kSpine:
        SetJoint(c, 2, 2, 2, 2);
        SetScale(c, l, 0.8f * h, 1.2f * h);
        SetLimits(c, -7.0f, 7.0f, 7.0f, 7.0f);
        break;
    case kChest:
        SetJoint(c, 1, 2, 2, 2);
        SetScale(c, l, 0.6f * a, a);
        SetLimits(c, -11.0f, 11.0f, 11.0f, 11.0f);
        break;
    case kNeck:
        SetJoint(c, 2, 2, 2, 2);
        c.m_X.t.y = 0.1f * l;
        SetScale(c, l, 0.33f * l, 0.33f * l);
        SetLimits(c, -10.0f, 10.0f, 20.0f, 5.0f);
        break;
    case kHead:
        // Sized from the shoulders: a head's length depends on which neck bones the avatar maps.
        SetJoint(c, 2, 2, 2, 2);
        c.m_X.t.y = 0.2f * (0.6f * a);
        SetScale(c, 0.6f * a, 0.45f * a, 0.4f * a);
        SetLimits(c, -5.0f, 8.0f, 20.0f, 10.0f);
        break;
    case kLeftShoulder:
    case kRightShoulder:
        SetJoint(c, 0, 0, 0, 0);
        SetScale(c, l, 0.2f * a, 0.1f * a);
        break;
    case kLeftUpperArm:
    case kRightUpperArm:
        SetJoint(c, 4, 2, 2, 2);
        SetScale(c, l, 0.25f * l, 0.25f * l);
        SetLimits(c, -100.0f, 100.0f, 20.0f, 45.0f);
        break;
    case kLeftLowerArm:
        // The forearms bend in opposite directions about their shared axis.
        SetJoint(c, 4, 2, 1, 2);
        SetScale(c, l, 0.25f * l, 0.25f * l);
        SetLimits(c, -130.0f, 0.0f, 5.0f, 20.0f);
        break;
    case kRightLowerArm:
        SetJoint(c, 4, 2, 1, 2);
        SetScale(c, l, 0.25f * l, 0.25f * l);
        SetLimits(c, 0.0f, 130.0f, 5.0f, 20.0f);
        break;
    case kLeftHand:
    case kRightHand:
        SetJoint(c, 1, 2, 2, 2);
        SetScale(c, l, 0.2f * l, 0.5f * l);
        SetLimits(c, -30.0f, 30.0f, 40.0f, 25.0f);
        break;
    case kLeftToes:
    case kRightToes:
        SetJoint(c, 0, 0, 0, 0);
        c.m_X.t.y = -0.1f * a;
        SetScale(c, l, 0.2f * a, 0.4f * a);
        break;
    default: // eyes and jaw: only the length
        SetJoint(c, 0, 0, 0, 0);
        c.m_X.s.x = l;
        break;
    }
}
} // namespace

float4 HumanSegmentCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone)
{
    if (bone < 0 || bone >= kHumanBoneCount)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    return SegmentCenter(CheckedPositions(human, globalPose), bone);
}

template<class Positions>
inline float4 MassCenter(const Human& human, const Positions& positions)
{
    float4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    // Unrolled, each bone's segment rule is resolved at compile time.
#pragma GCC unroll 24
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!positions.Mapped(bone))
            continue;
        const float m = human.m_HumanBoneMass[bone];
        sum = add(sum, mul(Splat(m), SegmentCenter(positions, bone)));
        mass += m;
    }
    // rcp answers 0 for no mass: the origin.
    return mul(sum, rcp(Splat(mass)));
}

float4 HumanComputeMassCenter(const Human& human, const SkeletonPose& globalPose)
{
    if (RawReadable(human, globalPose))
        return MassCenter(human, RawPositions{human.m_HumanBoneIndex, globalPose.m_X.Get()});
    return MassCenter(human, CheckedPositions(human, globalPose));
}

float4 HumanComputeOrientation(const Human& human, const SkeletonPose& globalPose)
{
    const CheckedPositions p(human, globalPose);
    const float4 leftLeg = p[kLeftUpperLeg], rightLeg = p[kRightUpperLeg];
    const float4 leftArm = p[kLeftUpperArm], rightArm = p[kRightUpperArm];
    const float4 lateral = Xyz(add(sub(rightLeg, leftLeg), sub(rightArm, leftArm)));
    const float4 up = Xyz(sub(Mid(leftArm, rightArm), Mid(leftLeg, rightLeg)));
    // normalize answers (0, 0, 0, 1) for a zero, infinite or NaN vector: with a fourth lane of 0 in,
    // a w of 1 out means the direction vanished. A collapsed pose has no frame, and its root must
    // stay finite for every pose evaluated after it.
    const float4 r = normalize(lateral);
    const float4 u = normalize(up);
    if (r.w != 0.0f || u.w != 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float4 z = cross(r, u);
    const float4 x = cross(u, z);
    const float4 q = QuaternionFromFrame(x, u, z);
    return normalize(qmul(q, conj(human.m_RootX.q)));
}

bool HumanSetupAxes(Human& human, const SkeletonPose& globalPose, int32_t* failedBone)
{
    if (failedBone)
        *failedBone = -1;
    Skeleton* skeleton = human.m_Skeleton.Get();
    SkeletonPose* local = human.m_SkeletonPose.Get();
    if (!skeleton || !local || globalPose.m_Count < skeleton->m_Count || local->m_Count < skeleton->m_Count)
        return false;

    human.m_RootX = xform();
    const float4 t = HumanComputeMassCenter(human, globalPose);
    const float4 q = HumanComputeOrientation(human, globalPose);
    human.m_RootX = xform(t, q, float4(1.0f, 1.0f, 1.0f, 1.0f));
    human.m_Scale = t.y;

    PoseGlobalToLocal(*skeleton, globalPose, *local);

    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node == -1)
            continue;
        int32_t childBone;
        float lengthScale;
        BodyChild(human, globalPose, bone, childBone, lengthScale);
        const int32_t child = childBone == -1 ? -1 : human.m_HumanBoneIndex[childBone];
        const bool inside = node >= 0 && static_cast<uint32_t>(node) < skeleton->m_Count &&
                            (child == -1 || (child >= 0 && static_cast<uint32_t>(child) < skeleton->m_Count));
        if (!inside || !BuildNodeAxes(*skeleton, globalPose, GetAxesDefault(bone), node, child, true, lengthScale))
        {
            if (failedBone)
                *failedBone = bone;
            return false;
        }
    }
    return true;
}

void GetHumanBoneAxes(Axes& out, const Human& human, int32_t bone)
{
    out = Axes();
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (!skeleton || bone < 0 || bone >= kHumanBoneCount)
        return;
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0 || static_cast<uint32_t>(node) >= skeleton->m_Count)
        return;
    const int32_t axes = skeleton->m_Node[node].m_AxesId;
    if (axes < 0 || static_cast<uint32_t>(axes) >= skeleton->m_AxesCount)
        return;
    out = skeleton->m_AxesArray[axes];
}

bool HumanSetupCollider(Human& human, const SkeletonPose& globalPose)
{
    const CheckedPositions p(human, globalPose);
    const float a = Distance(p[kLeftUpperArm], p[kRightUpperArm]);
    const float h = Distance(p[kLeftUpperLeg], p[kRightUpperLeg]);
    Collider* colliders = human.m_ColliderArray.Get();
    uint32_t next = 0;
    bool complete = true;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        human.m_ColliderIndex[bone] = -1;
        if (human.m_HumanBoneIndex[bone] == -1)
            continue;
        if (!colliders || next >= human.m_ColliderCount)
        {
            complete = false;
            continue;
        }
        Axes axes;
        GetHumanBoneAxes(axes, human, bone);
        WriteCollider(colliders[next], bone, axes.m_Length, a, h);
        human.m_ColliderIndex[bone] = static_cast<int32_t>(next);
        ++next;
    }
    return complete;
}
} // namespace Kinemor
