#include "Runtime/Animator/Kinemor/Human.h"

#include <new>

namespace Kinemor
{
namespace
{
struct HumanBoneRow
{
    const char* name;
    bool required;
    float mass;
    int32_t muscle[3]; // X, Y, Z; -1 for none
};

const HumanBoneRow kHumanBoneTable[kHumanBoneCount] = {
    {"Hips", true, 12.0f, {-1, -1, -1}},
    {"LeftUpperLeg", true, 10.0f, {20, 19, 18}},
    {"RightUpperLeg", true, 10.0f, {28, 27, 26}},
    {"LeftLowerLeg", true, 4.0f, {22, -1, 21}},
    {"RightLowerLeg", true, 4.0f, {30, -1, 29}},
    {"LeftFoot", true, 0.8f, {-1, 24, 23}},
    {"RightFoot", true, 0.8f, {-1, 32, 31}},
    {"Spine", true, 2.5f, {2, 1, 0}},
    {"Chest", false, 24.0f, {5, 4, 3}},
    {"Neck", false, 1.0f, {8, 7, 6}},
    {"Head", true, 4.0f, {11, 10, 9}},
    {"LeftShoulder", false, 0.5f, {-1, 35, 34}},
    {"RightShoulder", false, 0.5f, {-1, 44, 43}},
    {"LeftUpperArm", true, 2.0f, {38, 37, 36}},
    {"RightUpperArm", true, 2.0f, {47, 46, 45}},
    {"LeftLowerArm", true, 1.5f, {40, -1, 39}},
    {"RightLowerArm", true, 1.5f, {49, -1, 48}},
    {"LeftHand", true, 0.5f, {-1, 42, 41}},
    {"RightHand", true, 0.5f, {-1, 51, 50}},
    {"LeftToes", false, 0.2f, {-1, -1, 25}},
    {"RightToes", false, 0.2f, {-1, -1, 33}},
    {"LeftEye", false, 0.0f, {-1, 13, 12}},
    {"RightEye", false, 0.0f, {-1, 15, 14}},
    {"Jaw", false, 0.0f, {-1, 17, 16}},
};

struct HumanMuscleRow
{
    const char* name;
    int32_t bone;
};

const HumanMuscleRow kHumanMuscleTable[kHumanMuscleCount] = {
    {"Spine Front-Back", kSpine},
    {"Spine Left-Right", kSpine},
    {"Spine Twist Left-Right", kSpine},
    {"Chest Front-Back", kChest},
    {"Chest Left-Right", kChest},
    {"Chest Twist Left-Right", kChest},
    {"Neck Nod Down-Up", kNeck},
    {"Neck Tilt Left-Right", kNeck},
    {"Neck Turn Left-Right", kNeck},
    {"Head Nod Down-Up", kHead},
    {"Head Tilt Left-Right", kHead},
    {"Head Turn Left-Right", kHead},
    {"Left Eye Down-Up", kLeftEye},
    {"Left Eye In-Out", kLeftEye},
    {"Right Eye Down-Up", kRightEye},
    {"Right Eye In-Out", kRightEye},
    {"Jaw Close", kJaw},
    {"Jaw Left-Right", kJaw},
    {"Left Upper Leg Front-Back", kLeftUpperLeg},
    {"Left Upper Leg In-Out", kLeftUpperLeg},
    {"Left Upper Leg Twist In-Out", kLeftUpperLeg},
    {"Left Lower Leg Stretch", kLeftLowerLeg},
    {"Left Lower Leg Twist In-Out", kLeftLowerLeg},
    {"Left Foot Up-Down", kLeftFoot},
    {"Left Foot Twist In-Out", kLeftFoot},
    {"Left Toes Up-Down", kLeftToes},
    {"Right Upper Leg Front-Back", kRightUpperLeg},
    {"Right Upper Leg In-Out", kRightUpperLeg},
    {"Right Upper Leg Twist In-Out", kRightUpperLeg},
    {"Right Lower Leg Stretch", kRightLowerLeg},
    {"Right Lower Leg Twist In-Out", kRightLowerLeg},
    {"Right Foot Up-Down", kRightFoot},
    {"Right Foot Twist In-Out", kRightFoot},
    {"Right Toes Up-Down", kRightToes},
    {"Left Shoulder Down-Up", kLeftShoulder},
    {"Left Shoulder Front-Back", kLeftShoulder},
    {"Left Arm Down-Up", kLeftUpperArm},
    {"Left Arm Front-Back", kLeftUpperArm},
    {"Left Arm Twist In-Out", kLeftUpperArm},
    {"Left Forearm Stretch", kLeftLowerArm},
    {"Left Forearm Twist In-Out", kLeftLowerArm},
    {"Left Hand Down-Up", kLeftHand},
    {"Left Hand In-Out", kLeftHand},
    {"Right Shoulder Down-Up", kRightShoulder},
    {"Right Shoulder Front-Back", kRightShoulder},
    {"Right Arm Down-Up", kRightUpperArm},
    {"Right Arm Front-Back", kRightUpperArm},
    {"Right Arm Twist In-Out", kRightUpperArm},
    {"Right Forearm Stretch", kRightLowerArm},
    {"Right Forearm Twist In-Out", kRightLowerArm},
    {"Right Hand Down-Up", kRightHand},
    {"Right Hand In-Out", kRightHand},
};

constexpr float4 AxesV(float x, float y, float z, float w = 0.0f)
{
    return float4(x, y, z, w);
}

const HumanAxesDefault kHumanAxesDefaults[kHumanBoneCount] = {
    {AxesV(0, 0, 0, 1), AxesV(-1, 0, 0), AxesV(-40, -40, -40), AxesV(40, 40, 40), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(-0.268f, 0, 0, 1), AxesV(1, 0, 0), AxesV(-60, -60, -90), AxesV(60, 60, 50), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(-0.268f, 0, 0, 1), AxesV(1, 0, 0), AxesV(-60, -60, -90), AxesV(60, 60, 50), AxesV(-1, -1, 1, 1), 1, 0},
    {AxesV(0.839f, 0, 0, 1), AxesV(1, 0, 0), AxesV(-90, 0, -80), AxesV(90, 0, 80), AxesV(1, 1, -1, 1), 1, 0},
    {AxesV(0.839f, 0, 0, 1), AxesV(1, 0, 0), AxesV(-90, 0, -80), AxesV(90, 0, 80), AxesV(-1, 1, -1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, -30, -50), AxesV(0, 30, 50), AxesV(1, 1, 1, 1), 1, -2},
    {AxesV(0, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, -30, -50), AxesV(0, 30, 50), AxesV(1, -1, 1, 1), 1, -2},
    {AxesV(0, 0, 0, 1), AxesV(-1, 0, 0), AxesV(-40, -40, -40), AxesV(40, 40, 40), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(-1, 0, 0), AxesV(-40, -40, -40), AxesV(40, 40, 40), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(-1, 0, 0), AxesV(-40, -40, -40), AxesV(40, 40, 40), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(-1, 0, 0), AxesV(-40, -40, -40), AxesV(40, 40, 40), AxesV(1, 1, 1, 1), 1, 2},
    {AxesV(0, 0, 0, 1), AxesV(0, 0, 1), AxesV(0, -15, -15), AxesV(0, 15, 30), AxesV(1, 1, -1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(0, 0, 1), AxesV(0, -15, -15), AxesV(0, 15, 30), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(0, 0.268f, 0.364f, 1), AxesV(0, 0, 1), AxesV(-90, -100, -60), AxesV(90, 100, 100), AxesV(1, 1, -1, 1), 1, 0},
    {AxesV(0, -0.268f, -0.364f, 1), AxesV(0, 0, 1), AxesV(-90, -100, -60), AxesV(90, 100, 100), AxesV(-1, 1, 1, 1), 1, 0},
    {AxesV(0, 0.839f, 0, 1), AxesV(0, 1, 0), AxesV(-90, 0, -80), AxesV(90, 0, 80), AxesV(1, 1, -1, 1), 1, 0},
    {AxesV(0, -0.839f, 0, 1), AxesV(0, 1, 0), AxesV(-90, 0, -80), AxesV(90, 0, 80), AxesV(-1, 1, 1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(0, 0, 1), AxesV(0, -40, -80), AxesV(0, 40, 80), AxesV(1, 1, -1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(0, 0, 1), AxesV(0, -40, -80), AxesV(0, 40, 80), AxesV(1, 1, 1, 1), 1, 0},
    {AxesV(0, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, 0, -50), AxesV(0, 0, 50), AxesV(1, 1, 1, 1), 1, 3},
    {AxesV(0, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, 0, -50), AxesV(0, 0, 50), AxesV(1, 1, 1, 1), 1, 3},
    {AxesV(0, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, -20, -10), AxesV(0, 20, 15), AxesV(1, 1, -1, 1), 1, 3},
    {AxesV(0, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, -20, -10), AxesV(0, 20, 15), AxesV(1, -1, -1, 1), 1, 3},
    {AxesV(0.09f, 0, 0, 1), AxesV(1, 0, 0), AxesV(0, -10, -10), AxesV(0, 10, 10), AxesV(1, 1, -1, 1), 1, 3},
};

const HumanAxesDefault kOutsideAxesDefault{};

const float4 kGoalOrientationOffsets[4] = {
    AxesV(0.5f, -0.5f, 0.5f, 0.5f),
    AxesV(0.5f, -0.5f, 0.5f, 0.5f),
    AxesV(0.707107f, 0.0f, 0.707107f, 0.0f),
    AxesV(0.0f, 0.707107f, 0.0f, 0.707107f),
};

// The missing bone's share goes to the receiver; the order makes neck and shoulder mass moved to
// the chest reach the spine when the chest is missing too.
const int32_t kHumanMassMoves[][2] = {
    {kNeck, kChest}, {kLeftShoulder, kChest}, {kRightShoulder, kChest},
    {kChest, kSpine}, {kLeftToes, kLeftFoot}, {kRightToes, kRightFoot},
};
} // namespace

Human::Human()
{
    float sum = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        m_HumanBoneIndex[bone] = -1;
        m_ColliderIndex[bone] = -1;
        m_HumanBoneMass[bone] = kHumanBoneTable[bone].mass;
        sum += kHumanBoneTable[bone].mass;
    }
    for (float& mass : m_HumanBoneMass)
        mass /= sum;
}

bool RequiredBone(uint32_t bone)
{
    return bone < static_cast<uint32_t>(kHumanBoneCount) && kHumanBoneTable[bone].required;
}

const char* BoneName(uint32_t bone)
{
    return bone < static_cast<uint32_t>(kHumanBoneCount) ? kHumanBoneTable[bone].name : nullptr;
}

const char* MuscleName(uint32_t muscle)
{
    return muscle < static_cast<uint32_t>(kHumanMuscleCount) ? kHumanMuscleTable[muscle].name : nullptr;
}

int32_t MuscleFromBone(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kHumanBoneCount || axis < 0 || axis > 2)
        return -1;
    return kHumanBoneTable[bone].muscle[axis];
}

int32_t BoneFromMuscle(int32_t muscle)
{
    if (muscle < 0 || muscle >= kHumanMuscleCount)
        return -1;
    return kHumanMuscleTable[muscle].bone;
}

const HumanAxesDefault& GetAxesDefault(uint32_t bone)
{
    return bone < static_cast<uint32_t>(kHumanBoneCount) ? kHumanAxesDefaults[bone] : kOutsideAxesDefault;
}

float4 HumanGetGoalOrientationOffset(uint32_t goal)
{
    return goal < 4 ? kGoalOrientationOffsets[goal] : float4(0.0f, 0.0f, 0.0f, 1.0f);
}

void ConstructHuman(Human* human)
{
    new (human) Human();
}

Handle* NewHandleArray(memory::Allocator& allocator, uint32_t count)
{
    return memory::NewArray<Handle>(allocator, count, 16);
}

Collider* NewColliderArray(memory::Allocator& allocator, uint32_t count)
{
    return memory::NewArray<Collider>(allocator, count, 16);
}

Human* CreateHuman(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator)
{
    Human* human = memory::NewArray<Human>(allocator, 1, 16);
    if (!human)
        return nullptr;
    Handle* handles = NewHandleArray(allocator, handleCount);
    Collider* colliders = NewColliderArray(allocator, colliderCount);
    if ((handleCount > 0 && !handles) || (colliderCount > 0 && !colliders))
    {
        allocator.Deallocate(colliders);
        allocator.Deallocate(handles);
        allocator.Deallocate(human);
        return nullptr;
    }
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    human->m_HandlesCount = handleCount;
    human->m_Handles.Set(handles);
    human->m_ColliderCount = colliderCount;
    human->m_ColliderArray.Set(colliders);
    return human;
}

void HumanAdjustMass(Human& human)
{
    for (const auto& move : kHumanMassMoves)
    {
        if (human.m_HumanBoneIndex[move[0]] != -1)
            continue;
        human.m_HumanBoneMass[move[1]] += human.m_HumanBoneMass[move[0]];
        human.m_HumanBoneMass[move[0]] = 0.0f;
    }
}

float HumanGetFootHeight(const Human& human, bool left)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t node = human.m_HumanBoneIndex[left ? kLeftFoot : kRightFoot];
    if (!skeleton || node < 0 || static_cast<uint32_t>(node) >= skeleton->m_Count)
        return 0.0f;
    const int32_t axes = skeleton->m_Node.Get()[node].m_AxesId;
    if (axes < 0 || static_cast<uint32_t>(axes) >= skeleton->m_AxesCount)
        return 0.0f;
    return skeleton->m_AxesArray.Get()[axes].m_Length;
}
} // namespace Kinemor
