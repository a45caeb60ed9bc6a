#pragma once

// The pose of one hand inside a human pose: the grab transform, the 20 finger muscle values in
// finger muscle order, and the four hand-wide values. A default hand pose has an identity grab
// transform and every value 0. Its stored form is the fields in this order, the finger values as a
// fixed-capacity array.

#include "Runtime/Animator/Kinemor/AxesSetup.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
const size_t kHandDoFCount = 20;
// Finger bone b is finger b / 3, phalange b % 3; finger muscle m is finger m / 4, kind m % 4.
const int32_t kHandBoneCount = 15;
const int32_t kFingerCount = 5;
const int32_t kPhalangeCount = 3;
const int32_t kFingerMuscleKindCount = 4;

// The skeleton node of each finger bone of one hand, -1 for a bone the character lacks.
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];

    Hand();
    static const char* GetTypeString() { return "Hand"; }
};

struct alignas(16) HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        transfer.Transfer(m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

// Names of the fixed tables ("Thumb" .. "Little", "Proximal" .. "Distal", "1 Stretched" ..
// "3 Stretched"); null outside a table.
const char* GetFingerName(uint32_t finger);
const char* GetPhalangeName(uint32_t phalange);
const char* GetFingerMuscleName(uint32_t kind);
// The finger muscle of a finger bone on an axis (0 X, 1 Y, 2 Z), -1 for none or outside the tables.
int32_t HandMuscleFromBone(int32_t bone, int32_t axis);
// The finger bone of a finger muscle, -1 outside 0-19.
int32_t HandBoneFromMuscle(int32_t muscle);
// The default axes description of a finger bone; the default description outside 0-14.
const HumanAxesDefault& GetHandAxesDefault(uint32_t bone);

// A hand with every bone unmapped (null when the allocator refuses); InitHand unmaps every bone.
Hand* CreateHand(memory::Allocator& allocator);
void InitHand(Hand& hand);
// Identity grab transform, every value 0.
void InitHandPose(HandPose& pose);
// Copies the 20 finger muscle values only.
void CopyHandPoseFingers(const HandPose& source, HandPose& destination);

// Builds the muscle frame of every mapped finger bone from the global reference pose, each bone
// pointing at its next phalange (the last mapped one away from its previous phalange, at three
// quarters of that length). False when a bone's frame cannot be formed: *failedBone (if given)
// is that finger bone, and the bones before it keep their new frames.
bool BuildHandAxes(const Hand& hand, const SkeletonPose& globalPose, Skeleton& skeleton, bool keepSides,
                   int32_t* failedBone = nullptr);
// Writes the finger rotations of pose into the mapped nodes of the local skeleton pose; unmapped
// bones' nodes are left as they are. Fingers carry no twist: the X muscle is always 0.
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose,
                            SkeletonPose& localPose);
} // namespace Kinemor
