#include "Runtime/Animator/AnimatorRuntime.h"

#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/Human.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace Kinemor;
using Kinemor::memory::Allocator;
using Kinemor::memory::NewArray;

namespace
{
template<class T>
const T* ElementAt(const OffsetPtr<OffsetPtr<T>>& array, uint32_t i)
{
    return array.Get()[i].Get();
}

// A record of T (trivially destructible) constructed in place; null when refused.
template<class T>
T* NewRecord(Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
    return block ? new (block) T() : nullptr;
}

HumanPose* NewHumanPose(Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(HumanPose), 16);
    if (!block)
        return nullptr;
    HumanPose* pose = static_cast<HumanPose*>(block);
    ConstructHumanPose(pose);
    return pose;
}

RootMotionRecord* NewRootMotionRecord(Allocator& allocator)
{
    RootMotionRecord* record = NewRecord<RootMotionRecord>(allocator);
    if (record)
        ResetRootMotionRecord(*record);
    return record;
}

void Free(Allocator& allocator, const void* block)
{
    if (block)
        allocator.Deallocate(const_cast<void*>(block));
}

void FreePose(Allocator& allocator, SkeletonPose* pose)
{
    DeleteSkeletonPose(pose, allocator);
}

bool HumanWithSkeleton(const AvatarConstant& avatar)
{
    return AvatarIsHuman(avatar);
}

const StateMachineConstant* LayerStateMachine(const ControllerConstant& controller, const LayerConstant& layer)
{
    if (layer.m_StateMachineIndex == kNoStateMachine || layer.m_StateMachineIndex >= controller.m_StateMachineCount)
        return nullptr;
    return ElementAt(controller.m_StateMachineArray, layer.m_StateMachineIndex);
}
} // namespace

bool AvatarIsHuman(const AvatarConstant& avatar)
{
    const Human* human = avatar.m_Human.Get();
    const Skeleton* skeleton = human ? human->m_Skeleton.Get() : nullptr;
    return skeleton && skeleton->m_Count > 0;
}

bool AvatarHasRootMotionNode(const AvatarConstant& avatar)
{
    return avatar.m_RootMotionBoneIndex != -1;
}

bool AvatarHasMotion(const AvatarConstant& avatar)
{
    return AvatarHasRootMotionNode(avatar) || AvatarIsHuman(avatar);
}

// ---------------------------------------------------------------------------------- constants

AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionIndex,
                                     const xform& rootMotionX, Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarConstant), 16);
    if (!block)
        return nullptr;
    AvatarConstant* avatar = new (block) AvatarConstant();
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(skeletonPose);
    avatar->m_DefaultPose.Set(defaultPose);
    avatar->m_Human.Set(human);
    avatar->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    avatar->m_RootMotionBoneIndex = rootMotionIndex;
    avatar->m_RootMotionBoneX = rootMotionX;

    const uint32_t avatarNodes = skeleton ? skeleton->m_Count : 0;
    // The first avatar node carrying id, -1 when none (or no avatar skeleton).
    auto find = [&](uint32_t id) { return skeleton ? FindIndexInArray(*skeleton, id) : -1; };
    if (human)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanNodes = humanSkeleton ? humanSkeleton->m_Count : 0;
        int32_t* index = NewArray<int32_t>(allocator, humanNodes);
        int32_t* reverse = NewArray<int32_t>(allocator, avatarNodes);
        if ((humanNodes && !index) || (avatarNodes && !reverse))
        {
            Free(allocator, index);
            Free(allocator, reverse);
            allocator.Deallocate(avatar);
            return nullptr;
        }
        for (uint32_t i = 0; i < humanNodes; ++i)
            index[i] = find(humanSkeleton->m_ID.Get()[i]);
        std::fill(reverse, reverse + avatarNodes, -1);
        for (uint32_t i = 0; i < humanNodes; ++i)
            if (index[i] != -1)
                reverse[index[i]] = int32_t(i);
        avatar->m_HumanSkeletonIndexCount = humanNodes;
        avatar->m_HumanSkeletonIndexArray.Set(index);
        avatar->m_HumanSkeletonReverseIndexCount = avatarNodes;
        avatar->m_HumanSkeletonReverseIndexArray.Set(reverse);
    }
    else if (rootMotionIndex != -1)
    {
        const uint32_t nodes = rootMotionSkeleton ? rootMotionSkeleton->m_Count : 0;
        int32_t* index = NewArray<int32_t>(allocator, nodes);
        if (nodes && !index)
        {
            allocator.Deallocate(avatar);
            return nullptr;
        }
        for (uint32_t i = 0; i < nodes; ++i)
            index[i] = find(rootMotionSkeleton->m_ID.Get()[i]);
        avatar->m_RootMotionSkeletonIndexCount = nodes;
        avatar->m_RootMotionSkeletonIndexArray.Set(index);
    }
    return avatar;
}

