#include "Runtime/Animator/AvatarBuilder.h"

#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace AvatarBuilder
{
namespace
{
using namespace Kinemor;

// The scratch allocator's block: a 20-bone human's constants fit in one or two blocks.
const size_t kScratchBlockSize = 30720;
const float kDegreesToRadians = 0.017453292f;

// Parents of the body bones 0-23 in the human bone hierarchy.
const int8_t kBodyBoneParents[kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8,
                                                  8,  11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};

std::string NameOf(const Transform& transform)
{
    const GameObject* owner = transform.GetGameObjectPtr();
    return owner ? owner->GetName() : std::string();
}

const ::HumanBone* FindByHumanName(const HumanDescription& description, const std::string& name)
{
    for (const ::HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == name)
            return &bone;
    return nullptr;
}

int32_t FindEntry(const NamedTransforms& transforms, const std::string& name)
{
    for (size_t i = 0; i < transforms.size(); ++i)
        if (transforms[i].m_Name == name)
            return int32_t(i);
    return -1;
}

std::string HumanBoneName(int32_t bone)
{
    if (bone < HumanTrait::kBodyBoneCount)
        return HumanTrait::BoneName(bone);
    if (bone < HumanTrait::kFirstRightFingerBone)
        return HumanTrait::LeftFingerBoneName(bone - HumanTrait::kFirstLeftFingerBone);
    return HumanTrait::RightFingerBoneName(bone - HumanTrait::kFirstRightFingerBone);
}

// Whether descendant is ancestor or lies below it (parent walk bounded by the walk limit).
bool IsSelfOrDescendant(Transform* descendant, const Transform* ancestor)
{
    int budget = Transform::GetWalkLimit();
    for (Transform* at = descendant; at && budget-- > 0; at = Transform::GetParentResolved(*at))
        if (at == ancestor)
            return true;
    return false;
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

xform LocalXform(const Transform& transform)
{
    const Vector3f& p = transform.GetLocalPosition();
    const Quaternionf& q = transform.GetLocalRotation();
    const Vector3f& s = transform.GetLocalScale();
    return xform(float4(p.x, p.y, p.z, 0.0f), float4(q.x, q.y, q.z, q.w), float4(s.x, s.y, s.z, 1.0f));
}

xform SkeletonBoneXform(const SkeletonBone& bone)
{
    const Vector3f& p = bone.m_Position;
    const Quaternionf& q = bone.m_Rotation;
    const Vector3f& s = bone.m_Scale;
    return xform(float4(p.x, p.y, p.z, 0.0f), float4(q.x, q.y, q.z, q.w), float4(s.x, s.y, s.z, 1.0f));
}

// The first node of the first count nodes of skeleton with the identifier; -1 when none.
int32_t FindFilledIndex(const Skeleton& skeleton, uint32_t count, uint32_t id)
{
    for (uint32_t i = 0; i < count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

const char kOutOfMemory[] = "Not enough memory to build the avatar";

// The human part of a build: the human skeleton, the human with its hands, the set-up and the
// description's limits. "" or the reason.
std::string BuildHuman(memory::Allocator& allocator, const HumanDescription& description,
                       const NamedTransforms& transforms, const Skeleton& skeleton, const SkeletonPose& global,
                       Human*& humanOut)
{
    const uint32_t nodeCount = skeleton.m_Count;
    std::vector<int32_t> bodyBone(nodeCount, -1), leftFinger(nodeCount, -1), rightFinger(nodeCount, -1);
    std::unordered_multimap<std::string, uint32_t> nodesByName;
    for (uint32_t i = 0; i < nodeCount; ++i)
        nodesByName.emplace(transforms[i].m_Name, i);
    // The HumanBone of every human bone (first by human name), null when the description has none.
    const ::HumanBone* bones[HumanTrait::kBoneCount] = {};
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
        bones[bone] = FindByHumanName(description, HumanBoneName(bone));
    int32_t leftCount = 0, rightCount = 0;
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        if (!bones[bone])
            continue;
        auto range = nodesByName.equal_range(bones[bone]->m_BoneName);
        for (auto at = range.first; at != range.second; ++at)
        {
            if (bone < HumanTrait::kBodyBoneCount)
                bodyBone[at->second] = bone;
            else if (bone < HumanTrait::kFirstRightFingerBone)
            {
                leftFinger[at->second] = bone - HumanTrait::kFirstLeftFingerBone;
                ++leftCount;
            }
            else
            {
                rightFinger[at->second] = bone - HumanTrait::kFirstRightFingerBone;
                ++rightCount;
            }
        }
    }
    int32_t hips = -1;
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (bodyBone[i] == kHips)
            hips = int32_t(i);
    // Mapped nodes and their chains up to the hips make the human skeleton.
    std::vector<uint8_t> marked(nodeCount, 0);
    uint32_t mappedCount = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        if (bodyBone[i] == -1 && leftFinger[i] == -1 && rightFinger[i] == -1)
            continue;
        ++mappedCount;
        for (int32_t at = int32_t(i); at >= 0; at = skeleton.m_Node[at].m_ParentId)
        {
            marked[size_t(at)] = 1;
            if (at == hips)
                break;
        }
    }
    uint32_t markedCount = 0;
    for (uint8_t mark : marked)
        markedCount += mark;
    Skeleton* humanSkeleton = NewSkeleton(1 + markedCount, mappedCount, allocator);
    if (!humanSkeleton)
        return kOutOfMemory;
    // Node 0 is the root standing for the hips' parent.
    humanSkeleton->m_ID[0] = ComputeBindingHash(ParentPath(transforms[size_t(hips)].m_Path));
    uint32_t filled = 1, axes = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        if (!marked[i])
            continue;
        Node& node = humanSkeleton->m_Node[filled];
        const int32_t avatarParent = skeleton.m_Node[i].m_ParentId;
        const int32_t parent =
            avatarParent >= 0 ? FindFilledIndex(*humanSkeleton, filled, skeleton.m_ID[avatarParent]) : -1;
        // A parent outside the human chain (only when names repeat) hangs the node on the root.
        node.m_ParentId = parent >= 0 ? parent : 0;
        const bool mapped = bodyBone[i] != -1 || leftFinger[i] != -1 || rightFinger[i] != -1;
        node.m_AxesId = mapped ? int32_t(axes++) : -1;
        humanSkeleton->m_ID[filled] = skeleton.m_ID[i];
        ++filled;
    }
    SkeletonPose* humanPose = NewSkeletonPose(*humanSkeleton, allocator);
    Human* human = humanPose ? CreateHuman(humanSkeleton, humanPose, 0, mappedCount, allocator) : nullptr;
    Hand* leftHand = leftCount > 0 ? CreateHand(allocator) : nullptr;
    Hand* rightHand = rightCount > 0 ? CreateHand(allocator) : nullptr;
    if (!human || (leftCount > 0 && !leftHand) || (rightCount > 0 && !rightHand))
        return kOutOfMemory;
    human->m_LeftHand.Set(leftHand);
    human->m_RightHand.Set(rightHand);
    human->m_HasLeftHand = leftHand != nullptr;
    human->m_HasRightHand = rightHand != nullptr;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const int32_t humanNode = FindIndexInArray(*humanSkeleton, skeleton.m_ID[i]);
        if (bodyBone[i] != -1)
            human->m_HumanBoneIndex[bodyBone[i]] = humanNode;
        else if (leftFinger[i] != -1)
            leftHand->m_HandBoneIndex[leftFinger[i]] = humanNode;
        else if (rightFinger[i] != -1)
            rightHand->m_HandBoneIndex[rightFinger[i]] = humanNode;
    }
    human->m_ArmTwist = description.m_ArmTwist;
    human->m_ForeArmTwist = description.m_ForeArmTwist;
    human->m_UpperLegTwist = description.m_UpperLegTwist;
    human->m_LegTwist = description.m_LegTwist;
    human->m_ArmStretch = description.m_ArmStretch;
    human->m_LegStretch = description.m_LegStretch;
    human->m_FeetSpacing = description.m_FeetSpacing;

    SkeletonPose* humanGlobal = NewSkeletonPose(*humanSkeleton, allocator);
    if (!humanGlobal)
        return kOutOfMemory;
    CopyPoseByNodeID(skeleton, global, *humanSkeleton, *humanGlobal);
    humanGlobal->m_X[0] = xform();

    // The set-up: masses, root and body axes, colliders, then the hands.
    HumanAdjustMass(*human);
    int32_t failed = -1;
    if (!HumanSetupAxes(*human, *humanGlobal, &failed))
        return failed >= 0 ? "Cannot build the muscle frame of bone '" + HumanBoneName(failed) + "'"
                           : std::string("Cannot set up the human skeleton");
    if (!HumanSetupCollider(*human, *humanGlobal))
        return "Cannot set up the human colliders";
    if (leftHand && !BuildHandAxes(*leftHand, *humanGlobal, *humanSkeleton, true, &failed))
        return "Cannot build the muscle frame of bone '" +
               HumanBoneName(HumanTrait::kFirstLeftFingerBone + std::max(failed, 0)) + "'";
    if (rightHand && !BuildHandAxes(*rightHand, *humanGlobal, *humanSkeleton, false, &failed))
        return "Cannot build the muscle frame of bone '" +
               HumanBoneName(HumanTrait::kFirstRightFingerBone + std::max(failed, 0)) + "'";

    // The description's own limits, on the nodes that have axes.
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        const ::HumanBone* described = bones[bone];
        if (!described || !described->m_Limit.m_Modified)
            continue;
        int32_t node = -1;
        if (bone < HumanTrait::kBodyBoneCount)
            node = human->m_HumanBoneIndex[bone];
        else if (bone < HumanTrait::kFirstRightFingerBone)
            node = leftHand ? leftHand->m_HandBoneIndex[bone - HumanTrait::kFirstLeftFingerBone] : -1;
        else
            node = rightHand ? rightHand->m_HandBoneIndex[bone - HumanTrait::kFirstRightFingerBone] : -1;
        if (node < 0 || uint32_t(node) >= humanSkeleton->m_Count)
            continue;
        const int32_t axesIndex = humanSkeleton->m_Node[node].m_AxesId;
        if (axesIndex < 0 || uint32_t(axesIndex) >= humanSkeleton->m_AxesCount)
            continue;
        const HumanLimit& limit = described->m_Limit;
        Limit& target = humanSkeleton->m_AxesArray[axesIndex].m_Limit;
        target.m_Min = float4(limit.m_Min.x * kDegreesToRadians, limit.m_Min.y * kDegreesToRadians,
                              limit.m_Min.z * kDegreesToRadians, 0.0f);
        target.m_Max = float4(limit.m_Max.x * kDegreesToRadians, limit.m_Max.y * kDegreesToRadians,
                              limit.m_Max.z * kDegreesToRadians, 0.0f);
    }
    humanOut = human;
    return std::string();
}

