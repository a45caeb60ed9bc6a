#include "Runtime/Animator/Avatar.h"

#include "Runtime/Animator/BlobReadMeasure.h"

#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/HumanValueNames.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"

#include <algorithm>
#include <cmath>
#include <string>

using Kinemor::float4;

// ------------------------------------------------------------------------------------ validation

namespace
{
bool InRange(int32_t index, uint32_t count)
{
    return index == -1 || (index >= 0 && uint32_t(index) < count);
}

// Parents below their nodes, axes inside the skeleton's axes array.
const char* FindBadSkeletonIndex(const Kinemor::Skeleton& skeleton, const char* parentField, const char* axesField)
{
    const Kinemor::Node* nodes = skeleton.m_Node.Get();
    if (skeleton.m_Count && !nodes)
        return parentField;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        // The pose walks take node 0 as the one root and find every other node's parent before
        // it: a second root (-1 after the first node) would read before the pose arrays.
        const int32_t parent = nodes[i].m_ParentId;
        if (i == 0 ? parent != -1 : (parent < 0 || uint32_t(parent) >= i))
            return parentField;
        if (!InRange(nodes[i].m_AxesId, skeleton.m_AxesCount))
            return axesField;
    }
    return nullptr;
}

const char* FindBadEntries(const int32_t* entries, uint32_t count, uint32_t limit, const char* field)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!InRange(entries[i], limit))
            return field;
    return nullptr;
}

uint32_t CountOf(const Kinemor::Skeleton* skeleton)
{
    return skeleton ? skeleton->m_Count : 0;
}

bool PoseFits(const Kinemor::SkeletonPose* pose, uint32_t nodes, bool mayBeEmpty)
{
    const uint32_t count = pose ? pose->m_Count : 0;
    return count == nodes || (mayBeEmpty && count == 0);
}
} // namespace

const char* FindBadAvatarIndex(const AvatarConstant& constant)
{
    const Kinemor::Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const uint32_t nodes = CountOf(skeleton);
    if (skeleton)
        if (const char* bad = FindBadSkeletonIndex(*skeleton, "m_AvatarSkeleton.m_Node.m_ParentId",
                                                   "m_AvatarSkeleton.m_Node.m_AxesId"))
            return bad;
    if (!PoseFits(constant.m_AvatarSkeletonPose.Get(), nodes, false))
        return "m_AvatarSkeletonPose.m_X";
    if (!PoseFits(constant.m_DefaultPose.Get(), nodes, true))
        return "m_DefaultPose.m_X";
    if (constant.m_SkeletonNameIDCount != 0 && constant.m_SkeletonNameIDCount != nodes)
        return "m_SkeletonNameIDArray";

    uint32_t humanNodes = 0;
    if (const Kinemor::Human* human = constant.m_Human.Get())
    {
        const Kinemor::Skeleton* humanSkeleton = human->m_Skeleton.Get();
        humanNodes = CountOf(humanSkeleton);
        if (humanSkeleton)
            if (const char* bad = FindBadSkeletonIndex(*humanSkeleton, "m_Human.m_Skeleton.m_Node.m_ParentId",
                                                       "m_Human.m_Skeleton.m_Node.m_AxesId"))
                return bad;
        if (!PoseFits(human->m_SkeletonPose.Get(), humanNodes, false))
            return "m_Human.m_SkeletonPose.m_X";
        if (const char* bad = FindBadEntries(human->m_HumanBoneIndex, Kinemor::kHumanBoneCount, humanNodes,
                                             "m_Human.m_HumanBoneIndex"))
            return bad;
        if (const Kinemor::Hand* hand = human->m_LeftHand.Get())
            if (const char* bad = FindBadEntries(hand->m_HandBoneIndex, Kinemor::kHandBoneCount, humanNodes,
                                                 "m_Human.m_LeftHand.m_HandBoneIndex"))
                return bad;
        if (const Kinemor::Hand* hand = human->m_RightHand.Get())
            if (const char* bad = FindBadEntries(hand->m_HandBoneIndex, Kinemor::kHandBoneCount, humanNodes,
                                                 "m_Human.m_RightHand.m_HandBoneIndex"))
                return bad;
        if (const char* bad = FindBadEntries(human->m_ColliderIndex, Kinemor::kHumanBoneCount, human->m_ColliderCount,
                                             "m_Human.m_ColliderIndex"))
            return bad;
    }
    if (const char* bad = FindBadEntries(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount,
                                         nodes, "m_HumanSkeletonIndexArray"))
        return bad;
    if (const char* bad = FindBadEntries(constant.m_HumanSkeletonReverseIndexArray.Get(),
                                         constant.m_HumanSkeletonReverseIndexCount, humanNodes,
                                         "m_HumanSkeletonReverseIndexArray"))
        return bad;
    if (!InRange(constant.m_RootMotionBoneIndex, nodes))
        return "m_RootMotionBoneIndex";
    const Kinemor::Skeleton* motion = constant.m_RootMotionSkeleton.Get();
    if (motion)
        if (const char* bad = FindBadSkeletonIndex(*motion, "m_RootMotionSkeleton.m_Node.m_ParentId",
                                                   "m_RootMotionSkeleton.m_Node.m_AxesId"))
            return bad;
    if (!PoseFits(constant.m_RootMotionSkeletonPose.Get(), CountOf(motion), true))
        return "m_RootMotionSkeletonPose.m_X";
    if (const char* bad = FindBadEntries(constant.m_RootMotionSkeletonIndexArray.Get(),
                                         constant.m_RootMotionSkeletonIndexCount, nodes,
                                         "m_RootMotionSkeletonIndexArray"))
        return bad;
    return nullptr;
}

