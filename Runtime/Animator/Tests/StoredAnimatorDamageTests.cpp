// Damaged stored copies of the animator's assets, each one word changed. The 20-bone humanoid's
// avatar (the avatar builder's over the support humanoid's rig): a second root in either skeleton
// is refused at load with the field named; a limb bone stored as missing loads, and the avatar
// animates the rig (the limb goals and the look-at asked for) with the missing bone's segments left
// out. A clip whose streamed curve count is past what its stream holds is refused with one error
// naming it, and playing it costs no more memory than the valid clip. In the sanitizer build an
// over-read aborts the run.
#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Animator/Tests/HumanoidSceneSupport.h"

#include "Runtime/Animator/AvatarConstant.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace AnimatorComponentTestClasses
{
void AddIKReceiver(GameObject* gameObject, std::function<void(int)> onIK);
}

namespace
{
// The avatar's stored bytes with one word changed through its constant (put back afterwards).
std::vector<uint8_t> DamagedCopy(Avatar& avatar, int32_t& word, int32_t value)
{
    const int32_t kept = word;
    word = value;
    std::vector<uint8_t> bytes = WriteObjectBytes(avatar);
    word = kept;
    return bytes;
}

struct SecondRootCase
{
    const char* field;
    bool human; // the human's skeleton, else the avatar's
};
std::ostream& operator<<(std::ostream& out, const SecondRootCase& c)
{
    return out << c.field;
}

class HumanoidAvatarSecondRoot : public ::testing::TestWithParam<SecondRootCase>
{
};

TEST_P(HumanoidAvatarSecondRoot, EveryNonRootNodeWithoutParentIsRefusedNamingTheField)
{
    HumanoidScene s;
    AvatarConstant& constant = *s.avatar->GetAvatarConstant();
    Kinemor::Skeleton& skeleton =
        GetParam().human ? *constant.m_Human.Get()->m_Skeleton.Get() : *constant.m_AvatarSkeleton.Get();
    ASSERT_GT(skeleton.m_Count, 10u);
    for (uint32_t node = 1; node < skeleton.m_Count; ++node)
    {
        SCOPED_TRACE(node);
        const std::vector<uint8_t> bytes = DamagedCopy(*s.avatar, skeleton.m_Node.Get()[node].m_ParentId, -1);
        ScopedObject<Avatar> copy;
        LogRecorder log;
        ReadObjectBytes(*copy, bytes);
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_NE(log.Messages()[0].find(std::string("m_Avatar.") + GetParam().field + " "), std::string::npos)
            << log.Messages()[0];
        EXPECT_FALSE(copy->IsValid());
        EXPECT_EQ(copy->GetAvatarConstant(), nullptr);
    }
    // The valid copy loads without a message.
    ScopedObject<Avatar> valid;
    LogRecorder log;
    EXPECT_TRUE(ReadObjectBytes(*valid, WriteObjectBytes(*s.avatar)));
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_TRUE(valid->IsHuman());
}

INSTANTIATE_TEST_SUITE_P(Skeletons, HumanoidAvatarSecondRoot,
                         ::testing::Values(SecondRootCase{"m_AvatarSkeleton.m_Node.m_ParentId", false},
                                           SecondRootCase{"m_Human.m_Skeleton.m_Node.m_ParentId", true}));

// The twelve limb bones: legs, feet, arms and hands.
const int32_t kLimbBones[] = {Kinemor::kLeftUpperLeg, Kinemor::kRightUpperLeg, Kinemor::kLeftLowerLeg,
                              Kinemor::kRightLowerLeg, Kinemor::kLeftFoot,     Kinemor::kRightFoot,
                              Kinemor::kLeftUpperArm,  Kinemor::kRightUpperArm, Kinemor::kLeftLowerArm,
                              Kinemor::kRightLowerArm, Kinemor::kLeftHand,     Kinemor::kRightHand};

class HumanoidAvatarMissingLimb : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(HumanoidAvatarMissingLimb, AnimatesWithTheLimbLeftOut)
{
    const int32_t bone = GetParam();
    ScopedObject<Avatar> copy; // outlives the scene's animator
    HumanoidScene s;
    Kinemor::Human& human = *s.avatar->GetAvatarConstant()->m_Human.Get();
    ASSERT_GE(human.m_HumanBoneIndex[bone], 0);
    const std::vector<uint8_t> bytes = DamagedCopy(*s.avatar, human.m_HumanBoneIndex[bone], -1);
    {
        LogRecorder log;
        ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
        EXPECT_EQ(log.Size(), 0u);
    }
    ASSERT_TRUE(copy->IsHuman());
    EXPECT_EQ(copy->GetHumanBoneIndex(bone), -1);