// The whole build after the checks; "" or the reason. Everything lives in allocator.
std::string BuildConstant(memory::ChainedAllocator& allocator, const HumanDescription& description,
                          const NamedTransforms& transforms, int32_t type, int32_t flags, Avatar& avatar)
{
    const uint32_t count = uint32_t(transforms.size());
    Skeleton* skeleton = NewSkeleton(count, 0, allocator);
    uint32_t* names = memory::NewArray<uint32_t>(allocator, count);
    SkeletonPose* pose = skeleton ? NewSkeletonPose(*skeleton, allocator) : nullptr;
    SkeletonPose* global = skeleton ? NewSkeletonPose(*skeleton, allocator) : nullptr;
    SkeletonPose* scene = skeleton ? NewSkeletonPose(*skeleton, allocator) : nullptr;
    if (!skeleton || !names || !pose || !global || !scene)
        return kOutOfMemory;
    Avatar::TOSMap paths;
    std::unordered_map<const Transform*, int32_t> indexOf;
    for (uint32_t i = 0; i < count; ++i)
        indexOf.emplace(transforms[i].m_Transform, int32_t(i));
    for (uint32_t i = 0; i < count; ++i)
    {
        const NamedTransform& entry = transforms[i];
        Transform* parent = Transform::GetParentResolved(*entry.m_Transform);
        auto found = parent ? indexOf.find(parent) : indexOf.end();
        // Entries are in pre-order: a parent in the list always has the lower index.
        skeleton->m_Node[i].m_ParentId = found != indexOf.end() && found->second < int32_t(i) ? found->second : -1;
        const uint32_t id = ComputeBindingHash(entry.m_Path);
        skeleton->m_ID[i] = id;
        paths.emplace(id, entry.m_Path); // an existing hash keeps its first path
        names[i] = ComputeBindingHash(LastComponent(entry.m_Path));
        scene->m_X[i] = LocalXform(*entry.m_Transform);
        if (flags & kUseSceneReferencePose)
            pose->m_X[i] = scene->m_X[i];
    }
    // The description's reference pose: entry 0 for node 0 by name, each later entry for the first
    // node after node 0 of its name.
    for (size_t s = 0; s < description.m_Skeleton.size() && count > 0; ++s)
    {
        const SkeletonBone& bone = description.m_Skeleton[s];
        if (s == 0)
        {
            if (bone.m_Name == transforms[0].m_Name)
                pose->m_X[0] = SkeletonBoneXform(bone);
            continue;
        }
        for (uint32_t i = 1; i < count; ++i)
            if (transforms[i].m_Name == bone.m_Name)
            {
                pose->m_X[i] = SkeletonBoneXform(bone);
                break;
            }
    }
    PoseLocalToGlobal(*skeleton, *pose, *global);

    Human* human = nullptr;
    Skeleton* motionSkeleton = nullptr;
    int32_t motionIndex = -1;
    xform motionX;
    if (type == kHuman)
    {
        const std::string reason = BuildHuman(allocator, description, transforms, *skeleton, *global, human);
        if (!reason.empty())
            return reason;
    }
    else if (!description.m_RootMotionBoneName.empty())
    {
        motionIndex = FindEntry(transforms, description.m_RootMotionBoneName);
        if (motionIndex >= 0)
        {
            motionX = global->m_X[motionIndex];
            std::vector<int32_t> chain;
            for (int32_t at = motionIndex; at >= 0; at = skeleton->m_Node[at].m_ParentId)
                chain.insert(chain.begin(), at);
            motionSkeleton = NewSkeleton(uint32_t(chain.size()), 0, allocator);
            if (!motionSkeleton)
                return kOutOfMemory;
            for (size_t c = 0; c < chain.size(); ++c)
            {
                motionSkeleton->m_Node[c].m_ParentId = int32_t(c) - 1;
                motionSkeleton->m_ID[c] = skeleton->m_ID[chain[c]];
            }
        }
    }
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, scene, human, motionSkeleton, motionIndex, motionX, allocator);
    if (!constant)
        return kOutOfMemory;
    constant->m_SkeletonNameIDCount = count;
    constant->m_SkeletonNameIDArray.Set(names);
    avatar.SetAsset(*constant, paths);
    if (!avatar.GetAvatarConstant())
        return kOutOfMemory;
    return std::string();
}
} // namespace

