#pragma once

// The character-independent humanoid posture the animator evaluates and blends: the body root, the
// look-at target and weights, four limb goals (left foot, right foot, left hand, right hand), the
// two hand poses and the 52 body muscle values. A default pose is the reset pose: identity root and
// goal transforms, goal weights 0, look-at fields 0, reset hand poses, every muscle 0. Stored as its
// fields in this order, the goals and muscles as fixed-capacity arrays.

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
const size_t kHumanGoalCount = 4;
const size_t kHumanBodyDoFCount = 52;

struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
    }
};

struct alignas(16) HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kHumanBodyDoFCount] = {};

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        transfer.Transfer(m_GoalArray, "m_GoalArray");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        transfer.Transfer(m_DoFArray, "m_DoFArray");
    }
};

// Selects parts of a human pose: bit 0 the root, bits 1-52 body muscles 0-51, bits 53-56 the goal
// transforms, 57 and 58 the left and right finger values (bit n is bit n % 32 of word n / 32).
// Look-at fields, goal weights and the non-finger hand values are never selected.
struct HumanPoseMask
{
    uint32_t m_Word0 = 0;
    uint32_t m_Word1 = 0;

    bool Test(uint32_t bit) const { return bit < 64 && (((bit < 32 ? m_Word0 : m_Word1) >> (bit % 32)) & 1u) != 0; }
    void Set(uint32_t bit, bool value)
    {
        if (bit >= 64)
            return;
        uint32_t& word = bit < 32 ? m_Word0 : m_Word1;
        const uint32_t flag = 1u << (bit % 32);
        word = value ? (word | flag) : (word & ~flag);
    }
};

const uint32_t kHumanPoseMaskRootBit = 0;
const uint32_t kHumanPoseMaskFirstMuscleBit = 1;
const uint32_t kHumanPoseMaskFirstGoalBit = 53;
const uint32_t kHumanPoseMaskLeftHandBit = 57;
const uint32_t kHumanPoseMaskRightHandBit = 58;

// Constructs a default (reset) pose in place.
void ConstructHumanPose(HumanPose* pose);
// Identity root and goal transforms, muscle and finger values 0; look-at fields, goal weights, grab
// transforms and the other hand values are kept.
void HumanPoseClear(HumanPose& pose);
// Copies the muscle and finger values, and the root and goal transforms unless skipRootAndGoals.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool skipRootAndGoals = false);
// Copies what mask selects; what it leaves out is reset (identity transforms, values 0).
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Sets the 59 bits that select something.
void FullHumanPoseMask(HumanPoseMask& mask);
// True when the mask selects all 16 leg muscles (bits 19-34).
bool MaskHasLegs(const HumanPoseMask& mask);
} // namespace Kinemor
