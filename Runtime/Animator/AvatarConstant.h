#pragma once

// The avatar constant: the skeleton of a character with its reference and scene poses, the name
// identifiers of its nodes, the optional human description with its mapping onto the skeleton, and
// the root-motion chain. It is one relocatable blob (every pointer self-relative), owned by an
// Avatar's blob allocator and read by animators on worker threads.
//
// This header also gives the animator maths' skeleton and human records their stored form: each
// field in memory order, offset pointers as their target, blob arrays as "vector", fixed arrays as
// "staticvector". The walks are found by argument-dependent lookup from the visitors.

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Core/Containers/OffsetPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstdint>

#define VOREL_KINEMOR_RECORD_TRAITS(type, typeName)                  \
    template<>                                                       \
    struct SerializeTraits<Kinemor::type>                            \
    {                                                                \
        static const SerializeKind kKind = kSerializeStruct;         \
        static const char* GetTypeString() { return typeName; }      \
    };

VOREL_KINEMOR_RECORD_TRAITS(Node, "Node")
VOREL_KINEMOR_RECORD_TRAITS(Limit, "Limit")
VOREL_KINEMOR_RECORD_TRAITS(Axes, "Axes")
VOREL_KINEMOR_RECORD_TRAITS(Skeleton, "Skeleton")
VOREL_KINEMOR_RECORD_TRAITS(SkeletonPose, "SkeletonPose")
VOREL_KINEMOR_RECORD_TRAITS(Handle, "Handle")
VOREL_KINEMOR_RECORD_TRAITS(Collider, "Collider")

#undef VOREL_KINEMOR_RECORD_TRAITS