int32_t GetHumanBoneParent(int32_t bone)
{
    if (bone < 0 || bone >= HumanTrait::kBoneCount)
        return -1;
    if (bone < HumanTrait::kBodyBoneCount)
        return kBodyBoneParents[bone];
    const int32_t first = bone < HumanTrait::kFirstRightFingerBone ? HumanTrait::kFirstLeftFingerBone
                                                                   : HumanTrait::kFirstRightFingerBone;
    const int32_t finger = bone - first;
    if (finger % kPhalangeCount == 0)
        return first == HumanTrait::kFirstLeftFingerBone ? int32_t(kLeftHand) : int32_t(kRightHand);
    return bone - 1;
}

bool CollectTransforms(Transform& transform, const std::string& path, NamedTransforms& transforms,
                       const std::vector<std::string>* filter)
{
    std::unordered_set<std::string> names;
    if (filter)
        names.insert(filter->begin(), filter->end());
    struct Pending
    {
        Transform* transform;
        std::string path;
    };
    std::vector<Pending> stack{{&transform, path}};
    int budget = Transform::GetWalkLimit();
    while (!stack.empty())
    {
        if (--budget < 0)
            return false;
        Pending at = std::move(stack.back());
        stack.pop_back();
        std::string name = NameOf(*at.transform);
        if (!filter || names.count(name))
            transforms.push_back(NamedTransform{name, at.path, at.transform});
        // Children pushed last first, so that they are visited in child order.
        for (int c = at.transform->GetChildrenCount() - 1; c >= 0; --c)
            if (Transform* child = at.transform->GetChild(c))
            {
                const std::string childName = NameOf(*child);
                stack.push_back(Pending{child, at.path.empty() ? childName : at.path + "/" + childName});
            }
    }
    return true;
}

