#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Kinemor::float4;

// ---------------------------------------------------------------------------------- human traits

struct TraitCase
{
    const char* what;
    int (*query)(int, int);
    int a, b;
    int expected;
};

int BoneOfMuscle(int muscle, int)
{
    return HumanTrait::BoneFromMuscleIndex(muscle);
}
int MuscleOfBone(int bone, int axis)
{
    return HumanTrait::MuscleFromBoneIndex(bone, axis);
}
int Required(int bone, int)
{
    return HumanTrait::RequiredBone(bone);
}

class HumanTraitTable : public ::testing::TestWithParam<TraitCase>
{
};

TEST_P(HumanTraitTable, AnswersTheNumbering)
{
    const TraitCase& c = GetParam();
    EXPECT_EQ(c.query(c.a, c.b), c.expected) << c.what << "(" << c.a << ", " << c.b << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, HumanTraitTable,
    ::testing::Values(TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, 52, 0, 24},
                      TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, 53, 0, 24},
                      TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, 71, 0, 38},
                      TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, 72, 0, 39},
                      TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, 0, 0, 7},
                      TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, 92, 0, -1},
                      TraitCase{"BoneFromMuscleIndex", BoneOfMuscle, -1, 0, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 0, 0, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 0, 1, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 0, 2, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 7, 0, 2},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 24, 0, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 24, 1, 53},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 24, 2, 52},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 53, 2, 91},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 54, 0, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 7, 3, -1},
                      TraitCase{"MuscleFromBoneIndex", MuscleOfBone, 7, -1, -1},
                      TraitCase{"RequiredBone", Required, 8, 0, 0},
                      TraitCase{"RequiredBone", Required, 24, 0, 0},
                      TraitCase{"RequiredBone", Required, 10, 0, 1},
                      TraitCase{"RequiredBone", Required, -1, 0, 0}));

TEST(HumanTraits, CountsNamesAndDefaultLimits)
{
    EXPECT_EQ(HumanTrait::GetRequiredBoneCount(), 15);
    const std::vector<std::string> muscles = HumanTrait::GetMuscleNames();
    const std::vector<std::string> bones = HumanTrait::GetBoneNames();
    ASSERT_EQ(muscles.size(), 92u);
    ASSERT_EQ(bones.size(), 54u);
    EXPECT_EQ(muscles[0], "Spine Front-Back");
    EXPECT_EQ(muscles[51], "Right Hand In-Out");
    EXPECT_EQ(muscles[52], "Left Thumb 1 Stretched");
    EXPECT_EQ(muscles[53], "Left Thumb Spread");
    EXPECT_EQ(muscles[91], "Right Little 3 Stretched");
    EXPECT_EQ(bones[0], "Hips");
    EXPECT_EQ(bones[24], "Left Thumb Proximal");
    EXPECT_EQ(bones[53], "Right Little Distal");
    EXPECT_EQ(HumanTrait::LeftFingerBoneName(15), "Left ");
    // Muscle 0 is the spine's z muscle.
    EXPECT_EQ(HumanTrait::GetMuscleDefaultMin(0), Kinemor::GetAxesDefault(Kinemor::kSpine).m_Min.z);
    EXPECT_EQ(HumanTrait::GetMuscleDefaultMax(0), Kinemor::GetAxesDefault(Kinemor::kSpine).m_Max.z);
    EXPECT_NE(HumanTrait::GetMuscleDefaultMin(0), 0.0f);
    // Muscle 73 (right thumb spread) is y of the right thumb's proximal phalanx.
    EXPECT_EQ(HumanTrait::GetMuscleDefaultMax(73), Kinemor::GetHandAxesDefault(0).m_Max.y);
    EXPECT_EQ(HumanTrait::GetMuscleDefaultMin(92), 0.0f);
    EXPECT_EQ(HumanTrait::GetMuscleDefaultMax(92), 0.0f);
}

// Every muscle's bone carries the muscle back on exactly one axis.
TEST(HumanTraits, MusclesAndBonesAreInverse)
{
    for (int muscle = 0; muscle < HumanTrait::kMuscleCount; ++muscle)
    {
        const int bone = HumanTrait::BoneFromMuscleIndex(muscle);
        ASSERT_GE(bone, 0) << muscle;
        int found = 0;
        for (int axis = 0; axis < 3; ++axis)
            found += HumanTrait::MuscleFromBoneIndex(bone, axis) == muscle;
        EXPECT_EQ(found, 1) << muscle;
    }
}