void DestroyAvatarConstant(AvatarConstant* constant, Allocator& allocator)
{
    if (!constant)
        return;
    Free(allocator, constant->m_HumanSkeletonIndexArray.Get());
    Free(allocator, constant->m_HumanSkeletonReverseIndexArray.Get());
    Free(allocator, constant->m_RootMotionSkeletonIndexArray.Get());
    allocator.Deallocate(constant);
}

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             StateMachineConstant** stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ControllerConstant), 4);
    if (!block)
        return nullptr;
    ControllerConstant* controller = new (block) ControllerConstant();
    OffsetPtr<LayerConstant>* layerArray = NewArray<OffsetPtr<LayerConstant>>(allocator, layerCount);
    OffsetPtr<StateMachineConstant>* machineArray =
        NewArray<OffsetPtr<StateMachineConstant>>(allocator, stateMachineCount);
    if ((layerCount && !layerArray) || (stateMachineCount && !machineArray))
    {
        Free(allocator, layerArray);
        Free(allocator, machineArray);
        allocator.Deallocate(controller);
        return nullptr;
    }
    for (uint32_t i = 0; i < layerCount; ++i)
        layerArray[i].Set(layers[i]);
    for (uint32_t i = 0; i < stateMachineCount; ++i)
        machineArray[i].Set(stateMachines[i]);
    controller->m_LayerCount = layerCount;
    controller->m_LayerArray.Set(layerArray);
    controller->m_StateMachineCount = stateMachineCount;
    controller->m_StateMachineArray.Set(machineArray);
    controller->m_Values.Set(values);
    controller->m_DefaultValues.Set(defaultValues);
    return controller;
}

void DestroyControllerConstant(ControllerConstant* constant, Allocator& allocator)
{
    if (!constant)
        return;
    Free(allocator, constant->m_LayerArray.Get());
    Free(allocator, constant->m_StateMachineArray.Get());
    allocator.Deallocate(constant);
}

LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, Allocator& allocator)
{
    LayerConstant* layer = NewRecord<LayerConstant>(allocator);
    if (!layer)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    layer->m_BodyMask = HumanPoseMask();
    layer->m_LayerBlendingMode = 0;
    layer->m_IKPass = true;
    layer->m_SyncedLayerAffectsTiming = false;
    return layer;
}

// ------------------------------------------------------------------------------ the set and state

AnimationSet* CreateAnimationSet(const ControllerConstant& controller, Allocator& allocator)
{
    AnimationSet* set = NewRecord<AnimationSet>(allocator);
    if (!set)
        return nullptr;
    const uint32_t layers = controller.m_LayerCount;
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    set->m_LayerCount = layers;
    set->m_ParameterCount = parameters ? parameters->m_Count : 0;
    set->m_ClipCount = NewArray<uint32_t>(allocator, layers);
    set->m_ClipArray = NewArray<AnimationSetEntry*>(allocator, layers);
    set->m_ParameterRemap = NewArray<int32_t>(allocator, set->m_ParameterCount);
    if ((layers && (!set->m_ClipCount || !set->m_ClipArray)) || (set->m_ParameterCount && !set->m_ParameterRemap))
    {
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    std::fill(set->m_ParameterRemap, set->m_ParameterRemap + set->m_ParameterCount, -1);

    uint32_t largest = 0;
    for (uint32_t l = 0; l < layers; ++l)
    {
        const LayerConstant* layer = ElementAt(controller.m_LayerArray, l);
        const StateMachineConstant* machine = layer ? LayerStateMachine(controller, *layer) : nullptr;
        if (!machine)
            continue;
        const uint32_t motionSet = layer->m_StateMachineMotionSetIndex;
        uint32_t clips = 0;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant* state = ElementAt(machine->m_StateConstantArray, s);
            if (motionSet < state->m_BlendTreeCount)
                clips += state->m_LeafInfoArray.Get()[motionSet].m_IDCount;
            for (uint32_t t = 0; t < state->m_BlendTreeConstantCount; ++t)
                if (const BlendTreeConstant* tree = ElementAt(state->m_BlendTreeConstantArray, t))
                    largest = std::max(largest, GetMaxBlendedClipCount(*tree));
        }
        set->m_ClipCount[l] = clips;
        if (clips && !(set->m_ClipArray[l] = NewArray<AnimationSetEntry>(allocator, clips)))
        {
            DestroyAnimationSet(set, allocator);
            return nullptr;
        }
    }
    set->m_MaxBlendedClipCount = std::max(2u, 2u * largest);
    return set;
}

