#pragma once

// Fixtures of the limb and look-at tests. A StickHuman is a Human over a small test skeleton: a root
// node and the 24 body bones at the support humanoid's T-pose places, every body node with a default
// Axes record (type 3, identity frames) that a test may overwrite, identity rotations, so that a
// test controls each frame exactly. A LimbRig is a three-node limb below a root: segments of length
// 1 along x from a top node at the origin, the middle joint bent by a given angle about z.

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace HumanIKTestSupport
{
using namespace Kinemor;
using KinemorTestSupport::TestPose;
using KinemorTestSupport::TestSkeleton;

inline std::vector<int32_t> StickParents()
{
    std::vector<int32_t> parents(1 + kHumanBoneCount, 0);
    parents[0] = -1;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t parent = HumanoidTestSupport::kBodyPlaces[bone].parentBone;
        parents[1 + bone] = parent < 0 ? 0 : 1 + parent;
    }
    return parents;
}

inline std::vector<int32_t> StickAxesIds()
{
    std::vector<int32_t> ids(1 + kHumanBoneCount, -1);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        ids[1 + bone] = bone;
    return ids;
}

struct StickHuman
{
    explicit StickHuman(const std::vector<int32_t>& unmapped = {})
        : skeleton(StickParents(), {}, StickAxesIds(), kHumanBoneCount), reference(1 + kHumanBoneCount),
          local(1 + kHumanBoneCount), global(1 + kHumanBoneCount), work(1 + kHumanBoneCount)
    {
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        {
            const int32_t parent = HumanoidTestSupport::kBodyPlaces[bone].parentBone;
            const float4 at = HumanoidTestSupport::BodyPosition(bone);
            const float4 from = parent < 0 ? float4(0, 0, 0, 0) : HumanoidTestSupport::BodyPosition(parent);
            reference[1 + bone].t = sub(at, from);
            human.m_HumanBoneIndex[bone] = 1 + bone;
        }
        for (int32_t bone : unmapped)
            human.m_HumanBoneIndex[bone] = -1;
        human.m_Skeleton.Set(&skeleton.skeleton);
        human.m_SkeletonPose.Set(&reference.pose);
        Reset();
    }
    StickHuman(const StickHuman&) = delete;
    StickHuman& operator=(const StickHuman&) = delete;

    int32_t Node(int32_t bone) const { return 1 + bone; }
    Axes& AxesOf(int32_t bone) { return skeleton.axes(bone); }
    // local = the reference pose, global recomputed.
    void Reset()
    {
        for (size_t i = 0; i < local.size(); ++i)
            local[i] = reference[i];
        PoseLocalToGlobal(skeleton, local, global);
    }
    void Globals() { PoseLocalToGlobal(skeleton, local, global); }

    TestSkeleton skeleton;
    TestPose reference, local, global, work;
    Human human;
};

struct LimbRig
{
    explicit LimbRig(float bend, float upperLength = 1.0f, float lowerLength = 1.0f)
        : skeleton({-1, 0, 1, 2}, {}, {-1, 0, 1, 2}, 3), local(4), global(4)
    {
        local[2].t = float4(upperLength, 0, 0, 0);
        local[2].q = float4(0, 0, std::sin(bend * 0.5f), std::cos(bend * 0.5f));
        local[3].t = float4(lowerLength, 0, 0, 0);
        Globals();
    }
    LimbRig(const LimbRig&) = delete;
    LimbRig& operator=(const LimbRig&) = delete;
    void Globals() { PoseLocalToGlobal(skeleton, local, global); }
    float4 End()
    {
        Globals();
        return global[3].t;
    }

    static const int32_t kTop = 1, kMiddle = 2, kEnd = 3;
    TestSkeleton skeleton;
    TestPose local, global;
};

inline float4 AxisAngle(float x, float y, float z, float angle)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / n;
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}
inline float4 Rx(float a) { return AxisAngle(1, 0, 0, a); }
inline float4 Ry(float a) { return AxisAngle(0, 1, 0, a); }
inline float4 Rz(float a) { return AxisAngle(0, 0, 1, a); }

inline double Distance(const float4& a, const float4& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The angle in radians between two rotations (0 for q and -q).
inline double RotationAngle(const float4& a, const float4& b)
{
    const double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    const double na = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z + double(a.w) * a.w);
    const double nb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z + double(b.w) * b.w);
    const double c = d / (na * nb);
    return 2.0 * std::acos(c > 1.0 ? 1.0 : c);
}

// The angle in radians between two directions.
inline double DirectionAngle(const float4& a, const float4& b)
{
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ax * bx + ay * by + az * bz);
}

