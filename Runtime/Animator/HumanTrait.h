#pragma once

// The numbering of the 54 human bones (body bones 0-23, left fingers 24-38, right fingers 39-53)
// and the 92 muscles (body 0-51, left fingers 52-71, right fingers 72-91) for the runtime and the
// script class HumanTrait. Every lookup checks its argument and answers -1, false, 0 or "" outside
// its range. The name lists are built by InitializeNames at the animator classes' start-up; the
// lookups themselves need nothing built.

#include <cstdint>
#include <string>
#include <vector>

class Avatar;

namespace HumanTrait
{
const int32_t kMuscleCount = 92;
const int32_t kBoneCount = 54;
const int32_t kBodyBoneCount = 24;
const int32_t kFingerBoneCount = 15;
const int32_t kFirstLeftFingerBone = 24;
const int32_t kFirstRightFingerBone = 39;
const int32_t kFirstLeftFingerMuscle = 52;
const int32_t kFirstRightFingerMuscle = 72;

int32_t BoneFromMuscleIndex(int32_t muscle);
int32_t MuscleFromBoneIndex(int32_t bone, int32_t axis);
bool RequiredBone(int32_t bone);
int32_t GetRequiredBoneCount();
bool HasCollider(const Avatar& avatar, int32_t bone);
// Default limits of the muscle's axis, in degrees.
float GetMuscleDefaultMin(int32_t muscle);
float GetMuscleDefaultMax(int32_t muscle);

// Single names: body bones 0-23; finger bones 0-14 of one hand ("Left Thumb Proximal"); the side
// word alone past 14.
std::string BoneName(int32_t bone);
std::string LeftFingerBoneName(int32_t fingerBone);
std::string RightFingerBoneName(int32_t fingerBone);

// The lists (92 and 54 names), built once by InitializeNames (again after CleanupNames); empty
// before.
void InitializeNames();
void CleanupNames();
std::vector<std::string> GetMuscleNames();
std::vector<std::string> GetBoneNames();
} // namespace HumanTrait