std::string ValidateHumanDescription(const HumanDescription& description)
{
    for (int32_t bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
        if (HumanTrait::RequiredBone(bone) && !FindByHumanName(description, HumanBoneName(bone)))
            return "Required human bone '" + HumanBoneName(bone) + "' not found";
    // The entries that name a transform, by human name and by transform name, in list order: the
    // first entry with a later twin is reported with that twin.
    const std::vector<::HumanBone>& bones = description.m_Human;
    std::unordered_map<std::string, std::vector<size_t>> byHuman, byTransform;
    for (size_t i = 0; i < bones.size(); ++i)
        if (!bones[i].m_BoneName.empty())
        {
            byHuman[bones[i].m_HumanName].push_back(i);
            byTransform[bones[i].m_BoneName].push_back(i);
        }
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        const std::vector<size_t>& twins = byHuman[bones[i].m_HumanName];
        auto later = std::upper_bound(twins.begin(), twins.end(), i);
        if (later != twins.end())
            return "Found duplicate human bone '" + bones[i].m_HumanName + "' with transform '" +
                   bones[*later].m_BoneName + "' and '" + bones[i].m_BoneName + "'";
    }
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        const std::vector<size_t>& twins = byTransform[bones[i].m_BoneName];
        auto later = std::upper_bound(twins.begin(), twins.end(), i);
        if (later != twins.end())
            return "Found duplicate transform '" + bones[i].m_BoneName + "' for human bone '" +
                   bones[*later].m_HumanName + "' and '" + bones[i].m_HumanName + "'";
    }
    return std::string();
}