// ------------------------------------------------------------------------------------ queries

TEST(AvatarQueries, AGenericAvatarAnswersNeutralValues)
{
    AvatarSource source(AvatarKind::kGeneric);
    ScopedObject<Avatar> avatar;
    FillAvatar(*avatar, source);
    ASSERT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_TRUE(avatar->HasRootMotion());
    for (int bone = -1; bone <= 54; ++bone)
        EXPECT_EQ(avatar->GetHumanBoneIndex(bone), -1) << bone;
    EXPECT_EQ(avatar->GetHumanScale(), 1.0f);
    EXPECT_EQ(avatar->GetLeftFeetBottomHeight(), 0.0f);
    EXPECT_EQ(avatar->GetRightFeetBottomHeight(), 0.0f);
    const std::vector<uint8_t> before = WriteObjectBytes(*avatar);
    for (int index = -1; index <= 7; ++index)
        avatar->SetParameter(index, 0.9f);
    EXPECT_EQ(WriteObjectBytes(*avatar), before);
    EXPECT_FALSE(HumanTrait::HasCollider(*avatar, 0));
}

TEST(AvatarQueries, AnAvatarWithoutConstantAnswersNeutralValues)
{
    ScopedObject<Avatar> avatar;
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());
    EXPECT_EQ(avatar->GetHumanBoneIndex(0), -1);
    EXPECT_EQ(avatar->GetHumanScale(), 1.0f);
    avatar->SetParameter(0, 1.0f);
    avatar->SetMuscleMinMax(0, -10.0f, 10.0f);
    EXPECT_FALSE(avatar->IsValid());
}

struct HandCase
{
    AvatarKind kind;
    bool left, right;
};

class AvatarFingers : public ::testing::TestWithParam<HandCase>
{
};

TEST_P(AvatarFingers, FingerBonesAnswerOnlyForTheirMappedHand)
{
    AvatarSource source(GetParam().kind);
    ASSERT_TRUE(source.ok);
    ScopedObject<Avatar> avatar;
    FillAvatar(*avatar, source);
    ASSERT_TRUE(avatar->IsHuman());
    for (int bone = 0; bone < 24; ++bone)
        EXPECT_EQ(avatar->GetHumanBoneIndex(bone), HumanoidTestSupport::BodyNode(bone)) << bone;
    for (int bone = 24; bone < 54; ++bone)
    {
        const bool left = bone < 39;
        const bool mapped = left ? GetParam().left : GetParam().right;
        const int expected = mapped ? HumanoidTestSupport::FingerNode(left, bone - (left ? 24 : 39)) : -1;
        EXPECT_EQ(avatar->GetHumanBoneIndex(bone), expected) << bone;
    }
    EXPECT_EQ(avatar->GetHumanBoneIndex(54), -1);
    EXPECT_GT(avatar->GetLeftFeetBottomHeight(), 0.0f);
    EXPECT_TRUE(HumanTrait::HasCollider(*avatar, 0));
    EXPECT_FALSE(HumanTrait::HasCollider(*avatar, 24));
}

INSTANTIATE_TEST_SUITE_P(Hands, AvatarFingers,
                         ::testing::Values(HandCase{AvatarKind::kHumanNoFingers, false, false},
                                           HandCase{AvatarKind::kHumanRightHand, false, true},
                                           HandCase{AvatarKind::kHumanFull, true, true}));

class HumanAvatar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(source.ok);
        FillAvatar(*avatar, source);
        ASSERT_TRUE(avatar->IsHuman());
    }
    // The Axes record of a body bone inside the avatar's copy.
    Kinemor::Axes& BoneAxes(int bone)
    {
        Kinemor::Skeleton* skeleton = avatar->GetAvatarConstant()->m_Human.Get()->m_Skeleton.Get();
        const int node = avatar->GetHumanBoneIndex(bone);
        return skeleton->m_AxesArray.Get()[skeleton->m_Node.Get()[node].m_AxesId];
    }

    AvatarSource source{AvatarKind::kHumanNoFingers};
    ScopedObject<Avatar> avatar;
};

