#pragma once

// The avatar asset: one avatar constant (AvatarConstant.h) in the avatar's own blob allocator, the
// table from path hashes to paths (m_TOS) and the list of animators using it, who hear
// "OnDidModifyAvatar" whenever the constant changes or goes. Queries answer neutral values (-1, 0,
// 1.0, identity, (1, 1, 1), false) for an avatar without constant or human and for unmapped bones,
// and log nothing. Main thread (loaded on the loading thread); evaluation jobs only read the
// constant.

#include "Runtime/Animator/AvatarConstant.h"
#include "Runtime/Animator/Kinemor/Math/Float4.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Persistence/UserList.h"

#include <cstdint>
#include <map>
#include <string>

class Avatar : public NamedObject
{
    VOREL_OBJECT_CLASS(Avatar, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::map<uint32_t, std::string> TOSMap;

    Avatar(MemoryLabel label, ObjectCreationMode mode);
    ~Avatar() override;

    // The class run builds the human trait names and the human value names; the class cleanup
    // frees the trait names.
    static void InitializeClass();
    static void CleanupClass();

    void AfterLoad(AwakeFromLoadMode mode) override;
    // Rebuilds the human-to-avatar index array when its count disagrees with the human skeleton.
    void CheckConsistency() override;

    const AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    AvatarConstant* GetAvatarConstant() { return m_Avatar; }
    bool IsValid() const { return m_Avatar != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const { return m_Avatar && m_Avatar->m_RootMotionBoneIndex != -1; }
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    // The human-skeleton node of a human bone (0-53), -1 when unmapped.
    int32_t GetHumanBoneIndex(int32_t boneID) const;
    float GetAxisLength(int32_t boneID) const;
    Kinemor::float4 GetPreRotation(int32_t boneID) const;
    Kinemor::float4 GetPostRotation(int32_t boneID) const;
    Kinemor::float4 GetLimitSign(int32_t boneID) const; // w 0
    // The rotation of three normalised muscle values on the bone's axes.
    Kinemor::float4 GetZYRoll(int32_t boneID, const Kinemor::float4& values) const;
    // rotation without the bone's twist about its own x axis, in the frame of parentRotation.
    Kinemor::float4 GetZYPostQ(int32_t boneID, const Kinemor::float4& parentRotation,
                               const Kinemor::float4& rotation) const;
    // 0 arm twist, 1 forearm twist, 2 upper-leg twist, 3 leg twist, 4 arm stretch, 5 leg stretch,
    // 6 feet spacing; other indices change nothing.
    void SetParameter(int32_t index, float value);
    // The muscle's limits in degrees, on its own axis component of its bone's limits.
    void SetMuscleMinMax(int32_t muscleID, float minimumDegrees, float maximumDegrees);

    // Replaces the content by a copy of constant (in one block) and paths, then tells the users.
    void SetAsset(const AvatarConstant& constant, const TOSMap& paths);

    const TOSMap& GetTOS() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    Kinemor::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    UserList& GetUserList() { return m_ObjectUsers; }

private:
    // The bone's Axes record, null when the bone is unmapped or its node has none.
    const Kinemor::Axes* GetBoneAxes(int32_t boneID) const;
    const Kinemor::Human* GetHuman() const;
    void DropConstant();

    Kinemor::memory::ChainedAllocator m_Allocator;
    AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_ObjectUsers;
};

// The avatar's Z-Y roll and twist-free swing over one Axes record (the steps the avatar queries
// run); shared with the tests.
Kinemor::float4 AxesZYRoll(const Kinemor::Axes& axes, const Kinemor::float4& values);
Kinemor::float4 AxesZYPostQ(const Kinemor::Axes& axes, const Kinemor::float4& parentRotation,
                            const Kinemor::float4& rotation);