std::string ValidateHumanHierarchy(const HumanDescription& description, const NamedTransforms& transforms)
{
    std::unordered_map<std::string, int32_t> entryOf; // first entry of each name
    for (size_t i = 0; i < transforms.size(); ++i)
        entryOf.emplace(transforms[i].m_Name, int32_t(i));
    auto findEntry = [&](const std::string& name) {
        auto found = entryOf.find(name);
        return found == entryOf.end() ? -1 : found->second;
    };
    // The list entry of each human bone the description maps onto the list, -1 otherwise.
    int32_t entries[HumanTrait::kBoneCount];
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        const ::HumanBone* described = FindByHumanName(description, HumanBoneName(bone));
        entries[bone] = described ? findEntry(described->m_BoneName) : -1;
        if (bone >= HumanTrait::kBodyBoneCount || !HumanTrait::RequiredBone(bone))
            continue;
        if (!described)
            return "Required human bone '" + HumanBoneName(bone) + "' not found";
        if (entries[bone] < 0)
            return "Transform '" + described->m_BoneName + "' for human bone '" + HumanBoneName(bone) + "' not found";
    }
    Transform& hips = *transforms[size_t(entries[kHips])].m_Transform;
    Transform* hipsParent = Transform::GetParentResolved(hips);
    if (!hipsParent)
        return "Hips bone '" + transforms[size_t(entries[kHips])].m_Name + "' must have a parent";
    const std::string parentName = NameOf(*hipsParent);
    if (findEntry(parentName) < 0)
        return "Hips bone parent '" + parentName + "' must be included in the HumanDescription Skeleton";
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        if (entries[bone] < 0)
            continue;
        int32_t required = GetHumanBoneParent(bone);
        while (required >= 0 && !HumanTrait::RequiredBone(required))
            required = GetHumanBoneParent(required);
        if (required < 0)
            continue;
        const NamedTransform& self = transforms[size_t(entries[bone])];
        const NamedTransform& ancestor = transforms[size_t(entries[required])];
        if (!IsSelfOrDescendant(self.m_Transform, ancestor.m_Transform))
            return "Transform '" + ancestor.m_Name + "' is not an ancestor of '" + self.m_Name + "'";
    }
    return std::string();
}