    Animator* animator = s.scene.AddAnimator(s.rig, copy.get(), s.controller);
    ASSERT_NE(animator, nullptr);
    Transform* rig = s.rig->GetTransformPtr();
    const Vector3f goal = rig->GetPosition() + Vector3f(0.3f, 0.8f, 0.2f);
    int calls = 0;
    AnimatorComponentTestClasses::AddIKReceiver(s.rig, [&](int) {
        ++calls;
        for (int g = 0; g < 4; ++g)
        {
            animator->SetIKPosition(g, goal);
            animator->SetIKPositionWeight(g, 1.0f);
            animator->SetIKRotation(g, Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
            animator->SetIKRotationWeight(g, 1.0f);
        }
        animator->SetLookAtPosition(goal + Vector3f(0.0f, 1.0f, 2.0f));
        animator->SetLookAtWeight(1.0f, 0.5f, 1.0f, 1.0f, 0.5f);
    });
    Animator* list[1] = {animator};
    Animator::UpdateAnimators(list, 1, 0.0f, true, true, 0.0f);
    for (int frame = 0; frame < 10; ++frame)
        Animator::UpdateAnimators(list, 1, 0.05f, true, true, 0.05f);
    EXPECT_GT(calls, 0);
    for (int32_t other = 0; other < Kinemor::kHumanBoneCount; ++other)
        if (s.bones[other])
        {
            const Vector3f at = s.bones[other]->GetTransformPtr()->GetPosition();
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << other;
        }
}

INSTANTIATE_TEST_SUITE_P(LimbBones, HumanoidAvatarMissingLimb, ::testing::ValuesIn(kLimbBones),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return std::string(Kinemor::BoneName(info.param)); });

// ------------------------------------------------------------------- streamed curve counts

size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

struct StreamedCountCase
{
    bool humanoid;
    uint32_t curveCount;
};
std::ostream& operator<<(std::ostream& out, const StreamedCountCase& c)
{
    return out << (c.humanoid ? "humanoid " : "generic ") << c.curveCount;
}

// A scene of the case's kind (a humanoid walking or a generic rig idling) and its played clip, named.
struct CaseScene
{
    std::unique_ptr<HumanoidScene> human;
    std::unique_ptr<StandardScene> generic;
    AnimationClip* clip;

    explicit CaseScene(bool humanoid)
        : human(humanoid ? new HumanoidScene : nullptr), generic(humanoid ? nullptr : new StandardScene),
          clip(humanoid ? human->walk : generic->idle)
    {
        clip->SetName(humanoid ? "Walk" : "Idle");
    }
    Animator* AddAnimator()
    {
        return human ? human->scene.AddAnimator(human->rig, human->avatar, human->controller) : generic->AddAnimator();
    }
};

class StreamedCurveCount : public ::testing::TestWithParam<StreamedCountCase>
{
protected:
    // A scene of the case's kind whose played clip reads bytes (the valid ones when none are
    // given); the resident memory the read and five frames took, the messages of the read.
    size_t Play(const std::vector<uint8_t>* bytes, std::vector<std::string>& messages, std::vector<uint8_t>* valid = nullptr)
    {
        CaseScene s(GetParam().humanoid);
        if (valid)
            *valid = WriteObjectBytes(*s.clip);
        const size_t before = ResidentBytes();
        {
            LogRecorder log;
            EXPECT_TRUE(ReadObjectBytes(*s.clip, bytes ? *bytes : WriteObjectBytes(*s.clip)));
            s.clip->AfterLoad(kAwakeDefault);
            messages = log.Messages();
        }
        Animator* animator = s.AddAnimator();
        EXPECT_NE(animator, nullptr);
        Animator* list[1] = {animator};
        for (int frame = 0; frame < 5; ++frame)
            Animator::UpdateAnimators(list, 1, 0.05f, true, true, 0.05f);
        const size_t after = ResidentBytes();
        return after > before ? after - before : 0;
    }
};

TEST_P(StreamedCurveCount, PastItsStreamIsRefusedNamingTheClipWithinTheValidMemory)
{
    std::vector<std::string> messages;
    std::vector<uint8_t> valid;
    const size_t validCost = Play(nullptr, messages, &valid);
    EXPECT_TRUE(messages.empty()) << messages[0];

    // The same stored clip with its streamed curve count changed (one word).
    std::vector<uint8_t> damaged;
    {
        CaseScene s(GetParam().humanoid);
        ASSERT_EQ(WriteObjectBytes(*s.clip), valid);
        Kinemor::Clip& curves = *s.clip->GetMuscleClip()->m_Clip.Get();
        curves.m_StreamedClip.curveCount = GetParam().curveCount;
        damaged = WriteObjectBytes(*s.clip);
    }
    ASSERT_EQ(damaged.size(), valid.size());
    size_t changed = 0;
    for (size_t i = 0; i < valid.size(); i += 4)
        changed += std::memcmp(&valid[i], &damaged[i], std::min<size_t>(4, valid.size() - i)) != 0;
    EXPECT_EQ(changed, 1u);

    const size_t damagedCost = Play(&damaged, messages);
    EXPECT_LT(damagedCost, validCost + (size_t(64) << 20)) << damagedCost << " bytes against " << validCost;
    ASSERT_EQ(messages.size(), 1u);
    const char* name = GetParam().humanoid ? "'Walk'" : "'Idle'";
    EXPECT_NE(messages[0].find(name), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("m_StreamedClip.curveCount"), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(Counts, StreamedCurveCount,
                         ::testing::Values(StreamedCountCase{true, 60000000u}, StreamedCountCase{false, 60000000u},
                                           StreamedCountCase{true, 268000000u}, StreamedCountCase{false, 268000000u}));
} // namespace
