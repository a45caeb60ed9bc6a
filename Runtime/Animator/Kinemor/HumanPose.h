#pragma once

// The character-independent humanoid posture the animator evaluates and blends: the body root, the
// look-at target and weights, four limb goals (left foot, right foot, left hand, right hand), the
// two hand poses and the 52 body muscle values. A default pose is the reset pose: identity root and
// goal transforms, goal weights 0, look-at fields 0, reset hand poses, every muscle 0. Stored as its
// fields in this order, the goals and muscles as fixed-capacity arrays.

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"

#include <cstddef>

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
} // namespace Kinemor