std::string CollectAndValidate(GameObject& gameObject, NamedTransforms& transforms, const HumanDescription& description,
                               int32_t type, bool skeletonFilter)
{
    if (type != kHuman && type != kGeneric)
        return "Unknown avatar type " + std::to_string(type);
    if (type == kHuman)
    {
        const std::string reason = ValidateHumanDescription(description);
        if (!reason.empty())
            return reason;
    }
    Transform* root = gameObject.GetTransformPtr();
    if (!root)
        return "The game object has no Transform";
    // The game object's path from the top of its hierarchy.
    Transform* top = root;
    int budget = Transform::GetWalkLimit();
    while (Transform* parent = Transform::GetParentResolved(*top))
    {
        if (--budget < 0)
            return "The transform hierarchy has a loop";
        top = parent;
    }
    const std::string path = CalculateTransformPath(root, top);
    NamedTransforms all;
    if (!CollectTransforms(*root, path, all, nullptr))
        return "The transform hierarchy has a loop";
    if (type == kHuman)
    {
        const ::HumanBone* hips = FindByHumanName(description, "Hips");
        if (!hips || FindEntry(all, hips->m_BoneName) < 0)
            return "Transform '" + (hips ? hips->m_BoneName : std::string()) + "' for human bone 'Hips' not found";
    }
    else if (!description.m_RootMotionBoneName.empty() && FindEntry(all, description.m_RootMotionBoneName) < 0)
        return "Cannot find root motion transform '" + description.m_RootMotionBoneName + "'";
    transforms.clear();
    if (skeletonFilter && !description.m_Skeleton.empty())
    {
        std::vector<std::string> filter;
        filter.reserve(description.m_Skeleton.size());
        for (const SkeletonBone& bone : description.m_Skeleton)
            filter.push_back(bone.m_Name);
        CollectTransforms(*root, path, transforms, &filter);
    }
    else
        transforms = std::move(all);
    if (transforms.empty())
        return "No transform of the hierarchy is in the HumanDescription Skeleton";
    if (type == kHuman)
        return ValidateHumanHierarchy(description, transforms);
    return std::string();
}

void BuildAvatar(std::string& message, Avatar& avatar, GameObject& gameObject, const HumanDescription& description,
                 int32_t type, int32_t flags)
{
    NamedTransforms transforms;
    std::string reason =
        CollectAndValidate(gameObject, transforms, description, type, (flags & kSkeletonFilter) != 0);
    if (reason.empty())
    {
        // Released when the build ends, whatever its outcome: the avatar keeps SetAsset's copy.
        memory::ChainedAllocator scratch(kScratchBlockSize);
        reason = BuildConstant(scratch, description, transforms, type, flags, avatar);
    }
    message = reason.empty() ? std::string() : std::string("AvatarBuilder '") + gameObject.GetName() + "': " + reason;
}
} // namespace AvatarBuilder