// ------------------------------------------------------------------------------ axes conversions

namespace
{
const float4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// tan(half) by the rational form, the division through the refined reciprocal.
float4 TangentOfHalfAngles(const float4& half)
{
    float4 numerator, denominator;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float h = half[lane];
        const float h2 = h * h;
        numerator[lane] = h - 0.09578230f * h2 * h;
        denominator[lane] = 1.0f + h2 * (-0.42911619f + 0.0097099366f * h2);
    }
    return Kinemor::mul(numerator, Kinemor::rcp(denominator));
}

float ClampHalfAngle(float half)
{
    return std::fmin(std::fmax(half, -1.5707954f), 1.5707973f);
}
} // namespace

float4 AxesZYRoll(const Kinemor::Axes& axes, const float4& values)
{
    const float4& m = axes.m_Limit.m_Min;
    const float4& M = axes.m_Limit.m_Max;
    float4 half;
    for (int lane = 0; lane < 3; ++lane)
    {
        const float u = values[lane];
        float angle = 0.0f;
        if (u >= 0.0f && M[lane] > 0.0f)
            angle = u * M[lane];
        else if (u > 0.0f && M[lane] < 0.0f)
            angle = u;
        else if (u < 0.0f && m[lane] < 0.0f)
            angle = -u * m[lane];
        else if (u < 0.0f && m[lane] > 0.0f)
            angle = u;
        // The add and subtract of pi/2 rounds the half angle to the precision the runtime keeps.
        half[lane] = ClampHalfAngle(Sign(angle) * ((std::fabs(angle) * 0.5f + 1.5707964f) - 1.5707964f));
    }
    half.w = 0.0f;
    float4 t = TangentOfHalfAngles(half);
    for (int lane = 0; lane < 3; ++lane)
        t[lane] = axes.m_Sgn[lane] < 0.0f ? -t[lane] : t[lane];
    const float4 q(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f);
    return Kinemor::normalize(Kinemor::normalize(q));
}

float4 AxesZYPostQ(const Kinemor::Axes& axes, const float4& parentRotation, const float4& rotation)
{
    using namespace Kinemor;
    const float4 local = normalize(qmul(conj(parentRotation), rotation));
    float4 a = normalize(qmul(qmul(conj(axes.m_PreQ), local), axes.m_PostQ));
    if (a.w == 0.0f)
        a.w = 0.000001f;
    const float tx = a.x / a.w, Y = a.y / a.w, Z = a.z / a.w;
    float4 swing;
    switch (axes.m_Type)
    {
        case 1:
        case 2:
        {
            const float sign = axes.m_Type == 1 ? 1.0f : -1.0f;
            const float scale = 1.0f / (1.0f + tx * tx);
            const float ty = (Y - sign * tx * Z) * scale;
            const float tz = (Z + sign * tx * Y) * scale;
            swing = normalize(float4(0.0f, ty, tz, 1.0f));
            break;
        }
        case 3:
        {
            // The Euler angles of the frame rotation with the twist about x dropped.
            float4 angles = Kinemor::muscle::FrameAngles(a, 3);
            angles.x = 0.0f;
            swing = normalize(Kinemor::muscle::EulerRotation(angles));
            break;
        }
        default:
        {
            const float4 half(0.0f, ClampHalfAngle(std::atan(Y)), ClampHalfAngle(std::atan(Z)), 0.0f);
            const float4 t = TangentOfHalfAngles(half);
            swing = normalize(float4(0.0f, t.y, t.z, 1.0f));
            break;
        }
    }
    return normalize(qmul(qmul(parentRotation, axes.m_PreQ), swing));
}

