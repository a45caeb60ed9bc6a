#include "Runtime/Animator/HumanTrait.h"

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Human.h"

namespace HumanTrait
{
namespace
{
std::vector<std::string> s_MuscleNames;
std::vector<std::string> s_BoneNames;

std::string FingerMuscleName(const char* side, int32_t muscle)
{
    std::string name = side;
    if (muscle >= 0 && muscle < int32_t(Kinemor::kHandDoFCount))
    {
        name += Kinemor::GetFingerName(uint32_t(muscle / Kinemor::kFingerMuscleKindCount));
        name += " ";
        name += Kinemor::GetFingerMuscleName(uint32_t(muscle % Kinemor::kFingerMuscleKindCount));
    }
    return name;
}

std::string FingerBoneName(const char* side, int32_t bone)
{
    std::string name = side;
    if (bone >= 0 && bone < Kinemor::kHandBoneCount)
    {
        name += Kinemor::GetFingerName(uint32_t(bone / Kinemor::kPhalangeCount));
        name += " ";
        name += Kinemor::GetPhalangeName(uint32_t(bone % Kinemor::kPhalangeCount));
    }
    return name;
}

// The default limit component (0 minimum, 1 maximum) of the muscle's axis.
float DefaultLimit(int32_t muscle, bool maximum)
{
    const int32_t bone = BoneFromMuscleIndex(muscle);
    if (bone < 0)
        return 0.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        if (MuscleFromBoneIndex(bone, axis) != muscle)
            continue;
        const uint32_t fingerBone = uint32_t((bone - kFirstLeftFingerBone) % kFingerBoneCount);
        const Kinemor::HumanAxesDefault& d = bone < kBodyBoneCount ? Kinemor::GetAxesDefault(uint32_t(bone))
                                                                   : Kinemor::GetHandAxesDefault(fingerBone);
        return maximum ? d.m_Max[axis] : d.m_Min[axis];
    }
    return 0.0f;
}
} // namespace

int32_t BoneFromMuscleIndex(int32_t muscle)
{
    if (muscle < 0 || muscle >= kMuscleCount)
        return -1;
    if (muscle < kFirstLeftFingerMuscle)
        return Kinemor::BoneFromMuscle(muscle);
    const bool left = muscle < kFirstRightFingerMuscle;
    const int32_t first = left ? kFirstLeftFingerMuscle : kFirstRightFingerMuscle;
    const int32_t bone = Kinemor::HandBoneFromMuscle(muscle - first);
    return bone < 0 ? -1 : bone + (left ? kFirstLeftFingerBone : kFirstRightFingerBone);
}

int32_t MuscleFromBoneIndex(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kBoneCount || axis < 0 || axis > 2)
        return -1;
    if (bone < kFirstLeftFingerBone)
        return Kinemor::MuscleFromBone(bone, axis);
    const bool left = bone < kFirstRightFingerBone;
    const int32_t first = left ? kFirstLeftFingerBone : kFirstRightFingerBone;
    const int32_t muscle = Kinemor::HandMuscleFromBone(bone - first, axis);
    return muscle < 0 ? -1 : muscle + (left ? kFirstLeftFingerMuscle : kFirstRightFingerMuscle);
}

bool RequiredBone(int32_t bone)
{
    return bone >= 0 && bone < kBodyBoneCount && Kinemor::RequiredBone(uint32_t(bone));
}

int32_t GetRequiredBoneCount()
{
    int32_t count = 0;
    for (int32_t bone = 0; bone < kBodyBoneCount; ++bone)
        count += RequiredBone(bone);
    return count;
}

bool HasCollider(const Avatar& avatar, int32_t bone)
{
    if (bone < 0 || bone >= kBodyBoneCount || !avatar.IsHuman())
        return false;
    return avatar.GetAvatarConstant()->m_Human.Get()->m_ColliderIndex[bone] != -1;
}

float GetMuscleDefaultMin(int32_t muscle)
{
    return DefaultLimit(muscle, false);
}

float GetMuscleDefaultMax(int32_t muscle)
{
    return DefaultLimit(muscle, true);
}

std::string BoneName(int32_t bone)
{
    const char* name = bone >= 0 ? Kinemor::BoneName(uint32_t(bone)) : nullptr;
    return name ? name : "";
}

std::string LeftFingerBoneName(int32_t fingerBone)
{
    return FingerBoneName("Left ", fingerBone);
}

std::string RightFingerBoneName(int32_t fingerBone)
{
    return FingerBoneName("Right ", fingerBone);
}

void InitializeNames()
{
    std::vector<std::string> muscles, bones;
    muscles.reserve(kMuscleCount);
    bones.reserve(kBoneCount);
    for (int32_t muscle = 0; muscle < kFirstLeftFingerMuscle; ++muscle)
        muscles.push_back(Kinemor::MuscleName(uint32_t(muscle)));
    for (int32_t muscle = 0; muscle < int32_t(Kinemor::kHandDoFCount); ++muscle)
        muscles.push_back(FingerMuscleName("Left ", muscle));
    for (int32_t muscle = 0; muscle < int32_t(Kinemor::kHandDoFCount); ++muscle)
        muscles.push_back(FingerMuscleName("Right ", muscle));
    for (int32_t bone = 0; bone < kBodyBoneCount; ++bone)
        bones.push_back(BoneName(bone));
    for (int32_t bone = 0; bone < kFingerBoneCount; ++bone)
        bones.push_back(LeftFingerBoneName(bone));
    for (int32_t bone = 0; bone < kFingerBoneCount; ++bone)
        bones.push_back(RightFingerBoneName(bone));
    s_MuscleNames.swap(muscles);
    s_BoneNames.swap(bones);
}

void CleanupNames()
{
    std::vector<std::string>().swap(s_MuscleNames);
    std::vector<std::string>().swap(s_BoneNames);
}

std::vector<std::string> GetMuscleNames()
{
    return s_MuscleNames;
}

std::vector<std::string> GetBoneNames()
{
    return s_BoneNames;
}
} // namespace HumanTrait
