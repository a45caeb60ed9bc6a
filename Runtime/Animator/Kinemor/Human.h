#pragma once

// The fixed human body model and the human constant that binds it to one character's skeleton.
// Body bones 0-23 and body muscles 0-51 (each body bone has up to one muscle per axis: 0 X twist,
// 1 Y, 2 Z); finger bones and muscles follow in the hand model. The tables are static and read-only;
// a Human lives in a relocatable blob and is read by any number of jobs at once once it is set up.

#include "Runtime/Animator/Kinemor/AxesSetup.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <cstdint>

namespace Kinemor
{
const int32_t kHumanBoneCount = 24;
const int32_t kHumanMuscleCount = 52;
const int32_t kHumanRequiredBoneCount = 15;

enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw
};

enum HumanGoalIndex : int32_t
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal
};

struct Hand;

// An attachment point on the human.
struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu; // all bits set: no parent
    uint32_t m_ID = 0xFFFFFFFFu;
};

// The animator's collider description of one bone (not the physics component).
struct alignas(16) Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;
};

struct alignas(16) Human
{
    xform m_RootX; // centre of mass and body orientation of the reference pose
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose; // local reference pose of m_Skeleton
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kHumanBoneCount]; // node of each body bone, -1 when unmapped
    float m_HumanBoneMass[kHumanBoneCount];    // shares of the body mass, summing to 1
    int32_t m_ColliderIndex[kHumanBoneCount];  // index into m_ColliderArray, -1 for none
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;

    Human();
    static const char* GetTypeString() { return "Human"; }
};

// Lookups over the fixed tables. Indices outside a table answer -1, false, null or the default
// record: script-facing queries pass their arguments straight through.
bool RequiredBone(uint32_t bone);
const char* BoneName(uint32_t bone);
const char* MuscleName(uint32_t muscle);
int32_t MuscleFromBone(int32_t bone, int32_t axis);
int32_t BoneFromMuscle(int32_t muscle);
const HumanAxesDefault& GetAxesDefault(uint32_t bone);
// The goal's rotation offset quaternion; identity outside 0-3.
float4 HumanGetGoalOrientationOffset(uint32_t goal);

// Constructs a default Human in place (for readers of serialized constants).
void ConstructHuman(Human* human);
// count identity handles (parent and identifier all bits set) / default colliders; null for 0 or
// when the allocator refuses.
Handle* NewHandleArray(memory::Allocator& allocator, uint32_t count);
Collider* NewColliderArray(memory::Allocator& allocator, uint32_t count);
// A default Human pointing at skeleton and pose (null stays null) with handleCount handles and
// colliderCount colliders; null, with nothing kept, when the allocator refuses any part.
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator);
// Moves the mass share of each unmapped optional bone to the bone that carries it (neck and
// shoulders to chest, chest to spine, toes to feet); the total is kept.
void HumanAdjustMass(Human& human);
// The m_Length of the left (true) or right foot's Axes record; 0 when the foot has none.
float HumanGetFootHeight(const Human& human, bool left);
} // namespace Kinemor