// ----------------------------------------------------------------------------------------- avatar

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(4096), m_ObjectUsers(*this, kMemDynamicArray)
{
}

Avatar::~Avatar()
{
    m_ObjectUsers.SendMessage(Messages::OnDidModifyAvatar);
    m_ObjectUsers.Clear();
    m_TOS.clear();
    DropConstant();
}

void Avatar::InitializeClass()
{
    HumanTrait::InitializeNames();
    BuildHumanValueNames();
}

void Avatar::CleanupClass()
{
    HumanTrait::CleanupNames();
}

void Avatar::DropConstant()
{
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

void Avatar::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_ObjectUsers.SendMessage(Messages::OnDidModifyAvatar);
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (!m_Avatar)
        return;
    Kinemor::Human* human = m_Avatar->m_Human.Get();
    const Kinemor::Skeleton* humanSkeleton = human ? human->m_Skeleton.Get() : nullptr;
    const Kinemor::Skeleton* skeleton = m_Avatar->m_AvatarSkeleton.Get();
    if (!humanSkeleton || humanSkeleton->m_Count == 0 || m_Avatar->m_HumanSkeletonIndexCount == humanSkeleton->m_Count)
        return;
    int32_t* entries = Kinemor::memory::NewArray<int32_t>(m_Allocator, humanSkeleton->m_Count);
    if (!entries)
        return;
    for (uint32_t i = 0; i < humanSkeleton->m_Count; ++i)
        entries[i] = skeleton ? Kinemor::FindIndexInArray(*skeleton, humanSkeleton->m_ID.Get()[i]) : -1;
    // The old array stays in the allocator until the next reset.
    m_Avatar->m_HumanSkeletonIndexArray.Set(entries);
    m_Avatar->m_HumanSkeletonIndexCount = humanSkeleton->m_Count;
}

const Kinemor::Human* Avatar::GetHuman() const
{
    if (!m_Avatar)
        return nullptr;
    const Kinemor::Human* human = m_Avatar->m_Human.Get();
    const Kinemor::Skeleton* skeleton = human ? human->m_Skeleton.Get() : nullptr;
    return skeleton && skeleton->m_Count > 0 ? human : nullptr;
}

bool Avatar::IsHuman() const
{
    return GetHuman() != nullptr;
}

float Avatar::GetHumanScale() const
{
    const Kinemor::Human* human = GetHuman();
    return human ? human->m_Scale : 1.0f;
}

float Avatar::GetLeftFeetBottomHeight() const
{
    const Kinemor::Human* human = GetHuman();
    return human ? Kinemor::HumanGetFootHeight(*human, true) : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    const Kinemor::Human* human = GetHuman();
    return human ? Kinemor::HumanGetFootHeight(*human, false) : 0.0f;
}

int32_t Avatar::GetHumanBoneIndex(int32_t boneID) const
{
    const Kinemor::Human* human = GetHuman();
    if (!human || boneID < 0 || boneID >= HumanTrait::kBoneCount)
        return -1;
    if (boneID < HumanTrait::kFirstLeftFingerBone)
        return human->m_HumanBoneIndex[boneID];
    const bool left = boneID < HumanTrait::kFirstRightFingerBone;
    const Kinemor::Hand* hand = left ? human->m_LeftHand.Get() : human->m_RightHand.Get();
    if (!hand || !(left ? human->m_HasLeftHand : human->m_HasRightHand))
        return -1;
    const int32_t first = left ? HumanTrait::kFirstLeftFingerBone : HumanTrait::kFirstRightFingerBone;
    return hand->m_HandBoneIndex[boneID - first];
}

const Kinemor::Axes* Avatar::GetBoneAxes(int32_t boneID) const
{
    const int32_t node = GetHumanBoneIndex(boneID);
    if (node < 0)
        return nullptr;
    const Kinemor::Skeleton* skeleton = GetHuman()->m_Skeleton.Get();
    if (uint32_t(node) >= skeleton->m_Count)
        return nullptr;
    const int32_t axes = skeleton->m_Node.Get()[node].m_AxesId;
    if (axes < 0 || uint32_t(axes) >= skeleton->m_AxesCount)
        return nullptr;
    return skeleton->m_AxesArray.Get() + axes;
}

float Avatar::GetAxisLength(int32_t boneID) const
{
    const Kinemor::Axes* axes = GetBoneAxes(boneID);
    return axes ? axes->m_Length : 0.0f;
}

float4 Avatar::GetPreRotation(int32_t boneID) const
{
    const Kinemor::Axes* axes = GetBoneAxes(boneID);
    return Kinemor::normalize(axes ? axes->m_PreQ : kIdentity);
}

