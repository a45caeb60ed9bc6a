#pragma once

// A described humanoid for the human model's tests and benchmarks: a root node, the 24 body bones
// in a T-pose and two hands of 15 phalanges, every bone a node of its own with an Axes record,
// built in one buffer so that the whole character can be copied as one blob. Positions come from
// the table below (metres, y up, right side at +x, facing +z); the right hand mirrors the left in
// x = 0. The upper legs and upper arms lie symmetrically at z = 0, so the body frame of the pose is
// the identity. An optional bone can be left unmapped: its node stays in the skeleton (a plain
// joint of the chain), but the human does not map it.

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace HumanoidTestSupport
{
const int32_t kFirstBodyNode = 1;
const int32_t kFirstLeftFingerNode = kFirstBodyNode + Kinemor::kHumanBoneCount;
const int32_t kFirstRightFingerNode = kFirstLeftFingerNode + Kinemor::kHandBoneCount;
const int32_t kHumanoidNodeCount = kFirstRightFingerNode + Kinemor::kHandBoneCount;
const int32_t kHumanoidAxesCount = kHumanoidNodeCount - 1; // every node but the root

inline int32_t BodyNode(int32_t bone) { return kFirstBodyNode + bone; }
inline int32_t FingerNode(bool left, int32_t fingerBone)
{
    return (left ? kFirstLeftFingerNode : kFirstRightFingerNode) + fingerBone;
}

struct BonePlace
{
    float x, y, z;
    int32_t parentBone; // body bone of the parent node, -1 for the root node
};

// Body bones 0-23, then the left hand's finger bones 0-14 (parents are body bones for the
// proximal phalanges, else -2 - the previous finger bone).
const BonePlace kBodyPlaces[Kinemor::kHumanBoneCount] = {
    {0.0f, 1.0f, 0.0f, -1},       // Hips
    {-0.1f, 0.95f, 0.0f, 0},      // LeftUpperLeg
    {0.1f, 0.95f, 0.0f, 0},       // RightUpperLeg
    {-0.1f, 0.52f, 0.01f, 1},     // LeftLowerLeg
    {0.1f, 0.52f, 0.01f, 2},      // RightLowerLeg
    {-0.1f, 0.1f, -0.02f, 3},     // LeftFoot
    {0.1f, 0.1f, -0.02f, 4},      // RightFoot
    {0.0f, 1.1f, 0.0f, 0},        // Spine
    {0.0f, 1.28f, 0.0f, 7},       // Chest
    {0.0f, 1.55f, 0.0f, 8},       // Neck
    {0.0f, 1.65f, 0.01f, 9},      // Head
    {-0.04f, 1.47f, 0.0f, 8},     // LeftShoulder
    {0.04f, 1.47f, 0.0f, 8},      // RightShoulder
    {-0.17f, 1.45f, 0.0f, 11},    // LeftUpperArm
    {0.17f, 1.45f, 0.0f, 12},     // RightUpperArm
    {-0.45f, 1.45f, 0.0f, 13},    // LeftLowerArm
    {0.45f, 1.45f, 0.0f, 14},     // RightLowerArm
    {-0.7f, 1.45f, 0.0f, 15},     // LeftHand
    {0.7f, 1.45f, 0.0f, 16},      // RightHand
    {-0.1f, 0.02f, 0.12f, 5},     // LeftToes
    {0.1f, 0.02f, 0.12f, 6},      // RightToes
    {-0.03f, 1.72f, 0.08f, 10},   // LeftEye
    {0.03f, 1.72f, 0.08f, 10},    // RightEye
    {0.0f, 1.6f, 0.06f, 10},      // Jaw
};

const BonePlace kLeftFingerPlaces[Kinemor::kHandBoneCount] = {
    {-0.72f, 1.44f, 0.03f, Kinemor::kLeftHand},  // Thumb
    {-0.75f, 1.43f, 0.05f, -2},
    {-0.775f, 1.425f, 0.065f, -3},
    {-0.78f, 1.45f, 0.025f, Kinemor::kLeftHand}, // Index
    {-0.82f, 1.45f, 0.025f, -5},
    {-0.845f, 1.45f, 0.025f, -6},
    {-0.785f, 1.45f, 0.005f, Kinemor::kLeftHand}, // Middle
    {-0.83f, 1.45f, 0.005f, -8},
    {-0.86f, 1.45f, 0.005f, -9},
    {-0.78f, 1.45f, -0.015f, Kinemor::kLeftHand}, // Ring
    {-0.82f, 1.45f, -0.015f, -11},
    {-0.85f, 1.45f, -0.015f, -12},
    {-0.77f, 1.45f, -0.035f, Kinemor::kLeftHand}, // Little
    {-0.80f, 1.45f, -0.035f, -14},
    {-0.825f, 1.45f, -0.035f, -15},
};

inline Kinemor::float4 BodyPosition(int32_t bone)
{
    return Kinemor::float4(kBodyPlaces[bone].x, kBodyPlaces[bone].y, kBodyPlaces[bone].z, 0.0f);
}

inline Kinemor::float4 FingerPosition(bool left, int32_t fingerBone)
{
    const BonePlace& p = kLeftFingerPlaces[fingerBone];
    return Kinemor::float4(left ? p.x : -p.x, p.y, p.z, 0.0f);
}

// Two Axes records field by field, bit for bit (a record's padding is not part of it).
inline bool SameAxes(const Kinemor::Axes& a, const Kinemor::Axes& b)
{
    const auto same = [](const Kinemor::float4& x, const Kinemor::float4& y) {
        return std::memcmp(&x, &y, sizeof(Kinemor::float4)) == 0;
    };
    return same(a.m_PreQ, b.m_PreQ) && same(a.m_PostQ, b.m_PostQ) && same(a.m_Sgn, b.m_Sgn) &&
           same(a.m_Limit.m_Min, b.m_Limit.m_Min) && same(a.m_Limit.m_Max, b.m_Limit.m_Max) &&
           a.m_Length == b.m_Length && a.m_Type == b.m_Type;
}

struct HumanoidOptions
{
    bool unmapped[Kinemor::kHumanBoneCount] = {}; // honoured for optional bones only
    bool leftHand = true;
    bool rightHand = true;

    HumanoidOptions& Unmap(int32_t bone)
    {
        unmapped[bone] = true;
        return *this;
    }
    static HumanoidOptions RequiredOnly()
    {
        HumanoidOptions options;
        for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
            options.unmapped[bone] = !Kinemor::RequiredBone(bone);
        options.leftHand = options.rightHand = false;
        return options;
    }
};

// The skeleton, its global reference pose (the table's positions, identity rotations), a local
// pose for the set-up, the human (no handles, one collider per Axes record) with its mapping and
// attached hands, all from one in-place allocator. The set-up is left to the caller or to
// RunBuilderSequence.
class SupportHumanoid
{
public:
    explicit SupportHumanoid(const HumanoidOptions& options = HumanoidOptions())
        : m_Storage(kStorageBytes / sizeof(Kinemor::xform)),
          m_Allocator(m_Storage.data(), m_Storage.size() * sizeof(Kinemor::xform))
    {
        using namespace Kinemor;
        skeleton = NewSkeleton(kHumanoidNodeCount, kHumanoidAxesCount, m_Allocator);
        global = NewSkeletonPose(*skeleton, m_Allocator);
        local = NewSkeletonPose(*skeleton, m_Allocator);
        human = CreateHuman(skeleton, local, 0, skeleton->m_AxesCount, m_Allocator);
        leftHand = CreateHand(m_Allocator);
        rightHand = CreateHand(m_Allocator);
        for (int32_t node = 0; node < kHumanoidNodeCount; ++node)
        {
            skeleton->m_ID[node] = 1000u + static_cast<uint32_t>(node);
            skeleton->m_Node[node].m_AxesId = node - 1;
        }
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        {
            const int32_t node = BodyNode(bone);
            const int32_t parent = kBodyPlaces[bone].parentBone;
            skeleton->m_Node[node].m_ParentId = parent < 0 ? 0 : BodyNode(parent);
            global->m_X[node].t = BodyPosition(bone);
            const bool unmapped = options.unmapped[bone] && !RequiredBone(bone);
            human->m_HumanBoneIndex[bone] = unmapped ? -1 : node;
        }
        for (int32_t side = 0; side < 2; ++side)
        {
            const bool left = side == 0;
            Hand* hand = left ? leftHand : rightHand;
            const int32_t handBone = left ? kLeftHand : kRightHand;
            for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
            {
                const int32_t node = FingerNode(left, bone);
                const int32_t parent = kLeftFingerPlaces[bone].parentBone;
                skeleton->m_Node[node].m_ParentId = parent >= 0 ? BodyNode(handBone) : FingerNode(left, -2 - parent);
                global->m_X[node].t = FingerPosition(left, bone);
                hand->m_HandBoneIndex[bone] = node;
            }
        }
        if (options.leftHand)
        {
            human->m_LeftHand.Set(leftHand);
            human->m_HasLeftHand = true;
        }
        if (options.rightHand)
        {
            human->m_RightHand.Set(rightHand);
            human->m_HasRightHand = true;
        }
    }
    SupportHumanoid(const SupportHumanoid&) = delete;
    SupportHumanoid& operator=(const SupportHumanoid&) = delete;

    // The avatar builder's order after the mapping: masses, body set-up, colliders, then the hand
    // set-up of each present hand (keep sides for the left, mirrored for the right). False with
    // the step and bone in *error.
    bool RunBuilderSequence(std::string* error = nullptr)
    {
        using namespace Kinemor;
        HumanAdjustMass(*human);
        int32_t bone = -1;
        if (!HumanSetupAxes(*human, *global, &bone))
            return Fail(error, "body axes", bone);
        if (!HumanSetupCollider(*human, *global))
            return Fail(error, "colliders", -1);
        if (human->m_HasLeftHand && !BuildHandAxes(*human->m_LeftHand.Get(), *global, *skeleton, true, &bone))
            return Fail(error, "left hand", bone);
        if (human->m_HasRightHand && !BuildHandAxes(*human->m_RightHand.Get(), *global, *skeleton, false, &bone))
            return Fail(error, "right hand", bone);
        return true;
    }

    // The blob: every record lies in [data(), data() + used()).
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_Storage.data()); }
    size_t used() const { return m_Allocator.GetUsed(); }
    bool complete() const { return skeleton && global && local && human && leftHand && rightHand; }

    Kinemor::Skeleton* skeleton = nullptr;
    Kinemor::SkeletonPose* global = nullptr;
    Kinemor::SkeletonPose* local = nullptr;
    Kinemor::Human* human = nullptr;
    Kinemor::Hand* leftHand = nullptr;
    Kinemor::Hand* rightHand = nullptr;

private:
    static const size_t kStorageBytes = 64 * 1024;

    static bool Fail(std::string* error, const char* step, int32_t bone)
    {
        if (error)
            *error = std::string(step) + " refused bone " + std::to_string(bone);
        return false;
    }

    std::vector<Kinemor::xform> m_Storage; // 16-byte aligned
    Kinemor::memory::InPlaceAllocator m_Allocator;
};
} // namespace HumanoidTestSupport
