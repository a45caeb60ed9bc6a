#include "Runtime/Animator/AnimatorIK.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <algorithm>
#include <cmath>

using namespace Kinemor;

float4 GetIKGoalRotation(const HumanPose& pose, int32_t goal)
{
    if (!IsValidGoalIndex(goal))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return normalize(qmul(pose.m_GoalArray[goal].m_X.q, HumanGetGoalOrientationOffset(uint32_t(goal))));
}

void SetIKGoalRotation(HumanPose& pose, int32_t goal, const float4& rotation)
{
    if (!IsValidGoalIndex(goal))
        return;
    pose.m_GoalArray[goal].m_X.q = normalize(qmul(rotation, conj(HumanGetGoalOrientationOffset(uint32_t(goal)))));
}

void SetLookAtWeights(HumanPose& pose, float weight, float body, float head, float eyes, float clamp)
{
    pose.m_LookAtWeight.y = weight * body;
    pose.m_LookAtWeight.z = weight * head;
    pose.m_LookAtWeight.w = weight * eyes;
    pose.m_LookAtWeight.x = clamp;
}

bool ComputeMatchWindow(float stateTime, float startTime, float targetTime, bool loops, float& start, float& end)
{
    float whole = 0.0f;
    const float fraction = std::modf(stateTime, &whole);
    end = targetTime + whole;
    start = startTime + whole;
    if (startTime < fraction)
    {
        if (targetTime > fraction)
            start = fraction + whole; // the window is open: start now
        else
        {
            start += 1.0f; // the window has passed: the next loop
            end += 1.0f;
        }
    }
    if (!loops && targetTime < start)
        return false;
    if (end < start)
        end += 1.0f;
    return true;
}

float TargetMatchingFraction(float deltaTime, float duration, float normalizedTime, float targetTime, bool complete)
{
    if (complete)
        return 1.0f;
    if (!(deltaTime > 0.0f))
        return 0.0f;
    if (!(duration > 0.0f))
        return 1.0f;
    const float remaining = targetTime - normalizedTime;
    if (!(remaining > 0.0f))
        return 1.0f;
    const float f = (deltaTime / duration) / remaining;
    return std::min(std::max(f, 0.0f), 1.0f);
}

void ApplyTargetMatching(xform& dx, const xform& avatarX, float humanScale, const xform& target, const TargetMatch& match,
                         float f)
{
    const float4& P = avatarX.t;
    const float4& R = avatarX.q;
    const float4& S = avatarX.s;
    const float h = humanScale;
    // The root after this frame's motion, and the target in world space.
    const float4 scaledT = mul(S, dx.t);
    const float4 Pm = add(P, rot(R, float4(h * scaledT.x, h * scaledT.y, h * scaledT.z, 0.0f)));
    const float4 Rm = normalize(qmul(R, dx.q));
    const float4 Wp = add(Pm, rot(Rm, mul(mul(S, dx.s), target.t)));
    const float4 Wr = normalize(qmul(Rm, target.q));

    // Rotation: a normalised linear step from the identity towards the error.
    float4 d = normalize(qmul(match.m_Rotation, conj(Wr)));
    if (d.w < 0.0f)
        d = float4(-d.x, -d.y, -d.z, -d.w);
    const float k = f * match.m_RotationWeight;
    const float4 c = normalize(float4(d.x * k, d.y * k, d.z * k, 1.0f + (d.w - 1.0f) * k));
    const float4 Q = dx.q;
    dx.q = normalize(qmul(qmul(qmul(conj(R), c), R), Q));

    // Translation, from the target position before the rotation step.
    const float4 error = sub(match.m_Position, Wp);
    const float4 e(f * error.x, f * error.y, f * error.z, 0.0f);
    const float4 v = rot(conj(Rm), e);
    const float4 w = mul(match.m_PositionWeight, v);
    const float4 local = rot(Q, float4(S.x != 0.0f ? w.x / S.x : 0.0f, S.y != 0.0f ? w.y / S.y : 0.0f,
                                       S.z != 0.0f ? w.z / S.z : 0.0f, 0.0f));
    if (h != 0.0f)
        dx.t = float4(dx.t.x + local.x / h, dx.t.y + local.y / h, dx.t.z + local.z / h, 0.0f);
}