void DestroyAnimationSet(AnimationSet* set, Allocator& allocator)
{
    if (!set)
        return;
    for (uint32_t l = 0; l < set->m_LayerCount; ++l)
    {
        if (set->m_ClipArray && set->m_ClipArray[l])
        {
            for (uint32_t c = 0; c < set->m_ClipCount[l]; ++c)
            {
                AnimationSetEntry& entry = set->m_ClipArray[l][c];
                Free(allocator, entry.m_FloatBindings);
                Free(allocator, entry.m_IntegerBindings);
                Free(allocator, entry.m_PositionBindings);
                Free(allocator, entry.m_RotationBindings);
                Free(allocator, entry.m_ScaleBindings);
            }
            Free(allocator, set->m_ClipArray[l]);
        }
        if (set->m_LayerValueMasks)
            DestroyValueArrayMask(set->m_LayerValueMasks[l], allocator);
    }
    Free(allocator, set->m_ClipCount);
    Free(allocator, set->m_ClipArray);
    Free(allocator, set->m_ParameterRemap);
    Free(allocator, set->m_LayerValueMasks);
    DestroyValueArrayConstant(set->m_DynamicValuesConstant, allocator);
    allocator.Deallocate(set);
}

namespace
{
uint32_t SlotCurveCount(const AnimationSetEntry& entry, bool useBoundCurveCounts)
{
    if (useBoundCurveCounts)
        return entry.m_BoundCurveCount;
    const Clip* clip = entry.m_Clip->m_Clip.Get();
    const uint64_t count = clip ? GetClipCurveCount(*clip) : 0;
    return count > UINT32_MAX ? UINT32_MAX : uint32_t(count);
}
} // namespace

AnimationSetState* CreateAnimationSetState(const AnimationSet& set, bool useBoundCurveCounts, Allocator& allocator)
{
    AnimationSetState* state = NewRecord<AnimationSetState>(allocator);
    if (!state)
        return nullptr;
    const uint32_t layers = set.m_LayerCount;
    state->m_LayerCount = layers;
    state->m_ClipCount = NewArray<uint32_t>(allocator, layers);
    state->m_ClipMemories = NewArray<ClipMemory**>(allocator, layers);
    if (layers && (!state->m_ClipCount || !state->m_ClipMemories))
    {
        DestroyAnimationSetState(state, allocator);
        return nullptr;
    }
    uint32_t largest = 0;
    for (uint32_t l = 0; l < layers; ++l)
    {
        const uint32_t clips = set.m_ClipCount[l];
        if (!clips)
            continue;
        ClipMemory** memories = NewArray<ClipMemory*>(allocator, clips);
        if (!memories)
        {
            DestroyAnimationSetState(state, allocator);
            return nullptr;
        }
        state->m_ClipMemories[l] = memories;
        state->m_ClipCount[l] = clips;
        for (uint32_t c = 0; c < clips; ++c)
        {
            const AnimationSetEntry& entry = set.m_ClipArray[l][c];
            const Clip* clip = entry.m_Clip ? entry.m_Clip->m_Clip.Get() : nullptr;
            if (!clip)
                continue;
            const uint32_t curves = SlotCurveCount(entry, useBoundCurveCounts);
            if (!(memories[c] = CreateClipMemory(*clip, curves, allocator)))
            {
                DestroyAnimationSetState(state, allocator);
                return nullptr;
            }
            largest = std::max(largest, curves);
        }
    }
    if (largest && !(state->m_ClipOutput = CreateClipOutput(largest, allocator)))
    {
        DestroyAnimationSetState(state, allocator);
        return nullptr;
    }
    return state;
}

void DestroyAnimationSetState(AnimationSetState* state, Allocator& allocator)
{
    if (!state)
        return;
    for (uint32_t l = 0; state->m_ClipMemories && l < state->m_LayerCount; ++l)
    {
        ClipMemory** memories = state->m_ClipMemories[l];
        if (!memories)
            continue;
        for (uint32_t c = 0; c < state->m_ClipCount[l]; ++c)
            DestroyClipMemory(memories[c], allocator);
        Free(allocator, memories);
    }
    Free(allocator, state->m_ClipMemories);
    Free(allocator, state->m_ClipCount);
    DestroyClipOutput(state->m_ClipOutput, allocator);
    allocator.Deallocate(state);
}