TEST_F(HumanAvatar, SetMuscleMinMaxChangesOnlyItsAxis)
{
    const Kinemor::Limit before = BoneAxes(Kinemor::kSpine).m_Limit;
    avatar->SetMuscleMinMax(0, -40.0f, 40.0f);
    const Kinemor::Limit& after = BoneAxes(Kinemor::kSpine).m_Limit;
    EXPECT_NEAR(after.m_Min.z, -0.698f, 1e-3f);
    EXPECT_NEAR(after.m_Max.z, 0.698f, 1e-3f);
    EXPECT_EQ(after.m_Min.x, before.m_Min.x);
    EXPECT_EQ(after.m_Min.y, before.m_Min.y);
    EXPECT_EQ(after.m_Max.x, before.m_Max.x);
    EXPECT_EQ(after.m_Max.y, before.m_Max.y);
    // A finger muscle of an unmapped hand changes nothing.
    avatar->SetMuscleMinMax(52, -1.0f, 1.0f);
}

TEST_F(HumanAvatar, ParametersReachTheirHumanFields)
{
    const Kinemor::Human& human = *avatar->GetAvatarConstant()->m_Human.Get();
    const float* fields[] = {&human.m_ArmTwist,   &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                             &human.m_ArmStretch, &human.m_LegStretch,   &human.m_FeetSpacing};
    for (int index = 0; index < 7; ++index)
    {
        avatar->SetParameter(index, 0.25f + float(index));
        for (int other = 0; other < 7; ++other)
            EXPECT_EQ(*fields[other] == 0.25f + float(other), other <= index) << index << " " << other;
    }
    avatar->SetParameter(7, 100.0f);
    avatar->SetParameter(-1, 100.0f);
    for (int other = 0; other < 7; ++other)
        EXPECT_EQ(*fields[other], 0.25f + float(other));
}

TEST_F(HumanAvatar, UnmappedBonesAnswerTheIdentityFrame)
{
    for (int bone : {30, 45, -1, 54})
    {
        const float4 pre = avatar->GetPreRotation(bone), post = avatar->GetPostRotation(bone);
        const float4 sign = avatar->GetLimitSign(bone);
        EXPECT_EQ(pre.x, 0.0f);
        EXPECT_EQ(pre.w, 1.0f);
        EXPECT_EQ(post.y, 0.0f);
        EXPECT_EQ(post.w, 1.0f);
        EXPECT_EQ(sign.x, 1.0f);
        EXPECT_EQ(sign.y, 1.0f);
        EXPECT_EQ(sign.z, 1.0f);
        EXPECT_EQ(avatar->GetAxisLength(bone), 0.0f);
        EXPECT_EQ(avatar->GetZYRoll(bone, float4(0.5f, 0.5f, 0.5f, 0)).w, 1.0f);
    }
    // A mapped bone answers its own record.
    EXPECT_EQ(avatar->GetAxisLength(Kinemor::kLeftUpperLeg), BoneAxes(Kinemor::kLeftUpperLeg).m_Length);
    EXPECT_GT(avatar->GetAxisLength(Kinemor::kLeftUpperLeg), 0.3f);
}

// ------------------------------------------------------------------------ axes conversions

#include "Runtime/Animator/Tests/Oracle/AxesOracleTable.inc"

