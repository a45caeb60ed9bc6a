#include "Runtime/Animator/AnimatorRootMotion.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

using namespace Kinemor;
using AnimatorBindings::EvaluationConstant;
using AnimatorBindings::SkeletonBinding;

namespace
{
// The binding triple of a chain node; null when the chain entry names no bound avatar node.
const SkeletonBinding* ChainBinding(const EvaluationConstant& constant, const AvatarConstant& avatar, uint32_t j)
{
    const int32_t* indices = avatar.m_RootMotionSkeletonIndexArray.Get();
    if (!indices || j >= avatar.m_RootMotionSkeletonIndexCount)
        return nullptr;
    const int32_t k = indices[j];
    if (k < 0 || uint32_t(k) >= constant.m_SkeletonBindingCount || !constant.m_SkeletonBindings)
        return nullptr;
    return &constant.m_SkeletonBindings[k];
}
} // namespace

void RemoveRootMotionFromNode(const EvaluationConstant& constant, const xform& motion, ValueArray& values,
                              SkeletonPose& local, SkeletonPose& global)
{
    const AvatarConstant* avatar = constant.m_Avatar;
    const Skeleton* chain = avatar ? avatar->m_RootMotionSkeleton.Get() : nullptr;
    const SkeletonPose* reference = avatar ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    if (!chain || chain->m_Count < 2 || local.m_Count < chain->m_Count || global.m_Count < chain->m_Count ||
        !reference)
        return;
    const uint32_t n = chain->m_Count;
    const uint32_t last = n - 1;
    const int32_t* indices = avatar->m_RootMotionSkeletonIndexArray.Get();
    xform* L = local.m_X.Get();

    // The chain below its root from the values, the reference pose where a channel has no value.
    for (uint32_t j = 1; j < n; ++j)
    {
        const int32_t k = j < avatar->m_RootMotionSkeletonIndexCount ? indices[j] : -1;
        if (k < 0 || uint32_t(k) >= reference->m_Count)
            continue;
        const xform& r = reference->m_X.Get()[k];
        const SkeletonBinding* b = ChainBinding(constant, *avatar, j);
        const int32_t p = b ? b->m_PositionIndex : -1, q = b ? b->m_RotationIndex : -1, s = b ? b->m_ScaleIndex : -1;
        L[j].t = p >= 0 && uint32_t(p) < values.m_PositionCount ? values.m_PositionValues.Get()[p] : r.t;
        L[j].q = q >= 0 && uint32_t(q) < values.m_QuaternionCount ? values.m_QuaternionValues.Get()[q] : r.q;
        L[j].s = s >= 0 && uint32_t(s) < values.m_ScaleCount ? values.m_ScaleValues.Get()[s] : r.s;
    }
    L[0] = xform();
    PoseLocalToGlobal(*chain, local, global);

    // The chain root at the motion; the chain above the node follows it, the node keeps its world
    // placement.
    L[0] = motion;
    if (avatar->m_RootMotionBoneIndex >= 1 && n >= 3)
        ChainLocalToGlobal(*chain, local, global, int32_t(n - 2), 0);
    else
        global.m_X.Get()[0] = motion;
    ChainGlobalToLocal(*chain, global, local, int32_t(last), int32_t(last));
    L[0] = xform();

    for (uint32_t j = 1; j < n; ++j)
        if (const SkeletonBinding* b = ChainBinding(constant, *avatar, j))
        {
            if (b->m_PositionIndex >= 0 && uint32_t(b->m_PositionIndex) < values.m_PositionCount)
                values.m_PositionValues.Get()[b->m_PositionIndex] = L[j].t;
            if (b->m_RotationIndex >= 0 && uint32_t(b->m_RotationIndex) < values.m_QuaternionCount)
                values.m_QuaternionValues.Get()[b->m_RotationIndex] = L[j].q;
            if (b->m_ScaleIndex >= 0 && uint32_t(b->m_ScaleIndex) < values.m_ScaleCount)
                values.m_ScaleValues.Get()[b->m_ScaleIndex] = L[j].s;
        }
}

void RemoveRootMotionFromValues(const EvaluationConstant& constant, const RootMotionRecord& motion, ValueArray& values,
                                AnimatorScratch& scratch)
{
    if (!scratch.m_RootMotionLocalPose || !scratch.m_RootMotionGlobalPose)
        return;
    SkeletonPose& local = *scratch.m_RootMotionLocalPose;
    SkeletonPose& global = *scratch.m_RootMotionGlobalPose;
    if (ControllerScratch* controller = scratch.m_ControllerScratch)
    {
        if (controller->m_StartValues)
            RemoveRootMotionFromNode(constant, motion.m_MotionStartX, *controller->m_StartValues, local, global);
        if (controller->m_StopValues)
            RemoveRootMotionFromNode(constant, motion.m_MotionStopX, *controller->m_StopValues, local, global);
    }
    RemoveRootMotionFromNode(constant, motion.m_MotionX, values, local, global);
}

void IntegrateAvatarX(const AvatarConstant& avatar, const AnimatorInput&, const AnimatorOutput& output,
                      AnimatorMemory& memory)
{
    const Human* human = avatar.m_Human.Get();
    const bool isHuman = human && human->m_Skeleton.Get() && human->m_Skeleton.Get()->m_Count > 0;
    if ((!isHuman && avatar.m_RootMotionBoneIndex == -1) || !output.m_Motion)
        return;
    xform delta = output.m_Motion->m_DX;
    if (isHuman)
        delta.t = Kinemor::mul(delta.t, float4(human->m_Scale, human->m_Scale, human->m_Scale, human->m_Scale));
    memory.m_AvatarX = Kinemor::mul(memory.m_AvatarX, delta);
}
