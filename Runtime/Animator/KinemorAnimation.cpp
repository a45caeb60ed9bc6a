#include "Runtime/Animator/KinemorAnimation.h"

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <limits>
#include <string>

using Kinemor::Skeleton;
using Kinemor::SkeletonPose;
using Kinemor::xform;

namespace
{
KinemorAnimation* s_Instance = nullptr;

Animator* AsAnimator(Object& object) { return dynamic_cast<Animator*>(&object); }

void FillMatrices(const SkeletonPose& pose, const int16_t* indices, int count, Matrix4x4f* out)
{
    const xform* nodes = pose.m_X.Get();
    for (int i = 0; i < count; ++i)
    {
        const int index = indices[i];
        if (index < 0 || uint32_t(index) >= pose.m_Count || !nodes)
            out[i].SetIdentity();
        else
            KinemorAnimation::XformToMatrix(nodes[index], out[i]);
    }
}
} // namespace

void KinemorAnimation::XformToMatrix(const xform& x, Matrix4x4f& out)
{
    const float lengthSquared = x.q.x * x.q.x + x.q.y * x.q.y + x.q.z * x.q.z + x.q.w * x.q.w;
    Quaternionf q(0, 0, 0, 1);
    if (lengthSquared >= 1e-12f)
    {
        const float scale = 1.0f / std::sqrt(lengthSquared);
        q = Quaternionf(x.q.x * scale, x.q.y * scale, x.q.z * scale, x.q.w * scale);
    }
    out.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), q, Vector3f(x.s.x, x.s.y, x.s.z));
}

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
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    for (int i = 0; i < count; ++i)
    {
        const int32_t index = skeleton ? Kinemor::FindIndexInArray(*skeleton, hashes[i]) : -1;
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
        FillMatrices(*pose, indices, count, out);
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
    FillMatrices(*pose, indices, count, out);
    Kinemor::DeleteSkeletonPose(pose, allocator);
    return true;
}

void* KinemorAnimation::SkinningJob(void* data)
{
    DeferredSkinPalette& job = *static_cast<DeferredSkinPalette*>(data);
    if (!job.pose || job.boneCount <= 0 || !job.palette || !job.bindPoses)
        return nullptr;
    const SkeletonPose& pose = *static_cast<const SkeletonPose*>(job.pose);
    FillMatrices(pose, job.skeletonIndices, job.boneCount, job.palette);
    MultiplyMatrixArray4x4(&job.rootMatrix, job.palette, job.bindPoses, job.palette, size_t(job.boneCount));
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