float4 F4(const double* v)
{
    return float4(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

double Distance(const float4& q, const double* expected)
{
    double d = 0.0;
    for (int i = 0; i < 4; ++i)
        d = std::fmax(d, std::fabs(double(q[i]) - expected[i]));
    return d;
}

TEST_F(HumanAvatar, ZYRollAgreesWithTheReference)
{
    Kinemor::Axes& axes = BoneAxes(Kinemor::kChest);
    int mismatches = 0;
    for (const auto& c : kAxesRollCases)
    {
        axes.m_Limit.m_Min = float4(float(c[0]), float(c[1]), float(c[2]), 0);
        axes.m_Limit.m_Max = float4(float(c[3]), float(c[4]), float(c[5]), 0);
        axes.m_Sgn = float4(float(c[6]), float(c[7]), float(c[8]), 1);
        const float4 q = avatar->GetZYRoll(Kinemor::kChest, float4(float(c[9]), float(c[10]), float(c[11]), 0));
        mismatches += Distance(q, c + 12) > 1e-3;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(HumanAvatar, ZYPostQAgreesWithTheReference)
{
    Kinemor::Axes& axes = BoneAxes(Kinemor::kChest);
    int mismatches[5] = {};
    for (const auto& c : kAxesSwingCases)
    {
        axes.m_Type = int32_t(c[0]);
        axes.m_PreQ = F4(c + 1);
        axes.m_PostQ = F4(c + 5);
        const float4 q = avatar->GetZYPostQ(Kinemor::kChest, F4(c + 9), F4(c + 13));
        mismatches[axes.m_Type] += Distance(q, c + 17) > 1e-3;
    }
    EXPECT_EQ(mismatches[1], 0);
    EXPECT_EQ(mismatches[2], 0);
    EXPECT_EQ(mismatches[4], 0);
}

// The swing of a roll is the roll without its x value (identity frame, type 1).
TEST(AxesConversions, SwingOfARollIsTheRollWithoutTwist)
{
    Kinemor::Axes axes;
    axes.m_Type = 1;
    axes.m_Limit.m_Min = float4(-1.0f, -0.8f, -1.2f, 0);
    axes.m_Limit.m_Max = float4(1.0f, 0.9f, 0.7f, 0);
    axes.m_Sgn = float4(1, -1, 1, 1);
    const float4 identity(0, 0, 0, 1);
    double worst = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        const float4 u(std::sin(0.37f * float(i)), std::cos(0.91f * float(i)), std::sin(1.3f * float(i) + 0.2f), 0);
        const float4 roll = AxesZYRoll(axes, u);
        const float4 swing = AxesZYRoll(axes, float4(0.0f, u.y, u.z, 0));
        const float4 back = AxesZYPostQ(axes, identity, roll);
        for (int lane = 0; lane < 4; ++lane)
            worst = std::fmax(worst, std::fabs(double(back[lane]) - double(swing[lane])));
    }
    EXPECT_LT(worst, 1e-3);
}

TEST(AxesConversions, AZeroWIsReplacedAndStaysFinite)
{
    for (int type : {1, 2, 3, 4})
    {
        Kinemor::Axes axes;
        axes.m_Type = type;
        const float4 q = AxesZYPostQ(axes, float4(0, 0, 0, 1), float4(0.6f, 0.8f, 0, 0));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE(std::isfinite(q[lane])) << type << " " << lane;
    }
}

// ----------------------------------------------------------------------------- stored form

// Two clips linked as an avatar's users take "OnDidModifyAvatar" through a recording handler (the
// clips stand for animators).
std::vector<std::string> s_AvatarLog;
Object* s_AvatarUsers[2] = {nullptr, nullptr};
void RecordAvatarChange(Object* receiver, int, MessageData&)
{
    s_AvatarLog.push_back(receiver == s_AvatarUsers[0] ? "user 0" : receiver == s_AvatarUsers[1] ? "user 1" : "other");
}

class AvatarUsers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterMessageHandler(ClassID::AnimationClip, Messages::OnDidModifyAvatar, &RecordAvatarChange, 0);
        FinalizeRecordingHandlers();
    }
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i)
        {
            s_AvatarUsers[i] = m_Users[i].get();
            m_Avatar->GetUserList().AddUser(m_Users[i]->GetUserList());
        }
        s_AvatarLog.clear();
    }
    void TearDown() override { s_AvatarUsers[0] = s_AvatarUsers[1] = nullptr; }

    const std::vector<std::string> kBoth{"user 1", "user 0"};
    ScopedObject<AnimationClip> m_Users[2];
    ScopedObject<Avatar> m_Avatar;
};

TEST_F(AvatarUsers, SetAssetCopiesTheConstantAndTellsEveryUser)
{
    AvatarSource first(AvatarKind::kHumanFull), second(AvatarKind::kGeneric);
    FillAvatar(*m_Avatar, first);
    EXPECT_EQ(s_AvatarLog, kBoth);
    const size_t humanBlocks = m_Avatar->GetAllocator().GetBlockCount();
    EXPECT_EQ(humanBlocks, 1u);
    // The copy is independent of its source and one block of the measured size.
    EXPECT_NE(m_Avatar->GetAvatarConstant(), first.constant);
    EXPECT_GT(m_Avatar->GetAvatarSize(), sizeof(AvatarConstant));
    first.humanoid.reset();
    EXPECT_TRUE(m_Avatar->IsHuman());
    EXPECT_EQ(m_Avatar->GetHumanBoneIndex(Kinemor::kHead), HumanoidTestSupport::BodyNode(Kinemor::kHead));
    // A second asset replaces the first (the allocator starts again) with its own path table.
    s_AvatarLog.clear();
    FillAvatar(*m_Avatar, second);
    EXPECT_EQ(s_AvatarLog, kBoth);
    EXPECT_EQ(m_Avatar->GetAllocator().GetBlockCount(), 1u);
    EXPECT_FALSE(m_Avatar->IsHuman());
    EXPECT_EQ(m_Avatar->GetTOS(), second.tos);
    EXPECT_EQ(m_Avatar->GetTOS().at(Kinemor::ComputeCRC32("Hips/Spine")), "Hips/Spine");
}

