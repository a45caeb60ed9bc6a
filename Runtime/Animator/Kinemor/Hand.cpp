#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"

namespace Kinemor
{
namespace
{
const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerMuscleKindNames[kFingerMuscleKindCount] = {"1 Stretched", "Spread", "2 Stretched",
                                                                    "3 Stretched"};

// Muscle kind of each phalange per axis (X, Y, Z), -1 for none.
const int32_t kPhalangeMuscleKind[kPhalangeCount][3] = {{-1, 1, 0}, {-1, -1, 2}, {-1, -1, 3}};
// Phalange of each muscle kind.
const int32_t kMuscleKindPhalange[kFingerMuscleKindCount] = {0, 0, 1, 2};

constexpr float4 HandV(float x, float y, float z, float w = 0.0f)
{
    return float4(x, y, z, w);
}

const HumanAxesDefault kHandAxesDefaults[kHandBoneCount] = {
    {HandV(0, 0.125f, 0.125f, 1), HandV(0, 1, 0), HandV(0, -25, -20), HandV(0, 25, 20), HandV(-1, -1, 1, -1), 1, 0},
    {HandV(0, -0.2f, 0, 1), HandV(0, 1, 0), HandV(0, 0, -40), HandV(0, 0, 35), HandV(-1, 1, 1, -1), 1, 0},
    {HandV(0, -0.2f, 0, 1), HandV(0, 1, 0), HandV(0, 0, -40), HandV(0, 0, 35), HandV(-1, 1, 1, -1), 1, 0},
    {HandV(0, 0.08f, 0.3f, 1), HandV(0, 0, 1), HandV(0, -20, -50), HandV(0, 20, 50), HandV(-1, -1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0.04f, 0.3f, 1), HandV(0, 0, 1), HandV(0, -7.5f, -50), HandV(0, 7.5f, 50), HandV(-1, -1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, -0.04f, 0.3f, 1), HandV(0, 0, 1), HandV(0, -7.5f, -50), HandV(0, 7.5f, 50), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, -0.08f, 0.3f, 1), HandV(0, 0, 1), HandV(0, -20, -50), HandV(0, 20, 50), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
    {HandV(0, 0, 0.33f, 1), HandV(0, 0, 1), HandV(0, 0, -45), HandV(0, 0, 45), HandV(-1, 1, -1, -1), 1, 0},
};

const HumanAxesDefault kOutsideHandAxesDefault{};

// A phalange's child and length scale: the next mapped phalange, else away from the previous one
// at three quarters of its length, else no child.
void PhalangeChild(const Hand& hand, int32_t finger, int32_t phalange, int32_t& child, float& lengthScale)
{
    const int32_t* bones = hand.m_HandBoneIndex + finger * kPhalangeCount;
    child = -1;
    lengthScale = 1.0f;
    if (phalange < kPhalangeCount - 1 && bones[phalange + 1] >= 0)
        child = bones[phalange + 1];
    else if (phalange > 0 && bones[phalange - 1] >= 0)
    {
        child = bones[phalange - 1];
        lengthScale = -0.75f;
    }
}
} // namespace

Hand::Hand()
{
    InitHand(*this);
}

const char* GetFingerName(uint32_t finger)
{
    return finger < static_cast<uint32_t>(kFingerCount) ? kFingerNames[finger] : nullptr;
}

const char* GetPhalangeName(uint32_t phalange)
{
    return phalange < static_cast<uint32_t>(kPhalangeCount) ? kPhalangeNames[phalange] : nullptr;
}

const char* GetFingerMuscleName(uint32_t kind)
{
    return kind < static_cast<uint32_t>(kFingerMuscleKindCount) ? kFingerMuscleKindNames[kind] : nullptr;
}

int32_t HandMuscleFromBone(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kHandBoneCount || axis < 0 || axis > 2)
        return -1;
    const int32_t kind = kPhalangeMuscleKind[bone % kPhalangeCount][axis];
    return kind < 0 ? -1 : (bone / kPhalangeCount) * kFingerMuscleKindCount + kind;
}

int32_t HandBoneFromMuscle(int32_t muscle)
{
    if (muscle < 0 || muscle >= static_cast<int32_t>(kHandDoFCount))
        return -1;
    return (muscle / kFingerMuscleKindCount) * kPhalangeCount + kMuscleKindPhalange[muscle % kFingerMuscleKindCount];
}

const HumanAxesDefault& GetHandAxesDefault(uint32_t bone)
{
    return bone < static_cast<uint32_t>(kHandBoneCount) ? kHandAxesDefaults[bone] : kOutsideHandAxesDefault;
}

Hand* CreateHand(memory::Allocator& allocator)
{
    return memory::NewArray<Hand>(allocator, 1, 4);
}

void InitHand(Hand& hand)
{
    for (int32_t& index : hand.m_HandBoneIndex)
        index = -1;
}

void InitHandPose(HandPose& pose)
{
    pose = HandPose();
}

void CopyHandPoseFingers(const HandPose& source, HandPose& destination)
{
    for (size_t i = 0; i < kHandDoFCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

bool BuildHandAxes(const Hand& hand, const SkeletonPose& globalPose, Skeleton& skeleton, bool keepSides,
                   int32_t* failedBone)
{
    for (int32_t finger = 0; finger < kFingerCount; ++finger)
        for (int32_t phalange = 0; phalange < kPhalangeCount; ++phalange)
        {
            const int32_t bone = finger * kPhalangeCount + phalange;
            const int32_t node = hand.m_HandBoneIndex[bone];
            if (node < 0)
                continue;
            int32_t child;
            float lengthScale;
            PhalangeChild(hand, finger, phalange, child, lengthScale);
            // A node index past the skeleton or pose is refused like a degenerate frame.
            const uint32_t count = skeleton.m_Count < globalPose.m_Count ? skeleton.m_Count : globalPose.m_Count;
            if (static_cast<uint32_t>(node) >= count || (child >= 0 && static_cast<uint32_t>(child) >= count) ||
                !BuildNodeAxes(skeleton, globalPose, kHandAxesDefaults[bone], node, child, keepSides, lengthScale))
            {
                if (failedBone)
                    *failedBone = bone;
                return false;
            }
        }
    return true;
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose,
                            SkeletonPose& localPose)
{
    const uint32_t count = skeleton.m_Count < localPose.m_Count ? skeleton.m_Count : localPose.m_Count;
    for (int32_t finger = 0; finger < kFingerCount; ++finger)
    {
        const float* dof = pose.m_DoFArray + finger * kFingerMuscleKindCount;
        const int32_t* bones = hand.m_HandBoneIndex + finger * kPhalangeCount;
        const float4 values[kPhalangeCount] = {float4(0.0f, dof[1], dof[0], 0.0f), float4(0.0f, 0.0f, dof[2], 0.0f),
                                               float4(0.0f, 0.0f, dof[3], 0.0f)};
        for (int32_t phalange = 0; phalange < kPhalangeCount; ++phalange)
            if (bones[phalange] >= 0 && static_cast<uint32_t>(bones[phalange]) < count)
                MusclesToNodeRotation(skeleton, localPose, values[phalange], bones[phalange]);
    }
}
} // namespace Kinemor