inline bool AllFinite(const SkeletonPose& pose)
{
    const float* f = &pose.m_X[0].t.x;
    for (size_t i = 0; i < pose.m_Count * sizeof(xform) / sizeof(float); ++i)
    {
        if (!std::isfinite(f[i]))
            return false;
    }
    return true;
}

inline bool SamePose(const SkeletonPose& a, const SkeletonPose& b)
{
    return a.m_Count == b.m_Count && std::memcmp(a.m_X.Get(), b.m_X.Get(), a.m_Count * sizeof(xform)) == 0;
}
// A figure for a test's recorded properties, in three significant digits.
inline std::string Figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", v);
    return text;
}

// The muscle of the given name; -1 when none has it.
inline int32_t MuscleNamed(const char* name)
{
    for (int32_t muscle = 0; muscle < kHumanMuscleCount; ++muscle)
    {
        if (std::string(MuscleName(muscle)) == name)
            return muscle;
    }
    return -1;
}

// A mid-stride muscle pose: the left leg forward and nearly straight, the right leg back with the
// knee bent, the arms down and swinging against the legs, elbows bent, a little spine twist.
inline HumanPose WalkingPose()
{
    HumanPose pose;
    const struct
    {
        const char* name;
        float value;
    } values[] = {
        {"Left Upper Leg Front-Back", 0.45f}, {"Left Lower Leg Stretch", 0.7f},   {"Right Upper Leg Front-Back", -0.3f},
        {"Right Lower Leg Stretch", 0.1f},    {"Left Foot Up-Down", 0.1f},         {"Right Foot Up-Down", -0.2f},
        {"Left Arm Down-Up", -0.6f},          {"Right Arm Down-Up", -0.6f},        {"Left Arm Front-Back", -0.3f},
        {"Right Arm Front-Back", 0.3f},       {"Left Forearm Stretch", 0.4f},      {"Right Forearm Stretch", 0.5f},
        {"Spine Twist Left-Right", 0.1f},     {"Chest Front-Back", 0.05f},         {"Head Nod Down-Up", -0.1f},
    };
    for (const auto& v : values)
        pose.m_DoFArray[MuscleNamed(v.name)] = v.value;
    pose.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    return pose;
}

// The set-up support humanoid with a local pose retargeted from a human pose and its globals.
struct IkRig
{
    explicit IkRig(const HumanoidTestSupport::HumanoidOptions& options = HumanoidTestSupport::HumanoidOptions())
        : humanoid(options), local(HumanoidTestSupport::kHumanoidNodeCount),
          global(HumanoidTestSupport::kHumanoidNodeCount), work(HumanoidTestSupport::kHumanoidNodeCount)
    {
        // The tests assert ok; the set-up of the support humanoid has its own tests.
        ok = humanoid.RunBuilderSequence();
        Retarget(WalkingPose());
    }
    IkRig(const IkRig&) = delete;
    IkRig& operator=(const IkRig&) = delete;

    void Retarget(const HumanPose& pose)
    {
        HumanPose scratch;
        RetargetHumanPoseToSkeleton(human(), pose, nullptr, xform(), scratch, local, global);
        Globals();
    }
    void Globals() { PoseLocalToGlobal(*humanoid.skeleton, local, global); }
    const Human& human() const { return *humanoid.human; }
    Human& human() { return *humanoid.human; }
    int32_t Node(int32_t bone) const { return humanoid.human->m_HumanBoneIndex[bone]; }
    const xform& Global(int32_t bone) const { return global[Node(bone)]; }
    // The head's look rotation and origin, as the look-at reads them.
    float4 HeadLook() const
    {
        float4 r;
        RotationToAxesFrame(r, *humanoid.human, Node(kHead), Global(kHead).q);
        return r;
    }
    float4 EyesMiddle() const
    {
        const xform& head = Global(kHead);
        const SkeletonPose& reference = *humanoid.human->m_SkeletonPose.Get();
        const float4 m = mul(add(reference.m_X[Node(kLeftEye)].t, reference.m_X[Node(kRightEye)].t),
                             float4(0.5f, 0.5f, 0.5f, 0.0f));
        return add(head.t, rot(head.q, mul(head.s, m)));
    }
    // The head's forward direction (the axes frame's -y).
    float4 Forward() const { return rot(HeadLook(), float4(0.0f, -1.0f, 0.0f, 0.0f)); }

    HumanoidTestSupport::SupportHumanoid humanoid;
    TestPose local, global, work;
    bool ok = false;
};
} // namespace HumanIKTestSupport