TEST_F(AvatarUsers, LoadAndDestructionTellEveryUser)
{
    m_Avatar->AfterLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(s_AvatarLog, kBoth);
    s_AvatarLog.clear();
    m_Avatar.Release();
    EXPECT_EQ(s_AvatarLog, kBoth);
    // The users' lists hold no link to the destroyed avatar.
    EXPECT_EQ(m_Users[0]->GetUserList().GetSize(), 0u);
    EXPECT_EQ(m_Users[1]->GetUserList().GetSize(), 0u);
}

TEST(AvatarStoredForm, WrittenBytesReadBackAndWriteTheSame)
{
    for (AvatarKind kind : {AvatarKind::kGeneric, AvatarKind::kHumanRightHand, AvatarKind::kHumanFull})
    {
        AvatarSource source(kind);
        ScopedObject<Avatar> avatar, copy;
        FillAvatar(*avatar, source);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*avatar);
        ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
        EXPECT_EQ(WriteObjectBytes(*copy), bytes);
        ASSERT_TRUE(copy->IsValid());
        EXPECT_EQ(copy->IsHuman(), kind != AvatarKind::kGeneric);
        EXPECT_EQ(copy->GetTOS(), avatar->GetTOS());
        EXPECT_EQ(copy->GetAvatarSize(), avatar->GetAvatarSize());
        for (int bone = 0; bone < 54; ++bone)
        {
            EXPECT_EQ(copy->GetHumanBoneIndex(bone), avatar->GetHumanBoneIndex(bone)) << bone;
            EXPECT_EQ(copy->GetAxisLength(bone), avatar->GetAxisLength(bone)) << bone;
        }
        const AvatarConstant& c = *copy->GetAvatarConstant();
        EXPECT_EQ(c.m_AvatarSkeleton.Get()->m_Count, source.constant->m_AvatarSkeleton.Get()->m_Count);
        EXPECT_EQ(c.m_DefaultPose.Get()->m_X.Get()[2].t.y, 0.4f);
        EXPECT_EQ(c.m_RootMotionBoneIndex, source.constant->m_RootMotionBoneIndex);
    }
}

TEST(AvatarStoredForm, StreamStartsWithSizeAndSkeleton)
{
    AvatarSource source(AvatarKind::kGeneric);
    ScopedObject<Avatar> avatar;
    FillAvatar(*avatar, source);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*avatar);
    // Name "Figure", the size, then the skeleton: three nodes, three IDs, no axes.
    StoredBytes head;
    head.Str("Figure").U32(avatar->GetAvatarSize()).U32(3);
    head.I32(-1).I32(-1).I32(0).I32(-1).I32(1).I32(-1);
    head.U32(3).U32(0).U32(Kinemor::ComputeCRC32("Hips")).U32(Kinemor::ComputeCRC32("Hips/Spine")).U32(0);
    ASSERT_GE(bytes.size(), head.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(head.data.size())), head.data);
}

class AvatarBlocks : public ::testing::TestWithParam<uint32_t>
{
};

// A stored constant larger than an allocator block is read into the one block its stored size
// reserves, whether that size is the measured one or a larger one.
TEST_P(AvatarBlocks, ALargeConstantLandsInOneReservedBlock)
{
    AvatarSource source(AvatarKind::kHumanFull, 40);
    ScopedObject<Avatar> avatar, copy;
    FillAvatar(*avatar, source);
    ASSERT_GT(avatar->GetAvatarSize(), 4096u);
    std::vector<uint8_t> bytes = WriteObjectBytes(*avatar);
    // The measured size is what the read needs: more than the plain copy's count.
    size_t copied = 0;
    Kinemor::memory::ChainedAllocator scratch(4096);
    ASSERT_NE(CopyBlob(*source.constant, scratch, copied), nullptr);
    EXPECT_GT(avatar->GetAvatarSize(), copied);
    const uint32_t size = GetParam() ? GetParam() : avatar->GetAvatarSize();
    // The stored size follows the name ("Figure": 4 + 8 bytes).
    PutU32(bytes, 12, size);
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(copy->GetAvatarSize(), size);
    EXPECT_EQ(copy->GetAllocator().GetBlockCount(), 1u) << avatar->GetAvatarSize();
    EXPECT_TRUE(copy->IsHuman());
}

