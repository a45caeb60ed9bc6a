#pragma once

// The controller constant: an animator controller's layers, state machines (states, transitions,
// conditions, blend trees) and parameter table with the parameters' defaults, one relocatable
// blob in the controller's blob allocator, shared read-only by every animator of it.
//
// This header also gives the animator maths' state-machine and blend-tree records their stored
// form: each field in memory order, offset pointers as their target, blob arrays as "vector"; the
// records ending in bools are followed by alignment to 4. The walks are found by argument-
// dependent lookup from the visitors.

#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Core/Containers/OffsetPtr.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstdint>

#define VOREL_KINEMOR_CONTROLLER_TRAITS(type, typeName)              \
    template<>                                                       \
    struct SerializeTraits<Kinemor::type>                            \
    {                                                                \
        static const SerializeKind kKind = kSerializeStruct;         \
        static const char* GetTypeString() { return typeName; }      \
    };

VOREL_KINEMOR_CONTROLLER_TRAITS(ConditionConstant, "ConditionConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(TransitionConstant, "TransitionConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(LeafInfoConstant, "LeafInfoConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(StateConstant, "StateConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(StateMachineConstant, "StateMachineConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(BlendTreeConstant, "BlendTreeConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(BlendTreeNodeConstant, "BlendTreeNodeConstant")
// The stored files name the one-dimensional payload as the two-dimensional one; readers that
// compare type trees expect exactly this name.
VOREL_KINEMOR_CONTROLLER_TRAITS(Blend1dDataConstant, "Blend2dDataConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(Blend2dDataConstant, "Blend2dDataConstant")
VOREL_KINEMOR_CONTROLLER_TRAITS(MotionNeighborList, "MotionNeighborList")
VOREL_KINEMOR_CONTROLLER_TRAITS(HumanPoseMask, "HumanPoseMask")

#undef VOREL_KINEMOR_CONTROLLER_TRAITS

namespace Kinemor
{
template<class TransferFunction>
void TransferStructFields(ConditionConstant& c, TransferFunction& transfer)
{
    transfer.Transfer(c.m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(c.m_EventID, "m_EventID");
    transfer.Transfer(c.m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(c.m_ExitTime, "m_ExitTime");
}

template<class TransferFunction>
void TransferStructFields(TransitionConstant& t, TransferFunction& transfer)
{
    transfer.TransferBlobArray(t.m_ConditionConstantCount, t.m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(t.m_DestinationState, "m_DestinationState");
    transfer.Transfer(t.m_ID, "m_ID");
    transfer.Transfer(t.m_UserID, "m_UserID");
    transfer.Transfer(t.m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(t.m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(t.m_Atomic, "m_Atomic");
    transfer.Transfer(t.m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

template<class TransferFunction>
void TransferStructFields(LeafInfoConstant& leaf, TransferFunction& transfer)
{
    transfer.TransferBlobArray(leaf.m_IDCount, leaf.m_IDArray, "m_IDArray");
    transfer.Transfer(leaf.m_IndexOffset, "m_IndexOffset");
}

// The blend-tree indices and the leaf infos hold one item per motion set and share their count in
// memory; each is stored with its own, which must agree.
template<class TransferFunction>
void TransferStructFields(StateConstant& s, TransferFunction& transfer)
{
    transfer.TransferBlobArray(s.m_TransitionConstantCount, s.m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.TransferBlobArray(s.m_BlendTreeCount, s.m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    transfer.TransferBlobArray(s.m_BlendTreeCount, s.m_LeafInfoArray, "m_LeafInfoArray", kBlobArraySharedCount);
    transfer.TransferBlobArray(s.m_BlendTreeConstantCount, s.m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(s.m_NameID, "m_NameID");
    transfer.Transfer(s.m_PathID, "m_PathID");
    transfer.Transfer(s.m_TagID, "m_TagID");
    transfer.Transfer(s.m_Speed, "m_Speed");
    transfer.Transfer(s.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(s.m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(s.m_Loop, "m_Loop");
    transfer.Transfer(s.m_Mirror, "m_Mirror");
    transfer.Align();
}

template<class TransferFunction>
void TransferStructFields(StateMachineConstant& m, TransferFunction& transfer)
{
    transfer.TransferBlobArray(m.m_StateConstantCount, m.m_StateConstantArray, "m_StateConstantArray");
    transfer.TransferBlobArray(m.m_AnyStateTransitionConstantCount, m.m_AnyStateTransitionConstantArray,
                               "m_AnyStateTransitionConstantArray");
    transfer.Transfer(m.m_DefaultState, "m_DefaultState");
    transfer.Transfer(m.m_MotionSetCount, "m_MotionSetCount");
}

template<class TransferFunction>
void TransferStructFields(Blend1dDataConstant& d, TransferFunction& transfer)
{
    transfer.TransferBlobArray(d.m_ChildThresholdCount, d.m_ChildThresholdArray, "m_ChildThresholdArray");
}

template<class TransferFunction>
void TransferStructFields(MotionNeighborList& list, TransferFunction& transfer)
{
    transfer.TransferBlobArray(list.m_NeighborCount, list.m_NeighborArray, "m_NeighborArray");
}

template<class TransferFunction>
void TransferStructFields(Blend2dDataConstant& d, TransferFunction& transfer)
{
    transfer.TransferBlobArray(d.m_ChildPositionCount, d.m_ChildPositionArray, "m_ChildPositionArray");
    transfer.TransferBlobArray(d.m_ChildMagnitudeCount, d.m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    transfer.TransferBlobArray(d.m_ChildPairVectorCount, d.m_ChildPairVectorArray, "m_ChildPairVectorArray");
    transfer.TransferBlobArray(d.m_ChildPairAvgMagInvCount, d.m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    transfer.TransferBlobArray(d.m_ChildNeighborListCount, d.m_ChildNeighborListArray, "m_ChildNeighborListArray");
}

template<class TransferFunction>
void TransferStructFields(BlendTreeNodeConstant& n, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(n.m_BlendType, "m_BlendType");
    transfer.Transfer(n.m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(n.m_BlendEventYID, "m_BlendEventYID");
    transfer.TransferBlobArray(n.m_ChildCount, n.m_ChildIndices, "m_ChildIndices");
    transfer.Transfer(n.m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(n.m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(n.m_ClipID, "m_ClipID");
    transfer.Transfer(n.m_Duration, "m_Duration");
    transfer.Transfer(n.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(n.m_Mirror, "m_Mirror");
    transfer.Align();
}

template<class TransferFunction>
void TransferStructFields(BlendTreeConstant& tree, TransferFunction& transfer)
{
    transfer.TransferBlobArray(tree.m_NodeCount, tree.m_NodeArray, "m_NodeArray");
}

template<class TransferFunction>
void TransferStructFields(HumanPoseMask& mask, TransferFunction& transfer)
{
    transfer.Transfer(mask.m_Word0, "word0");
    transfer.Transfer(mask.m_Word1, "word1");
}
} // namespace Kinemor

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_Count, m_Data, "m_Data");
    }
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;          // 0xFFFFFFFF: the layer plays no state machine
    uint32_t m_StateMachineMotionSetIndex = 0; // the motion set of that state machine it plays
    Kinemor::HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0; // hash of the layer's name
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

const uint32_t kNoStateMachine = 0xFFFFFFFFu;

struct ControllerConstant
{
    ControllerConstant() = default;
    ControllerConstant(const ControllerConstant&) = delete; // its pointers are relative to it
    ControllerConstant& operator=(const ControllerConstant&) = delete;

    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<Kinemor::StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<Kinemor::ValueArrayConstant> m_Values;
    OffsetPtr<Kinemor::ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_LayerCount, m_LayerArray, "m_LayerArray");
        transfer.TransferBlobArray(m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

// The first stored index of the constant that points outside its array (a layer's state machine or
// motion set, a default or destination state, a blend-tree index, child index or clip ID, a
// parameter's index into its value list), as the field's dotted name; null when every index is in
// range. clipCount is the length of the controller's clip list. Loaders refuse a constant it
// names: the runtime indexes with these unchecked.
const char* FindBadControllerIndex(const ControllerConstant& constant, size_t clipCount);