// -------------------------------------------------------------------------------- the animator's

AnimatorInput* CreateAnimatorInput(const AvatarConstant&, Allocator& allocator)
{
    return NewRecord<AnimatorInput>(allocator);
}

bool CreateGotoStateInfos(AnimatorInput& input, const ControllerConstant& controller, Allocator& allocator)
{
    if (!controller.m_LayerCount)
        return true;
    GotoStateInfo* infos = NewArray<GotoStateInfo>(allocator, controller.m_LayerCount);
    if (!infos)
        return false;
    Free(allocator, input.m_GotoStateInfos);
    input.m_GotoStateInfos = infos;
    return true;
}

void DestroyAnimatorInput(AnimatorInput* input, Allocator& allocator)
{
    if (!input)
        return;
    Free(allocator, input->m_GotoStateInfos);
    allocator.Deallocate(input);
}

AnimatorMemory* CreateAnimatorMemory(const AvatarConstant&, Allocator& allocator)
{
    return NewRecord<AnimatorMemory>(allocator);
}

void DestroyAnimatorMemory(AnimatorMemory* memory, Allocator& allocator)
{
    Free(allocator, memory);
}

AnimatorScratch* CreateAnimatorScratch(const AvatarConstant& avatar, Allocator& allocator)
{
    AnimatorScratch* scratch = NewRecord<AnimatorScratch>(allocator);
    if (!scratch)
        return nullptr;
    bool ok = true;
    if (HumanWithSkeleton(avatar))
    {
        if (avatar.m_AvatarSkeleton.IsNull())
            return scratch;
        const Skeleton& skeleton = *avatar.m_Human->m_Skeleton.Get();
        ok = (scratch->m_HumanLocalPose = NewSkeletonPose(skeleton, allocator)) &&
             (scratch->m_HumanGlobalPose = NewSkeletonPose(skeleton, allocator)) &&
             (scratch->m_IKWorkPose = NewSkeletonPose(skeleton, allocator)) &&
             (scratch->m_HumanPose = NewHumanPose(allocator));
    }
    else if (AvatarHasRootMotionNode(avatar) && !avatar.m_RootMotionSkeleton.IsNull())
    {
        const Skeleton& skeleton = *avatar.m_RootMotionSkeleton.Get();
        ok = (scratch->m_RootMotionLocalPose = NewSkeletonPose(skeleton, allocator)) &&
             (scratch->m_RootMotionGlobalPose = NewSkeletonPose(skeleton, allocator));
    }
    if (!ok)
    {
        DestroyAnimatorScratch(scratch, allocator);
        return nullptr;
    }
    return scratch;
}

void DestroyAnimatorScratch(AnimatorScratch* scratch, Allocator& allocator)
{
    if (!scratch)
        return;
    FreePose(allocator, scratch->m_IKWorkPose);
    FreePose(allocator, scratch->m_HumanGlobalPose);
    FreePose(allocator, scratch->m_HumanLocalPose);
    FreePose(allocator, scratch->m_RootMotionGlobalPose);
    FreePose(allocator, scratch->m_RootMotionLocalPose);
    Free(allocator, scratch->m_HumanPose);
    allocator.Deallocate(scratch);
}

