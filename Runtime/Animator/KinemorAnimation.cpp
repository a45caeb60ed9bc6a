#include "Runtime/Animator/KinemorAnimation.h"

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/SkinPalette.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Transform.h"

#include <limits>
#include <string>

using Kinemor::Skeleton;
using Kinemor::SkeletonPose;
using Kinemor::xform;

namespace
{
KinemorAnimation* s_Instance = nullptr;

Animator* AsAnimator(Object& object) { return dynamic_cast<Animator*>(&object); }

} // namespace

const void* KinemorAnimation::GetGlobalSpaceSkeletonPose(Object& object)
{
    Animator* animator = AsAnimator(object);
    return animator ? animator->GetSkeletonPoseOutput() : nullptr;
}

bool KinemorAnimation::GetSkeletonIndices(Object& object, const uint32_t* hashes, int count, int16_t* out)
{
    Animator* animator = AsAnimator(object);
    if (!animator || animator->GetHasTransformHierarchy())
        return false;
    const AvatarConstant* avatar = animator->GetAvatarConstant();
    if (!avatar)
        return false;
    if (count <= 0)
        return true;
    // An animator without avatar has an empty constant: no skeleton to match, nothing to report.
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    if (!skeleton)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const int32_t index = Kinemor::FindIndexInArray(*skeleton, hashes[i]);
        out[i] = index > std::numeric_limits<int16_t>::max() ? int16_t(-1) : int16_t(index);
        if (out[i] == -1)
        {
            Avatar* asset = animator->GetAvatar();
            const std::string name = asset ? asset->GetName() : "";
            VOREL_ERROR_OBJECT("The input bones do not match the skeleton of the Avatar(" + name +
                                   ").\nPlease check if the Avatar is generated in optimized mode, or if the Avatar "
                                   "is valid for the attached SkinnedMeshRenderer.",
                               asset ? asset->GetInstanceID() : 0);
            return false;
        }
    }
    return true;
}

bool KinemorAnimation::GetBoneWorldMatrices(Object& object, const int16_t* indices, int count, Matrix4x4f* out)
{
    Animator* animator = AsAnimator(object);
    if (!animator)
        return false;
    if (const SkeletonPose* pose = animator->GetSkeletonPoseOutput())
    {
        Kinemor::PoseNodeMatrices(*pose, indices, count, out);
        return true;
    }
    // Not evaluated yet: the default pose, placed at the animator's transform.
    const AvatarConstant* avatar = animator->GetAvatarConstant();
    if (!avatar)
        if (Avatar* asset = animator->GetAvatar())
            avatar = asset->GetAvatarConstant();
    if (!avatar || avatar->m_AvatarSkeleton.IsNull() || avatar->m_DefaultPose.IsNull())
        return false;
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton.Get();
    Kinemor::memory::KinemorAllocator allocator(kMemTempAlloc);
    SkeletonPose* pose = Kinemor::NewSkeletonPose(skeleton, allocator);
    if (!pose)
        return false;
    Kinemor::CopySkeletonPose(*avatar->m_DefaultPose.Get(), *pose);
    if (pose->m_Count > 0)
    {
        Transform* transform = animator->GetTransformPtr();
        xform& root = pose->m_X.Get()[0];
        if (transform)
        {
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            const Vector3f scale = transform->GetWorldScaleLossy();
            root.t = Kinemor::float4(position.x, position.y, position.z, 0.0f);
            root.q = Kinemor::float4(rotation.x, rotation.y, rotation.z, rotation.w);
            root.s = Kinemor::float4(scale.x, scale.y, scale.z, 1.0f);
        }
        Kinemor::PoseLocalToGlobal(skeleton, *pose, *pose);
    }
    Kinemor::PoseNodeMatrices(*pose, indices, count, out);
    Kinemor::DeleteSkeletonPose(pose, allocator);
    return true;
}

void* KinemorAnimation::SkinningJob(void* data)
{
    DeferredSkinPalette& job = *static_cast<DeferredSkinPalette*>(data);
    if (!job.pose || job.boneCount <= 0 || !job.palette || !job.bindPoses)
        return nullptr;
    Kinemor::SkinPaletteFromPose(*static_cast<const SkeletonPose*>(job.pose), job.skeletonIndices, job.boneCount,
                                 job.rootMatrix, job.bindPoses, job.palette);
    return nullptr;
}

void PublishKinemorAnimation()
{
    if (!s_Instance)
        s_Instance = new KinemorAnimation();
    SetKinemorAnimation(s_Instance);
}

void WithdrawKinemorAnimation()
{
    SetKinemorAnimation(nullptr);
    delete s_Instance;
    s_Instance = nullptr;
}
