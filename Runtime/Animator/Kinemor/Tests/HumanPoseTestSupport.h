#pragma once

// Random human poses for the pose arithmetic and retargeting tests: every selectable part random
// (unit rotations, scales of either sign away from 0), the parts no operation may touch filled with
// sentinels so that a test can see them unchanged.

#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cmath>
#include <cstring>
#include <random>

namespace HumanPoseTestSupport
{
using namespace Kinemor;

inline float Uniform(std::mt19937& rng, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

inline float4 RandomRotation(std::mt19937& rng)
{
    float4 q(Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, -1, 1));
    return normalize(q);
}

inline xform RandomXform(std::mt19937& rng, bool signedScale = true)
{
    auto lane = [&]() {
        const float m = Uniform(rng, 0.5f, 2.0f);
        return signedScale && Uniform(rng, 0, 1) < 0.3f ? -m : m;
    };
    return xform(float4(Uniform(rng, -2, 2), Uniform(rng, -2, 2), Uniform(rng, -2, 2), 0), RandomRotation(rng),
                 float4(lane(), lane(), lane(), 1));
}

const float kSentinel = 12345.5f;

inline void FillSentinels(HumanPose& pose)
{
    pose.m_LookAtPosition = float4(kSentinel, kSentinel + 1, kSentinel + 2, kSentinel + 3);
    pose.m_LookAtWeight = float4(kSentinel + 4, kSentinel + 5, kSentinel + 6, kSentinel + 7);
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        pose.m_GoalArray[goal].m_WeightT = kSentinel + 10 + goal;
        pose.m_GoalArray[goal].m_WeightR = kSentinel + 20 + goal;
    }
    HandPose* hands[2] = {&pose.m_LeftHandPose, &pose.m_RightHandPose};
    for (int h = 0; h < 2; ++h)
    {
        hands[h]->m_GrabX = xform(float4(kSentinel, float(h), 3, 0), float4(0, 0.6f, 0, 0.8f), float4(2, 3, 4, 1));
        hands[h]->m_Override = kSentinel + 30 + h;
        hands[h]->m_CloseOpen = kSentinel + 32 + h;
        hands[h]->m_InOut = kSentinel + 34 + h;
        hands[h]->m_Grab = kSentinel + 36 + h;
    }
}

inline void RandomPose(HumanPose& pose, std::mt19937& rng, bool signedScale = true)
{
    pose.m_RootX = RandomXform(rng, signedScale);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = RandomXform(rng, signedScale);
    for (float& v : pose.m_DoFArray)
        v = Uniform(rng, -1, 1);
    for (float& v : pose.m_LeftHandPose.m_DoFArray)
        v = Uniform(rng, -1, 1);
    for (float& v : pose.m_RightHandPose.m_DoFArray)
        v = Uniform(rng, -1, 1);
    FillSentinels(pose);
}

// The fields no operation may change are equal bit for bit.
inline bool SameUntouchedFields(const HumanPose& a, const HumanPose& b)
{
    if (std::memcmp(&a.m_LookAtPosition, &b.m_LookAtPosition, 2 * sizeof(float4)) != 0)
        return false;
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        if (a.m_GoalArray[goal].m_WeightT != b.m_GoalArray[goal].m_WeightT ||
            a.m_GoalArray[goal].m_WeightR != b.m_GoalArray[goal].m_WeightR)
            return false;
    }
    const HandPose* ha[2] = {&a.m_LeftHandPose, &a.m_RightHandPose};
    const HandPose* hb[2] = {&b.m_LeftHandPose, &b.m_RightHandPose};
    for (int h = 0; h < 2; ++h)
    {
        if (std::memcmp(&ha[h]->m_GrabX, &hb[h]->m_GrabX, sizeof(xform)) != 0 ||
            ha[h]->m_Override != hb[h]->m_Override || ha[h]->m_CloseOpen != hb[h]->m_CloseOpen ||
            ha[h]->m_InOut != hb[h]->m_InOut || ha[h]->m_Grab != hb[h]->m_Grab)
            return false;
    }
    return true;
}

// Every selectable part bit for bit (field by field: a goal's padding is not part of it).
inline bool SameSelectableParts(const HumanPose& a, const HumanPose& b)
{
    const size_t fingers = sizeof(float) * kHandDoFCount;
    bool same = std::memcmp(&a.m_RootX, &b.m_RootX, sizeof(xform)) == 0 &&
                std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
                std::memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, fingers) == 0 &&
                std::memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, fingers) == 0;
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
        same = same && std::memcmp(&a.m_GoalArray[goal].m_X, &b.m_GoalArray[goal].m_X, sizeof(xform)) == 0;
    return same;
}

// Visits every selectable transform (root then goals) and value (muscles, left, right fingers).
template<class F>
void ForEachXform(const HumanPose& a, const HumanPose& b, F f)
{
    f(a.m_RootX, b.m_RootX, -1);
    for (int goal = 0; goal < int(kHumanGoalCount); ++goal)
        f(a.m_GoalArray[goal].m_X, b.m_GoalArray[goal].m_X, goal);
}

template<class F>
void ForEachValue(const HumanPose& a, const HumanPose& b, F f)
{
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        f(a.m_DoFArray[m], b.m_DoFArray[m]);
    for (size_t i = 0; i < kHandDoFCount; ++i)
        f(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
    for (size_t i = 0; i < kHandDoFCount; ++i)
        f(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
}

inline float MaxDiff(const float4& a, const float4& b)
{
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                     std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

// Rotation distance that treats q and -q as one rotation.
inline float RotationDiff(const float4& a, const float4& b)
{
    return std::fmin(MaxDiff(a, b), MaxDiff(a, float4(-b.x, -b.y, -b.z, -b.w)));
}
} // namespace HumanPoseTestSupport