AnimatorOutput* CreateAnimatorOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, Allocator& allocator)
{
    AnimatorOutput* output = NewRecord<AnimatorOutput>(allocator);
    if (!output)
        return nullptr;
    const bool human = AvatarIsHuman(avatar);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    bool ok = true;
    if ((!hasTransformHierarchy || human) && skeleton && skeleton->m_Count > 0)
        ok = (output->m_SkeletonPose = NewSkeletonPose(*skeleton, allocator)) != nullptr;
    if (ok && AvatarHasMotion(avatar))
        ok = (output->m_Motion = NewRootMotionRecord(allocator)) != nullptr;
    if (ok && human)
        ok = (output->m_BodyHumanPose = NewHumanPose(allocator)) && (output->m_HumanPose = NewHumanPose(allocator));
    if (!ok)
    {
        DestroyAnimatorOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAnimatorOutput(AnimatorOutput* output, Allocator& allocator)
{
    if (!output)
        return;
    DestroyValueArray(output->m_DynamicValues, allocator);
    FreePose(allocator, output->m_SkeletonPose);
    Free(allocator, output->m_Motion);
    Free(allocator, output->m_BodyHumanPose);
    Free(allocator, output->m_HumanPose);
    allocator.Deallocate(output);
}

namespace
{
void CopyValuePart(uint32_t sourceCount, const void* source, uint32_t destinationCount, void* destination,
                   size_t elementSize)
{
    const uint32_t count = std::min(sourceCount, destinationCount);
    if (count)
        std::memcpy(destination, source, count * elementSize);
}

// The parts of one controller memory or scratch record that depend on the avatar: a reset motion
// record (human with skeleton, or a root-motion node) and a human pose (human with skeleton).
bool NewMotionParts(const AvatarConstant& avatar, RootMotionRecord*& motion, HumanPose** humanPose,
                    Allocator& allocator)
{
    const bool human = HumanWithSkeleton(avatar);
    if (human || AvatarHasRootMotionNode(avatar))
        if (!(motion = NewRootMotionRecord(allocator)))
            return false;
    if (human && humanPose)
        if (!(*humanPose = NewHumanPose(allocator)))
            return false;
    return true;
}
} // namespace

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const AnimationSet&, const ValueArrayConstant& dynamicValues,
                                         Allocator& allocator)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(allocator);
    if (!memory)
        return nullptr;
    const uint32_t machines = controller.m_StateMachineCount;
    const uint32_t layers = controller.m_LayerCount;
    OffsetPtr<StateMachineMemory>* machineMemories = NewArray<OffsetPtr<StateMachineMemory>>(allocator, machines);
    BlendingState* blending = NewArray<BlendingState>(allocator, layers);
    float* weights = NewArray<float>(allocator, layers);
    memory->m_StateMachineMemory.Set(machineMemories);
    memory->m_InteruptedTransitionsBlendingStateArray.Set(blending);
    memory->m_LayerWeights.Set(weights);
    if ((machines && !machineMemories) || (layers && (!blending || !weights)))
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    memory->m_StateMachineCount = machines;
    memory->m_LayerCount = layers;

    bool ok = true;
    if (const ValueArrayConstant* parameters = controller.m_Values.Get())
    {
        ValueArray* values = CreateValueArray(*parameters, allocator);
        memory->m_Values.Set(values);
        ok = values != nullptr;
        if (values && !controller.m_DefaultValues.IsNull())
        {
            const ValueArray& defaults = *controller.m_DefaultValues.Get();
            CopyValuePart(defaults.m_BoolCount, defaults.m_BoolValues.Get(), values->m_BoolCount,
                          values->m_BoolValues.Get(), sizeof(bool));
            CopyValuePart(defaults.m_IntCount, defaults.m_IntValues.Get(), values->m_IntCount,
                          values->m_IntValues.Get(), sizeof(int32_t));
            CopyValuePart(defaults.m_FloatCount, defaults.m_FloatValues.Get(), values->m_FloatCount,
                          values->m_FloatValues.Get(), sizeof(float));
            CopyValuePart(defaults.m_PositionCount, defaults.m_PositionValues.Get(), values->m_PositionCount,
                          values->m_PositionValues.Get(), sizeof(float4));
            CopyValuePart(defaults.m_QuaternionCount, defaults.m_QuaternionValues.Get(), values->m_QuaternionCount,
                          values->m_QuaternionValues.Get(), sizeof(float4));
            CopyValuePart(defaults.m_ScaleCount, defaults.m_ScaleValues.Get(), values->m_ScaleCount,
                          values->m_ScaleValues.Get(), sizeof(float4));
        }
    }
    for (uint32_t l = 0; ok && l < layers; ++l)
    {
        const LayerConstant* layer = ElementAt(controller.m_LayerArray, l);
        weights[l] = layer ? layer->m_DefaultWeight : 0.0f;
        BlendingState& state = blending[l];
        ValueArray* values = CreateValueArray(dynamicValues, allocator);
        ValueArrayMask* mask = CreateValueArrayMask(dynamicValues, allocator);
        state.m_DynamicValuesBlending.Set(values);
        state.m_DynamicValuesBlendingMask.Set(mask);
        RootMotionRecord* motion = nullptr;
        HumanPose* pose = nullptr;
        ok = values && mask && NewMotionParts(avatar, motion, &pose, allocator);
        state.m_MotionBlending.Set(motion);
        state.m_HumanPoseBlending.Set(pose);
    }
    for (uint32_t s = 0; ok && s < machines; ++s)
    {
        const StateMachineConstant* machine = ElementAt(controller.m_StateMachineArray, s);
        StateMachineMemory* machineMemory = machine ? CreateStateMachineMemory(*machine, allocator) : nullptr;
        machineMemories[s].Set(machineMemory);
        ok = machineMemory != nullptr;
    }
    if (!ok)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, Allocator& allocator)
{
    if (!memory)
        return;
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
    {
        for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
            DestroyStateMachineMemory(machines[s].Get(), allocator);
        allocator.Deallocate(machines);
    }
    if (BlendingState* blending = memory->m_InteruptedTransitionsBlendingStateArray.Get())
    {
        for (uint32_t l = 0; l < memory->m_LayerCount; ++l)
        {
            DestroyValueArray(blending[l].m_DynamicValuesBlending.Get(), allocator);
            DestroyValueArrayMask(blending[l].m_DynamicValuesBlendingMask.Get(), allocator);
            Free(allocator, blending[l].m_MotionBlending.Get());
            Free(allocator, blending[l].m_HumanPoseBlending.Get());
        }
        allocator.Deallocate(blending);
    }
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Free(allocator, memory->m_LayerWeights.Get());
    allocator.Deallocate(memory);
}

