#pragma once

// Avatars for the animator tests: a generic three-node one and humans from the support humanoid
// (a root, 24 body bones, two hands of 15 phalanges, each bone with its Axes after the builder's
// set-up), their constants laid out by the test and handed to the avatar with SetAsset.

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// An object of class T made through the class factory and deleted at scope end.
template<class T>
class ScopedObject
{
public:
    ScopedObject() : m_Object(static_cast<T*>(Object::Produce(T::kClassID, 0, kMemAnimation, kCreateObjectDefault))) {}
    ~ScopedObject() { Release(); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;

    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* get() const { return m_Object; }
    void Release()
    {
        if (m_Object)
            DeleteObjectLocked(m_Object);
        m_Object = nullptr;
    }

private:
    T* m_Object;
};

// Finalises the message handlers after a suite registered its recording ones. A finalisation
// keeps only what was registered since the last one, so the animator classes' own handlers are
// registered again first.
inline void FinalizeRecordingHandlers()
{
    AnimatorController::InitializeClass();
    AnimatorOverrideController::InitializeClass();
    Animator::RegisterMessageHandlers();
    FinalizeMessageHandlers();
}

enum class AvatarKind
{
    kGeneric,       // three nodes "", "Hips", "Hips/Spine"; no human
    kHumanNoFingers, // the support humanoid without hands
    kHumanRightHand, // only the right hand mapped
    kHumanFull,      // both hands
    kSmallHuman      // four nodes mapped as hips, spine, head and a left thumb; one collider, one handle
};

// An avatar constant that lives as long as this object; it points into the humanoid's buffer and
// its own allocator (SetAsset copies it into one block).
class AvatarSource
{
public:
    explicit AvatarSource(AvatarKind kind, uint32_t extraNodes = 0) : m_Allocator(4096)
    {
        using namespace Kinemor;
        constant = new (m_Allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
        if (kind == AvatarKind::kGeneric)
        {
            const char* paths[] = {"", "Hips", "Hips/Spine"};
            Skeleton* skeleton = NewSkeleton(3, 0, m_Allocator);
            for (uint32_t i = 0; i < 3; ++i)
            {
                skeleton->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
                skeleton->m_ID.Get()[i] = ComputeCRC32(paths[i]);
                tos[ComputeCRC32(paths[i])] = paths[i];
            }
            SetSkeleton(*skeleton, {0u, ComputeCRC32("Hips"), ComputeCRC32("Spine")});
            constant->m_RootMotionBoneIndex = 1;
            return;
        }
        if (kind == AvatarKind::kSmallHuman)
        {
            BuildSmallHuman();
            return;
        }
        HumanoidTestSupport::HumanoidOptions options;
        options.leftHand = kind == AvatarKind::kHumanFull;
        options.rightHand = kind != AvatarKind::kHumanNoFingers;
        humanoid.reset(new HumanoidTestSupport::SupportHumanoid(options));
        std::string error;
        ok = humanoid->complete() && humanoid->RunBuilderSequence(&error);
        // The avatar skeleton: the humanoid's nodes (same IDs), then extra leaf nodes under the root.
        const Skeleton& human = *humanoid->skeleton;
        const uint32_t count = human.m_Count + extraNodes;
        Skeleton* skeleton = NewSkeleton(count, human.m_AxesCount, m_Allocator);
        std::vector<uint32_t> names(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const bool own = i < human.m_Count;
            skeleton->m_Node.Get()[i] = own ? human.m_Node.Get()[i] : Node{0, -1};
            skeleton->m_ID.Get()[i] = own ? human.m_ID.Get()[i] : 50000u + i;
            names[i] = 70000u + i;
        }
        // Through plain pointers: GCC reads an offset pointer's Get() as pointing into the pointer itself.
        const Axes* sourceAxes = human.m_AxesArray.Get();
        Axes* axes = skeleton->m_AxesArray.Get();
        std::copy(sourceAxes, sourceAxes + human.m_AxesCount, axes);
        SetSkeleton(*skeleton, names);
        constant->m_Human.Set(humanoid->human);
        constant->m_HumanSkeletonIndexCount = human.m_Count;
        constant->m_HumanSkeletonIndexArray.Set(NewIndices(human.m_Count, [](uint32_t i) { return int32_t(i); }));
        constant->m_HumanSkeletonReverseIndexCount = count;
        const uint32_t humanCount = human.m_Count;
        constant->m_HumanSkeletonReverseIndexArray.Set(
            NewIndices(count, [humanCount](uint32_t i) { return i < humanCount ? int32_t(i) : -1; }));
    }

    void BuildSmallHuman()
    {
        using namespace Kinemor;
        Skeleton* skeleton = NewSkeleton(4, 2, m_Allocator);
        for (uint32_t i = 0; i < 4; ++i)
        {
            skeleton->m_Node.Get()[i] = Node{int32_t(i) - 1, i < 2 ? int32_t(i) : -1};
            skeleton->m_ID.Get()[i] = 600u + i;
        }
        skeleton->m_AxesArray.Get()[0].m_Length = 0.25f;
        SetSkeleton(*skeleton, {1u, 2u, 3u, 4u});
        SkeletonPose* pose = NewSkeletonPose(*skeleton, m_Allocator);
        Human* human = CreateHuman(skeleton, pose, 1, 1, m_Allocator);
        human->m_HumanBoneIndex[kHips] = 0;
        human->m_HumanBoneIndex[kSpine] = 1;
        human->m_HumanBoneIndex[kHead] = 2;
        human->m_ColliderIndex[kSpine] = 0;
        human->m_Scale = 1.5f;
        Hand* hand = CreateHand(m_Allocator);
        hand->m_HandBoneIndex[0] = 3;
        human->m_LeftHand.Set(hand);
        human->m_HasLeftHand = true;
        constant->m_Human.Set(human);
        constant->m_HumanSkeletonIndexCount = 4;
        constant->m_HumanSkeletonIndexArray.Set(NewIndices(4, [](uint32_t i) { return int32_t(i); }));
        constant->m_HumanSkeletonReverseIndexCount = 4;
        constant->m_HumanSkeletonReverseIndexArray.Set(NewIndices(4, [](uint32_t i) { return int32_t(i); }));
        Skeleton* motion = NewSkeleton(2, 0, m_Allocator);
        motion->m_Node.Get()[1].m_ParentId = 0;
        motion->m_ID.Get()[0] = 600u;
        motion->m_ID.Get()[1] = 601u;
        constant->m_RootMotionBoneIndex = 1;
        constant->m_RootMotionSkeleton.Set(motion);
        constant->m_RootMotionSkeletonIndexCount = 2;
        constant->m_RootMotionSkeletonIndexArray.Set(NewIndices(2, [](uint32_t i) { return int32_t(i); }));
        tos[600u] = "Hips";
    }

    // Skeleton, reference and scene poses, name IDs.
    void SetSkeleton(Kinemor::Skeleton& skeleton, const std::vector<uint32_t>& names)
    {
        using namespace Kinemor;
        constant->m_AvatarSkeleton.Set(&skeleton);
        SkeletonPose* pose = NewSkeletonPose(skeleton, m_Allocator);
        SkeletonPose* scene = NewSkeletonPose(skeleton, m_Allocator);
        for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        {
            pose->m_X.Get()[i].t = float4(0.0f, 0.1f * float(i), 0.0f, 0.0f);
            scene->m_X.Get()[i].t = float4(0.0f, 0.2f * float(i), 0.0f, 0.0f);
        }
        constant->m_AvatarSkeletonPose.Set(pose);
        constant->m_DefaultPose.Set(scene);
        constant->m_SkeletonNameIDCount = uint32_t(names.size());
        uint32_t* ids = static_cast<uint32_t*>(m_Allocator.Allocate(names.size() * 4, 4));
        for (size_t i = 0; i < names.size(); ++i)
            ids[i] = names[i];
        constant->m_SkeletonNameIDArray.Set(ids);
    }

    template<class F>
    int32_t* NewIndices(uint32_t count, F value)
    {
        int32_t* entries = static_cast<int32_t*>(m_Allocator.Allocate(count * 4u, 4));
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = value(i);
        return entries;
    }

    AvatarConstant* constant = nullptr;
    Avatar::TOSMap tos;
    std::unique_ptr<HumanoidTestSupport::SupportHumanoid> humanoid;
    bool ok = true;

private:
    Kinemor::memory::ChainedAllocator m_Allocator;
};

// An avatar holding a copy of the source's constant.
inline void FillAvatar(Avatar& avatar, const AvatarSource& source)
{
    avatar.SetName("Figure");
    avatar.SetAsset(*source.constant, source.tos);
}
