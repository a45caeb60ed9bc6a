// The animator's script access to a human's IK goals, look-at and body, and target matching.
#include "Runtime/Animator/Animator.h"

#include "Runtime/Animator/AnimatorIK.h"
#include "Runtime/Animator/AvatarConstant.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Core/Log/LogAssert.h"

using Kinemor::float4;

namespace
{
Vector3f IKVector(const float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf IKQuaternion(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
float4 IKFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }
} // namespace

// The evaluated pose scripts work on; null without live records.
static Kinemor::HumanPose* IKPoseOf(const AnimatorEvaluationState& state)
{
    return state.m_Memory && state.m_Output ? state.m_Output->m_HumanPose : nullptr;
}

static Kinemor::HumanGoal* IKGoalOf(const AnimatorEvaluationState& state, int goal, int32_t instanceID)
{
    Kinemor::HumanPose* pose = IKPoseOf(state);
    if (!pose)
        return nullptr;
    if (!IsValidGoalIndex(goal))
    {
        VOREL_ERROR_OBJECT("Invalid Goal Index", instanceID);
        return nullptr;
    }
    return &pose->m_GoalArray[goal];
}

Vector3f Animator::GetIKPosition(int goal) const
{
    const Kinemor::HumanGoal* g = IKGoalOf(m_EvaluationState, goal, GetInstanceID());
    return g ? IKVector(g->m_X.t) : Vector3f(0, 0, 0);
}

void Animator::SetIKPosition(int goal, const Vector3f& position)
{
    if (Kinemor::HumanGoal* g = IKGoalOf(m_EvaluationState, goal, GetInstanceID()))
        g->m_X.t = float4(position.x, position.y, position.z, 0.0f);
}

Quaternionf Animator::GetIKRotation(int goal) const
{
    Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState);
    if (!IKGoalOf(m_EvaluationState, goal, GetInstanceID()))
        return Quaternionf(0, 0, 0, 1);
    return IKQuaternion(GetIKGoalRotation(*pose, goal));
}

void Animator::SetIKRotation(int goal, const Quaternionf& rotation)
{
    Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState);
    if (IKGoalOf(m_EvaluationState, goal, GetInstanceID()))
        SetIKGoalRotation(*pose, goal, IKFloat4(rotation));
}

float Animator::GetIKPositionWeight(int goal) const
{
    const Kinemor::HumanGoal* g = IKGoalOf(m_EvaluationState, goal, GetInstanceID());
    return g ? g->m_WeightT : 0.0f;
}

void Animator::SetIKPositionWeight(int goal, float weight)
{
    if (Kinemor::HumanGoal* g = IKGoalOf(m_EvaluationState, goal, GetInstanceID()))
        g->m_WeightT = weight;
}

float Animator::GetIKRotationWeight(int goal) const
{
    const Kinemor::HumanGoal* g = IKGoalOf(m_EvaluationState, goal, GetInstanceID());
    return g ? g->m_WeightR : 0.0f;
}

void Animator::SetIKRotationWeight(int goal, float weight)
{
    if (Kinemor::HumanGoal* g = IKGoalOf(m_EvaluationState, goal, GetInstanceID()))
        g->m_WeightR = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState))
        pose->m_LookAtPosition = float4(position.x, position.y, position.z, 0.0f);
}

void Animator::SetLookAtClampWeight(float weight)
{
    if (Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState))
        pose->m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState))
        pose->m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState))
        pose->m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState))
        pose->m_LookAtWeight.w = weight;
}

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp)
{
    SetLookAtBodyWeight(weight * body);
    SetLookAtHeadWeight(weight * head);
    SetLookAtEyesWeight(weight * eyes);
    SetLookAtClampWeight(clamp);
}

Vector3f Animator::GetBodyPosition() const
{
    Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState);
    return pose && IsHumanConstant() ? IKVector(pose->m_RootX.t) : Vector3f(0, 0, 0);
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState);
    if (pose && IsHumanConstant())
        pose->m_RootX.t = float4(position.x, position.y, position.z, 0.0f);
}

Quaternionf Animator::GetBodyRotation() const
{
    Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState);
    return pose && IsHumanConstant() ? IKQuaternion(Kinemor::normalize(pose->m_RootX.q)) : Quaternionf(0, 0, 0, 1);
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    Kinemor::HumanPose* pose = IKPoseOf(m_EvaluationState);
    if (pose && IsHumanConstant())
        pose->m_RootX.q = IKFloat4(rotation);
}

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int targetIndex,
                           const Vector3f& positionWeight, float rotationWeight, float startNormalizedTime,
                           float targetNormalizedTime)
{
    if (targetIndex > 5)
    {
        VOREL_ERROR_OBJECT("Invalid Target Index", GetInstanceID());
        return;
    }
    if (m_MatchStartTime >= 0.0f || !IsInitialized() || GetLayerCount() == 0 || IsInTransition(0))
        return;
    AnimatorStateInfo info;
    if (!GetAnimatorStateInfo(0, true, info))
        return;
    float start = 0.0f, end = 0.0f;
    if (!ComputeMatchWindow(info.normalizedTime, startNormalizedTime, targetNormalizedTime, info.loop != 0, start, end))
        return;
    m_MatchPositionWeight = positionWeight;
    m_MatchRotationWeight = rotationWeight;
    m_MatchStartTime = start;
    m_MatchedState = info.nameHash;
    m_MatchPosition = position;
    const float square = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    m_MatchRotation = square > 0.0f ? rotation : Quaternionf(0, 0, 0, 1);
    m_EvaluationState.m_Input->m_TargetIndex = targetIndex;
    m_EvaluationState.m_Input->m_TargetNormalizedTime = end;
}

void Animator::InterruptMatchTarget(bool complete)
{
    if (complete)
    {
        m_CompleteMatch = true;
        return;
    }
    m_MatchStartTime = -1.0f;
    m_MatchedState = -1;
}

void Animator::SetTarget(int targetIndex, float targetNormalizedTime)
{
    if (targetIndex > 5)
    {
        VOREL_ERROR_OBJECT("Invalid Target Index", GetInstanceID());
        return;
    }
    if (!m_EvaluationState.m_Memory || !m_EvaluationState.m_Input)
        return;
    if (m_MatchStartTime >= 0.0f)
    {
        VOREL_ERROR_OBJECT("Calling Animator::SetTarget while already Matching Target does not have any effect",
                           GetInstanceID());
        return;
    }
    m_EvaluationState.m_Input->m_TargetIndex = targetIndex;
    m_EvaluationState.m_Input->m_TargetNormalizedTime = targetNormalizedTime;
}

Quaternionf Animator::GetTargetRotation() const
{
    const AnimatorInput* input = m_EvaluationState.m_Input;
    if (!input || input->m_TargetIndex < 2 || input->m_TargetIndex > 5)
        return m_TargetRotation;
    const float4 offset = Kinemor::HumanGetGoalOrientationOffset(uint32_t(input->m_TargetIndex - 2));
    return IKQuaternion(Kinemor::qmul(IKFloat4(m_TargetRotation), offset));
}