LayerBlendInputs* CreateLayerBlendInputs(uint32_t capacity, bool rootMotion, bool human, Allocator& allocator)
{
    LayerBlendInputs* inputs = NewRecord<LayerBlendInputs>(allocator);
    if (!inputs)
        return nullptr;
    inputs->m_Capacity = capacity;
    inputs->m_Values = NewArray<ValueArray*>(allocator, capacity);
    inputs->m_Weights = NewArray<float>(allocator, capacity);
    bool ok = !capacity || (inputs->m_Values && inputs->m_Weights);
    if (ok && (rootMotion || human))
        ok = !capacity || (inputs->m_Motions = NewArray<RootMotionRecord*>(allocator, capacity));
    if (ok && human)
        ok = !capacity || (inputs->m_HumanPoses = NewArray<HumanPose*>(allocator, capacity));
    if (!ok)
    {
        DestroyLayerBlendInputs(inputs, allocator);
        return nullptr;
    }
    return inputs;
}

void DestroyLayerBlendInputs(LayerBlendInputs* inputs, Allocator& allocator)
{
    if (!inputs)
        return;
    for (uint32_t i = 0; i < inputs->m_Capacity; ++i)
    {
        if (inputs->m_Values)
            DestroyValueArray(inputs->m_Values[i], allocator);
        if (inputs->m_Motions)
            Free(allocator, inputs->m_Motions[i]);
        if (inputs->m_HumanPoses)
            Free(allocator, inputs->m_HumanPoses[i]);
    }
    Free(allocator, inputs->m_Values);
    Free(allocator, inputs->m_Motions);
    Free(allocator, inputs->m_HumanPoses);
    Free(allocator, inputs->m_Weights);
    allocator.Deallocate(inputs);
}

