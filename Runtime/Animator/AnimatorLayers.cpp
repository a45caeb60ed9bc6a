#include "Runtime/Animator/AnimatorLayers.h"

#include "Runtime/Animator/AnimatorClipValues.h"
#include "Runtime/Animator/AnimatorRootMotion.h"
#include "Runtime/Animator/AnimatorHumanStages.h"
#include "Runtime/Animator/Kinemor/ClipRootMotion.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanClip.h"
#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/ValueArrayBlend.h"

#include <algorithm>
#include <cmath>

using namespace Kinemor;
using AnimatorBindings::EvaluationConstant;

namespace
{
const uint32_t kLayerWithoutMachine = 0xFFFFFFFFu;

// The facts of the avatar every step asks for.
struct AvatarTraits
{
    bool m_Human = false;
    bool m_RootMotionNode = false;
    bool HasMotion() const { return m_Human || m_RootMotionNode; }
};

AvatarTraits TraitsOf(const EvaluationConstant& constant)
{
    AvatarTraits traits;
    if (const AvatarConstant* avatar = constant.m_Avatar)
    {
        traits.m_Human = AvatarIsHuman(*avatar);
        traits.m_RootMotionNode = AvatarHasRootMotionNode(*avatar);
    }
    return traits;
}

bool FullWeight(float w)
{
    return std::fabs(w - 1.0f) < 1e-6f;
}

const LayerConstant* LayerAt(const ControllerConstant& controller, uint32_t layer)
{
    return layer < controller.m_LayerCount ? controller.m_LayerArray.Get()[layer].Get() : nullptr;
}

// The layer's state machine index when it names one of the controller's machines and the scratch
// holds its output; kLayerWithoutMachine otherwise.
uint32_t StateMachineOf(const ControllerConstant& controller, const ControllerScratch& scratch,
                        const LayerConstant& layer)
{
    const uint32_t s = layer.m_StateMachineIndex;
    if (s == kLayerWithoutMachine || s >= controller.m_StateMachineCount || s >= scratch.m_StateMachineCount ||
        !scratch.m_StateMachineOutputs[s])
        return kLayerWithoutMachine;
    return s;
}

StateMachineMemory* StateMachineMemoryAt(ControllerMemory& memory, uint32_t s)
{
    return s < memory.m_StateMachineCount ? memory.m_StateMachineMemory.Get()[s].Get() : nullptr;
}

BlendingState* SnapshotAt(ControllerMemory& memory, uint32_t layer)
{
    BlendingState* states = memory.m_InteruptedTransitionsBlendingStateArray.Get();
    return states && layer < memory.m_LayerCount ? &states[layer] : nullptr;
}

// The leaves of motion set m of one state result; null when it has none.
const MotionSetOutput* LeavesOf(const StateMachineOutput& output, const StateOutput& state, uint32_t m)
{
    if (!state.m_MotionSetOutputArray || m >= output.m_MotionSetCount)
        return nullptr;
    const MotionSetOutput& leaves = state.m_MotionSetOutputArray[m];
    return leaves.m_Count ? &leaves : nullptr;
}

const float kLayersFloatMax = 3.40282347e+38f;

float LayerRcp(float v)
{
    const float r = 1.0f / v;
    return std::min(std::max(r, -kLayersFloatMax), kLayersFloatMax);
}

float LayerLength3(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float4 PivotLerp(const float4& a, const float4& b, float w)
{
    return float4(a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, 0.0f);
}

const Human* LayerHumanOf(const EvaluationConstant& constant)
{
    return constant.m_Avatar ? constant.m_Avatar->m_Human.Get() : nullptr;
}

// True when the animator's value space is empty (a humanoid whose clips drive only human values,
// say): every value array and mask of its records is made from that space and has no entries, so
// the value steps of the pass have nothing to read or write and are left out.
bool WithoutValues(const EvaluationConstant& constant)
{
    return constant.m_DynamicValuesConstant && constant.m_DynamicValuesConstant->m_Count == 0;
}

bool FullBodyMask(const HumanPoseMask& mask)
{
    HumanPoseMask full;
    FullHumanPoseMask(full);
    return mask.m_Word0 == full.m_Word0 && mask.m_Word1 == full.m_Word1;
}
} // namespace

void CopyCurveDrivenParameters(const ValueArrayConstant& dynamicConstant, const ValueArray& dynamicValues,
                               const ValueArrayConstant& parameterConstant, ValueArray& parameters,
                               const int32_t* parameterRemap, uint32_t parameterCount)
{
    if (!parameterRemap)
        return;
    const ValueConstant* from = dynamicConstant.m_ValueArray.Get();
    const ValueConstant* to = parameterConstant.m_ValueArray.Get();
    const uint32_t count = parameterCount < parameterConstant.m_Count ? parameterCount : parameterConstant.m_Count;
    for (uint32_t p = 0; p < count; ++p)
    {
        const int32_t j = parameterRemap[p];
        if (j < 0 || uint32_t(j) >= dynamicConstant.m_Count || from[j].m_Type != to[p].m_Type)
            continue;
        const uint32_t a = from[j].m_Index, b = to[p].m_Index;
        switch (GetValueKind(to[p].m_Type))
        {
            case kFloatKind:
                if (a < dynamicValues.m_FloatCount && b < parameters.m_FloatCount)
                    parameters.m_FloatValues.Get()[b] = dynamicValues.m_FloatValues.Get()[a];
                break;
            case kIntKind:
                if (a < dynamicValues.m_IntCount && b < parameters.m_IntCount)
                    parameters.m_IntValues.Get()[b] = dynamicValues.m_IntValues.Get()[a];
                break;
            case kBoolKind:
                if (a < dynamicValues.m_BoolCount && b < parameters.m_BoolCount)
                    parameters.m_BoolValues.Get()[b] = dynamicValues.m_BoolValues.Get()[a];
                break;
            case kPositionKind:
                if (a < dynamicValues.m_PositionCount && b < parameters.m_PositionCount)
                    parameters.m_PositionValues.Get()[b] = dynamicValues.m_PositionValues.Get()[a];
                break;
            case kQuaternionKind:
                if (a < dynamicValues.m_QuaternionCount && b < parameters.m_QuaternionCount)
                    parameters.m_QuaternionValues.Get()[b] = dynamicValues.m_QuaternionValues.Get()[a];
                break;
            case kScaleKind:
                if (a < dynamicValues.m_ScaleCount && b < parameters.m_ScaleCount)
                    parameters.m_ScaleValues.Get()[b] = dynamicValues.m_ScaleValues.Get()[a];
                break;
            default: break;
        }
    }
}

bool BlendLayerValues(const ValueArray& defaults, const ValueArrayMask& layerMask, const LayerBlendInputs& candidates,
                      uint32_t count, ValueArray& result, ValueArray* snapshotValues, ValueArrayMask* snapshotMask,
                      ValueArray* directOutput, bool additive)
{
    bool wroteDirectly = false;
    if (count == 1 && FullWeight(candidates.m_Weights[0]))
    {
        wroteDirectly = directOutput != nullptr;
        if (!wroteDirectly)
            ValueArrayCopyMasked(*candidates.m_Values[0], result, layerMask);
    }
    else if (count > 0)
    {
        // Candidate 0 was sampled straight into the direct output; it takes that place for the blend,
        // unless the blend writes there too: then it moves back to its own array first.
        ValueArray* sampled = candidates.m_Values[0];
        if (directOutput == &result)
            ValueArrayCopy(*directOutput, *sampled);
        else if (directOutput)
            candidates.m_Values[0] = directOutput;
        ValueArrayBlend(additive ? nullptr : &defaults, result, candidates.m_Values, candidates.m_Weights, count,
                        layerMask);
        candidates.m_Values[0] = sampled;
    }
    else
        ValueArrayCopyMasked(defaults, result, layerMask);

    if (snapshotValues && snapshotMask)
    {
        // A layer written directly holds its result in the output, not in result.
        ValueArrayCopyMasked(wroteDirectly ? *directOutput : result, *snapshotValues, layerMask);
        CopyValueArrayMask(*snapshotMask, layerMask);
    }
    return wroteDirectly;
}

void BlendLayerMotion(const LayerBlendInputs& candidates, uint32_t count, RootMotionRecord& result,
                      RootMotionRecord* snapshot, bool rootMotionNode, bool human, const HumanPoseMask& bodyMask)
{
    if (!candidates.m_Motions)
        return;
    if (count == 1 && FullWeight(candidates.m_Weights[0]))
        CopyRootMotionRecord(result, *candidates.m_Motions[0], rootMotionNode, human, bodyMask);
    else if (count > 0)
        BlendRootMotionRecords(result, candidates.m_Motions, candidates.m_Weights, count, rootMotionNode, human,
                               bodyMask);
    if (snapshot)
        CopyRootMotionRecord(*snapshot, result, rootMotionNode, human, bodyMask);
}

void ApplyLayerMotion(const RootMotionRecord& layer, uint32_t layerIndex, float weight, bool additive,
                      RootMotionRecord& out, bool layerRootMotion, bool human, const HumanPoseMask& bodyMask)
{
    if (layerIndex == 0)
        out = layer;
    else if (weight > 0.0f)
    {
        if (additive)
            ApplyAdditiveMotionLayer(out, layer, weight, layerRootMotion, human, bodyMask);
        else
            ApplyOverrideMotionLayer(out, layer, weight, layerRootMotion, human, bodyMask);
    }
}

void BlendLayerHumanPose(const LayerBlendInputs& candidates, uint32_t count, HumanPose& result, HumanPose* snapshot)
{
    if (!candidates.m_HumanPoses)
        return;
    if (count == 1 && FullWeight(candidates.m_Weights[0]))
        HumanPoseCopy(result, *candidates.m_HumanPoses[0]);
    else if (count > 0)
        HumanPoseBlend(result, candidates.m_HumanPoses, candidates.m_Weights, count);
    if (snapshot)
        HumanPoseCopy(*snapshot, result);
}

void ApplyLayerHumanPose(const Human& human, const HumanPose& layer, const HumanPoseMask& bodyMask, uint32_t layerIndex,
                         float weight, bool additive, HumanPose& all, HumanPose& body)
{
    if (layerIndex == 0)
    {
        HumanPoseCopyMasked(body, layer, bodyMask);
        HumanPoseCopyMasked(all, layer, bodyMask);
        return;
    }
    if (!(weight > 0.0f))
        return;
    HumanPoseMask mask = bodyMask;
    if (!human.m_HasLeftHand)
        mask.Set(kHumanPoseMaskLeftHandBit, false);
    if (!human.m_HasRightHand)
        mask.Set(kHumanPoseMaskRightHandBit, false);
    const bool movesBody = mask.Test(kHumanPoseMaskRootBit);
    if (additive)
    {
        HumanPoseBlendAdditive(all, layer, weight, mask);
        if (movesBody)
            HumanPoseBlendAdditive(body, layer, weight, mask);
    }
    else
    {
        HumanPoseBlendOverride(all, layer, weight, mask);
        if (movesBody)
            HumanPoseBlendOverride(body, layer, weight, mask);
    }
}

void AccumulateFeetSpeeds(const LayerBlendInputs& candidates, uint32_t count, float deltaTime, float4& speeds,
                          bool turning)
{
    if (!candidates.m_Motions || !candidates.m_HumanPoses || deltaTime == 0.0f)
        return;
    const float dt = std::fabs(deltaTime);
    for (uint32_t j = 0; j < count; ++j)
    {
        const RootMotionRecord& motion = *candidates.m_Motions[j];
        const HumanPose& pose = *candidates.m_HumanPoses[j];
        const xform& dx = motion.m_DX;
        for (int side = 0; side < 2; ++side)
        {
            const xform& before = side == 0 ? motion.m_PrevLeftFootX : motion.m_PrevRightFootX;
            const xform& goal = pose.m_GoalArray[side].m_X;
            const float4 p = add(dx.t, rot(dx.q, mul(dx.s, goal.t)));
            float4 d = rot(conj(before.q), sub(p, before.t));
            // A unit scale's reciprocal and the products by it are exact.
            if (!(before.s.x == 1.0f && before.s.y == 1.0f && before.s.z == 1.0f))
                d = float4(LayerRcp(before.s.x) * d.x, LayerRcp(before.s.y) * d.y, LayerRcp(before.s.z) * d.z, 0.0f);
            const float linear = LayerLength3(d) / dt;
            float& l = side == 0 ? speeds.x : speeds.z;
            if (std::isfinite(linear))
                l = std::max(l, linear);
            if (!turning)
                continue;
            const float4 turn = normalize(qmul(conj(before.q), qmul(dx.q, goal.q)));
            const float angular = LayerLength3(RotationVector(turn)) / dt;
            float& a = side == 0 ? speeds.y : speeds.w;
            if (std::isfinite(angular))
                a = std::max(a, angular);
        }
    }
}

void UpdatePivotAndPredictAvatar(const Human& human, const AnimatorInput& input, AnimatorOutput& output,
                                 AnimatorMemory& memory, AnimatorScratch& scratch)
{
    if (!output.m_Motion || !output.m_HumanPose)
        return;
    RootMotionRecord& d = *output.m_Motion;
    if (!memory.m_FirstEval)
    {
        const float4 previous = PivotLerp(d.m_PrevLeftFootX.t, d.m_PrevRightFootX.t, memory.m_PivotWeight);
        const float w = input.m_FeetPivotWeight;
        const float4 v((memory.m_Pivot.x - previous.x) * w, 0.0f, (memory.m_Pivot.z - previous.z) * w, 0.0f);
        d.m_DX.t = add(d.m_DX.t, rot(d.m_DX.q, mul(d.m_DX.s, v)));
        d.m_DX.t.w = 0.0f;
    }
    const float left = scratch.m_FeetSpeeds.x, right = scratch.m_FeetSpeeds.z;
    const float weight = (left + 0.25f) / (left + right + 0.5f);
    memory.m_PivotWeight = std::isfinite(weight) ? std::min(std::max(weight, 0.0f), 1.0f) : 0.5f;
    memory.m_Pivot = PivotLerp(output.m_HumanPose->m_GoalArray[0].m_X.t, output.m_HumanPose->m_GoalArray[1].m_X.t,
                           memory.m_PivotWeight);
    xform step = d.m_DX;
    step.t = float4(step.t.x * human.m_Scale, step.t.y * human.m_Scale, step.t.z * human.m_Scale, 0.0f);
    scratch.m_NextAvatarX = mul(memory.m_AvatarX, step);
}

void EvaluateLayerClips(const EvaluationConstant& constant, const AnimatorInput& input, uint32_t layerIndex,
                        bool additive, LayerStateResult which, uint32_t& count, AnimatorScratch& scratch,
                        AnimatorOutput* directOutput, AnimationSetState& setState, float* weights, float stateWeight)
{
    const ControllerConstant* controller = constant.m_Controller;
    const AnimationSet* set = constant.m_AnimationSet;
    ControllerScratch* cs = scratch.m_ControllerScratch;
    const LayerConstant* layer = controller ? LayerAt(*controller, layerIndex) : nullptr;
    if (!layer || !set || !cs || !cs->m_BlendInputs || !constant.m_DynamicValuesDefault)
        return;
    const uint32_t s = StateMachineOf(*controller, *cs, *layer);
    if (s == kLayerWithoutMachine || layerIndex >= set->m_LayerCount)
        return;
    const StateMachineOutput& machine = *cs->m_StateMachineOutputs[s];
    const StateOutput& state = which == LayerStateResult::kCurrent ? machine.m_Left : machine.m_Right;
    const MotionSetOutput* leaves = LeavesOf(machine, state, layer->m_StateMachineMotionSetIndex);
    if (!leaves)
        return;

    const AvatarTraits traits = TraitsOf(constant);
    const bool values = !WithoutValues(constant);
    LayerBlendInputs& candidates = *cs->m_BlendInputs;
    const ValueArray& defaults = *constant.m_DynamicValuesDefault;
    const uint32_t slotCount = set->m_ClipCount[layerIndex];
    AnimationSetEntry* slots = set->m_ClipArray[layerIndex];
    const bool stateHasMemories = layerIndex < setState.m_LayerCount && setState.m_ClipMemories &&
                                  setState.m_ClipMemories[layerIndex];
    ClipOutput noCurves; // the sampled values of a set whose clips have none

    for (uint32_t k = 0; k < leaves->m_Count && count < candidates.m_Capacity; ++k)
    {
        const int32_t position = leaves->m_ClipIndexArray[k];
        if (position < 0 || uint32_t(position) >= slotCount || !slots)
            continue;
        const AnimationSetEntry& slot = slots[position];
        const ClipMuscleConstant* clip = slot.m_Clip;
        if (!clip)
            continue;
        ClipMemory* clipMemory = stateHasMemories && uint32_t(position) < setState.m_ClipCount[layerIndex]
                                     ? setState.m_ClipMemories[layerIndex][position]
                                     : nullptr;

        ClipSampleInput sample;
        sample.m_Time = state.m_StateNormalizedTime;
        sample.m_PreviousTime = state.m_StatePreviousTime;
        sample.m_TargetIndex = 0;
        sample.m_TargetTime = 1.0f;
        sample.m_Reverse = leaves->m_ReverseArray[k];
        sample.m_Mirror = leaves->m_MirrorArray[k];
        sample.m_CycleOffset = leaves->m_CycleOffsetArray[k];

        RootMotionRecord* motion = traits.HasMotion() && candidates.m_Motions ? candidates.m_Motions[count] : nullptr;
        // A humanoid clip's motion curves at the previous time are sampled with its previous root
        // and feet, at the current time read from the values sampled then.
        const HumanClipPlan* plan = slot.m_HumanPlan.m_Made ? &slot.m_HumanPlan : nullptr;
        const bool humanMotionCurves =
            motion && traits.m_Human && (plan ? plan->m_MotionCurves : HasMotionCurves(*clip));
        xform previousMotion, currentMotion;
        if (motion)
        {
            if (humanMotionCurves)
                StorePreviousMotionRootAndFeet(*clip, sample, *motion, clipMemory, previousMotion);
            else if (traits.m_Human)
                StorePreviousRootAndFeet(*clip, sample, *motion, clipMemory);
            else
                EvaluateGenericRootMotion(*clip, sample, *motion, clipMemory);
        }

        ValueArray& destination =
            directOutput && directOutput->m_DynamicValues && count == 0 ? *directOutput->m_DynamicValues
                                                                       : *candidates.m_Values[count];
        float normalized = 0.0f, whole = 0.0f;
        const float cycleOffset = clip->m_CycleOffset + sample.m_CycleOffset;
        const float time = ClipTimeFromNormalized(sample.m_Time, clip->m_StartTime, clip->m_StopTime, cycleOffset,
                                                  clip->m_LoopTime, sample.m_Reverse, normalized, whole);

        const ClipOutput* sampled = &noCurves;
        bool currentMotionRead = false;
        if (clipMemory && setState.m_ClipOutput && !clip->m_Clip.IsNull())
        {
            const Clip& curves = *clip->m_Clip.Get();
            ClipOutput& out = *setState.m_ClipOutput;
            SampleClip(curves, *clipMemory, time, out);
            sampled = &out;
            // SampleClip writes nothing into an output too small for the clip.
            const uint64_t written = uint64_t(clipMemory->m_StreamedCount) + curves.m_DenseClip.m_CurveCount +
                                     clipMemory->m_ConstantCount;
            if (humanMotionCurves && uint64_t(out.m_Count) >= written)
                currentMotionRead =
                    MotionXFromSampledValues(currentMotion, *clip, *clipMemory, out.m_Values.Get(), out.m_Count);
        }
        ValueArrayMask& clipMask = *cs->m_ClipMask;
        if (values)
        {
            ValuesFromClip(defaults, *sampled, slot, set->m_IntegerStride, destination, clipMask);
            OrValueArrayMask(*cs->m_LayerMask, clipMask);
        }

        const bool loopBlend = clip->m_LoopTime && clip->m_LoopBlend;
        if (values && (additive || loopBlend))
            ValueDeltasFromClip(*clip, slot, clipMask, *cs->m_StartValues, *cs->m_StopValues);

        if (motion)
        {
            if (traits.m_Human)
            {
                HumanPose* pose = candidates.m_HumanPoses ? candidates.m_HumanPoses[count] : nullptr;
                if (pose)
                {
                    ClipSampleInput target = sample;
                    target.m_TargetIndex = std::min(std::max(input.m_TargetIndex, 0), 5);
                    target.m_TargetTime = input.m_TargetNormalizedTime;
                    EvaluateHumanClip(*clip, target, sampled->m_Values.Get(), *motion, *pose, clipMemory,
                                      sampled->m_Count, humanMotionCurves ? &previousMotion : nullptr,
                                      currentMotionRead ? &currentMotion : nullptr, plan);
                    if (additive)
                    {
                        // An additive clip adds its change from its first frame, in its own frames.
                        const xform rootInverse = invMul(pose->m_RootX, xform());
                        for (HumanGoal& goal : pose->m_GoalArray)
                            goal.m_X = mul(rootInverse, goal.m_X);
                        pose->m_RootX = invMul(motion->m_MotionX, pose->m_RootX);
                        if (HumanPose* start = scratch.m_HumanPose)
                        {
                            HumanPoseFromValueDeltas(*clip, clip->m_ValueArrayDelta.Get(), *start,
                                                     clip->m_ValueArrayDeltaCount);
                            HumanPoseSub(*pose, *pose, *start);
                        }
                    }
                }
            }
            else
                RemoveRootMotionFromValues(constant, *motion, destination, scratch);

            const int32_t g = set->m_GravityWeightIndex;
            if (values && g >= 0 && uint32_t(g) < clipMask.m_FloatCount && uint32_t(g) < destination.m_FloatCount &&
                clipMask.m_FloatValues.Get()[g])
                motion->m_GravityWeight = destination.m_FloatValues.Get()[g];
            else
                motion->m_GravityWeight = clip->m_LoopBlendPositionY ? 1.0f : 0.0f;
        }

        if (values && additive)
            ValueArraySub(*cs->m_StartValues, destination, clipMask);
        if (values && loopBlend)
            ValueArrayAddWeightedDelta(*cs->m_StartValues, *cs->m_StopValues, destination, normalized, clipMask);

        const float weight = leaves->m_WeightArray[k] * stateWeight;
        weights[count] = weight;

        if (cs->m_EvaluatedClips && cs->m_EvaluatedClipCount < cs->m_EvaluatedClipCapacity)
        {
            float previousNormalized = 0.0f, previousWhole = 0.0f;
            EvaluatedClip& record = cs->m_EvaluatedClips[cs->m_EvaluatedClipCount++];
            record.m_ClipIndex = slot.m_ClipIndex;
            record.m_LayerIndex = int32_t(layerIndex);
            record.m_Weight = weight;
            record.m_StartTime =
                ClipTimeFromNormalized(sample.m_PreviousTime, clip->m_StartTime, clip->m_StopTime, cycleOffset,
                                       clip->m_LoopTime, sample.m_Reverse, previousNormalized, previousWhole);
            record.m_EndTime = time;
            record.m_Backwards = sample.m_Reverse;
        }
        ++count;
    }
}

uint32_t EvaluateLayer(const EvaluationConstant& constant, const AnimatorInput& input, uint32_t layerIndex,
                       BlendingState& layerResult, AnimatorMemory& memory, AnimatorScratch& scratch,
                       AnimatorOutput* directOutput, AnimationSetState& setState, bool& wroteDirectly,
                       HumanPose* humanInto)
{
    wroteDirectly = false;
    const ControllerConstant* controller = constant.m_Controller;
    ControllerScratch* cs = scratch.m_ControllerScratch;
    ControllerMemory* cm = memory.m_ControllerMemory.Get();
    const LayerConstant* layer = controller ? LayerAt(*controller, layerIndex) : nullptr;
    if (!layer || !cs || !cm || !cs->m_BlendInputs || !cs->m_LayerMask || !constant.m_DynamicValuesDefault ||
        layerResult.m_DynamicValuesBlending.IsNull())
        return 0;
    const bool values = !WithoutValues(constant);
    if (values)
        SetValueArrayMask(*cs->m_LayerMask, 0);
    const uint32_t s = StateMachineOf(*controller, *cs, *layer);
    StateMachineMemory* machineMemory = s != kLayerWithoutMachine ? StateMachineMemoryAt(*cm, s) : nullptr;
    if (!machineMemory)
        return 0;

    const AvatarTraits traits = TraitsOf(constant);
    const bool additive = layer->m_LayerBlendingMode == 1;
    const HumanPoseMask& bodyMask = layer->m_BodyMask;
    const StateMachineOutput& machine = *cs->m_StateMachineOutputs[s];
    const uint32_t m = layer->m_StateMachineMotionSetIndex;
    LayerBlendInputs& candidates = *cs->m_BlendInputs;
    BlendingState* snapshot = SnapshotAt(*cm, layerIndex);
    const bool snapshotComplete = snapshot && !snapshot->m_DynamicValuesBlending.IsNull() &&
                                  !snapshot->m_DynamicValuesBlendingMask.IsNull();
    const bool interrupted = machineMemory->m_InInterruptedTransition && snapshotComplete && candidates.m_Capacity;
    const float blend = machine.m_BlendFactor;
    uint32_t count = 0;

    if (interrupted)
    {
        // The frozen result of the interrupted transition, over every value it covered.
        candidates.m_Weights[0] = 1.0f - blend;
        ValueArrayCopy(*snapshot->m_DynamicValuesBlending.Get(), *candidates.m_Values[0]);
        CopyValueArrayMask(*cs->m_LayerMask, *snapshot->m_DynamicValuesBlendingMask.Get());
        if (traits.HasMotion() && candidates.m_Motions && !snapshot->m_MotionBlending.IsNull())
            CopyRootMotionRecord(*candidates.m_Motions[0], *snapshot->m_MotionBlending.Get(), traits.m_RootMotionNode,
                                 traits.m_Human, bodyMask);
        if (traits.m_Human && candidates.m_HumanPoses && !snapshot->m_HumanPoseBlending.IsNull())
            HumanPoseCopy(*candidates.m_HumanPoses[0], *snapshot->m_HumanPoseBlending.Get());
        count = 1;
    }
    // Layer 0 laid over nothing at weight 1 as an override leaves exactly its result under its mask
    // in the output, so its result is made there: a lone leaf is sampled into the output, several
    // are sampled aside and blended into it. An additive layer 0 samples its first clip there.
    const MotionSetOutput* currentLeaves = LeavesOf(machine, machine.m_Left, m);
    const MotionSetOutput* nextLeaves = LeavesOf(machine, machine.m_Right, m);
    ValueArray* outputValues = directOutput ? directOutput->m_DynamicValues : nullptr;
    const bool intoOutput = outputValues && !additive;
    const uint32_t leaves = (interrupted ? 1u : currentLeaves ? currentLeaves->m_Count : 0u) +
                            (nextLeaves ? nextLeaves->m_Count : 0u);
    AnimatorOutput* sampleInto = outputValues && (!intoOutput || leaves <= 1) ? directOutput : nullptr;

    if (!interrupted)
        EvaluateLayerClips(constant, input, layerIndex, additive, LayerStateResult::kCurrent, count, scratch,
                           sampleInto, setState, candidates.m_Weights, nextLeaves ? 1.0f - blend : 1.0f);
    const float nextWeight = currentLeaves || interrupted ? blend : 1.0f;
    EvaluateLayerClips(constant, input, layerIndex, additive, LayerStateResult::kNext, count, scratch, sampleInto,
                       setState, candidates.m_Weights, nextWeight);

    // Candidate 0 stands in the output only when it was sampled there.
    ValueArray* direct = sampleInto && !interrupted && count ? outputValues : nullptr;
    const bool keepSnapshot = machineMemory->m_InTransition && snapshotComplete;
    const bool wrote = values && BlendLayerValues(*constant.m_DynamicValuesDefault, *cs->m_LayerMask, candidates, count,
                                        intoOutput ? *outputValues : *layerResult.m_DynamicValuesBlending.Get(),
                                        keepSnapshot ? snapshot->m_DynamicValuesBlending.Get() : nullptr,
                                        keepSnapshot ? snapshot->m_DynamicValuesBlendingMask.Get() : nullptr, direct,
                                        additive);
    wroteDirectly = intoOutput || wrote;
    if (traits.HasMotion() && !layerResult.m_MotionBlending.IsNull())
        BlendLayerMotion(candidates, count, *layerResult.m_MotionBlending.Get(),
                         machineMemory->m_InTransition && snapshot ? snapshot->m_MotionBlending.Get() : nullptr,
                         traits.m_RootMotionNode, traits.m_Human, bodyMask);
    if (traits.m_Human && !layerResult.m_HumanPoseBlending.IsNull())
    {
        BlendLayerHumanPose(candidates, count, humanInto ? *humanInto : *layerResult.m_HumanPoseBlending.Get(),
                            machineMemory->m_InTransition && snapshot && !snapshot->m_HumanPoseBlending.IsNull()
                                ? snapshot->m_HumanPoseBlending.Get()
                                : nullptr);
        if (input.m_DeltaTime != 0.0f && count > 0)
            AccumulateFeetSpeeds(candidates, count, input.m_DeltaTime, scratch.m_FeetSpeeds, input.m_StabilizeFeet);
    }
    return count;
}

void EvaluateAvatarLayers(const EvaluationConstant& constant, const AnimatorInput& input, AnimatorOutput& output,
                          AnimatorMemory& memory, AnimatorScratch& scratch, AnimationSetState& setState)
{
    ControllerScratch* cs = scratch.m_ControllerScratch;
    ControllerMemory* cm = memory.m_ControllerMemory.Get();
    const ControllerConstant* controller = constant.m_Controller;
    const AnimationSet* set = constant.m_AnimationSet;
    const AvatarTraits traits = TraitsOf(constant);

    if (cs)
    {
        if (cs->m_UnwrittenMask && !WithoutValues(constant))
            SetValueArrayMask(*cs->m_UnwrittenMask, 1);
        cs->m_EvaluatedClipCount = 0;
    }
    if (traits.m_Human)
        scratch.m_FeetSpeeds = float4(0.0f, 0.0f, 0.0f, 0.0f);

    // The output's motion starts from the reset record; layer 0 with candidates overwrites all of it,
    // so the reset is made only where that does not happen.
    RootMotionRecord* const motion = traits.HasMotion() ? output.m_Motion : nullptr;
    bool motionWritten = false;
    if (!controller || !set || !cs || !cm || cm->m_StateMachineCount == 0 || !output.m_DynamicValues ||
        !constant.m_DynamicValuesDefault || !cs->m_UnwrittenMask || !cs->m_LayerMask)
    {
        if (motion)
            ResetRootMotionRecord(*motion);
        return;
    }

    const ValueArray& defaults = *constant.m_DynamicValuesDefault;
    ValueArray& values = *output.m_DynamicValues;
    const bool anyValues = !WithoutValues(constant);
    BlendingState& layerResult = cs->m_LayerResult;
    for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
    {
        const LayerConstant* layer = LayerAt(*controller, i);
        if (!layer || layer->m_StateMachineIndex == kLayerWithoutMachine)
            continue;
        const StateMachineMemory* machineMemory = StateMachineMemoryAt(*cm, layer->m_StateMachineIndex);
        if (!machineMemory)
            continue;
        float weight = 1.0f;
        if (i > 0)
        {
            const uint32_t m = layer->m_StateMachineMotionSetIndex;
            const float layerWeight = i < cm->m_LayerCount ? cm->m_LayerWeights.Get()[i] : 0.0f;
            const float autoWeight = m < machineMemory->m_MotionSetCount
                                         ? machineMemory->m_MotionSetAutoWeightArray.Get()[m]
                                         : 0.0f;
            weight = layerWeight * autoWeight;
        }
        const bool additive = layer->m_LayerBlendingMode == 1;

        // Layer 0 of a full body mask lays exactly its pose on both output poses: it is blended
        // straight into the body pose and copied from there, not through the layer result.
        const Human* human = LayerHumanOf(constant);
        const bool humanOutput = traits.m_Human && human && output.m_HumanPose && output.m_BodyHumanPose &&
                                 !layerResult.m_HumanPoseBlending.IsNull();
        HumanPose* humanInto =
            humanOutput && i == 0 && FullBodyMask(layer->m_BodyMask) ? output.m_BodyHumanPose : nullptr;
        bool wroteDirectly = false;
        const uint32_t count = EvaluateLayer(constant, input, i, layerResult, memory, scratch,
                                             i == 0 ? &output : nullptr, setState, wroteDirectly, humanInto);
        if (anyValues)
        {
            if (i < set->m_LayerCount && set->m_LayerValueMasks && set->m_LayerValueMasks[i])
                AndValueArrayMask(*cs->m_LayerMask, *set->m_LayerValueMasks[i]);
            if (wroteDirectly)
            {
                CopyValueArrayMask(*cs->m_UnwrittenMask, *cs->m_LayerMask);
                InvertValueArrayMask(*cs->m_UnwrittenMask);
            }
            else
                ValueArrayBlendLayer(defaults, *layerResult.m_DynamicValuesBlending.Get(), *cs->m_LayerMask, weight,
                                     additive, values, *cs->m_UnwrittenMask);
        }

        if (motion && !layerResult.m_MotionBlending.IsNull())
        {
            const bool layerRootMotion = traits.m_RootMotionNode && constant.m_RootMotionLayerMask &&
                                         i < constant.m_LayerCount && constant.m_RootMotionLayerMask[i];
            if (count > 0)
            {
                // A layer without candidates has no motion of its own: the layer result still holds
                // the layer below's, which must not be laid over the output a second time.
                if (i > 0 && !motionWritten)
                    ResetRootMotionRecord(*motion);
                ApplyLayerMotion(*layerResult.m_MotionBlending.Get(), i, weight, additive, *motion, layerRootMotion,
                                 traits.m_Human, layer->m_BodyMask);
                motionWritten = true;
            }
        }
        if (humanOutput)
        {
            if (count == 0 && i == 0)
            {
                HumanPoseClear(*output.m_HumanPose);
                HumanPoseClear(*output.m_BodyHumanPose);
            }
            else if (humanInto)
                HumanPoseCopy(*output.m_HumanPose, *humanInto);
            else if (count > 0)
                // As for the motion: a layer without candidates has no pose of its own.
                ApplyLayerHumanPose(*human, *layerResult.m_HumanPoseBlending.Get(), layer->m_BodyMask, i, weight,
                                    additive, *output.m_HumanPose, *output.m_BodyHumanPose);
        }
    }

    if (motion && !motionWritten)
        ResetRootMotionRecord(*motion);
    if (anyValues)
        ValueArrayCopyMasked(defaults, values, *cs->m_UnwrittenMask);
    if (anyValues && constant.m_DynamicValuesConstant && controller->m_Values.Get() && cm->m_Values.Get())
        CopyCurveDrivenParameters(*constant.m_DynamicValuesConstant, values, *controller->m_Values.Get(), *cm->m_Values.Get(),
                                  set->m_ParameterRemap, set->m_ParameterCount);
    if (traits.m_Human && LayerHumanOf(constant))
        UpdatePivotAndPredictAvatar(*LayerHumanOf(constant), input, output, memory, scratch);
}