INSTANTIATE_TEST_SUITE_P(Sizes, AvatarBlocks, ::testing::Values(0u, 65536u));

TEST(AvatarStoredForm, CheckConsistencyRebuildsTheHumanIndexArray)
{
    AvatarSource source(AvatarKind::kHumanNoFingers);
    source.constant->m_HumanSkeletonIndexCount = 3;
    ScopedObject<Avatar> avatar;
    FillAvatar(*avatar, source);
    // Make one human node's ID absent from the avatar skeleton.
    Kinemor::Skeleton* human = avatar->GetAvatarConstant()->m_Human.Get()->m_Skeleton.Get();
    human->m_ID.Get()[5] = 99999u;
    avatar->CheckConsistency();
    const AvatarConstant& c = *avatar->GetAvatarConstant();
    ASSERT_EQ(c.m_HumanSkeletonIndexCount, human->m_Count);
    for (uint32_t i = 0; i < human->m_Count; ++i)
        EXPECT_EQ(c.m_HumanSkeletonIndexArray.Get()[i], i == 5 ? -1 : int32_t(i)) << i;
}

TEST(AvatarStoredForm, ARepeatedPathKeyKeepsItsFirstValue)
{
    ScopedObject<Avatar> avatar, copy;
    avatar->SetName("Figure");
    std::vector<uint8_t> bytes = WriteObjectBytes(*avatar);
    // The map is the last field: replace its empty count by two pairs of the same key.
    bytes.resize(bytes.size() - 4);
    StoredBytes tail;
    tail.U32(2).U32(7).Str("first").U32(7).Str("second");
    bytes.insert(bytes.end(), tail.data.begin(), tail.data.end());
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    ASSERT_EQ(copy->GetTOS().size(), 1u);
    EXPECT_EQ(copy->GetTOS().at(7), "first");
}

TEST(AvatarStoredForm, OldFieldNamesReadAsTheAvatarSkeleton)
{
    EXPECT_STREQ(GetSerializedFieldRename("AvatarConstant", "m_Skeleton"), "m_AvatarSkeleton");
    EXPECT_STREQ(GetSerializedFieldRename("AvatarConstant", "m_SkeletonPose"), "m_AvatarSkeletonPose");
}

TEST(AvatarStoredForm, TypeTreeNamesTheConstantsRecords)
{
    ScopedObject<Avatar> avatar;
    TypeTree tree;
    GenerateTypeTree(*avatar, tree, 0);
    EXPECT_EQ(tree.type, "Avatar");
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {
        {"m_AvatarSize", "unsigned int"},
        {"m_Avatar", "AvatarConstant"},
        {"m_Avatar.m_AvatarSkeleton", "OffsetPtr"},
        {"m_Avatar.m_AvatarSkeleton.data", "Skeleton"},
        {"m_Avatar.m_AvatarSkeleton.data.m_Node", "vector"},
        {"m_Avatar.m_AvatarSkeleton.data.m_Node.Array.data", "Node"},
        {"m_Avatar.m_AvatarSkeleton.data.m_AxesArray.Array.data.m_Limit", "Limit"},
        {"m_Avatar.m_AvatarSkeleton.data.m_AxesArray.Array.data.m_Type", "unsigned int"},
        {"m_Avatar.m_AvatarSkeletonPose.data.m_X.Array.data", "xform"},
        {"m_Avatar.m_Human.data", "Human"},
        {"m_Avatar.m_Human.data.m_HumanBoneIndex", "staticvector"},
        {"m_Avatar.m_Human.data.m_LeftHand.data.m_HandBoneIndex", "staticvector"},
        {"m_Avatar.m_Human.data.m_Handles.Array.data", "Handle"},
        {"m_Avatar.m_Human.data.m_ColliderArray.Array.data", "Collider"},
        {"m_Avatar.m_RootMotionBoneX", "xform"},
        {"m_TOS", "map"},
        {"m_TOS.Array.data", "pair"},
        {"m_TOS.Array.data.second", "string"},
    };
    for (const auto& f : fields)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->type, f.type) << f.path;
    }
}
} // namespace