ControllerScratch* CreateControllerScratch(const ControllerConstant& controller, const AvatarConstant& avatar,
                                           const AnimationSet& set, const ValueArrayConstant& dynamicValues,
                                           Allocator& allocator)
{
    const bool human = HumanWithSkeleton(avatar);
    const bool rootMotion = AvatarHasRootMotionNode(avatar);
    ControllerScratch* scratch = NewRecord<ControllerScratch>(allocator);
    if (!scratch)
        return nullptr;
    const uint32_t machines = controller.m_StateMachineCount;
    const uint32_t capacity = set.m_MaxBlendedClipCount;
    uint32_t motionSets = 0;
    for (uint32_t s = 0; s < machines; ++s)
        if (const StateMachineConstant* machine = ElementAt(controller.m_StateMachineArray, s))
            motionSets = std::max(motionSets, machine->m_MotionSetCount);

    bool ok = true;
    auto fail = [&]() {
        DestroyControllerScratch(scratch, allocator);
        return nullptr;
    };
    scratch->m_StateMachineWorkspaces = NewArray<StateMachineWorkspace*>(allocator, machines);
    scratch->m_StateMachineOutputs = NewArray<StateMachineOutput*>(allocator, machines);
    scratch->m_StateMachineCount = machines;
    scratch->m_MotionSetWeights = NewArray<float>(allocator, motionSets);
    scratch->m_MotionSetWeightCount = motionSets;
    if ((machines && (!scratch->m_StateMachineWorkspaces || !scratch->m_StateMachineOutputs)) ||
        (motionSets && !scratch->m_MotionSetWeights))
    {
        scratch->m_StateMachineCount = scratch->m_StateMachineWorkspaces && scratch->m_StateMachineOutputs ? machines : 0;
        return fail();
    }
    for (uint32_t s = 0; ok && s < machines; ++s)
    {
        const StateMachineConstant* machine = ElementAt(controller.m_StateMachineArray, s);
        ok = machine && (scratch->m_StateMachineOutputs[s] = CreateStateMachineOutput(*machine, capacity, allocator)) &&
             (scratch->m_StateMachineWorkspaces[s] = CreateStateMachineWorkspace(*machine, capacity, allocator));
    }
    if (!ok || !(scratch->m_BlendInputs = CreateLayerBlendInputs(capacity, rootMotion, human, allocator)))
        return fail();
    LayerBlendInputs& inputs = *scratch->m_BlendInputs;
    for (uint32_t i = 0; ok && i < capacity; ++i)
    {
        ok = (inputs.m_Values[i] = CreateValueArray(dynamicValues, allocator)) != nullptr;
        RootMotionRecord* motion = nullptr;
        ok = ok && NewMotionParts(avatar, motion, inputs.m_HumanPoses ? &inputs.m_HumanPoses[i] : nullptr, allocator);
        if (inputs.m_Motions)
            inputs.m_Motions[i] = motion;
        else
            Free(allocator, motion);
    }
    BlendingState& result = scratch->m_LayerResult;
    if (ok)
    {
        ValueArray* values = CreateValueArray(dynamicValues, allocator);
        RootMotionRecord* motion = nullptr;
        HumanPose* pose = nullptr;
        ok = values && NewMotionParts(avatar, motion, &pose, allocator);
        result.m_DynamicValuesBlending.Set(values);
        result.m_MotionBlending.Set(motion);
        result.m_HumanPoseBlending.Set(pose);
    }
    const uint32_t clips = controller.m_LayerCount * capacity;
    if (ok && clips)
    {
        ok = (scratch->m_EvaluatedClips = NewArray<EvaluatedClip>(allocator, clips)) != nullptr;
        scratch->m_EvaluatedClipCapacity = ok ? clips : 0;
    }
    ok = ok && (scratch->m_StartValues = CreateValueArray(dynamicValues, allocator)) &&
         (scratch->m_StopValues = CreateValueArray(dynamicValues, allocator)) &&
         (scratch->m_ClipMask = CreateValueArrayMask(dynamicValues, allocator)) &&
         (scratch->m_LayerMask = CreateValueArrayMask(dynamicValues, allocator)) &&
         (scratch->m_UnwrittenMask = CreateValueArrayMask(dynamicValues, allocator));
    if (!ok)
        return fail();
    return scratch;
}

void DestroyControllerScratch(ControllerScratch* scratch, Allocator& allocator)
{
    if (!scratch)
        return;
    for (uint32_t s = 0; s < scratch->m_StateMachineCount; ++s)
    {
        DestroyStateMachineOutput(scratch->m_StateMachineOutputs[s], allocator);
        DestroyStateMachineWorkspace(scratch->m_StateMachineWorkspaces[s], allocator);
    }
    Free(allocator, scratch->m_StateMachineOutputs);
    Free(allocator, scratch->m_StateMachineWorkspaces);
    Free(allocator, scratch->m_MotionSetWeights);
    DestroyLayerBlendInputs(scratch->m_BlendInputs, allocator);
    BlendingState& result = scratch->m_LayerResult;
    DestroyValueArray(result.m_DynamicValuesBlending.Get(), allocator);
    DestroyValueArrayMask(result.m_DynamicValuesBlendingMask.Get(), allocator);
    Free(allocator, result.m_MotionBlending.Get());
    Free(allocator, result.m_HumanPoseBlending.Get());
    Free(allocator, scratch->m_EvaluatedClips);
    DestroyValueArray(scratch->m_StartValues, allocator);
    DestroyValueArray(scratch->m_StopValues, allocator);
    DestroyValueArrayMask(scratch->m_ClipMask, allocator);
    DestroyValueArrayMask(scratch->m_LayerMask, allocator);
    DestroyValueArrayMask(scratch->m_UnwrittenMask, allocator);
    allocator.Deallocate(scratch);
}