namespace Kinemor
{
template<class TransferFunction>
void TransferStructFields(Node& node, TransferFunction& transfer)
{
    transfer.Transfer(node.m_ParentId, "m_ParentId");
    transfer.Transfer(node.m_AxesId, "m_AxesId");
}

template<class TransferFunction>
void TransferStructFields(Limit& limit, TransferFunction& transfer)
{
    transfer.Transfer(limit.m_Min, "m_Min");
    transfer.Transfer(limit.m_Max, "m_Max");
}

template<class TransferFunction>
void TransferStructFields(Axes& axes, TransferFunction& transfer)
{
    transfer.Transfer(axes.m_PreQ, "m_PreQ");
    transfer.Transfer(axes.m_PostQ, "m_PostQ");
    transfer.Transfer(axes.m_Sgn, "m_Sgn");
    transfer.Transfer(axes.m_Limit, "m_Limit");
    transfer.Transfer(axes.m_Length, "m_Length");
    // Stored unsigned; the runtime compares it with small codes only.
    transfer.Transfer(reinterpret_cast<uint32_t&>(axes.m_Type), "m_Type");
}

// m_Node and m_ID share m_Count in memory and are stored with a count each, which must agree.
template<class TransferFunction>
void TransferStructFields(Skeleton& skeleton, TransferFunction& transfer)
{
    transfer.TransferBlobArray(skeleton.m_Count, skeleton.m_Node, "m_Node");
    transfer.TransferBlobArray(skeleton.m_Count, skeleton.m_ID, "m_ID", kBlobArraySharedCount);
    transfer.TransferBlobArray(skeleton.m_AxesCount, skeleton.m_AxesArray, "m_AxesArray");
}

template<class TransferFunction>
void TransferStructFields(SkeletonPose& pose, TransferFunction& transfer)
{
    transfer.TransferBlobArray(pose.m_Count, pose.m_X, "m_X");
}

template<class TransferFunction>
void TransferStructFields(Handle& handle, TransferFunction& transfer)
{
    transfer.Transfer(handle.m_X, "m_X");
    transfer.Transfer(handle.m_ParentHumanIndex, "m_ParentHumanIndex");
    transfer.Transfer(handle.m_ID, "m_ID");
}

template<class TransferFunction>
void TransferStructFields(Collider& collider, TransferFunction& transfer)
{
    transfer.Transfer(collider.m_X, "m_X");
    transfer.Transfer(collider.m_Type, "m_Type");
    transfer.Transfer(collider.m_XMotionType, "m_XMotionType");
    transfer.Transfer(collider.m_YMotionType, "m_YMotionType");
    transfer.Transfer(collider.m_ZMotionType, "m_ZMotionType");
    transfer.Transfer(collider.m_MinLimitX, "m_MinLimitX");
    transfer.Transfer(collider.m_MaxLimitX, "m_MaxLimitX");
    transfer.Transfer(collider.m_MaxLimitY, "m_MaxLimitY");
    transfer.Transfer(collider.m_MaxLimitZ, "m_MaxLimitZ");
}

template<class TransferFunction>
void TransferStructFields(Hand& hand, TransferFunction& transfer)
{
    transfer.Transfer(hand.m_HandBoneIndex, "m_HandBoneIndex");
}

template<class TransferFunction>
void TransferStructFields(Human& human, TransferFunction& transfer)
{
    transfer.Transfer(human.m_RootX, "m_RootX");
    transfer.Transfer(human.m_Skeleton, "m_Skeleton");
    transfer.Transfer(human.m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(human.m_LeftHand, "m_LeftHand");
    transfer.Transfer(human.m_RightHand, "m_RightHand");
    transfer.TransferBlobArray(human.m_HandlesCount, human.m_Handles, "m_Handles");
    transfer.TransferBlobArray(human.m_ColliderCount, human.m_ColliderArray, "m_ColliderArray");
    transfer.Transfer(human.m_HumanBoneIndex, "m_HumanBoneIndex");
    transfer.Transfer(human.m_HumanBoneMass, "m_HumanBoneMass");
    transfer.Transfer(human.m_ColliderIndex, "m_ColliderIndex");
    transfer.Transfer(human.m_Scale, "m_Scale");
    transfer.Transfer(human.m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(human.m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(human.m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(human.m_LegTwist, "m_LegTwist");
    transfer.Transfer(human.m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(human.m_LegStretch, "m_LegStretch");
    transfer.Transfer(human.m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(human.m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(human.m_HasRightHand, "m_HasRightHand");
    transfer.Align();
}
} // namespace Kinemor

struct alignas(16) AvatarConstant
{
    AvatarConstant() = default;
    AvatarConstant(const AvatarConstant&) = delete; // its pointers are relative to it
    AvatarConstant& operator=(const AvatarConstant&) = delete;

    OffsetPtr<Kinemor::Skeleton> m_AvatarSkeleton;
    OffsetPtr<Kinemor::SkeletonPose> m_AvatarSkeletonPose; // the reference pose, local
    OffsetPtr<Kinemor::SkeletonPose> m_DefaultPose;        // the pose found in the scene, local
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray; // CRC-32 of each node's own name
    OffsetPtr<Kinemor::Human> m_Human;         // null (or an empty human skeleton): generic
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray; // per human node, the avatar node, -1 none
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray; // per avatar node, the human node, -1 none
    int32_t m_RootMotionBoneIndex = -1;
    Kinemor::xform m_RootMotionBoneX;
    OffsetPtr<Kinemor::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<Kinemor::SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray; // per root-motion node, the avatar node

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        transfer.Transfer(m_DefaultPose, "m_DefaultPose");
        transfer.TransferBlobArray(m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        transfer.Transfer(m_Human, "m_Human");
        transfer.TransferBlobArray(m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        transfer.TransferBlobArray(m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                                   "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        transfer.TransferBlobArray(m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                                   "m_RootMotionSkeletonIndexArray");
    }
};

// The first stored index of the constant that points outside its array (a parent not below its
// node, an axes, bone, hand, skeleton or root-motion index past its target, a pose or name list
// whose count differs from its skeleton's), as the field's dotted name; null when every index is
// in range. Loaders refuse a constant it names: the runtime indexes with these unchecked.
const char* FindBadAvatarIndex(const AvatarConstant& constant);
