#pragma once

// Builds avatars at run time from a live transform hierarchy. A human build maps the human bones
// onto transforms by name, checks that the mapping is complete and consistent, extracts the human
// skeleton and runs the human set-up (masses, root and axes, colliders, hands, limits); a generic
// build records the whole hierarchy with an optional root-motion chain. Every refusal is one
// message "AvatarBuilder '<game object>': <reason>" and leaves the avatar as it was. Main thread
// (the hierarchy is read live); callers: the avatar script API and the content builder.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class Avatar;
class GameObject;
class Transform;

// Angles in degrees per axis. m_Modified: the description supplies its own limits.
struct HumanLimit
{
    Vector3f m_Min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Max = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    float m_AxisLength = 0.0f;
    bool m_Modified = false;
};

// m_BoneName names a transform, m_HumanName one of the 54 human bones.
struct HumanBone
{
    std::string m_BoneName;
    std::string m_HumanName;
    HumanLimit m_Limit;
};

// A reference pose entry for the transform of that name.
struct SkeletonBone
{
    std::string m_Name;
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_Rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    bool m_TransformModified = false;
};

struct HumanDescription
{
    std::vector<::HumanBone> m_Human;
    std::vector<SkeletonBone> m_Skeleton;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    std::string m_RootMotionBoneName; // generic builds; empty for none
};

namespace AvatarBuilder
{
enum BuildType : int32_t
{
    kGeneric = 2,
    kHuman = 3
};

enum BuildFlags : int32_t
{
    kUseSceneReferencePose = 1 << 0, // the reference pose from the scene's local transforms
    kSkeletonFilter = 1 << 8         // only the transforms m_Skeleton names
};

// One collected transform; entry i of the list becomes avatar node i.
struct NamedTransform
{
    std::string m_Name;
    std::string m_Path;
    Transform* m_Transform;
};
typedef std::vector<NamedTransform> NamedTransforms;

// Builds and installs the avatar constant (Avatar::SetAsset, which tells the avatar's users). The
// message is empty on success, else the refusal; the avatar is then untouched.
void BuildAvatar(std::string& message, Avatar& avatar, GameObject& gameObject, const HumanDescription& description,
                 int32_t type, int32_t flags);

// The checks before a build and the transform list it uses; "" or the reason (without the prefix).
std::string CollectAndValidate(GameObject& gameObject, NamedTransforms& transforms, const HumanDescription& description,
                               int32_t type, bool skeletonFilter);
std::string ValidateHumanDescription(const HumanDescription& description);
std::string ValidateHumanHierarchy(const HumanDescription& description, const NamedTransforms& transforms);

// Appends transform (when filter is null or holds its name) and then its subtree in child order,
// each path extended by "/" and the child's name ("" joins without a separator). False when the
// walk met more transforms than exist (a loop of a damaged hierarchy); the list is then partial.
bool CollectTransforms(Transform& transform, const std::string& path, NamedTransforms& transforms,
                       const std::vector<std::string>* filter);

// The parent of a human bone (0-53) in the human bone hierarchy; -1 for the hips and outside.
int32_t GetHumanBoneParent(int32_t bone);
} // namespace AvatarBuilder