void InitializeBlendTreeDurations(const ControllerConstant& controller, const AnimationSet& set,
                                  ControllerMemory& memory)
{
    const uint32_t layers = std::min(controller.m_LayerCount, set.m_LayerCount);
    for (uint32_t l = 0; l < layers; ++l)
    {
        const LayerConstant* layer = ElementAt(controller.m_LayerArray, l);
        const StateMachineConstant* machine = layer ? LayerStateMachine(controller, *layer) : nullptr;
        if (!machine || layer->m_StateMachineIndex >= memory.m_StateMachineCount)
            continue;
        StateMachineMemory* machineMemory = memory.m_StateMachineMemory.Get()[layer->m_StateMachineIndex].Get();
        if (!machineMemory)
            continue;
        const uint32_t motionSet = layer->m_StateMachineMotionSetIndex;
        const uint32_t states = std::min(machine->m_StateConstantCount, machineMemory->m_StateMemoryCount);
        for (uint32_t s = 0; s < states; ++s)
        {
            const StateConstant& state = *ElementAt(machine->m_StateConstantArray, s);
            StateMemory* stateMemory = machineMemory->m_StateMemoryArray.Get()[s].Get();
            if (!stateMemory || motionSet >= state.m_BlendTreeCount)
                continue;
            BlendTreeMemory* treeMemory = GetStateBlendTreeMemory(state, *stateMemory, motionSet);
            if (!treeMemory)
                continue;
            const LeafInfoConstant& leaves = state.m_LeafInfoArray.Get()[motionSet];
            for (uint32_t k = 0; k < leaves.m_IDCount && k < treeMemory->m_NodeCount; ++k)
            {
                const uint32_t position = k + leaves.m_IndexOffset;
                const AnimationSetEntry* entry =
                    position < set.m_ClipCount[l] ? &set.m_ClipArray[l][position] : nullptr;
                treeMemory->m_NodeDurationArray.Get()[k] =
                    entry && entry->m_Clip ? entry->m_Clip->m_StopTime - entry->m_Clip->m_StartTime : 0.0f;
            }
        }
    }
}

// ------------------------------------------------------------------------- the controller's pass

void EvaluateController(const AvatarConstant*, AnimatorInput& input, AnimatorOutput*, AnimatorMemory& memory,
                        AnimatorScratch& scratch, const ControllerConstant* controller, StateMachineEvaluator evaluate)
{
    if (!controller)
        return;
    scratch.m_IKOnFeet = false;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerScratch* controllerScratch = scratch.m_ControllerScratch;
    if (!controllerMemory || !controllerScratch)
        return;
    const float* layerWeights = controllerMemory->m_LayerWeights.Get();
    float* motionSetWeights = controllerScratch->m_MotionSetWeights;
    const uint32_t machines = std::min(controller->m_StateMachineCount,
                                       std::min(controllerMemory->m_StateMachineCount,
                                                controllerScratch->m_StateMachineCount));
    for (uint32_t s = 0; s < machines; ++s)
    {
        GotoStateInfo* gotoState = nullptr;
        for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
        {
            const LayerConstant* layer = ElementAt(controller->m_LayerArray, l);
            if (!layer || layer->m_StateMachineIndex != s)
                continue;
            const uint32_t m = layer->m_StateMachineMotionSetIndex;
            if (m >= controllerScratch->m_MotionSetWeightCount)
                continue;
            if (m == 0)
            {
                motionSetWeights[0] = 1.0f;
                gotoState = input.m_GotoStateInfos ? &input.m_GotoStateInfos[l] : nullptr;
            }
            else
                motionSetWeights[m] = layer->m_SyncedLayerAffectsTiming && l < controllerMemory->m_LayerCount
                                          ? layerWeights[l]
                                          : 0.0f;
        }
        StateMachineInput args;
        args.m_DeltaTime = input.m_DeltaTime;
        args.m_Values = controllerMemory->m_Values.Get();
        args.m_MotionSetWeights = motionSetWeights;
        args.m_GotoStateInfo = gotoState;

        StateMachineWorkspace* workspace = controllerScratch->m_StateMachineWorkspaces[s];
        StateMachineOutput* output = controllerScratch->m_StateMachineOutputs[s];
        StateMachineMemory* machineMemory = controllerMemory->m_StateMachineMemory.Get()[s].Get();
        const StateMachineConstant* machine = ElementAt(controller->m_StateMachineArray, s);
        if (!workspace || !output || !machineMemory || !machine)
            continue;
        workspace->m_ValueArrayConstant = controller->m_Values.Get();
        evaluate(*machine, args, *output, *machineMemory, *workspace);
        scratch.m_IKOnFeet = scratch.m_IKOnFeet || output->m_Left.m_IKOnFeet || output->m_Right.m_IKOnFeet;
    }
}