float4 Avatar::GetPostRotation(int32_t boneID) const
{
    const Kinemor::Axes* axes = GetBoneAxes(boneID);
    return Kinemor::normalize(axes ? axes->m_PostQ : kIdentity);
}

float4 Avatar::GetLimitSign(int32_t boneID) const
{
    const Kinemor::Axes* axes = GetBoneAxes(boneID);
    return axes ? float4(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z, 0.0f) : float4(1.0f, 1.0f, 1.0f, 0.0f);
}

float4 Avatar::GetZYRoll(int32_t boneID, const float4& values) const
{
    const Kinemor::Axes* axes = GetBoneAxes(boneID);
    return axes ? AxesZYRoll(*axes, values) : kIdentity;
}

float4 Avatar::GetZYPostQ(int32_t boneID, const float4& parentRotation, const float4& rotation) const
{
    const Kinemor::Axes* axes = GetBoneAxes(boneID);
    return axes ? AxesZYPostQ(*axes, parentRotation, rotation) : kIdentity;
}

void Avatar::SetParameter(int32_t index, float value)
{
    // A generic avatar's stored form holds an empty human record, which stays as it is.
    Kinemor::Human* human = const_cast<Kinemor::Human*>(GetHuman());
    if (!human)
        return;
    float* const fields[] = {&human->m_ArmTwist,   &human->m_ForeArmTwist, &human->m_UpperLegTwist, &human->m_LegTwist,
                             &human->m_ArmStretch, &human->m_LegStretch,   &human->m_FeetSpacing};
    if (index >= 0 && index < int32_t(sizeof(fields) / sizeof(fields[0])))
        *fields[index] = value;
}

void Avatar::SetMuscleMinMax(int32_t muscleID, float minimumDegrees, float maximumDegrees)
{
    const int32_t bone = HumanTrait::BoneFromMuscleIndex(muscleID);
    Kinemor::Axes* axes = const_cast<Kinemor::Axes*>(GetBoneAxes(bone));
    if (!axes)
        return;
    for (int32_t axis = 0; axis < 3; ++axis)
        if (HumanTrait::MuscleFromBoneIndex(bone, axis) == muscleID)
        {
            axes->m_Limit.m_Min[axis] = minimumDegrees * 0.017453292f;
            axes->m_Limit.m_Max[axis] = maximumDegrees * 0.017453292f;
        }
}

void Avatar::SetAsset(const AvatarConstant& constant, const TOSMap& paths)
{
    DropConstant();
    size_t bytes = 0;
    m_Avatar = CopyBlob(constant, m_Allocator, bytes);
    // The stored size reserves the first block of a later read, which places and pads the records
    // in its own order: the larger of the copy's count and what that read needs.
    if (m_Avatar)
        m_AvatarSize = std::max(uint32_t(bytes), MeasureBlobRead(*m_Avatar, "m_Avatar"));
    m_TOS = paths;
    m_ObjectUsers.SendMessage(Messages::OnDidModifyAvatar);
}


template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return; // the constant holds no object references
    else
    {
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        if constexpr (TransferFunction::kIsTypeTree)
        {
            AvatarConstant description;
            transfer.Transfer(description, "m_Avatar");
        }
        else
        {
            if (!m_Avatar)
            {
                if (ShouldReserveBlob(transfer, m_AvatarSize))
                    m_Allocator.Reserve(m_AvatarSize);
                m_Avatar = Kinemor::memory::New<AvatarConstant>(m_Allocator);
            }
            Kinemor::memory::Allocator* previous = transfer.GetAllocator();
            transfer.SetAllocator(&m_Allocator);
            if (m_Avatar)
                transfer.Transfer(*m_Avatar, "m_Avatar");
            else if constexpr (TransferFunction::kIsReading)
                transfer.FailRead(std::string("Avatar '") + GetName() + "': no memory for its constant");
            else
            {
                AvatarConstant standIn;
                transfer.Transfer(standIn, "m_Avatar");
            }
            transfer.SetAllocator(previous);
        }
        transfer.Transfer(m_TOS, "m_TOS");
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.IsCorrupted())
                DropConstant();
            else if (const char* bad = m_Avatar ? FindBadAvatarIndex(*m_Avatar) : nullptr)
            {
                VOREL_ERROR_OBJECT(std::string("Avatar '") + GetName() + "' is not loaded: its m_Avatar." + bad +
                                       " holds an index outside its range.",
                                   GetInstanceID());
                DropConstant();
            }
        }
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Avatar)
VOREL_IMPLEMENT_CLASS(Avatar, &Avatar::InitializeClass, nullptr, &Avatar::CleanupClass)
