#pragma once

// What scripts read and write of a human animator's evaluated pose between the evaluation and the
// IK stage (the four goals with their rotation offsets, the look-at point and weights, the body),
// and target matching: the window a request opens over the current state of layer 0, and the
// correction that bends each frame's root motion so that a body part arrives at the requested place
// when the window closes. Pure functions over the animator's records; the component calls them
// (scripts on the main thread, the matching step in the animator's evaluation job).

#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"

#include <cstdint>

// Goals 0 left foot, 1 right foot, 2 left hand, 3 right hand; others are invalid.
inline bool IsValidGoalIndex(int32_t goal) { return goal >= 0 && goal <= 3; }
// Match targets 0 root, 1 body, 2-5 the goals.
inline bool IsValidTargetIndex(int32_t target) { return target >= 0 && target <= 5; }

// The goal rotation scripts see: the stored rotation times the goal's offset, normalised; and its
// inverse for a write.
Kinemor::float4 GetIKGoalRotation(const Kinemor::HumanPose& pose, int32_t goal);
void SetIKGoalRotation(Kinemor::HumanPose& pose, int32_t goal, const Kinemor::float4& rotation);
// The look-at weights: (clamp, weight × body, weight × head, weight × eyes).
void SetLookAtWeights(Kinemor::HumanPose& pose, float weight, float body, float head, float eyes, float clamp);

// A target-matching request and its progress, as the animator keeps it.
struct TargetMatch
{
    float m_StartTime = -1.0f; // negative: no match
    int32_t m_MatchedState = -1;
    Kinemor::float4 m_Position = Kinemor::float4(0.0f, 0.0f, 0.0f, 0.0f);
    Kinemor::float4 m_Rotation = Kinemor::float4(0.0f, 0.0f, 0.0f, 1.0f);
    Kinemor::float4 m_PositionWeight = Kinemor::float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_RotationWeight = 0.0f;
    bool m_Complete = false; // complete the correction at the next evaluation

    bool IsRunning() const { return m_StartTime >= 0.0f; }
    void End()
    {
        m_StartTime = -1.0f;
        m_MatchedState = -1;
    }
};

// The window of a request made at normalised state time stateTime: its start and the normalised
// target time (whole loops of the state added); false when the window lies beyond the end of a
// state that does not loop.
bool ComputeMatchWindow(float stateTime, float startTime, float targetTime, bool loops, float& start, float& end);

// The share of the remaining correction one frame applies. A complete request applies all of it; a
// step without time (delta 0 or less) none; a state without duration, or a target time already
// reached, all of it.
float TargetMatchingFraction(float deltaTime, float duration, float normalizedTime, float targetTime, bool complete);

// Bends the frame's root motion dx (in the avatar frame avatarX, with human scale humanScale) by
// fraction f towards the match: target (p, r) relative to the moved root is carried to world
// space, its rotation error turned by f × rotation weight, its position error moved by f along the
// moved root's axes times the position weights. dx's scale is kept.
void ApplyTargetMatching(Kinemor::xform& dx, const Kinemor::xform& avatarX, float humanScale,
                         const Kinemor::xform& target, const TargetMatch& match, float f);
